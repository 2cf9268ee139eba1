// Code that gives the hardening flags work to do, built as the program is,
// for the hardening test to look at (it is not run): a copy into a fixed
// buffer of a length known only at run time, which _FORTIFY_SOURCE checks,
// and a frame larger than a page, which stack clash protection probes.

#include <array>
#include <cstring>

int main(int argc, char** argv)
{
    std::array<char, 65536> frame{};
    const char* text = argv[argc - 1];
    std::memcpy(frame.data(), text, std::strlen(text));
    return frame[0];
}
