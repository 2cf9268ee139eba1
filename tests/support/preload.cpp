// Preloaded into the program (LD_PRELOAD), to put an event exactly where a
// test needs it, which no system-call injection can: between the wait's
// last look at what its handlers noted and the call that sleeps. Its
// pselect and ppoll, at the sleep the environment names, first
//   PRELOAD_RAISE=SIGNAL:K  raise the signal (SIGSTOP stops the program
//                           right there);
//   PRELOAD_HOLD=K:FIFO     make the fifo FIFO.K and read a byte from it, so
//                           that the program is held there until the test
//                           writes it (K+: there and at every sleep after
//                           it, each by its own fifo);
// then call the real function. K counts the calls of both, from 1.
//   PRELOAD_LOG=FILE        each sleep writes a line to the file: its number
//                           and how long it may sleep, "forever" or in
//                           seconds, as "2 0.100000000".
//   PRELOAD_STALE_ERRNO=1   every read starts with errno EINTR, as an earlier
//                           call may leave it: POSIX lets a call that
//                           succeeds leave errno as it likes.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

int sleeps = 0; // the calls of pselect and ppoll so far

// The number before the colon in the variable name, and what is after it.
bool setting(const char* name, int& number, std::string& rest)
{
    const char* value = std::getenv(name);
    const char* colon = value != nullptr ? std::strchr(value, ':') : nullptr;
    if (colon == nullptr) {
        return false;
    }
    number = std::atoi(value);
    rest = colon + 1;
    return true;
}

void before_a_sleep(const timespec* within)
{
    ++sleeps;
    if (const char* log = std::getenv("PRELOAD_LOG"); log != nullptr) {
        char line[64];
        const int n = within == nullptr
                          ? std::snprintf(line, sizeof line, "%d forever\n", sleeps)
                          : std::snprintf(line, sizeof line, "%d %lld.%09ld\n", sleeps,
                                          static_cast<long long>(within->tv_sec), within->tv_nsec);
        if (const int to = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600); to >= 0) {
            static_cast<void>(write(to, line, static_cast<std::size_t>(std::max(n, 0))));
            close(to);
        }
    }
    int signal = 0;
    std::string when;
    if (setting("PRELOAD_RAISE", signal, when) && std::atoi(when.c_str()) == sleeps) {
        raise(signal);
    }
    int at = 0;
    std::string fifo;
    const char* hold = std::getenv("PRELOAD_HOLD");
    const bool and_after = hold != nullptr && std::strstr(hold, "+:") != nullptr;
    if (setting("PRELOAD_HOLD", at, fifo) && (at == sleeps || (and_after && sleeps > at))) {
        const std::string path = fifo + "." + std::to_string(sleeps);
        mkfifo(path.c_str(), 0600);
        const int held = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char c = 0;
        while (read(held, &c, 1) < 0 && errno == EINTR) {
        }
        close(held);
        unlink(path.c_str());
    }
}

template <typename Function> Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name): the C
// library's own declarations name them otherwise.
int pselect(int n, fd_set* readable, fd_set* writable, fd_set* failed, const timespec* within,
            const sigset_t* mask)
{
    const int error = errno;
    before_a_sleep(within);
    errno = error;
    using function = int (*)(int, fd_set*, fd_set*, fd_set*, const timespec*, const sigset_t*);
    return real<function>("pselect")(n, readable, writable, failed, within, mask);
}

int ppoll(pollfd* fds, nfds_t n, const timespec* within, const sigset_t* mask)
{
    const int error = errno;
    before_a_sleep(within);
    errno = error;
    using function = int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*);
    return real<function>("ppoll")(fds, n, within, mask);
}

ssize_t read(int fd, void* buffer, size_t size)
{
    static const bool stale = std::getenv("PRELOAD_STALE_ERRNO") != nullptr;
    if (stale) {
        errno = EINTR;
    }
    using function = ssize_t (*)(int, void*, size_t);
    static const auto next = real<function>("read");
    return next(fd, buffer, size);
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
}
