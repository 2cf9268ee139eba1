#include "terminal_harness.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support.h"

namespace {

using clock = std::chrono::steady_clock;

void no_op(int /*signal*/)
{
}

// LeakSanitizer's check at exit stops the program with ptrace, and a stop
// signal that comes then (Ctrl+Z just after the key) hangs the check. Leaks
// are left to the runs on files and to memcheck. AddressSanitizer's own
// handlers for SIGSEGV, SIGBUS and SIGFPE would turn those signals, sent by
// a test, into a report and exit 1.
std::string sanitizer_options()
{
    const char* given = std::getenv("ASAN_OPTIONS");
    return (given != nullptr ? std::string(given) + ":" : std::string()) +
           "detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0";
}

// The milliseconds left until deadline, at least 1 so that a wait still
// looks however late it is scheduled.
int left_until(clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    return static_cast<int>(std::max<decltype(left)>(left, 1));
}

// Fills buffer with size bytes from fd unless time is up first.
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

[[noreturn]] void run_program(int tty, start how, const std::string& asan_options)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setpgid(0, 0);
    if (!how.background) {
        tcsetpgrp(tty, getpid()); // allowed from the background: SIGTTOU is ignored still
    }
    if (how.nonblocking) {
        fcntl(tty, F_SETFL, fcntl(tty, F_GETFL) | O_NONBLOCK);
    }
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTOU, SIGCHLD}) {
        signal(s, SIG_DFL);
    }
    setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
    dup2(tty, STDIN_FILENO);
    dup2(tty, STDOUT_FILENO);
    dup2(tty, STDERR_FILENO);
    execl(LIST_TRANSFORM, LIST_TRANSFORM, static_cast<char*>(nullptr));
    _exit(127);
}

// The next command, or 0 once the program has ended or been continued
// without one. SIGCHLD is let through only inside ppoll, so that a change
// that comes just before the wait still wakes it.
char next_command(int command, pid_t program)
{
    sigset_t asleep;
    sigemptyset(&asleep);
    pollfd p{command, POLLIN, 0};
    for (;;) {
        if (ppoll(&p, 1, nullptr, &asleep) == 1) {
            char c = 0;
            return read(command, &c, 1) == 1 ? c : '\0';
        }
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(program), &info,
                   WEXITED | WCONTINUED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid != 0) {
            return '\0';
        }
    }
}

[[noreturn]] void stand_in_shell(const char* name, start how, int report, int command)
{
    const std::string asan_options = sanitizer_options();
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_SETMASK, &child, nullptr);
    signal(SIGTTOU, SIG_IGN); // as shells do, to take the terminal back
    struct sigaction woken {};
    woken.sa_handler = no_op; // a program that ends wakes the wait for a command
    sigaction(SIGCHLD, &woken, nullptr);
    setsid();
    const int tty = open(name, O_RDWR); // becomes the controlling terminal
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // The settings bash keeps as its own: those it ran the job with, or
    // found after the commands typed at its prompt.
    termios own{};
    tcgetattr(tty, &own);
    const auto put_back_own = [&] {
        if (how.plays == shell::bash) {
            tcsetattr(tty, TCSADRAIN, &own);
        }
    };
    const pid_t program = fork();
    if (program == 0) {
        run_program(tty, how, asan_options);
    }
    setpgid(program, program);
    write(report, &program, sizeof program);
    int status = 0;
    rusage usage{};
    termios left{};
    for (;;) {
        const pid_t waited = wait4(program, &status, WUNTRACED | WCONTINUED, &usage);
        if ((waited < 0 && errno == EINTR) || (waited == program && WIFCONTINUED(status))) {
            continue;
        }
        if (waited != program || !WIFSTOPPED(status)) {
            break;
        }
        tcsetpgrp(tty, getpgrp());
        tcgetattr(tty, &left);
        put_back_own();
        write(report, "T", 1);
        write(report, &left, sizeof left);
        const char c = next_command(command, program);
        if (c != '\0') {
            tcgetattr(tty, &own);
            if (c == 'f') {
                tcsetpgrp(tty, program);
            }
            kill(-program, SIGCONT);
        }
    }
    tcgetattr(tty, &left);
    if (WIFSIGNALED(status)) {
        put_back_own();
    }
    const end_report end{static_cast<long>(cpu_time(usage).count()), fcntl(tty, F_GETFL), left};
    write(report, "E", 1);
    write(report, &end, sizeof end);
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

} // namespace

