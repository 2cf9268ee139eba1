#include "posix/getch.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <iterator>

#include <poll.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

// At a terminal the wait sets a mode of its own (no line editing, no echo),
// and however it ends it puts back what it found. The signal handlers only
// note what came: all the work on the terminal is done here, with those
// signals blocked from the start of the wait to its end, but while it
// sleeps or reads (and SIGTTOU while it asks for the terminal), so no
// handler can interrupt a restore or undo one, and none acts by its default
// while the terminal is held.

namespace {

// The signals noted while the wait is on: the catchable ones whose default
// action ends the process, those that stop it, and SIGCONT.
sigset_t caught_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int s : {SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,
                        SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,
                        SIGVTALRM, SIGPROF, SIGSYS,  SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) {
        sigaddset(&set, s);
    }
#ifdef SIGPOLL // SIGIO on Linux; the BSDs ignore SIGIO and have no SIGPOLL
    sigaddset(&set, SIGPOLL);
#endif
#ifdef SIGPWR
    sigaddset(&set, SIGPWR);
#endif
#ifdef SIGSTKFLT
    sigaddset(&set, SIGSTKFLT);
#endif
#ifdef SIGEMT
    sigaddset(&set, SIGEMT);
#endif
#ifdef SIGRTMIN
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
        sigaddset(&set, s);
    }
#endif
    return set;
}

// What came since the wait last (re)started.
volatile std::sig_atomic_t ending = 0;    // a signal that ends the process
volatile std::sig_atomic_t stopping = 0;  // Ctrl+Z, or the terminal asked for from the background
volatile std::sig_atomic_t continued = 0; // continued after a stop it could not catch

void note(int s)
{
    if (s == SIGCONT) {
        continued = 1;
    } else if (s == SIGTSTP || s == SIGTTIN || s == SIGTTOU) {
        stopping = s;
    } else {
        ending = s;
    }
}

struct sigaction kept[NSIG]; // the dispositions the wait found

void catch_signals(const sigset_t& caught)
{
    struct sigaction action {};
    action.sa_handler = note;
    action.sa_mask = caught; // no handler interrupts another
    // No SA_RESTART: a signal wakes the wait.
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&caught, s) == 1) {
            sigaction(s, nullptr, &kept[s]);
            if (kept[s].sa_handler != SIG_IGN) { // what was ignored stays ignored
                sigaction(s, &action, nullptr);
            }
        }
    }
}

void release_signals(const sigset_t& caught)
{
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&caught, s) == 1) {
            sigaction(s, &kept[s], nullptr);
        }
    }
}

const int fd = STDIN_FILENO;
termios found{};      // the terminal as the wait last (re)started with it
termios waiting{};    // what the wait set, as the terminal took it
bool holding = false; // the waiting settings were set and not yet put back

bool same(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc) &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// A terminal that is not the controlling one has no foreground to keep to.
bool foreground()
{
    const pid_t group = tcgetpgrp(fd);
    return group == -1 || group == getpgrp();
}

// Sets the terminal (or, given no settings, only asks for it, as tcdrain
// does) with SIGTTOU let through, the other caught signals held off: from
// the background the kernel then refuses and sends SIGTTOU, noted as a
// stop, where for a program that holds SIGTTOU off it would go through.
int ask_terminal(const termios* settings, int when, const sigset_t& asking)
{
    sigset_t held;
    sigprocmask(SIG_SETMASK, &asking, &held);
    const int result = settings != nullptr ? tcsetattr(fd, when, settings) : tcdrain(fd);
    const int error = errno;
    sigprocmask(SIG_SETMASK, &held, nullptr);
    errno = error;
    return result;
}

// Takes the terminal for the wait. What the user changed while the program
// was stopped is kept; waiting settings nobody changed are still its own.
void hold(const sigset_t& asking)
{
    termios now{};
    tcgetattr(fd, &now);
    if (!holding || !same(now, waiting)) {
        found = now;
    }
    termios wanted = found;
    wanted.c_lflag &= ~(ICANON | ECHO);
    // Ctrl+Z or Ctrl+C typed just after the key would throw it away before
    // it is read, leaving the wait to sleep on with the signal noted.
    wanted.c_lflag |= NOFLSH;
    wanted.c_cc[VMIN] = 1;
    wanted.c_cc[VTIME] = 0;
    if (ask_terminal(&wanted, TCSANOW, asking) == 0) {
        tcgetattr(fd, &waiting);
        holding = true;
    }
}

