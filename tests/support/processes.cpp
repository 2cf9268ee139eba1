#include "processes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "programs.h"

namespace {

using clock = std::chrono::steady_clock;

// Writes all of size bytes, or ends the process, a child here, with status
// 125: it has nobody else to tell.
void send(int fd, const void* data, std::size_t size)
{
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        _exit(125);
    }
}

// The file that /proc shows process pid running.
std::string exe_of(pid_t pid)
{
    char path[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = readlink(link.c_str(), path, sizeof path);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// Where a child can read it within patience, what it writes to a pipe
// before it ends.
std::string from_child(const std::function<std::string()>& child_writes)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return "";
    }
    const pid_t child = fork();
    if (child == 0) {
        const std::string said = child_writes();
        send(ends[1], said.data(), said.size());
        _exit(0);
    }
    close(ends[1]);
    std::string said;
    char c = 0;
    while (read_within(ends[0], &c, 1, patience)) {
        said += c;
    }
    close(ends[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return said;
}

} // namespace

int left_until(clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    return static_cast<int>(std::max<decltype(left)>(left, 1));
}

bool within_patience(const std::function<bool()>& done)
{
    const auto deadline = clock::now() + patience;
    while (!done()) {
        if (clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool read_within(int fd, void* buffer, std::size_t size, std::chrono::milliseconds within)
{
    const auto deadline = clock::now() + within;
    auto* const bytes = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, left_until(deadline)) != 1) {
            return false;
        }
        const ssize_t n = read(fd, bytes + got, size - got);
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

pid_t child_of(pid_t pid)
{
    const std::string path =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    pid_t child = -1;
    const bool came = within_patience([&] {
        std::ifstream in(path);
        return static_cast<bool>(in >> child);
    });
    return came ? child : -1;
}

char state_of(pid_t pid)
{
    // Read by a stream, not the buffer: a process reaped between the open
    // and the read fails the read with ESRCH, which the stream turns into a
    // failed read, "gone", where libstdc++'s buffer throws.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t after_name = stat.rfind(") ");
    return after_name == std::string::npos || after_name + 2 >= stat.size() ? '\0'
                                                                            : stat[after_name + 2];
}

std::string emulation()
{
    // The emulator answers for /proc/self/exe with the program it runs, but
    // the kernel, asked by another process, names what it really runs.
    static const std::string emulator = [] {
        const pid_t self = getpid();
        const std::string seen = from_child([self] { return exe_of(self); });
        return seen.empty() || seen == exe_of(self) ? std::string() : seen;
    }();
    return emulator;
}

std::string undelivered(int s)
{
    if ((s == SIGILL || s == SIGBUS || s == SIGFPE || s == SIGSEGV) && !emulation().empty()) {
        return "an emulator takes a fault signal from elsewhere for a fault of its own (" +
               emulation() + ")";
    }
    if (s == SIGSTOP || s == SIGKILL) {
        return ""; // nothing holds them off, and the emulator's process takes them
    }
    // Sent to a child that holds it off, then a second signal that the child
    // waits for: a kernel has queued the first by then, and so has an
    // emulator that passes it on.
    const int marker = s == SIGUSR1 ? SIGUSR2 : SIGUSR1;
    int ready[2];
    int answer[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(answer, O_CLOEXEC) != 0) {
        return "no pipes to ask with";
    }
    const pid_t child = fork();
    if (child == 0) {
        sigset_t both;
        sigemptyset(&both);
        sigaddset(&both, s);
        sigaddset(&both, marker);
        sigprocmask(SIG_BLOCK, &both, nullptr);
        send(ready[1], "r", 1);
        sigset_t wait_for;
        sigemptyset(&wait_for);
        sigaddset(&wait_for, marker);
        sigset_t pending;
        const bool came = sigwaitinfo(&wait_for, nullptr) == marker && sigpending(&pending) == 0 &&
                          sigismember(&pending, s) == 1;
        send(answer[1], came ? "y" : "n", 1);
        _exit(0);
    }
    close(ready[1]);
    close(answer[1]);
    std::string why;
    char c = 0;
    if (!read_within(ready[0], &c, 1, patience)) {
        why = "the child that asks never started";
    } else if (kill(child, s) != 0) {
        why = std::string("kill: ") + strerror(errno);
    } else if (kill(child, marker) != 0 || !read_within(answer[0], &c, 1, patience)) {
        why = "the child that asks never answered";
    } else if (c != 'y') {
        why = "it never came (" + (emulation().empty() ? "no emulator" : emulation()) + ")";
    }
    close(ready[0]);
    close(answer[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return why;
}

std::string signal_name(int s)
{
    if (s >= SIGRTMIN && s <= SIGRTMAX) {
        return "SIGRTMIN+" + std::to_string(s - SIGRTMIN);
    }
    const char* name = sigabbrev_np(s);
    return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(s);
}

bool signal_pending(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if ((line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) &&
            line.find_first_not_of("0\t ", 7) != std::string::npos) {
            return true;
        }
    }
    return false;
}

process_group group_of(pid_t pid)
{
    // After the name: state, parent, group, session, terminal, foreground.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t after_name = stat.rfind(") ");
    process_group g;
    if (after_name == std::string::npos) {
        return g;
    }
    std::istringstream fields(stat.substr(after_name + 2));
    char state = 0;
    pid_t parent = 0;
    int terminal = 0;
    fields >> state >> parent >> g.group >> g.session >> terminal >> g.foreground;
    g.terminal = terminal != 0;
    return g;
}

pid_t tracer_of(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("TracerPid:")) {
            return static_cast<pid_t>(std::stol(line.substr(10)));
        }
    }
    return 0;
}

long call_of(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long call = -1;
    if (!(in >> call)) {
        return -1;
    }
    return call;
}

std::string status_text(int status)
{
    return WIFEXITED(status)     ? "exit status " + std::to_string(WEXITSTATUS(status))
           : WIFSIGNALED(status) ? std::string("ended by ") + strsignal(WTERMSIG(status))
                                 : "status " + std::to_string(status);
}
