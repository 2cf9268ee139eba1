#include "posix/getch.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <iterator>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include "posix/key.h"

// The wait for a key at a terminal moves between three states:
//   taking   in the foreground: sets its waiting mode (no echo, no line
//            editing) over the settings it found, and sleeps until a key;
//   asking   in the background: asks for the terminal, and so stops, as any
//            program does there, until it is brought back;
//   leaving  puts back what it found, if the terminal still holds the
//            waiting mode (never over a change someone else has made), then
//            lets what came act as it would have without the wait.
// Each sleep or look at the terminal ends in one outcome (woke), acted on in
// one place: a key, or no key to come, leaves and returns; an ending signal
// leaves and ends the process; a stop leaves, and takes again once
// continued; continued or brought back, it takes again.
//
// The signal handlers only note what came. The signals they note are held
// off from the wait's first step to its last and let through only while it
// sleeps or reads (and, while it sets the terminal, SIGTTOU and SIGCONT
// alone), so that no handler runs inside a restore and none acts by its
// default while the terminal is in the waiting mode.
//
// Only the key's own bytes are read (posix/key.h says where a key ends),
// and nothing is flushed: every key typed after it is left for whoever reads
// next, as at a Windows console.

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

// How a sleep or a look at the terminal ended.
enum class woke {
    key,    // a key was read
    no_key, // none can come: input ended or failed, or nobody can bring the program back
    ending, // a signal that ends the process came
    stop,   // Ctrl+Z, or the terminal was asked for from the background
    again,  // continued, or brought back to the foreground: the terminal is taken again
};

// What the handlers noted, the most pressing first.
std::optional<woke> noted()
{
    if (ending != 0) {
        return woke::ending;
    }
    if (stopping != 0) {
        return woke::stop;
    }
    if (continued != 0) {
        return woke::again;
    }
    return std::nullopt;
}

// The signal masks the wait moves between.
struct masks {
    sigset_t own;          // the program's: the caught signals through, to sleep and read
    sigset_t held;         // every caught signal held off, the wait's own
    sigset_t asking;       // held but SIGTTOU and SIGCONT, to set or ask for the terminal
    sigset_t putting_back; // held but SIGCONT, to put the terminal back
};

// Holds the caught signals off, the wait's first step, and returns the
// masks it will use. A signal the program holds off itself stays so.
masks hold_off(const sigset_t& caught)
{
    masks m{};
    sigprocmask(SIG_BLOCK, &caught, &m.own);
    m.held = m.asking = m.putting_back = m.own;
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&caught, s) == 1) {
            sigaddset(&m.held, s);
            if (s != SIGTTOU && s != SIGCONT) {
                sigaddset(&m.asking, s);
            }
            if (s != SIGCONT) {
                sigaddset(&m.putting_back, s);
            }
        }
    }
    return m;
}

// Makes call with mask as the signal mask, then puts back the one before,
// errno as the call left it.
template <typename Call> auto with_mask(const sigset_t& mask, Call call)
{
    sigset_t before;
    sigprocmask(SIG_SETMASK, &mask, &before);
    const auto result = call();
    const int error = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return result;
}

struct sigaction kept[NSIG]; // the dispositions the wait found

