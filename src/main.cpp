// Fills a list with 0 to 9, prints it, replaces every element by its square
// with std::transform, prints it again and waits for a key.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <list>
#include <new>

#include "console_text.h"
#include "platform.h"
#include "square.h"

int main()
{
    bool written = false;
    int why = 0;
    try {
        std::list<int> x1;
        for (int i = 0; i < 10; ++i) {
            x1.push_back(i);
        }

        // "Исходный список x1: " in Windows-1251
        std::cout << to_oem("\xC8\xF1\xF5\xEE\xE4\xED\xFB\xE9 \xF1\xEF\xE8\xF1\xEE\xEA x1: ");
        for (const int x : x1) {
            std::cout << x << " ";
        }
        std::cout << std::endl;

        std::transform(x1.begin(), x1.end(), x1.begin(), square);

        // "Преобразованный список x1: " in Windows-1251
        std::cout << to_oem("\xCF\xF0\xE5\xEE\xE1\xF0\xE0\xE7\xEE\xE2\xE0\xED\xED\xFB\xE9 "
                            "\xF1\xEF\xE8\xF1\xEE\xEA x1: ");
        for (const int x : x1) {
            std::cout << x << " ";
        }

        // Everything is written before the wait: the listing must be on the
        // screen, and a failed write is caught while errno still says why.
        written = static_cast<bool>(std::cout.flush());
        if (!written) {
            why = errno;
        }
        _getch();
    } catch (const std::bad_alloc&) {
        std::cerr << "list_transform: out of memory\n";
        return 1;
    }

    if (!written) {
        std::cerr << "list_transform: write error";
        if (why != 0) {
            std::cerr << ": " << std::strerror(why);
        }
        std::cerr << '\n';
        return 1;
    }
    return 0;
}
