#pragma once

// A pseudo-terminal as a test holds it: its master, on which the test types
// and reads the screen, and a slave of the test's own, on which it reads the
// terminal's settings and what is left unread.

#include <chrono>
#include <cstddef>
#include <string>

#include <termios.h>

// Opens a new pseudo-terminal, neither end the test's controlling terminal:
// its name, and both ends in master and slave (-1 where it cannot).
std::string open_pty(int& master, int& slave);

// Types bytes at the terminal and waits until it has taken them in, as it
// does on its own a moment later: so that what comes next, a read of what is
// unread included, finds them there.
bool type(int master, int slave, const std::string& bytes);

// Reads what the terminal shows until want bytes have come or time is up.
// It looks at least once, however late it is scheduled.
std::string read_screen(int master, std::size_t want, std::chrono::milliseconds within);

// Everything the terminal showed that has not been read yet, once nothing
// can show more: every slave but the test's has been closed, and the
// test's is closed here. The master's read says so by EIO.
std::string drained(int master, int& slave);

// True if the settings are the program's waiting mode: no echo, no line
// editing.
bool waiting_mode(const termios& t);

// True once the program has switched echo off: it is waiting for the key.
bool waits_without_echo(int slave);

std::string describe(const termios& t);
std::string settings(int slave);

// Input that nobody has read yet and that a shell would get next; and how
// many bytes of it there are, read or not.
std::string pending_input(int slave);
int unread(int slave);
