// The program on a real pseudo-terminal, as a user at a terminal meets it.

#ifdef _WIN32
#include <gtest/gtest.h>

TEST(Terminal, NeedsAPseudoTerminal)
{
    GTEST_SKIP() << "needs a POSIX pseudo-terminal and signals; the Windows console is tried "
                    "by hand under Wine";
}
#else

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support.h"

namespace {

using clock = std::chrono::steady_clock;

// How long the program may take to do what a test waits for, and how long
// an echo that is not wanted would take to show.
constexpr std::chrono::seconds patience{10};
constexpr std::chrono::milliseconds quiet{200};
constexpr std::chrono::milliseconds poll_interval{1};

// How the program is started on its terminal.
struct start {
    bool background = false;  // its process group not in the foreground
    bool nonblocking = false; // its standard input with O_NONBLOCK set
};

// The program started on a fresh pseudo-terminal the way a shell starts it:
// a session of its own with the terminal as its controlling terminal, and
// the program in a process group of its own, in the foreground unless asked
// otherwise. The session leader stands in for the shell: it reports the
// program's pid and each time the program stops, and then takes the terminal
// back and waits for a command, 'f' (fg) or 'b' (bg). When the program ends
// it reports its CPU time and the flags of its standard input, and ends the
// way the program ended. The test holds the terminal's own side open as
// well, to read its settings at any time. Every wait on the shell has a
// deadline; one that passes fails the test, and the program and the shell
// are killed.

// The report the stand-in shell sends once the program has ended.
struct end_report {
    long cpu_us; // the program's CPU time
    int flags;   // of its standard input
};

struct terminal {
    int master = -1;
    int slave = -1;
    int reports = -1;  // from the stand-in shell
    int commands = -1; // to it
    pid_t shell = -1;
    pid_t program = -1;
    termios found{};               // the settings the program starts with
    bool ended = false;            // the shell has reported the end
    std::optional<end_report> end; // what it reported then

    explicit terminal(start how = {});
    bool stopped(); // true once it reports a stop; false if it ends first or time is up
    void command(char c) const;
    // The status it ended with, or -1 (neither exited nor killed by a
    // signal) if it did not end in time, which fails the test.
    int wait_for_end();
    int finish(); // brings it back each time it stops, until it ends
    terminal(const terminal&) = delete;
    terminal& operator=(const terminal&) = delete;
    ~terminal();
};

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

// Fills buffer with size bytes from fd unless time is up first.
bool read_within(int fd, void* buffer, std::size_t size, std::chrono::milliseconds within)
{
    const auto deadline = clock::now() + within;
    auto* const bytes = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) {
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
    const pid_t program = fork();
    if (program == 0) {
        run_program(tty, how, asan_options);
    }
    setpgid(program, program);
    write(report, &program, sizeof program);
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t waited = wait4(program, &status, WUNTRACED | WCONTINUED, &usage);
        if ((waited < 0 && errno == EINTR) || (waited == program && WIFCONTINUED(status))) {
            continue;
        }
        if (waited != program || !WIFSTOPPED(status)) {
            break;
        }
        tcsetpgrp(tty, getpgrp());
        write(report, "T", 1);
        const char c = next_command(command, program);
        if (c != '\0') {
            if (c == 'f') {
                tcsetpgrp(tty, program);
            }
            kill(-program, SIGCONT);
        }
    }
    const end_report end{static_cast<long>(cpu_time(usage).count()), fcntl(tty, F_GETFL)};
    write(report, "E", 1);
    write(report, &end, sizeof end);
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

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

bool terminal::stopped()
{
    pollfd p{reports, POLLIN, 0};
    char c = 0;
    if (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(patience).count())) != 1 ||
        read(reports, &c, 1) != 1) {
        return false;
    }
    ended = c == 'E';
    return c == 'T';
}

void terminal::command(char c) const
{
    write(commands, &c, 1);
}

int terminal::wait_for_end()
{
    const std::optional<int> status = ::wait_for_end(shell, program);
    shell = -1;
    char c = 0;
    while (!ended && read_within(reports, &c, 1, patience)) {
        ended = c == 'E';
    }
    end_report report{};
    if (ended && read_within(reports, &report, sizeof report, patience)) {
        end = report;
    }
    return status.value_or(-1);
}

