// The program on a real pseudo-terminal, as a user at a terminal meets it
// (support/terminal.h).

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "programs.h"
#include "terminal.h"

namespace {

// The terminal's settings as the program left them at its end, which the
// shell reported before it did anything to them.
std::string left_at_end(const terminal& t)
{
    return t.end ? describe(t.end->left) : "(the shell reported no end)";
}

// Exited with the code given, or why not.
testing::AssertionResult exited_with(int status, int code)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == code) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << (WIFEXITED(status)     ? "exit status " + std::to_string(WEXITSTATUS(status))
               : WIFSIGNALED(status) ? std::string("ended by ") + strsignal(WTERMSIG(status))
                                     : "status " + std::to_string(status));
}

// Both listings are on the screen and the program waits for the key.
bool shows_both_listings_and_waits(const terminal& t)
{
    read_screen(t.master, with_crlf(expected_output).size(), patience);
    return waits_without_echo(t.slave);
}

std::string left_at_stop(const terminal& t)
{
    return t.at_stop ? describe(t.at_stop->left) : "(the shell reported no stop)";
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

    ASSERT_TRUE(exited_with(status, 0));
    EXPECT_EQ(read_screen(t.master, 1, quiet), "") << "nothing echoed";
    EXPECT_EQ(left_at_end(t), describe(t.found));
    EXPECT_EQ(pending_input(t.slave), "") << "nothing left for the shell";
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyAtTerminal,
                         testing::Values(key{"letter", "x"}, key{"enter", "\r"}, key{"space", " "},
                                         key{"arrow_up", "\x1B[A"}, key{"f5", "\x1B[15~"},
                                         key{"escape", "\x1B"}),
                         [](const testing::TestParamInfo<key>& info) { return info.param.name; });

// Keys typed in one burst, as a paste or fast typing sends them: all are
// queued before the program reads. It takes the first key whole and leaves
// every byte after it for whoever reads next, as _getch leaves later keys
// at a Windows console.
struct burst {
    const char* name;
    std::string key;   // the first
    std::string after; // typed with it, and left for the next reader
};

void PrintTo(const burst& b, std::ostream* out)
{
    *out << b.name;
}

class TypedAhead : public testing::TestWithParam<burst> {};

TEST_P(TypedAhead, TheFirstKeyIsTakenWholeAndTheRestLeftForTheNextReader)
{
    terminal t;
    ASSERT_GT(t.program, 0);
    ASSERT_TRUE(shows_both_listings_and_waits(t));
    ASSERT_TRUE(type(t, GetParam().key + GetParam().after));
    const int status = t.wait_for_end();

    ASSERT_TRUE(exited_with(status, 0));
    EXPECT_EQ(pending_input(t.slave), GetParam().after);
    EXPECT_EQ(left_at_end(t), describe(t.found));
}

const burst bursts[] = {
    {"letter_then_letter", "a", "b"},
    {"letter_then_two", "a", "bc"},
    {"enter_then_letters", "\r", "ls"},
    {"arrow_then_letter", "\x1B[A", "b"},
    {"arrow_then_arrow", "\x1B[A", "\x1B[B"},
    {"f5_then_letter", "\x1B[15~", "b"},
    {"ctrl_f5_then_letter", "\x1B[15;5~", "b"},
    {"ss3_f1_then_letter", "\x1BOP", "b"},
    {"alt_x_then_letter", "\x1Bx", "b"},
    {"alt_escape_then_letter", "\x1B\x1B", "b"},
    {"cyrillic_then_letter", "\xD0\xB6", "b"},
    {"alt_cyrillic_then_letter", "\x1B\xD0\xB6", "b"},
    {"euro_sign_then_letter", "\xE2\x82\xAC", "b"},
    {"emoji_then_cyrillic", "\xF0\x9F\x99\x82", "\xD0\xB6"},
    {"letter_then_arrow", "a", "\x1B[A"},
};

