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

// At a terminal the wait sets a mode of its own (no line editing, no echo)
// and, however it stops or ends, puts back what it found, in the foreground
// or not, as long as the terminal still holds that mode: never over settings
// someone else has made since. The signal handlers only note what came; all
// the work on the terminal is done here. The signals it catches are blocked
// from the wait's first step to its last, and let through only inside the
// calls where it sleeps or reads (and, where it sets the terminal, SIGTTOU
// and SIGCONT, whose handler only notes), so that no handler can interrupt
// a restore or undo one, and none acts by its default while the terminal is
// in the waiting mode.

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
volatile std::sig_atomic_t continued = 0; // SIGCONT: after a stop it could not catch, or kill -CONT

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

// With the signals blocked, so that none comes while its handler is in place
// for a moment over an ignored one.
void catch_signals(const sigset_t& caught)
{
    struct sigaction action {};
    action.sa_handler = note;
    action.sa_mask = caught; // no handler interrupts another
    // No SA_RESTART: a signal wakes the wait.
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&caught, s) == 1) {
            sigaction(s, &action, &kept[s]);
            if (kept[s].sa_handler == SIG_IGN) { // what was ignored stays ignored
                sigaction(s, &kept[s], nullptr);
            }
        }
    }
}

void release_signals(const sigset_t& caught)
{
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&caught, s) == 1 && kept[s].sa_handler != SIG_IGN) {
            sigaction(s, &kept[s], nullptr);
        }
    }
}

const int fd = STDIN_FILENO;

// The terminal as the wait has it.
struct modes {
    termios found{};   // what to put back
    termios waiting{}; // the mode the wait set, as the terminal took it
    bool set = false;  // waiting was set: the terminal in that mode is the wait's doing
};

// The same settings but, maybe, the control modes and speeds, which a
// terminal's driver may take otherwise than asked.
bool same_but_control(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc);
}

bool same(const termios& a, const termios& b)
{
    return same_but_control(a, b) && a.c_cflag == b.c_cflag && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

// A terminal that is not the controlling one has no foreground to keep to.
bool foreground()
{
    const pid_t group = tcgetpgrp(fd);
    return group == -1 || group == getpgrp();
}

// Asks for the terminal as tcdrain does, with asking's mask: from the
// background the kernel refuses and sends SIGTTOU, noted as a stop, where
// for a program that holds SIGTTOU off it would go through.
int ask_for_terminal(const sigset_t& asking)
{
    sigset_t held;
    sigprocmask(SIG_SETMASK, &asking, &held);
    const int result = tcdrain(fd);
    const int error = errno;
    sigprocmask(SIG_SETMASK, &held, nullptr);
    errno = error;
    return result;
}

// Takes the terminal for the wait, from the foreground only. What the user
// changed while the program was stopped is kept. The waiting mode found
// again is the wait's own, left on by a stop it could not catch or put back
// at fg by a shell that keeps a stopped job's settings: what was found
// before it still holds.
//
// asking lets SIGTTOU through, so that from the background the kernel
// refuses the change and sends SIGTTOU, noted as a stop; and SIGCONT, which
// follows a stop that nothing can catch (SIGSTOP): one that comes between
// reading the settings and setting the waiting mode is noted before the
// set, which is then left to the wait's next start, with the settings read
// anew.
void hold(modes& m, const sigset_t& asking)
{
    sigset_t held;
    sigprocmask(SIG_SETMASK, &asking, &held);
    termios now{};
    if (tcgetattr(fd, &now) == 0) { // else hung up: the read says so
        if (!m.set || !same(now, m.waiting)) {
            m.found = now;
        }
        termios wanted = m.found;
        wanted.c_lflag &= ~(ICANON | ECHO);
        // Ctrl+Z or Ctrl+C typed just after the key would throw it away
        // before it is read, leaving the wait to sleep on with the signal
        // noted.
        wanted.c_lflag |= NOFLSH;
        wanted.c_cc[VMIN] = 1;
        wanted.c_cc[VTIME] = 0;
        if (continued == 0 && tcsetattr(fd, TCSANOW, &wanted) == 0) {
            // As the terminal took it. Anything else than its driver's own
            // changes was made by someone else while a stop held the
            // program here: not the wait's.
            termios took{};
            m.waiting = tcgetattr(fd, &took) == 0 && same_but_control(took, wanted) ? took : wanted;
            m.set = true;
        }
    }
    sigprocmask(SIG_SETMASK, &held, nullptr);
}

// Puts back what was found while the terminal still holds the waiting
// mode, in the foreground or not: a shell may have taken the terminal back
// first, as it does when a wrapper in the same job (timeout, make) stops
// before the program has. putting_back holds SIGTTOU off, as every caught
// signal is, so the kernel lets the change through from the background;
// only SIGCONT comes through, which follows a stop that nothing can catch:
// one that comes between the look at the terminal and the restore, while
// someone may change the terminal, has it looked at again. Only in the
// foreground is what is left of a key flushed: in the background the input
// is the shell's.
void let_go(const modes& m, bool flush, const sigset_t& putting_back)
{
    const int when = flush && foreground() ? TCSAFLUSH : TCSANOW;
    sigset_t held;
    sigprocmask(SIG_SETMASK, &putting_back, &held);
    termios now{};
    while (m.set && tcgetattr(fd, &now) == 0 && same(now, m.waiting)) {
        if (continued == 0) {
            tcsetattr(fd, when, &m.found);
            break;
        }
        continued = 0;
    }
    sigprocmask(SIG_SETMASK, &held, nullptr);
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
    // The wait's mask, but with SIGTTOU and SIGCONT through (or SIGCONT
    // alone), unless the program holds them off itself.
    sigset_t asking = asleep;
    sigset_t putting_back = asleep;
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&caught, s) == 1 && s != SIGTTOU && s != SIGCONT) {
            sigaddset(&asking, s);
        }
        if (sigismember(&caught, s) == 1 && s != SIGCONT) {
            sigaddset(&putting_back, s);
        }
    }
    catch_signals(caught);
    modes m;
    for (;;) {
        int key = EOF;
        bool done = false;
        if (foreground()) {
            hold(m, asking);
            done = read_key(key, asleep);
        } else {
            // In the background the program stops, as any program does that
            // asks for its terminal there, until it is brought back. Where
            // nobody can bring it back (SIGTTOU ignored, or its job orphaned)
            // the wait ends at once.
            const int asked = ask_for_terminal(asking);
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
        let_go(m, done, putting_back);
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
