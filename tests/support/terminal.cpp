#include "terminal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <ios>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "programs.h"

namespace {

using clock = std::chrono::steady_clock;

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

// LeakSanitizer's check at exit stops the program with ptrace, and a stop
// signal that comes then (Ctrl+Z just after the key) hangs the check. Leaks
// are left to the runs on files and to memcheck. AddressSanitizer's own
// handlers for SIGSEGV, SIGBUS and SIGFPE would turn those signals, sent by
// a test, into a report and exit 1.
std::string sanitizer_options()
{
    const char* given = std::getenv("ASAN_OPTIONS");
    // A shim preloaded into the program comes before the sanitizer's
    // runtime, which would otherwise refuse to start.
    return (given != nullptr ? std::string(given) + ":" : std::string()) +
           "detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:verify_asan_link_order=0";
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

[[noreturn]] void exec_program(const char* name, int tty, const start& how,
                               const std::string& asan_options, const std::vector<char*>& argv,
                               const std::vector<std::string>& preloading)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (how.session_leader) {
        // Its own session, the terminal its controlling one, as a terminal
        // emulator starts what it runs; a hang-up does not end it.
        setsid();
        tty = open(name, O_RDWR);
        signal(SIGHUP, SIG_IGN);
    } else if (how.no_controlling_terminal) {
        setsid();
    } else if (!how.orphaned) {
        setpgid(0, 0);
        if (!how.background) {
            tcsetpgrp(tty, getpid()); // allowed from the background: SIGTTOU is ignored still
        }
    }
    if (how.nonblocking) {
        fcntl(tty, F_SETFL, fcntl(tty, F_GETFL) | O_NONBLOCK);
    }
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTOU, SIGCHLD}) {
        if (s != SIGHUP || !how.session_leader) {
            signal(s, SIG_DFL);
        }
    }
    if (how.ttou_ignored) {
        signal(SIGTTOU, SIG_IGN);
    }
    setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
    for (std::size_t i = 0; i + 1 < preloading.size(); i += 2) {
        setenv(preloading[i].c_str(), preloading[i + 1].c_str(), 1);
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
[[noreturn]] void on_end(const job_control& j, int status, const rusage& usage)
{
    termios left{};
    tcgetattr(j.tty, &left);
    if (WIFSIGNALED(status) || j.how.plays == shell::zsh) {
        put_back_own(j);
    }
    const end_report end{static_cast<long>(cpu_time(usage).count()), fcntl(j.tty, F_GETFL), left};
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
    if (how.session_leader) {
        return open(name, O_RDWR | O_NOCTTY);
    }
    setsid();
    return open(name, O_RDWR);
}

[[noreturn]] void test_shell(const char* name, const start& how, const std::vector<char*>& argv,
                             const std::vector<std::string>& preloading, int reports, int commands)
{
    const std::string asan_options = sanitizer_options();
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_SETMASK, &child, nullptr);
    signal(SIGTTOU, SIG_IGN); // as shells do, to take the terminal back
    struct sigaction woken = {};
    woken.sa_handler = no_op; // a job that ends wakes the wait for a command
    sigaction(SIGCHLD, &woken, nullptr);
    const int tty = open_terminal(name, how);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    job_control j{how, tty, -1, reports, commands};
    tcgetattr(tty, &j.own);
    if (how.orphaned) {
        other_foreground(tty);
    }
    j.job = fork();
    if (j.job == 0) {
        exec_program(name, tty, how, asan_options, argv, preloading);
    }
    if (!how.orphaned && !how.no_controlling_terminal && !how.session_leader) {
        setpgid(j.job, j.job);
    }
    send(reports, &j.job, sizeof j.job);
    int status = 0;
    rusage usage{};
    bool listening = true; // to commands, until the test closes its end
    sigset_t asleep;
    sigemptyset(&asleep);
    for (;;) {
        // Every change of the job's state first, then, with none left, the
        // next command or the next change: SIGCHLD is let through only
        // inside ppoll, so that a change that comes just before still wakes
        // it.
        const pid_t waited =
            wait4(j.job, &status, WUNTRACED | WCONTINUED | (listening ? WNOHANG : 0), &usage);
        if (waited == j.job && WIFSTOPPED(status)) {
            on_stop(j, WSTOPSIG(status));
        } else if (waited == j.job && !WIFCONTINUED(status)) {
            on_end(j, status, usage);
        } else if (waited == 0 && listening) {
            pollfd p{commands, POLLIN, 0};
            char c = 0;
            if (ppoll(&p, 1, nullptr, &asleep) != 1) {
                continue;
            }
            if (read(commands, &c, 1) == 1) {
                carry_out(j, c);
            } else {
                listening = false;
            }
        }
    }
}

} // namespace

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