terminal::terminal(start how)
{
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    const std::string name = ptsname(master);
    slave = open(name.c_str(), O_RDWR | O_NOCTTY);

    // Settings no terminal starts with, so that putting back defaults would
    // not pass for putting back what was found.
    tcgetattr(slave, &found);
    found.c_lflag &= ~(ECHOCTL | ECHOK);
    found.c_cc[VTIME] = 7;
    found.c_cc[VMIN] = 3;
    tcsetattr(slave, TCSANOW, &found);
    tcgetattr(slave, &found);

    // Only the shell keeps these: the program does not hold them open.
    int report_pipe[2];
    int command_pipe[2];
    if (pipe2(report_pipe, O_CLOEXEC) != 0 || pipe2(command_pipe, O_CLOEXEC) != 0) {
        return;
    }
    shell = fork();
    if (shell == 0) {
        close(report_pipe[0]);
        close(command_pipe[1]);
        stand_in_shell(name.c_str(), how, report_pipe[1], command_pipe[0]);
    }
    close(report_pipe[1]);
    close(command_pipe[0]);
    reports = report_pipe[0];
    commands = command_pipe[1];
    if (!read_within(reports, &program, sizeof program, patience)) {
        ADD_FAILURE() << "the stand-in shell reported no program";
        program = -1;
    }
}

char terminal::next_report(std::chrono::milliseconds within)
{
    char c = 0;
    if (end || !read_within(reports, &c, 1, within)) {
        return '\0';
    }
    if (c == 'T') {
        termios left{};
        if (read_within(reports, &left, sizeof left, patience)) {
            at_stop = left;
        }
    } else if (c == 'E') {
        end_report report{};
        if (read_within(reports, &report, sizeof report, patience)) {
            end = report;
        }
    }
    return c;
}

// A shell that has just ended, the program with it, reads no more commands:
// the SIGPIPE that writing one raises is taken here, not left to end the
// test.
void terminal::command(char c) const
{
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t held;
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &held);
    if (write(commands, &c, 1) < 0 && errno == EPIPE) {
        const timespec now{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &held, nullptr);
}

int terminal::wait_for_end()
{
    const std::optional<int> status = ::wait_for_end(shell, program);
    shell = -1;
    while (!end && next_report() != '\0') {
    }
    return status.value_or(-1);
}

// A test that failed half-way leaves no program and no shell behind.
terminal::~terminal()
{
    close(commands);
    if (shell > 0) {
        if (program > 0) {
            kill(-program, SIGKILL);
        }
        kill(shell, SIGKILL);
        waitpid(shell, nullptr, 0);
    }
    close(reports);
    close(master);
    close(slave);
}

std::string read_screen(int master, std::size_t want, std::chrono::milliseconds within)
{
    std::string screen;
    const auto deadline = clock::now() + within;
    do {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, left_until(deadline)) == 1) {
            char buffer[256];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            screen.append(buffer, static_cast<std::size_t>(n));
        }
    } while (screen.size() < want && clock::now() < deadline);
    return screen;
}

bool waiting_mode(const termios& t)
{
    return (t.c_lflag & (ECHO | ICANON)) == 0;
}

bool waits_without_echo(int slave)
{
    const auto deadline = clock::now() + patience;
    termios now{};
    while (clock::now() < deadline) {
        if (tcgetattr(slave, &now) == 0 && waiting_mode(now)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::string describe(const termios& t)
{
    std::ostringstream s;
    s << std::hex << "iflag " << t.c_iflag << " oflag " << t.c_oflag << " cflag " << t.c_cflag
      << " lflag " << t.c_lflag << " cc";
    for (const cc_t c : t.c_cc) {
        s << ' ' << static_cast<int>(c);
    }
    s << " speed " << cfgetispeed(&t) << '/' << cfgetospeed(&t);
    return s.str();
}

std::string settings(int slave)
{
    termios t{};
    tcgetattr(slave, &t);
    return describe(t);
}

std::string pending_input(int slave)
{
    termios t{};
    tcgetattr(slave, &t);
    t.c_lflag &= ~ICANON; // a partial line counts too
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(slave, TCSANOW, &t);
    // Without blocking: a program still reading holds the terminal's input
    // until its read returns. The flag is on this test's own descriptor.
    const int flags = fcntl(slave, F_GETFL);
    fcntl(slave, F_SETFL, flags | O_NONBLOCK);
    char buffer[64];
    const ssize_t n = read(slave, buffer, sizeof buffer);
    fcntl(slave, F_SETFL, flags);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}
