#include "posix/getch.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <iterator>

#include <termios.h>
#include <unistd.h>

namespace {

termios found{};   // the terminal as it was found
termios waiting{}; // the same without line editing and echo

void handle(int signal_number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Ctrl+C, Ctrl+\, kill or a hang-up: put the terminal back, then end by the
// same signal, so that the parent sees what ended the program.
void restore_and_die(int signal_number)
{
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &found);
    handle(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Ctrl+Z: the terminal is as found while the program is stopped, and it
// waits for a key without echo again once it is continued.
void restore_and_stop(int signal_number)
{
    const int interrupted_errno = errno; // this handler returns to the code it interrupted
    tcsetattr(STDIN_FILENO, TCSANOW, &found);
    handle(signal_number, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    std::raise(signal_number); // stops here until continued
    // cppcheck-suppress unreachableCode ; raise returns once the stop ends
    handle(signal_number, restore_and_stop);
    tcsetattr(STDIN_FILENO, TCSANOW, &waiting);
    errno = interrupted_errno;
}

struct trap {
    int signal_number;
    void (*handler)(int);
};

// The keys that send these keep working, as they do at a Windows console.
constexpr trap traps[] = {
    {SIGINT, restore_and_die},  {SIGTERM, restore_and_die},  {SIGHUP, restore_and_die},
    {SIGQUIT, restore_and_die}, {SIGTSTP, restore_and_stop},
};

int read_byte()
{
    unsigned char byte = 0;
    ssize_t n = 0;
    do {
        n = read(STDIN_FILENO, &byte, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? byte : EOF;
}

} // namespace

int _getch() // NOLINT(bugprone-reserved-identifier): the runtime's own name
{
    std::cout.flush();

    if (tcgetattr(STDIN_FILENO, &found) != 0) {
        return read_byte(); // a pipe, a file or /dev/null
    }
    waiting = found;
    waiting.c_lflag &= ~(ICANON | ECHO);
    waiting.c_cc[VMIN] = 1;
    waiting.c_cc[VTIME] = 0;

    struct sigaction previous[std::size(traps)]{};
    for (std::size_t i = 0; i < std::size(traps); ++i) {
        sigaction(traps[i].signal_number, nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN) { // what was ignored stays ignored
            handle(traps[i].signal_number, traps[i].handler);
        }
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &waiting);

    const int key = read_byte();

    // Flushing drops what is left of a key that sends several bytes (an
    // arrow sends three), so that it does not spill into the shell.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &found);
    for (std::size_t i = 0; i < std::size(traps); ++i) {
        sigaction(traps[i].signal_number, &previous[i], nullptr);
    }
    return key;
}