INSTANTIATE_TEST_SUITE_P(Bursts, TypedAhead, testing::ValuesIn(bursts),
                         [](const testing::TestParamInfo<burst>& info) { return info.param.name; });

// A program that ran before in the same terminal may leave O_NONBLOCK on
// it: the wait goes on, asleep, and leaves the flag as it is.
TEST(NonBlockingTerminal, StillWaitsAsleepAfterAPauseThenAKeyEndsIt)
{
    terminal t({.nonblocking = true});
    ASSERT_GT(t.program, 0);
    ASSERT_TRUE(shows_both_listings_and_waits(t));
    constexpr std::chrono::milliseconds pause{500};
    std::this_thread::sleep_for(pause);
    EXPECT_EQ(waitpid(t.shell, nullptr, WNOHANG), 0) << "it ended without a key";
    EXPECT_EQ(t.next_report(std::chrono::milliseconds(1)), '\0') << "it stopped or ended";

    ASSERT_EQ(write(t.master, "x", 1), 1);
    const int status = t.wait_for_end();

    ASSERT_TRUE(exited_with(status, 0));
    ASSERT_TRUE(t.end) << "the shell did not report the end";
    EXPECT_LT(std::chrono::microseconds(t.end->cpu_us), pause / 2) << "it spun while it waited";
    EXPECT_NE(t.end->flags & O_NONBLOCK, 0) << "the flag it shares was changed";
    EXPECT_EQ(left_at_end(t), describe(t.found));
}

// Where nobody can bring it back to the foreground, the wait ends at once,
// neither stopping nor spinning: started in the background with SIGTTOU
// ignored, as (trap '' TTOU; exec list_transform) & starts it, or in an
// orphaned process group, as a job left behind by a shell that has ended.
TEST(Unreachable, EndsTheWaitAtOnceWithTheTerminalUntouched)
{
    const std::pair<const char*, start> starts[] = {
        {"sigttou_ignored", {.background = true, .ttou_ignored = true}},
        {"orphaned", {.orphaned = true}},
    };
    for (const auto& [name, how] : starts) {
        SCOPED_TRACE(name);
        terminal t(how);
        ASSERT_GT(t.program, 0);
        const int status = t.wait_for_end();
        ASSERT_TRUE(exited_with(status, 0));
        EXPECT_FALSE(t.at_stop) << "it stopped";
        ASSERT_TRUE(t.end) << "the shell did not report the end";
        EXPECT_LT(std::chrono::microseconds(t.end->cpu_us), busy) << "it spun";
        EXPECT_EQ(left_at_end(t), describe(t.found));
    }
}

// Started with a terminal that is not its controlling one (setsid -w
// list_transform), the wait has no foreground to keep to: it waits for a
// key there as in the foreground.
TEST(NoControllingTerminal, WaitsForAKeyAtItsTerminal)
{
    terminal t({.no_controlling_terminal = true});
    ASSERT_GT(t.program, 0);
    ASSERT_TRUE(shows_both_listings_and_waits(t));
    EXPECT_EQ(t.next_report(quiet), '\0') << "it stopped or ended";
    ASSERT_EQ(write(t.master, "x", 1), 1);
    const int status = t.wait_for_end();
    ASSERT_TRUE(exited_with(status, 0));
    EXPECT_EQ(left_at_end(t), describe(t.found));
}