// Puts back what was found, only while the terminal is the program's and
// still as the wait set it: never from the background, nor over settings
// someone else has made since.
void let_go(int when, const sigset_t& asking)
{
    termios now{};
    if (holding && foreground() && tcgetattr(fd, &now) == 0 && same(now, waiting) &&
        ask_terminal(&found, when, asking) == 0) {
        holding = false;
    }
}

// Waits for a byte, letting the caught signals through only while it
// sleeps or reads. False if a signal came first.
bool read_key(int& key, const sigset_t& asleep)
{
    while (ending == 0 && stopping == 0 && continued == 0) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        if (pselect(fd + 1, &readable, nullptr, nullptr, nullptr, &asleep) < 0) {
            if (errno == EINTR) {
                continue;
            }
            key = EOF;
            return true;
        }
        unsigned char byte = 0;
        sigset_t awake;
        sigprocmask(SIG_SETMASK, &asleep, &awake);
        const ssize_t n = read(fd, &byte, 1);
        const int error = errno;
        sigprocmask(SIG_SETMASK, &awake, nullptr);
        if (n == 1) {
            key = byte;
            return true;
        }
        // EAGAIN: input left non-blocking, which it shares with the shell,
        // had nothing after all. The wait goes on, the flag left as it is.
        if (n == 0 || (error != EINTR && error != EAGAIN && error != EWOULDBLOCK)) {
            key = EOF; // a hang-up or an error ends the wait at once
            return true;
        }
    }
    return false;
}

int wait_at_terminal()
{
    const sigset_t caught = caught_signals();
    sigset_t asleep; // the program's own mask
    sigprocmask(SIG_BLOCK, &caught, &asleep);
    sigset_t asking; // as now, but with SIGTTOU through, unless the program holds it off
    sigprocmask(SIG_BLOCK, nullptr, &asking);
    if (sigismember(&asleep, SIGTTOU) == 0) {
        sigdelset(&asking, SIGTTOU);
    }
    catch_signals(caught);
    for (;;) {
        int key = EOF;
        bool done = false;
        if (foreground()) {
            hold(asking);
            done = read_key(key, asleep);
        } else {
            // In the background the program stops, as any program does that
            // asks for its terminal there, until it is brought back. Where
            // nobody can bring it back (SIGTTOU ignored, or its job orphaned)
            // the wait ends at once.
            const int asked = ask_terminal(nullptr, TCSANOW, asking);
            done = asked == 0 ? !foreground() : errno != EINTR;
        }
        if (!done && ending == 0 && stopping == 0) {
            // Continued, or brought to the foreground: the terminal is taken
            // again, the signals still noted and held off.
            continued = 0;
            continue;
        }

        // Flushing drops what is left of a key that sends several bytes
        // (an arrow sends three), so that it does not spill into the shell.
        let_go(done ? TCSAFLUSH : TCSANOW, asking);
        // What came now acts as it would have without the wait: an ending
        // signal ends the process by that signal, Ctrl+Z stops it.
        release_signals(caught);
        if (ending != 0) {
            std::raise(ending);
        }
        if (stopping != 0) {
            std::raise(stopping);
        }
        ending = 0;
        stopping = 0;
        continued = 0;
        sigprocmask(SIG_SETMASK, &asleep, nullptr);
        if (done) {
            return key;
        }
        // Continued after the stop: the wait starts again.
        sigprocmask(SIG_BLOCK, &caught, nullptr);
        catch_signals(caught);
    }
}

int read_byte()
{
    unsigned char byte = 0;
    for (;;) {
        const ssize_t n = read(fd, &byte, 1);
        if (n == 1) {
            return byte;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking descriptor, shared with whoever gave it: wait
            // for input rather than change its flags.
            pollfd input{fd, POLLIN, 0};
            poll(&input, 1, -1);
        } else if (n == 0 || errno != EINTR) {
            return EOF;
        }
    }
}

} // namespace

int _getch() // NOLINT(bugprone-reserved-identifier): the runtime's own name
{
    std::cout.flush();
    if (isatty(fd) == 0) {
        return read_byte(); // a pipe, a file or /dev/null
    }
    return wait_at_terminal();
}