int terminal::finish()
{
    while (stopped()) {
        command('f');
    }
    return wait_for_end();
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

// Reads what the terminal shows until want bytes have come or time is up.
// It looks at least once, however late it is scheduled.
std::string read_screen(int master, std::size_t want, std::chrono::milliseconds within)
{
    std::string screen;
    const auto deadline = clock::now() + within;
    do {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::max(left.count(), decltype(left.count()){0}))) == 1) {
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

// True once the program has switched echo off: it is waiting for the key.
bool waits_without_echo(int slave)
{
    const auto deadline = clock::now() + patience;
    termios now{};
    while (clock::now() < deadline) {
        if (tcgetattr(slave, &now) == 0 && (now.c_lflag & (ECHO | ICANON)) == 0) {
            return true;
        }
        std::this_thread::sleep_for(poll_interval);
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

// Input that nobody has read yet and that a shell would get next.
std::string pending_input(int slave)
{
    termios t{};
    tcgetattr(slave, &t);
    t.c_lflag &= ~ICANON; // a partial line counts too
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(slave, TCSANOW, &t);
    char buffer[64];
    const ssize_t n = read(slave, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

class KeyAtTerminal : public testing::TestWithParam<key> {};

TEST_P(KeyAtTerminal, ShowsBothListingsThenOneKeyEndsItAndTheTerminalIsAsFound)
{
    terminal t;
    ASSERT_GT(t.program, 0);
    const std::string screen = with_crlf(expected_output);

    EXPECT_EQ(read_screen(t.master, screen.size(), patience), screen) << "before the key";
    ASSERT_TRUE(waits_without_echo(t.slave));
    ASSERT_EQ(write(t.master, GetParam().bytes.data(), GetParam().bytes.size()),
              static_cast<ssize_t>(GetParam().bytes.size()));
    const int status = t.wait_for_end();

    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_screen(t.master, 1, quiet), "") << "nothing echoed";
    EXPECT_EQ(settings(t.slave), describe(t.found));
    EXPECT_EQ(pending_input(t.slave), "") << "nothing left for the shell";
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyAtTerminal,
                         testing::Values(key{"letter", "x"}, key{"enter", "\r"}, key{"space", " "},
                                         key{"arrow_up", "\x1B[A"}, key{"f5", "\x1B[15~"}),
                         [](const testing::TestParamInfo<key>& info) { return info.param.name; });

// A program that ran before in the same terminal may leave O_NONBLOCK on
// it: the wait goes on, asleep, and leaves the flag as it is.
TEST(NonBlockingTerminal, StillWaitsAsleepAfterAPauseThenAKeyEndsIt)
{
    terminal t({.nonblocking = true});
    ASSERT_GT(t.program, 0);
    read_screen(t.master, with_crlf(expected_output).size(), patience);
    ASSERT_TRUE(waits_without_echo(t.slave));
    constexpr std::chrono::milliseconds pause{500};
    std::this_thread::sleep_for(pause);
    EXPECT_EQ(waitpid(t.shell, nullptr, WNOHANG), 0) << "it ended without a key";
    EXPECT_EQ(read_screen(t.reports, 1, poll_interval), "") << "it stopped";

    ASSERT_EQ(write(t.master, "x", 1), 1);
    const int status = t.wait_for_end();

    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(t.end) << "the shell did not report the end";
    EXPECT_LT(std::chrono::microseconds(t.end->cpu_us), pause / 2) << "it spun while it waited";
    EXPECT_NE(t.end->flags & O_NONBLOCK, 0) << "the flag it shares was changed";
    EXPECT_EQ(settings(t.slave), describe(t.found));
}

// How the wait is brought to an end.
enum class before { waiting, background_start, ctrl_z_then_bg };

struct ending {
    std::string name;
    std::string keys; // typed at the terminal, or
    int sent;         // sent with kill() when keys is empty
    int expected;
    before state = before::waiting;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ending& c, std::ostream* out)
{
    *out << c.name;
}

class SignalDuringWait : public testing::TestWithParam<ending> {};

TEST_P(SignalDuringWait, EndsTheProgramByThatSignalAndTheTerminalIsAsFound)
{
    const ending& e = GetParam();
    terminal t({.background = e.state == before::background_start});
    ASSERT_GT(t.program, 0);
    if (e.state == before::background_start) {
        // It stops as any program does that sets its terminal from the
        // background, with the terminal untouched; a kill, as a shell sends
        // it (the signal, then SIGCONT), ends it.
        ASSERT_TRUE(t.stopped());
    } else {
        read_screen(t.master, with_crlf(expected_output).size(), patience);
        ASSERT_TRUE(waits_without_echo(t.slave));
    }
    if (e.state == before::ctrl_z_then_bg) {
        ASSERT_EQ(write(t.master, "\x1A", 1), 1);
        ASSERT_TRUE(t.stopped());
        t.command('b');
        ASSERT_TRUE(t.stopped()) << "in the background it stops again";
    }
    if (e.state != before::waiting) {
        EXPECT_EQ(settings(t.slave), describe(t.found)) << "while stopped";
    }

    if (e.keys.empty()) {
        kill(t.program, e.sent);
        if (e.state != before::waiting) {
            kill(t.program, SIGCONT);
        }
    } else {
        ASSERT_EQ(write(t.master, e.keys.data(), e.keys.size()),
                  static_cast<ssize_t>(e.keys.size()));
    }
    const int status = t.wait_for_end();

    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), e.expected) << strsignal(WTERMSIG(status));
    EXPECT_EQ(settings(t.slave), describe(t.found));
}

// The keys that end a program, then every signal that a program can catch
// and whose default action ends it, as signal(7) lists them: one that the
// wait does not catch ends it with the terminal still in the waiting mode.
std::vector<ending> endings()
{
    std::vector<ending> rows = {{"ctrl_c", "\x03", 0, SIGINT},
                                {"ctrl_backslash", "\x1C", 0, SIGQUIT}};
    const std::pair<const char*, int> ending_signals[] = {
        {"sighup", SIGHUP},       {"sigint", SIGINT},   {"sigquit", SIGQUIT}, {"sigill", SIGILL},
        {"sigtrap", SIGTRAP},     {"sigabrt", SIGABRT}, {"sigbus", SIGBUS},   {"sigfpe", SIGFPE},
        {"sigusr1", SIGUSR1},     {"sigsegv", SIGSEGV}, {"sigusr2", SIGUSR2}, {"sigpipe", SIGPIPE},
        {"sigalrm", SIGALRM},     {"sigterm", SIGTERM}, {"sigxcpu", SIGXCPU}, {"sigxfsz", SIGXFSZ},
        {"sigvtalrm", SIGVTALRM}, {"sigprof", SIGPROF}, {"sigsys", SIGSYS},
#ifdef SIGPOLL
        {"sigpoll", SIGPOLL},
#endif
#ifdef SIGPWR
        {"sigpwr", SIGPWR},
#endif
#ifdef SIGSTKFLT
        {"sigstkflt", SIGSTKFLT},
#endif
#ifdef SIGEMT
        {"sigemt", SIGEMT},
#endif
    };
    for (const auto& [name, signal] : ending_signals) {
        rows.push_back({name, "", signal, signal});
    }
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
        rows.push_back({"sigrtmin_plus_" + std::to_string(s - SIGRTMIN), "", s, s});
    }
    for (const auto& [name, signal] :
         {std::pair{"sigterm", SIGTERM}, std::pair{"sighup", SIGHUP}, std::pair{"sigint", SIGINT},
          std::pair{"sigquit", SIGQUIT}}) {
        rows.push_back(
            {std::string("background_") + name, "", signal, signal, before::background_start});
    }
    rows.push_back({"ctrl_z_bg_sigterm", "", SIGTERM, SIGTERM, before::ctrl_z_then_bg});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringWait, testing::ValuesIn(endings()),
                         [](const testing::TestParamInfo<ending>& info) {
                             return info.param.name;
                         });

// How the program comes to be stopped, and how it is brought back to its
// wait.
enum class stop {
    ctrl_z,          // during the wait
    sigstop,         // during the wait, by a stop it cannot catch
    background_start // started in the background
};

struct resumption {
    const char* name;
    stop how;
    bool bg_first; // continued in the background before fg
};

void PrintTo(const resumption& r, std::ostream* out)
{
    *out << r.name;
}

class Suspend : public testing::TestWithParam<resumption> {};

TEST_P(Suspend, StoppedWithTheTerminalAsFoundAndWaitsAgainInTheForegroundKeepingChanges)
{
    const resumption& r = GetParam();
    terminal t({.background = r.how == stop::background_start});
    ASSERT_GT(t.program, 0);
    if (r.how != stop::background_start) {
        read_screen(t.master, with_crlf(expected_output).size(), patience);
        ASSERT_TRUE(waits_without_echo(t.slave));
    }
    if (r.how == stop::ctrl_z) {
        ASSERT_EQ(write(t.master, "\x1A", 1), 1);
    } else if (r.how == stop::sigstop) {
        kill(t.program, SIGSTOP);
    }
    ASSERT_TRUE(t.stopped());
    if (r.how == stop::sigstop) {
        // The waiting mode stays on; the shell puts back its own settings,
        // as bash does when a job stops.
        tcsetattr(t.slave, TCSANOW, &t.found);
    } else {
        EXPECT_EQ(settings(t.slave), describe(t.found)) << "while stopped";
    }
    if (r.bg_first) {
        t.command('b');
        ASSERT_TRUE(t.stopped()) << "in the background it stops again";
        EXPECT_EQ(settings(t.slave), describe(t.found)) << "while in the background";
    }

    // What the user sets while it is stopped is what it leaves behind.
    termios changed = t.found;
    changed.c_iflag ^= IXON;
    tcsetattr(t.slave, TCSANOW, &changed);
    tcgetattr(t.slave, &changed);
    read_screen(t.master, 1, quiet);
    t.command('f');
    ASSERT_TRUE(waits_without_echo(t.slave)) << "once in the foreground";
    ASSERT_EQ(write(t.master, "x", 1), 1);
    const int status = t.wait_for_end();

    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_screen(t.master, 1, quiet), "") << "nothing echoed";
    EXPECT_EQ(settings(t.slave), describe(changed));
}

