// Code that gives the hardening flags work to do, built as the program is,
// for the hardening test to look at (it is not run): a read into a fixed
// buffer of a size known only at run time, which _FORTIFY_SOURCE checks,
// and a frame larger than a page, which stack clash protection probes.

#include <array>
#include <cstdlib>

#include <unistd.h>

int main(int argc, char** argv)
{
    std::array<char, 65536> frame{};
    const std::size_t size = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 0;
    return read(STDIN_FILENO, frame.data(), size) > 0 ? frame[0] : 0;
}
