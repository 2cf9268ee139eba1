#include "console_text.h"

#include <vector>

#include "platform.h"

std::string to_oem(const std::string& text)
{
    // Both code pages are single-byte, so the translation is never longer
    // than the source: its length and the terminator are all the room needed.
    std::vector<char> oem(text.size() + 1);
    CharToOemA(text.c_str(), oem.data());
    return {oem.data()};
}
