#pragma once

// Stand-in for the C runtime's console read of the same name. Flushes
// standard output, as any console read does, then waits for one key press at
// the terminal, reads its bytes and no more, without echoing them, and
// returns the first; later keys are left for the next reader. The terminal
// is set only while the program is in the foreground, and put back however
// the wait stops or ends, as long as it still holds the settings the wait
// made. When standard input is not a terminal it reads one byte from it, and
// returns EOF at once at its end or on an error. Non-blocking input is waited
// on, not read in a loop.
int _getch(); // NOLINT(bugprone-reserved-identifier): the runtime's own name
