// Kept apart from <windows.h>, whose CharToOemA this one would clash with.

#include "stand_in_table.h"

#include "posix/char_to_oem.h"

char stand_in_oem(char byte)
{
    const char text[] = {byte, '\0'};
    char oem[sizeof text];
    CharToOemA(text, oem);
    return oem[0];
}
