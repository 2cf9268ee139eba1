#include "test_shell.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "processes.h"
#include "programs.h"

namespace {

// The bytes the test and its shell exchange, each named once: commands to
// the shell, then its reports.
namespace wire {
constexpr char fg = 'f';
constexpr char bg = 'b';
constexpr char take = 't';
constexpr char stopping = 'S';
constexpr char stopped = 'T';
constexpr char ended = 'E';
constexpr char refused = '?'; // followed by the command
} // namespace wire

void no_op(int /*signal*/)
{
}

// In the job, as the shell starts it.
[[noreturn]] void exec_program(const char* name, int tty, const start& how,
                               const std::vector<std::string>& environment,
                               const std::vector<char*>& argv)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const bool leads = how.as == started::leading_the_session;
    if (leads) {
        // Its own session, the terminal its controlling one, as a terminal
        // emulator starts what it runs; a hang-up does not end it.
        setsid();
        tty = open(name, O_RDWR);
        signal(SIGHUP, SIG_IGN);
    } else if (how.as == started::without_a_terminal) {
        setsid();
    } else if (how.as != started::orphaned) {
        setpgid(0, 0);
        if (how.as == started::in_front) {
            tcsetpgrp(tty, getpid()); // allowed from the background: SIGTTOU is ignored still
        }
    }
    if (how.nonblocking) {
        fcntl(tty, F_SETFL, fcntl(tty, F_GETFL) | O_NONBLOCK);
    }
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTOU, SIGCHLD}) {
        if (s != SIGHUP || !leads) {
            signal(s, SIG_DFL);
        }
    }
    if (how.ttou_ignored) {
        signal(SIGTTOU, SIG_IGN);
    }
    for (const std::string& entry : environment) {
        const std::size_t equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    dup2(tty, STDIN_FILENO);
    if (how.out_path.empty()) {
        dup2(tty, STDOUT_FILENO);
    } else {
        const int out = open(how.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0) {
            _exit(126);
        }
        dup2(out, STDOUT_FILENO);
    }
    dup2(tty, STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Writes all of size bytes, or ends the test shell with status 125: it has
// nobody else to tell.
void send(int fd, const void* data, std::size_t size)
{
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        _exit(125);
    }
}

// A process group to hand the terminal to, so that the shell's own group is
// in the background; it ends when the shell does.
pid_t other_foreground(int tty)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        _exit(125);
    }
    const pid_t other = fork();
    if (other == 0) {
        close(ends[1]);
        setpgid(0, 0);
        char c = 0;
        while (read(ends[0], &c, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    close(ends[0]);
    setpgid(other, other);
    tcsetpgrp(tty, other);
    return other;
}

// The job as the test shell keeps it.
struct job_control {
    const start& how;
    int tty;
    pid_t job;
    int reports;  // to the test
    int commands; // from it
    // The settings bash keeps as its own: those it ran the job with, or
    // found after the commands typed at its prompt; and those mksh keeps
    // for the stopped job.
    termios own{};
    termios jobs_own{};
};

void put_back_own(const job_control& j)
{
    if (j.how.plays == shell::bash || j.how.plays == shell::zsh) {
        tcsetattr(j.tty, TCSADRAIN, &j.own);
    }
}

void refuse(const job_control& j, char c)
{
    send(j.reports, &wire::refused, 1);
    send(j.reports, &c, 1);
}

// fg or bg, to a stopped job or not; any other command is refused.
void carry_out(job_control& j, char c)
{
    if (c != wire::fg && c != wire::bg) {
        refuse(j, c);
        return;
    }
    tcgetattr(j.tty, &j.own);
    if (c == wire::fg) {
        if (j.how.plays == shell::mksh) {
            tcsetattr(j.tty, TCSADRAIN, &j.jobs_own);
        }
        tcsetpgrp(j.tty, j.job);
    }
    kill(-j.job, SIGCONT);
}

// The job stopped: the shell takes the terminal back, when told to if it
// was started so, and reports the stop with the settings the job left.
void on_stop(job_control& j, int signal)
{
    if (j.how.takes_terminal_on_command) {
        send(j.reports, &wire::stopping, 1);
        char c = 0;
        while (c != wire::take && read(j.commands, &c, 1) == 1) {
            if (c != wire::take) {
                refuse(j, c);
            }
        }
    }
    tcsetpgrp(j.tty, getpgrp());
    termios left{};
    tcgetattr(j.tty, &left);
    j.jobs_own = left;
    put_back_own(j);
    const stop_report stop{signal, left};
    send(j.reports, &wire::stopped, 1);
    send(j.reports, &stop, sizeof stop);
}

// The job ended: the shell reports it, then ends as the job did.
[[noreturn]] void on_end(const job_control& j, int status)
{
    termios left{};
    tcgetattr(j.tty, &left);
    if (WIFSIGNALED(status) || j.how.plays == shell::zsh) {
        put_back_own(j);
    }
    const end_report end{fcntl(j.tty, F_GETFL), left};
    send(j.reports, &wire::ended, 1);
    send(j.reports, &end, sizeof end);
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

// The terminal opened as the shell's controlling one, or, where the
// program is to lead its own session, left for the program to take.
int open_terminal(const char* name, const start& how)
{
    if (how.as == started::leading_the_session) {
        return open(name, O_RDWR | O_NOCTTY);
    }
    setsid();
    return open(name, O_RDWR);
}

} // namespace

void play_the_shell(const std::string& terminal, const start& how,
                    const std::vector<std::string>& command,
                    const std::vector<std::string>& environment, int reports, int orders)
{
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    std::transform(words.begin(), words.end(), std::back_inserter(argv),
                   // cppcheck-suppress constParameterReference ; execvp takes char*
                   [](std::string& w) { return w.data(); });
    argv.push_back(nullptr);
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_SETMASK, &child, nullptr);
    signal(SIGTTOU, SIG_IGN); // as shells do, to take the terminal back
    struct sigaction woken = {};
    woken.sa_handler = no_op; // a job that ends wakes the wait for an order
    sigaction(SIGCHLD, &woken, nullptr);
    const int tty = open_terminal(terminal.c_str(), how);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    job_control j{how, tty, -1, reports, orders};
    tcgetattr(tty, &j.own);
    if (how.as == started::orphaned) {
        other_foreground(tty);
    }
    j.job = fork();
    if (j.job == 0) {
        exec_program(terminal.c_str(), tty, how, environment, argv);
    }
    if (how.as == started::in_front || how.as == started::behind) {
        setpgid(j.job, j.job);
    }
    send(reports, &j.job, sizeof j.job);
    int status = 0;
    bool listening = true; // to orders, until the test closes its end
    sigset_t asleep;
    sigemptyset(&asleep);
    for (;;) {
        // Every change of the job's state first, then, with none left, the
        // next order or the next change: SIGCHLD is let through only inside
        // ppoll, so that a change that comes just before still wakes it.
        const pid_t waited =
            waitpid(j.job, &status, WUNTRACED | WCONTINUED | (listening ? WNOHANG : 0));
        if (waited == j.job && WIFSTOPPED(status)) {
            on_stop(j, WSTOPSIG(status));
        } else if (waited == j.job && !WIFCONTINUED(status)) {
            on_end(j, status);
        } else if (waited == 0 && listening) {
            pollfd p{orders, POLLIN, 0};
            char c = 0;
            if (ppoll(&p, 1, nullptr, &asleep) != 1) {
                continue;
            }
            if (read(orders, &c, 1) == 1) {
                carry_out(j, c);
            } else {
                listening = false;
            }
        }
    }
}

const char* name_of(shell s)
{
    constexpr const char* names[] = {"dash", "bash", "zsh", "mksh"};
    return names[static_cast<int>(s)];
}

const char* name_of(report r)
{
    constexpr const char* names[] = {"none", "stopping", "stopped", "ended", "refused"};
    return names[static_cast<int>(r)];
}

report next_report(int reports, std::chrono::milliseconds within,
                   std::optional<stop_report>& at_stop, std::optional<end_report>& end)
{
    char c = 0;
    if (!read_within(reports, &c, 1, within)) {
        return report::none;
    }
    switch (c) {
    case wire::stopping:
        return report::stopping;
    case wire::stopped: {
        // None, rather than an earlier stop's, where what it left cannot be read.
        stop_report stop{};
        at_stop =
            read_within(reports, &stop, sizeof stop, patience) ? std::optional(stop) : std::nullopt;
        return report::stopped;
    }
    case wire::ended: {
        end_report got{};
        if (read_within(reports, &got, sizeof got, patience)) {
            end = got;
        }
        return report::ended;
    }
    default: {
        char order = 0; // the order refused
        read_within(reports, &order, 1, patience);
        return report::refused;
    }
    }
}

void tell(int orders, order o)
{
    // A shell that has just ended, the program with it, reads no more
    // orders: the SIGPIPE that writing one raises is taken here, not left
    // to end the test.
    constexpr char bytes[] = {wire::fg, wire::bg, wire::take}; // as order lists them
    const char c = bytes[static_cast<int>(o)];
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t held;
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &held);
    if (write(orders, &c, 1) < 0 && errno == EPIPE) {
        const timespec now{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &held, nullptr);
}