namespace {

// The environment, as names and values in turn, that has the shim preloaded
// into the program do what the start asks; none if it asks for nothing.
// A hold is by a fifo made here.
std::vector<std::string> preload(const start& how, std::string& hold)
{
    std::vector<std::string> entries;
    if (how.raises != 0) {
        entries.insert(entries.end(), {"PRELOAD_RAISE", std::to_string(how.raises) + ":" +
                                                            std::to_string(how.raises_at)});
    }
    if (how.held_at != 0) {
        static int holds = 0;
        hold = temp_path("held_" + std::to_string(++holds));
        if (mkfifo(hold.c_str(), 0600) != 0) {
            ADD_FAILURE() << "no fifo to hold the program by";
        }
        entries.insert(entries.end(), {"PRELOAD_HOLD", std::to_string(how.held_at) + ":" + hold});
    }
    if (how.stale_errno) {
        entries.insert(entries.end(), {"PRELOAD_STALE_ERRNO", "1"});
    }
    if (!entries.empty()) {
        // By its name in a folder of libraries: LD_PRELOAD parts a path at
        // its spaces, which the build folder's may have.
        const std::string shim = PRELOAD;
        const std::size_t slash = shim.rfind('/');
        entries.insert(entries.end(), {"LD_PRELOAD", shim.substr(slash + 1), "LD_LIBRARY_PATH",
                                       shim.substr(0, slash)});
    }
    return entries;
}

} // namespace

terminal::terminal(start how)
{
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master);
    unlockpt(master);
    const std::string name = ptsname(master);
    slave = open(name.c_str(), O_RDWR | O_NOCTTY);

    // Settings no terminal starts with, so that putting back defaults would
    // not pass for putting back what was found.
    tcgetattr(slave, &found);
    found.c_lflag &= ~(ECHOCTL | ECHOK);
    found.c_iflag = how.utf8 ? found.c_iflag | IUTF8 : found.c_iflag & ~IUTF8;
    found.c_lflag = how.noflsh ? found.c_lflag | NOFLSH : found.c_lflag & ~NOFLSH;
    found.c_cc[VTIME] = 7;
    found.c_cc[VMIN] = 3;
    tcsetattr(slave, TCSANOW, &found);
    tcgetattr(slave, &found);
    if (!how.typed_ahead.empty() && !type(*this, how.typed_ahead)) {
        ADD_FAILURE() << "could not type ahead";
    }

    // The command's words, made before the fork.
    std::vector<std::string> words = how.tracer;
    words.insert(words.end(), how.wrapper.begin(), how.wrapper.end());
    words.emplace_back(LIST_TRANSFORM);
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    std::transform(words.begin(), words.end(), std::back_inserter(argv),
                   // cppcheck-suppress constParameterReference ; execvp takes char*
                   [](std::string& w) { return w.data(); });
    argv.push_back(nullptr);
    const std::vector<std::string> preloading = preload(how, hold);

    // Only the shell keeps these: the program does not hold them open.
    int report_pipe[2];
    int command_pipe[2];
    if (pipe2(report_pipe, O_CLOEXEC) != 0 || pipe2(command_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipes for the test shell";
        return;
    }
    shell = fork();
    if (shell == 0) {
        // The test's own ends of the terminal: the shell opens it by name,
        // and the terminal hangs up once the test closes its master.
        close(master);
        close(slave);
        close(report_pipe[0]);
        close(command_pipe[1]);
        test_shell(name.c_str(), how, argv, preloading, report_pipe[1], command_pipe[0]);
    }
    close(report_pipe[1]);
    close(command_pipe[0]);
    reports = report_pipe[0];
    commands = command_pipe[1];
    if (!read_within(reports, &job, sizeof job, patience)) {
        ADD_FAILURE() << "the test shell reported no job";
        job = -1;
    }
    program = how.wrapper.empty() || job < 0 ? job : child_of(job);
    if (program < 0) {
        ADD_FAILURE() << "the wrapper started no program";
    }
}

