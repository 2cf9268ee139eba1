#include "console_text.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

std::string to_oem(const std::string& text)
{
    // Between single-byte code pages the translation is as long as the
    // source, so its length and the terminator are room enough. Where the
    // system's code page is UTF-8, CharToOemA fills that room with longer
    // translations and no terminator: only as many bytes as the source has
    // before its first zero are read back.
    std::vector<char> oem(text.size() + 1);
    CharToOemA(text.c_str(), oem.data());
    const std::string_view room(oem.data(), std::strlen(text.c_str()));
    return std::string(room.substr(0, room.find('\0')));
}
