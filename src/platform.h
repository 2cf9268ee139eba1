#pragma once

// The two Windows calls the program is written against. Elsewhere it brings
// stand-ins with the same names and contracts, so that its own code reads the
// same on every platform.
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <conio.h>   // _getch
#include <windows.h> // CharToOemA
#else
#include "posix/char_to_oem.h"
#include "posix/getch.h"
#endif
