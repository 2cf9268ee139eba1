#include "terminal.h"

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "processes.h"
#include "programs.h"
#include "pseudo_terminal.h"
#include "test_shell.h"

namespace {

// LeakSanitizer's check at exit stops the program with ptrace, and a stop
// signal that comes then (Ctrl+Z just after the key) hangs the check. Leaks
// are left to the runs on files and to memcheck. AddressSanitizer's own
// handlers for SIGSEGV, SIGBUS and SIGFPE would turn those signals, sent by
// a test, into a report and exit 1. A shim preloaded into the program comes
// before the sanitizer's runtime, which would otherwise refuse to start.
std::string sanitizer_options()
{
    const char* given = std::getenv("ASAN_OPTIONS");
    return "ASAN_OPTIONS=" + (given != nullptr ? std::string(given) + ":" : std::string()) +
           "detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:verify_asan_link_order=0";
}

// The environment entries that have the shim preloaded into the program do
// what the start asks; none if it asks for nothing. A hold is by a fifo
// made here.
std::vector<std::string> shim(const start& how, std::string& hold)
{
    std::vector<std::string> entries;
    if (how.raises != 0) {
        entries.push_back("PRELOAD_RAISE=" + std::to_string(how.raises) + ":" +
                          std::to_string(how.raises_at));
    }
    if (how.held_at != 0) {
        static int holds = 0;
        hold = temp_path("held_" + std::to_string(++holds));
        entries.push_back("PRELOAD_HOLD=" + std::to_string(how.held_at) +
                          (how.held_at_each ? "+" : "") + ":" + hold);
    }
    if (how.stale_errno) {
        entries.emplace_back("PRELOAD_STALE_ERRNO=1");
    }
    if (!how.sleep_log.empty()) {
        entries.push_back("PRELOAD_LOG=" + how.sleep_log);
    }
    if (!entries.empty()) {
        // By its name in a folder of libraries: LD_PRELOAD parts a path at
        // its spaces, which the build folder's may have.
        const std::string preloaded = PRELOAD;
        const std::size_t slash = preloaded.rfind('/');
        entries.push_back("LD_PRELOAD=" + preloaded.substr(slash + 1));
        entries.push_back("LD_LIBRARY_PATH=" + preloaded.substr(0, slash));
    }
    return entries;
}

} // namespace

terminal::terminal(start how)
{
    const std::string name = open_pty(master, slave);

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

    // What the shell runs, made before the fork.
    std::vector<std::string> command = how.tracer;
    command.insert(command.end(), how.wrapper.begin(), how.wrapper.end());
    command.push_back(how.program.empty() ? LIST_TRANSFORM : how.program);
    std::vector<std::string> environment = shim(how, hold);
    next_hold = how.held_at;
    environment.push_back(sanitizer_options());

    // Only the shell keeps these: the program does not hold them open.
    int report_pipe[2];
    int order_pipe[2];
    if (pipe2(report_pipe, O_CLOEXEC) != 0 || pipe2(order_pipe, O_CLOEXEC) != 0) {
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
        close(order_pipe[1]);
        play_the_shell(name, how, command, environment, report_pipe[1], order_pipe[0]);
    }
    close(report_pipe[1]);
    close(order_pipe[0]);
    reports = report_pipe[0];
    orders = order_pipe[1];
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
    return end ? report::none : ::next_report(reports, within, at_stop, end);
}

void terminal::fg() const
{
    tell(orders, order::fg);
}

void terminal::bg() const
{
    tell(orders, order::bg);
}

void terminal::take_terminal() const
{
    tell(orders, order::take);
}

bool terminal::held()
{
    // The sleep's own fifo opens for writing once the program opens it to
    // read, as it does when it comes to the sleep.
    const std::string fifo = hold + "." + std::to_string(next_hold);
    return within_patience([&] {
        holding = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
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
    ++next_hold;
}

int terminal::wait_for_end()
{
    const std::optional<int> status = ::wait_for_end(shell, job);
    shell = -1;
    while (!end && next_report() != report::none) {
    }
    return status.value_or(-1);
}

terminal::~terminal()
{
    close(orders);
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
        unlink((hold + "." + std::to_string(next_hold)).c_str());
    }
}

bool type(const terminal& t, const std::string& bytes)
{
    return type(t.master, t.slave, bytes);
}

long the_sleep_call()
{
    // The waiting mode first, then the same call read while it is asleep
    // before and after: a call read alone may be one it was just leaving.
    static const long found = [] {
        terminal t;
        long call = -1;
        const bool blocked =
            waits_without_echo(t.slave) && within_patience([&] {
                call = call_of(t.program);
                return call >= 0 && state_of(t.program) == 'S' && call_of(t.program) == call;
            });
        type(t, "x");
        t.wait_for_end();
        return blocked ? call : -1;
    }();
    return found;
}

bool asleep_in_its_wait(pid_t pid)
{
    return the_sleep_call() >= 0 && call_of(pid) == the_sleep_call() && state_of(pid) == 'S' &&
           !signal_pending(pid);
}