// With the signals held off, so that none comes while its handler is in
// place for a moment over an ignored one.
void catch_signals(const sigset_t& caught)
{
    struct sigaction action = {};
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

// Echo and line editing off, and nothing else changed: Ctrl+C and Ctrl+Z
// throw away what was typed ahead, or not, as the user has it (NOFLSH).
termios waiting_mode(termios t)
{
    t.c_lflag &= ~(ICANON | ECHO);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

// Taking, from the foreground only. What the user changed while the program
// was stopped is kept. The waiting mode found again is the wait's own, left
// on by a stop it could not catch or put back at fg by a shell that keeps a
// stopped job's settings: what was found before it still holds.
//
// With asking's mask: from the background the kernel refuses the change and
// sends SIGTTOU, noted as a stop; SIGCONT, which follows a stop that nothing
// can catch (SIGSTOP), is noted if it comes between reading the settings and
// setting the waiting mode, and the set is then left to the wait's next
// start, with the settings read anew.
void take(modes& m, const sigset_t& asking)
{
    with_mask(asking, [&m] {
        termios now{};
        if (tcgetattr(fd, &now) != 0) {
            return false; // hung up: the read says so
        }
        if (!m.set || !same(now, m.waiting)) {
            m.found = now;
        }
        const termios wanted = waiting_mode(m.found);
        if (continued != 0 || tcsetattr(fd, TCSANOW, &wanted) != 0) {
            return false;
        }
        // As the terminal took it. Anything else than its driver's own
        // changes was made by someone else while a stop held the program
        // here: not the wait's.
        termios took{};
        m.waiting = tcgetattr(fd, &took) == 0 && same_but_control(took, wanted) ? took : wanted;
        m.set = true;
        return true;
    });
}

// Asking, as tcdrain does, with asking's mask: from the background the
// kernel refuses and sends SIGTTOU, noted as a stop, where for a program that
// holds SIGTTOU off it would go through.
woke ask_for_terminal(const sigset_t& asking)
{
    if (with_mask(asking, [] { return tcdrain(fd); }) == 0) {
        // Brought back meanwhile; or nobody can, where SIGTTOU is ignored.
        return foreground() ? woke::again : woke::no_key;
    }
    if (errno == EINTR) {
        return noted().value_or(woke::again);
    }
    return woke::no_key; // an orphaned job, which nobody can bring back
}

// Puts back what was found while the terminal still holds the waiting
// mode, in the foreground or not: a shell may have taken the terminal back
// first, as it does when a wrapper in the same job (timeout, make) stops
// before the program has. putting_back holds SIGTTOU off, as every caught
// signal is, so the kernel lets the change through from the background;
// only SIGCONT comes through, which follows a stop that nothing can catch:
// one that comes between the look at the terminal and the restore, while
// someone may change the terminal, has it looked at again.
void let_go(const modes& m, const sigset_t& putting_back)
{
    with_mask(putting_back, [&m] {
        termios now{};
        while (m.set && tcgetattr(fd, &now) == 0 && same(now, m.waiting)) {
            if (continued == 0) {
                return tcsetattr(fd, TCSANOW, &m.found);
            }
            continued = 0;
        }
        return 0;
    });
}

// The terminal's input as the wait reads it: through a descriptor of its
// own, opened anew with O_NONBLOCK (a flag of its own, not the one it shares
// with the shell), so that no read sleeps, not even when Ctrl+C or Ctrl+Z
// has thrown away what woke the sleep before it: the wait sleeps only where
// a signal ends the sleep. Where the terminal cannot be opened by its name,
// standard input, as it is.
int open_input()
{
    char name[256] = {};
    const int input = ttyname_r(fd, name, sizeof name) == 0
                          ? open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                          : -1;
    return input >= 0 ? input : fd;
}

// Reads a byte that is ready, the caught signals let through meanwhile, so
// that a read from the background stops by SIGTTIN: none if there was
// nothing after all (EAGAIN: nothing, or nothing any longer). A hang-up or
// an error ends the wait at once.
std::optional<woke> read_ready(int input, unsigned char& byte, const sigset_t& own)
{
    const ssize_t n = with_mask(own, [input, &byte] { return read(input, &byte, 1); });
    if (n == 1) {
        return woke::key;
    }
    const bool nothing = n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK);
    return nothing ? std::nullopt : std::optional(woke::no_key);
}

// Sleeps until the terminal has a byte to read, for within at most, the
// caught signals let through: pselect's result. The tests that hold the
// program at its system calls find this sleep from a run, whatever call it
// is (the_sleep() in every_call_test.cpp).
int sleep_until_readable(int input, const sigset_t& own, const timespec* within)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(input, &readable);
    return pselect(input + 1, &readable, nullptr, nullptr, within, &own);
}