INSTANTIATE_TEST_SUITE_P(
    Resume, Suspend,
    testing::Values(resumption{"ctrl_z_fg", stop::ctrl_z, false},
                    resumption{"ctrl_z_bg_fg", stop::ctrl_z, true},
                    resumption{"sigstop_fg", stop::sigstop, false},
                    resumption{"sigstop_bg_fg", stop::sigstop, true},
                    resumption{"background_start_fg", stop::background_start, false},
                    resumption{"background_start_bg_fg", stop::background_start, true}),
    [](const testing::TestParamInfo<resumption>& info) { return info.param.name; });

// A key or Ctrl+C, and a Ctrl+Z, microseconds apart in either order: the
// program may stop on the way, but once brought back it ends as the key or
// Ctrl+C says, and the terminal is as found. The first wrong try ends the
// test, and says which it was.
TEST(Races, KeyOrCtrlCAndCtrlZCloseTogetherLeaveTheTerminalAsFound)
{
    constexpr int tries = 300;
    for (int i = 0; i < tries; ++i) {
        const bool key = i % 2 == 0;
        const bool ctrl_z_first = i % 4 >= 2;
        const auto gap = std::chrono::microseconds(i % 7 * 20);
        const std::string ending = key ? "key" : "Ctrl+C";
        SCOPED_TRACE("try " + std::to_string(i) + ": " + (ctrl_z_first ? "Ctrl+Z" : ending) +
                     ", then " + (ctrl_z_first ? ending : "Ctrl+Z") + " " +
                     std::to_string(gap.count()) + " us later");
        terminal t;
        ASSERT_GT(t.program, 0);
        read_screen(t.master, with_crlf(expected_output).size(), patience);
        ASSERT_TRUE(waits_without_echo(t.slave));

        const auto end_it = [&t, key] {
            if (key) {
                EXPECT_EQ(write(t.master, "x", 1), 1);
            } else {
                kill(t.program, SIGINT);
            }
        };
        const auto apart = [gap] {
            const auto until = clock::now() + gap;
            while (clock::now() < until) {
            }
        };
        if (ctrl_z_first) {
            kill(t.program, SIGTSTP);
            apart();
            end_it();
        } else {
            end_it();
            apart();
            kill(t.program, SIGTSTP);
        }
        const int status = t.finish();

        if (key) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
        }
        ASSERT_EQ(settings(t.slave), describe(t.found));
    }
}

} // namespace
#endif
