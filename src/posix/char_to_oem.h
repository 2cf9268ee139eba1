#pragma once

// Stand-in for the Windows call of the same name as it behaves with ANSI code
// page 1251 and OEM code page 866: translates the zero-terminated text at
// source into destination, one byte for each byte, and zero-terminates it.
// destination must have room for source's length plus the terminator; source
// and destination may be the same. Returns true, as the Windows call does.
bool CharToOemA(const char* source, char* destination);