// Sleeps until a byte can be read or a signal comes, for within at most
// (nullptr: as long as it takes), and reads the byte: woke::key. The caught
// signals are let through only while it sleeps or reads.
woke next_byte(int input, unsigned char& byte, const sigset_t& own, const timespec* within)
{
    for (;;) {
        if (const std::optional<woke> signal = noted()) {
            return *signal;
        }
        const int ready = sleep_until_readable(input, own, within);
        if (ready > 0) {
            if (const std::optional<woke> got = read_ready(input, byte, own)) {
                return *got;
            }
        } else if (ready == 0 || errno != EINTR) {
            return woke::no_key; // nothing came in time, or it cannot sleep
        }
    }
}

// Whether the terminal sends UTF-8, as it says itself; where a system has
// no such flag, it is taken to.
bool sends_utf8(const termios& t)
{
#ifdef IUTF8
    return (t.c_iflag & IUTF8) != 0;
#else
    static_cast<void>(t);
    return true;
#endif
}

// Reads a byte that has already come, without sleeping, the caught signals
// still held off; false if none has.
bool queued_byte(int input, unsigned char& byte)
{
    pollfd ready{input, POLLIN, 0};
    return poll(&ready, 1, 0) == 1 && read(input, &byte, 1) == 1;
}

// How long the rest of a key that has begun may take to come. A terminal
// sends a key's bytes together; a slow link or a busy machine may part
// them. A lone Esc is a key once this has passed (the manual page says so).
constexpr timespec rest_of_key{0, 100'000'000};

// Reads one key whole, and no byte more, into key its first byte. Nothing
// more in time ends a key that has begun where it is. So does a signal, but
// only once what of the key has already come is read too: a key is never
// left in pieces.
woke read_key(int input, int& key, const sigset_t& own, bool utf8)
{
    unsigned char byte = 0;
    const woke first = next_byte(input, byte, own, nullptr);
    if (first != woke::key) {
        return first;
    }
    key = byte;
    key_read k = read_on(key_read::nothing, byte, utf8);
    woke next = woke::key;
    while (k != key_read::whole && next == woke::key) {
        next = next_byte(input, byte, own, &rest_of_key);
        if (next == woke::key) {
            k = read_on(k, byte, utf8);
        }
    }
    if (next != woke::no_key) { // a signal came first
        while (k != key_read::whole && queued_byte(input, byte)) {
            k = read_on(k, byte, utf8);
        }
    }
    return woke::key;
}

// Leaving: puts the terminal back, then lets what came act as it would have
// without the wait: an ending signal ends the process by that signal, a stop
// stops it, and this returns once it is continued.
void leave(const modes& m, const masks& ms, const sigset_t& caught)
{
    let_go(m, ms.putting_back);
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
    sigprocmask(SIG_SETMASK, &ms.own, nullptr); // what was raised acts here
}

int wait_at_terminal()
{
    const sigset_t caught = caught_signals();
    const masks ms = hold_off(caught);
    catch_signals(caught);
    const int input = open_input();
    modes m;
    int key = EOF;
    for (;;) {
        woke w = woke::again;
        if (foreground()) {
            take(m, ms.asking);
            w = read_key(input, key, ms.own, sends_utf8(m.found));
        } else {
            w = ask_for_terminal(ms.asking);
        }
        switch (w) {
        case woke::again:
            continued = 0;
            break;
        case woke::key:
        case woke::no_key:
            leave(m, ms, caught);
            if (input != fd) {
                close(input);
            }
            return key;
        case woke::ending:
        case woke::stop:
            leave(m, ms, caught);
            // Continued after the stop: the wait starts again.
            sigprocmask(SIG_SETMASK, &ms.held, nullptr);
            catch_signals(caught);
            break;
        }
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
