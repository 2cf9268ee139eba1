// Code that gives the hardening flags work to do, built as the program is,
// for the hardening test to look at (it is not run): a copy into a fixed
// buffer of a length known only at run time, which _FORTIFY_SOURCE checks,
// and a frame larger than a page, which stack clash protection probes. It
// says which _FORTIFY_SOURCE level it was built with.

#include <array>
#include <cstring>

#define LEVEL_TEXT(level) #level
#define LEVEL(level) LEVEL_TEXT(level)
// Kept, though nothing reads it, when link-time optimisation would drop it.
#ifdef _FORTIFY_SOURCE
[[gnu::used]] const char fortify_level[] = "fortify level: " LEVEL(_FORTIFY_SOURCE);
#else
[[gnu::used]] const char fortify_level[] = "fortify level: 0";
#endif

int main(int argc, char** argv)
{
    std::array<char, 65536> frame{};
    const char* text = argv[argc - 1];
    std::memcpy(frame.data(), text, std::strlen(text));
    return frame[0];
}
