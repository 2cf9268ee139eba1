#pragma once

#include <string>

// Returns text translated from the ANSI code page (Windows-1251) into the
// console's OEM code page (866), one byte for each byte. Only the bytes before
// the first zero byte take part, and the result is never longer than they
// are. On Windows the system's code pages are those used.
std::string to_oem(const std::string& text);
