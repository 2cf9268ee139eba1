#pragma once

// The byte the POSIX stand-in for CharToOemA makes of one byte, for holding
// the stand-in's table against the real call on Windows.
char stand_in_oem(char byte);