// A hang-up ends the wait: the terminal reads as ended. So too for a
// program that leads the terminal's session, as a terminal emulator starts
// it, and survives the SIGHUP that the hang-up sends it; also once it has
// been continued (kill -CONT) and taken the terminal again.
TEST(HangUp, EndsTheWaitOfASessionLeaderThatIgnoresSighup)
{
    for (const bool continued_before : {false, true}) {
        SCOPED_TRACE(continued_before ? "continued before" : "at once");
        terminal t({.session_leader = true});
        ASSERT_GT(t.program, 0);
        ASSERT_TRUE(shows_both_listings_and_waits(t));
        if (continued_before) {
            kill(t.program, SIGCONT);
            ASSERT_TRUE(within_patience([&t] {
                return !signal_pending(t.program) && state_of(t.program) == 'S';
            })) << "it did not sleep again";
        }
        close(t.master);
        t.master = -1;
        const int status = t.wait_for_end();
        ASSERT_TRUE(exited_with(status, 0));
        ASSERT_TRUE(t.end) << "the shell did not report the end";
        EXPECT_LT(std::chrono::microseconds(t.end->cpu_us), busy) << "it spun";
    }
}

// With its output in a file (list_transform > out.txt), it still waits at
// the terminal for one key, without echo.
TEST(RedirectedOutput, StillWaitsForOneKeyWithoutEcho)
{
    const std::string out = temp_path("out");
    terminal t({.out_path = out});
    ASSERT_GT(t.program, 0);
    ASSERT_TRUE(waits_without_echo(t.slave));
    ASSERT_EQ(write(t.master, "x", 1), 1);
    const int status = t.wait_for_end();
    ASSERT_TRUE(exited_with(status, 0));
    EXPECT_EQ(read_screen(t.master, 1, quiet), "") << "nothing on the screen, nothing echoed";
    EXPECT_EQ(read_file(out), expected_output);
    EXPECT_EQ(left_at_end(t), describe(t.found));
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

// qemu-user does not deliver to the program it runs the signals of a fault
// (SIGILL, SIGBUS, SIGFPE, SIGSEGV) sent from elsewhere as a kernel does,
// taking them for its own, nor the two highest real-time signals, which it
// keeps to itself: under it, such a row fails (or passes) by chance.
bool emulator_keeps(int s)
{
    return s == SIGILL || s == SIGBUS || s == SIGFPE || s == SIGSEGV || s == SIGRTMIN + 29 ||
           s == SIGRTMIN + 30;
}

TEST_P(SignalDuringWait, EndsTheProgramByThatSignalAndTheTerminalIsAsFound)
{
    const ending& e = GetParam();
    if (emulator_keeps(e.sent) && !emulation().empty()) {
        GTEST_SKIP() << "an emulator does not deliver " << strsignal(e.sent)
                     << " as a kernel does: " << emulation();
    }
    terminal t({.background = e.state == before::background_start});
    ASSERT_GT(t.program, 0);
    if (e.state == before::background_start) {
        // It stops as any program does that sets its terminal from the
        // background ("Stopped (tty output)"), with the terminal untouched;
        // a kill, as bash sends it (the signal, then SIGCONT), ends it.
        ASSERT_TRUE(t.stopped());
        EXPECT_EQ(t.at_stop->signal, SIGTTOU) << strsignal(t.at_stop->signal);
    } else {
        ASSERT_TRUE(shows_both_listings_and_waits(t));
    }
    if (e.state == before::ctrl_z_then_bg) {
        ASSERT_EQ(write(t.master, "\x1A", 1), 1);
        ASSERT_TRUE(t.stopped());
        t.command('b');
        ASSERT_TRUE(t.stopped()) << "in the background it stops again";
    }
    if (e.state != before::waiting) {
        EXPECT_EQ(left_at_stop(t), describe(t.found)) << "while stopped";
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
    EXPECT_EQ(left_at_end(t), describe(t.found));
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

// How the program comes to leave its wait for a while, and how it is
// brought back to it.
enum class pause {
    ctrl_z,           // stopped during the wait
    sigstop,          // stopped during the wait by a signal it cannot catch
    background_start, // started in the background, where it stops
    sigcont,          // not stopped, yet continued from elsewhere (kill -CONT)
};

struct resumption {
    std::string name;
    pause how;
    bool bg_first; // continued in the background before fg
    shell plays;
};

void PrintTo(const resumption& r, std::ostream* out)
{
    *out << r.name;
}

class Suspend : public testing::TestWithParam<resumption> {};

TEST_P(Suspend, WaitsAgainInTheForegroundAndLeavesTheTerminalAsFoundKeepingChanges)
{
    const resumption& r = GetParam();
    terminal t({.background = r.how == pause::background_start, .plays = r.plays});
    ASSERT_GT(t.program, 0);
    if (r.how != pause::background_start) {
        ASSERT_TRUE(shows_both_listings_and_waits(t));
    }
    termios changed = t.found;
    if (r.how == pause::sigcont) {
        kill(t.program, SIGCONT);
        EXPECT_EQ(t.next_report(quiet), '\0') << "it stopped or ended";
    } else {
        if (r.how == pause::ctrl_z) {
            ASSERT_EQ(write(t.master, "\x1A", 1), 1);
        } else if (r.how == pause::sigstop) {
            kill(t.program, SIGSTOP);
        }
        ASSERT_TRUE(t.stopped());
        if (r.how == pause::background_start) {
            EXPECT_EQ(t.at_stop->signal, SIGTTOU) << strsignal(t.at_stop->signal);
            // Both listings go out before it stops, but they may reach
            // this side of the terminal later and in pieces: read them
            // whole, or the end's "nothing echoed" finds the rest.
            EXPECT_EQ(read_screen(t.master, with_crlf(expected_output).size(), patience),
                      with_crlf(expected_output))
                << "from the background";
        }
        // Stopped by a signal it cannot catch, it leaves the waiting mode
        // on; otherwise the terminal is as it was found.
        if (r.how != pause::sigstop) {
            EXPECT_EQ(left_at_stop(t), describe(t.found)) << "while stopped";
        }
        if (r.bg_first) {
            t.command('b');
            ASSERT_TRUE(t.stopped()) << "in the background it stops again";
            if (r.how != pause::sigstop) {
                EXPECT_EQ(left_at_stop(t), describe(t.found)) << "while in the background";
            }
        }
        // What the user sets while it is stopped is what it leaves behind;
        // but not where the waiting mode is still on (SIGSTOP, under dash),
        // which the user cannot see to change.
        if (r.how != pause::sigstop || r.plays == shell::bash) {
            changed.c_iflag ^= IXON;
            tcsetattr(t.slave, TCSANOW, &changed);
            tcgetattr(t.slave, &changed);
        }
        t.command('f');
    }
    ASSERT_TRUE(waits_without_echo(t.slave)) << "once in the foreground";
    ASSERT_EQ(write(t.master, "x", 1), 1);
    const int status = t.wait_for_end();

    ASSERT_TRUE(exited_with(status, 0));
    EXPECT_EQ(read_screen(t.master, 1, quiet), "") << "nothing echoed";
    EXPECT_EQ(left_at_end(t), describe(changed));
}

std::vector<resumption> resumptions()
{
    std::vector<resumption> rows;
    for (const shell plays : {shell::bash, shell::dash}) {
        const std::string under = std::string("_") + name_of(plays);
        rows.push_back({"ctrl_z_fg" + under, pause::ctrl_z, false, plays});
        rows.push_back({"ctrl_z_bg_fg" + under, pause::ctrl_z, true, plays});
        rows.push_back({"sigstop_fg" + under, pause::sigstop, false, plays});
        rows.push_back({"sigstop_bg_fg" + under, pause::sigstop, true, plays});
        rows.push_back({"background_start_fg" + under, pause::background_start, false, plays});
        rows.push_back({"background_start_bg_fg" + under, pause::background_start, true, plays});
        rows.push_back({"sigcont" + under, pause::sigcont, false, plays});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Resume, Suspend, testing::ValuesIn(resumptions()),
                         [](const testing::TestParamInfo<resumption>& info) {
                             return info.param.name;
                         });

// Someone else takes the terminal back while the wait holds it: the shell,
// when a wrapper in the same job (timeout, make) stops by Ctrl+Z before the
// program has handled its own, or when a continue from elsewhere comes just
// after the program stopped, before the shell has taken the terminal. Each
// is played in one order, each step waiting for the one before it. The wait
// puts back what it found as long as the terminal holds its waiting mode,
// in the background too; a change the user makes while it is stopped is
// kept, unless the shell itself puts back the job's settings at fg, as mksh
// does.
class TakenAway : public testing::TestWithParam<shell> {};

// What the user's change while stopped leaves at the end under the shell.
termios changed_while_stopped(const terminal& t, shell plays)
{
    termios changed = t.found;
    changed.c_iflag ^= IXON;
    tcsetattr(t.slave, TCSANOW, &changed);
    tcgetattr(t.slave, &changed);
    return plays == shell::mksh ? t.found : changed;
}

TEST_P(TakenAway, ByTheShellWhenAWrapperStopsFirst)
{
    terminal t({.plays = GetParam(), .wrapper = {WRAPPER}});
    ASSERT_GT(t.program, 0);
    ASSERT_TRUE(shows_both_listings_and_waits(t));

    kill(t.job, SIGTSTP);
    ASSERT_TRUE(t.stopped()) << "the wrapper did not stop";
    kill(t.program, SIGTSTP);
    ASSERT_TRUE(until_in_state(t.program, 'T'));
    EXPECT_EQ(settings(t.slave), describe(t.found)) << "while stopped";
    const termios expected = changed_while_stopped(t, GetParam());

    t.command('f');
    ASSERT_TRUE(waits_without_echo(t.slave)) << "once in the foreground";
    ASSERT_EQ(write(t.master, "x", 1), 1);
    const int status = t.wait_for_end();
    ASSERT_TRUE(exited_with(status, 0));
    EXPECT_EQ(left_at_end(t), describe(expected));
}

TEST_P(TakenAway, ByTheShellAfterAContinueJustAfterAStop)
{
    terminal t({.plays = GetParam(), .takes_terminal_on_command = true});
    ASSERT_GT(t.program, 0);
    ASSERT_TRUE(shows_both_listings_and_waits(t));

    ASSERT_EQ(write(t.master, "\x1A", 1), 1);
    ASSERT_EQ(t.next_report(), 'S') << "it did not stop";
    kill(t.program, SIGCONT);
    ASSERT_TRUE(waits_without_echo(t.slave)) << "continued, it did not take the terminal again";
    t.command('t');
    ASSERT_TRUE(t.stopped());
    // In the background now, holding the waiting mode unless bash has put
    // back its own: then the key makes no line and wakes nothing. Where it
    // wakes the wait, the program stops by SIGTTIN.
    ASSERT_EQ(write(t.master, "x", 1), 1);
    if (GetParam() == shell::bash) {
        EXPECT_EQ(t.next_report(quiet), '\0') << "the key stopped it";
        EXPECT_EQ(settings(t.slave), describe(t.found)) << "in the background";
    } else {
        ASSERT_EQ(t.next_report(), 'S') << "the key did not stop it";
        t.command('t');
        ASSERT_TRUE(t.stopped());
        ASSERT_TRUE(t.at_stop);
        EXPECT_EQ(t.at_stop->signal, SIGTTIN) << strsignal(t.at_stop->signal);
        EXPECT_EQ(left_at_stop(t), describe(t.found)) << "while stopped";
    }
    const termios expected = changed_while_stopped(t, GetParam());

    t.command('f');
    const int status = t.wait_for_end();
    ASSERT_TRUE(exited_with(status, 0));
    EXPECT_EQ(left_at_end(t), describe(expected));
}

INSTANTIATE_TEST_SUITE_P(Shells, TakenAway, testing::Values(shell::dash, shell::bash, shell::mksh),
                         [](const testing::TestParamInfo<shell>& info) {
                             return name_of(info.param);
                         });

} // namespace