report terminal::next_report(std::chrono::milliseconds within)
{
    char c = 0;
    if (end || !read_within(reports, &c, 1, within)) {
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
        char refused = '?';
        read_within(reports, &refused, 1, patience);
        ADD_FAILURE() << "the test shell refused the command '" << refused << "'";
        return report::refused;
    }
    }
}

namespace {

// A shell that has just ended, the program with it, reads no more commands:
// the SIGPIPE that writing one raises is taken here, not left to end the
// test.
void send_command(int commands, char c)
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

} // namespace

void terminal::fg() const
{
    send_command(commands, wire::fg);
}

void terminal::bg() const
{
    send_command(commands, wire::bg);
}

void terminal::take_terminal() const
{
    send_command(commands, wire::take);
}

bool terminal::held()
{
    // The fifo opens for writing once the program opens it to read, as it
    // does when it comes to the sleep.
    return within_patience([this] {
        holding = open(hold.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return holding >= 0;
    });
}

void terminal::let_go()
{
    if (write(holding, "g", 1) != 1) {
        ADD_FAILURE() << "could not let the program go";
    }
    close(holding);
    holding = -1;
}

int terminal::wait_for_end()
{
    const std::optional<int> status = ::wait_for_end(shell, job);
    shell = -1;
    while (!end && next_report() != report::none) {
    }
    return status.value_or(-1);
}

// A test that failed half-way leaves no program and no shell behind.
terminal::~terminal()
{
    close(commands);
    if (shell > 0) {
        if (job > 0) {
            kill(-job, SIGKILL);
            kill(program, SIGKILL);
        }
        kill(shell, SIGKILL);
        waitpid(shell, nullptr, 0);
    }
    close(reports);
    close(master);
    close(slave);
    close(holding);
    if (!hold.empty()) {
        unlink(hold.c_str());
    }
}

bool type(const terminal& t, const std::string& bytes)
{
    if (write(t.master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        return false;
    }
    // A terminal passes what is typed on to its input later, from a queue of
    // work; asking it whether there is input to read does that work first.
    pollfd p{t.slave, POLLIN, 0};
    poll(&p, 1, 0);
    return true;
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
    return within_patience([slave] {
        termios now{};
        return tcgetattr(slave, &now) == 0 && waiting_mode(now);
    });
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
    const termios before = t;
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
    tcsetattr(slave, TCSANOW, &before);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

const char* name_of(report r)
{
    switch (r) {
    case report::stopping:
        return "stopping";
    case report::stopped:
        return "stopped";
    case report::ended:
        return "ended";
    case report::refused:
        return "refused";
    default:
        return "none";
    }
}

const char* name_of(shell s)
{
    switch (s) {
    case shell::bash:
        return "bash";
    case shell::zsh:
        return "zsh";
    case shell::mksh:
        return "mksh";
    default:
        return "dash";
    }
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

namespace {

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

long call_of(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long call = -1;
    if (!(in >> call)) {
        return -1;
    }
    return call;
}

bool until_in_state(pid_t pid, char state)
{
    if (within_patience([=] { return state_of(pid) == state; })) {
        return true;
    }
    ADD_FAILURE() << "process " << pid << " not in state " << state << " within "
                  << patience.count() << " s: " << state_of(pid);
    return false;
}
