// The program on a real pseudo-terminal, as a user at a terminal meets it.

#ifdef _WIN32
#include <gtest/gtest.h>

TEST(Terminal, NeedsAPseudoTerminal)
{
    GTEST_SKIP() << "needs a POSIX pseudo-terminal and signals; the Windows console is tried "
                    "by hand under Wine";
}
#else

#include <chrono>
#include <csignal>
#include <cstring>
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

// The program started on a fresh pseudo-terminal the way a shell starts it:
// a session of its own with the terminal as its controlling terminal, and
// the program in a process group of its own in the foreground. The session
// leader stands in for the shell; it reports the program's pid and each time
// the program stops, and ends the way the program ended. The test holds the
// terminal's own side open as well, to read its settings at any time.
struct terminal {
    int master = -1;
    int slave = -1;
    int reports = -1; // from the stand-in shell
    pid_t shell = -1;
    pid_t program = -1;
    termios found{}; // the settings the program starts with

    terminal();
    int wait_for_end(); // the status it ended with; killed if it does not end
    terminal(const terminal&) = delete;
    terminal& operator=(const terminal&) = delete;
    ~terminal();
};

[[noreturn]] void run_program(int tty)
{
    setpgid(0, 0);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTTOU);
    sigprocmask(SIG_BLOCK, &signals, nullptr); // a background group may not take the terminal
    tcsetpgrp(tty, getpid());
    sigemptyset(&signals);
    sigprocmask(SIG_SETMASK, &signals, nullptr);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
        signal(s, SIG_DFL);
    }
    dup2(tty, STDIN_FILENO);
    dup2(tty, STDOUT_FILENO);
    dup2(tty, STDERR_FILENO);
    execl(LIST_TRANSFORM, LIST_TRANSFORM, static_cast<char*>(nullptr));
    _exit(127);
}

[[noreturn]] void stand_in_shell(const char* name, int report)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setsid();
    const int tty = open(name, O_RDWR); // becomes the controlling terminal
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const pid_t program = fork();
    if (program == 0) {
        run_program(tty);
    }
    setpgid(program, program);
    write(report, &program, sizeof program);
    int status = 0;
    while (waitpid(program, &status, WUNTRACED) == program && WIFSTOPPED(status)) {
        write(report, "T", 1);
    }
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

terminal::terminal()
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

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        return;
    }
    shell = fork();
    if (shell == 0) {
        close(pipe_ends[0]);
        stand_in_shell(name.c_str(), pipe_ends[1]);
    }
    close(pipe_ends[1]);
    reports = pipe_ends[0];
    if (read(reports, &program, sizeof program) != sizeof program) {
        program = -1;
    }
}

int terminal::wait_for_end()
{
    const int status = ::wait_for_end(shell, program);
    shell = -1;
    return status;
}

// A test that failed half-way leaves no program behind.
terminal::~terminal()
{
    if (shell > 0) {
        kill(program, SIGKILL);
        waitpid(shell, nullptr, 0);
    }
    close(reports);
    close(master);
    close(slave);
}

// Reads what the terminal shows until want bytes have come or time is up.
std::string read_screen(int master, std::size_t want, std::chrono::milliseconds within)
{
    std::string screen;
    const auto deadline = clock::now() + within;
    while (screen.size() < want && clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10) == 1) {
            char buffer[256];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            screen.append(buffer, static_cast<std::size_t>(n));
        }
    }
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

struct ending {
    const char* name;
    std::string keys; // typed at the terminal, or
    int sent;         // sent with kill() when keys is empty
    int expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ending& c, std::ostream* out)
{
    *out << c.name;
}

class SignalDuringWait : public testing::TestWithParam<ending> {};

TEST_P(SignalDuringWait, EndsTheProgramByThatSignalAndTheTerminalIsAsFound)
{
    terminal t;
    ASSERT_GT(t.program, 0);
    read_screen(t.master, with_crlf(expected_output).size(), patience);
    ASSERT_TRUE(waits_without_echo(t.slave));

    if (GetParam().keys.empty()) {
        kill(t.program, GetParam().sent);
    } else {
        ASSERT_EQ(write(t.master, GetParam().keys.data(), GetParam().keys.size()),
                  static_cast<ssize_t>(GetParam().keys.size()));
    }
    const int status = t.wait_for_end();

    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), GetParam().expected) << strsignal(WTERMSIG(status));
    EXPECT_EQ(settings(t.slave), describe(t.found));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringWait,
                         testing::Values(ending{"ctrl_c", "\x03", 0, SIGINT},
                                         ending{"ctrl_backslash", "\x1C", 0, SIGQUIT},
                                         ending{"sigterm", "", SIGTERM, SIGTERM},
                                         ending{"sighup", "", SIGHUP, SIGHUP}),
                         [](const testing::TestParamInfo<ending>& info) {
                             return info.param.name;
                         });

TEST(Suspend, CtrlZStopsWithTheTerminalAsFoundAndTheWaitGoesOnWhenContinued)
{
    terminal t;
    ASSERT_GT(t.program, 0);
    read_screen(t.master, with_crlf(expected_output).size(), patience);
    ASSERT_TRUE(waits_without_echo(t.slave));

    ASSERT_EQ(write(t.master, "\x1A", 1), 1);
    ASSERT_EQ(read_screen(t.reports, 1, patience), "T") << "Ctrl+Z stops the program";
    EXPECT_EQ(settings(t.slave), describe(t.found)) << "while stopped";
    kill(t.program, SIGCONT);
    ASSERT_TRUE(waits_without_echo(t.slave)) << "once continued";
    ASSERT_EQ(write(t.master, "x", 1), 1);
    const int status = t.wait_for_end();

    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_screen(t.master, 1, quiet), "") << "nothing echoed";
    EXPECT_EQ(settings(t.slave), describe(t.found));
}

} // namespace
#endif
