// The program on a real pseudo-terminal, as a user at a terminal meets it
// (support/terminal.h).

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "expected_output.h"
#include "programs.h"
#include "terminal.h"
#include "terminfo.h"

namespace {

// The terminal's settings as the program left them at its end, which the
// shell reported before it did anything to them.
std::string left_at_end(const terminal& t)
{
    return t.end ? describe(t.end->left) : "(the shell reported no end)";
}

// How a process ended, as a wait status says it.
std::string status_text(int status)
{
    return WIFEXITED(status)     ? "exit status " + std::to_string(WEXITSTATUS(status))
           : WIFSIGNALED(status) ? std::string("ended by ") + strsignal(WTERMSIG(status))
                                 : "status " + std::to_string(status);
}

// Exited with the code given, or why not.
testing::AssertionResult exited_with(int status, int code)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == code) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << status_text(status);
}

// Both listings are on the screen and the program waits for the key.
bool shows_both_listings_and_waits(const terminal& t)
{
    read_screen(t.master, with_crlf(expected_output).size(), patience);
    return waits_without_echo(t.slave);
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
// at a Windows console. A character outside ASCII is one key as the
// terminal encodes it: UTF-8 where it says so (IUTF8), one byte where not.
struct burst {
    const char* name;
    std::string key;   // the first
    std::string after; // typed with it, and left for the next reader
    bool utf8 = false; // the terminal sends UTF-8
};

void PrintTo(const burst& b, std::ostream* out)
{
    *out << b.name;
}

class TypedAhead : public testing::TestWithParam<burst> {};

TEST_P(TypedAhead, TheFirstKeyIsTakenWholeAndTheRestLeftForTheNextReader)
{
    terminal t({.utf8 = GetParam().utf8});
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
    {"letter_then_arrow", "a", "\x1B[A"},
    {"linux_console_f1_then_letter", "\x1B[[A", "b"},
    {"rxvt_shift_delete_then_letter", "\x1B[3$", "b"},
    {"konsole_shift_f1_then_letter", "\x1BO2P", "b"},
    {"konsole_shift_f1_in_full_then_letter", "\x1BO1;2P", "b"},
    {"iterm2_alt_up_then_letter", "\x1B\x1B[A", "b"},
    {"iterm2_alt_f1_then_letter", "\x1B\x1BOP", "b"},
    {"xterm_8bit_up_then_letter", "\233A", "b"},
    {"xterm_8bit_f1_then_letter", "\217P", "b"},
    {"longer_than_any_key_then_letter", "\x1B[" + std::string(4001, '1') + "~", "b"},
    {"cyrillic_then_letter", "\xD0\xB6", "b", true},
    {"alt_cyrillic_then_letter", "\x1B\xD0\xB6", "b", true},
    {"euro_sign_then_letter", "\xE2\x82\xAC", "b", true},
    {"emoji_then_cyrillic", "\xF0\x9F\x99\x82", "\xD0\xB6", true},
    {"cp866_er_then_letter", "\xE0", "b"},
    {"cp866_yo_then_cp866_er", "\xF1", "\xE0"},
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
    EXPECT_EQ(t.next_report(std::chrono::milliseconds(1)), report::none) << "it stopped or ended";

    ASSERT_EQ(write(t.master, "x", 1), 1);
    const int status = t.wait_for_end();

    ASSERT_TRUE(exited_with(status, 0));
    if (!t.end) {
        FAIL() << "the shell did not report the end";
    }
    const end_report& end = *t.end;
    EXPECT_LT(std::chrono::microseconds(end.cpu_us), pause / 2) << "it spun while it waited";
    EXPECT_NE(end.flags & O_NONBLOCK, 0) << "the flag it shares was changed";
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
        if (!t.end) {
            FAIL() << "the shell did not report the end";
        }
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
    EXPECT_EQ(t.next_report(quiet), report::none) << "it stopped or ended";
    ASSERT_EQ(write(t.master, "x", 1), 1);
    const int status = t.wait_for_end();
    ASSERT_TRUE(exited_with(status, 0));
    EXPECT_EQ(left_at_end(t), describe(t.found));
}

// A hang-up ends the wait: the terminal reads as ended. So too for a
// program that leads the terminal's session, as a terminal emulator starts
// it, and survives the SIGHUP that the hang-up sends it; also once it has
// been continued (kill -CONT) and taken the terminal again, and whatever
// errno a read that returns nothing leaves.
TEST(HangUp, EndsTheWaitOfASessionLeaderThatIgnoresSighup)
{
    const std::tuple<const char*, bool, bool> runs[] = {
        {"at once", false, false},
        {"continued before", true, false},
        {"continued before, errno EINTR before every read", true, true},
    };
    for (const auto& [name, continued_before, stale_errno] : runs) {
        SCOPED_TRACE(name);
        terminal t({.session_leader = true, .stale_errno = stale_errno});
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
        if (!t.end) {
            FAIL() << "the shell did not report the end";
        }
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

// The stories below: each row a name, how the program is started, and
// the steps of what the user does and sees, played in order by play().

// What a step expects of the terminal's settings.
enum class settings_are {
    as_found,   // as the program found them
    as_changed, // as the user last changed them (as found, before any change)
    waiting,    // in the program's waiting mode
    unchecked,  // the shell's business, or nobody's
};

struct step {
    enum class verb {
        shows_listings,    // both listings come on the screen, exactly
        waits,             // it waits for the key: the waiting mode is on
        types,             // the user types keys
        sends,             // a signal sent to the program with kill()
        sends_wrapper,     // a signal sent to the wrapper, the job
        stopping,          // the shell reports a stop, and waits to take the terminal
        stopped,           // the shell reports a stop and has the terminal
        program_stopped,   // the program itself is stopped, whatever the shell saw
        takes_terminal,    // the shell is told to take the terminal
        runs_on,           // no stop and no end comes for a while
        user_changes_ixon, // stty -ixon, or back
        fg,
        bg,
        exits,          // with the code given
        killed,         // by the signal given
        nothing_echoed, // nothing more comes on the screen
        held,           // the program is held just before a sleep (start::held_at)
        let_go,         // and let go
        left_unread,    // what the next reader gets: these keys and no more
    } what;
    std::string keys{};
    int signal = 0; // sent; that stopped it (0: any); that ended it
    settings_are settings = settings_are::unchecked;
    int code = 0;
};

using verb = step::verb;

step shows_listings()
{
    return {verb::shows_listings};
}
step waits()
{
    return {verb::waits};
}
step types(std::string keys)
{
    return {verb::types, std::move(keys)};
}
step sends(int signal)
{
    return {verb::sends, "", signal};
}
step sends_wrapper(int signal)
{
    return {verb::sends_wrapper, "", signal};
}
step stopping()
{
    return {verb::stopping};
}
// As the program left the terminal when it stopped.
step stopped(int by, settings_are left)
{
    return {verb::stopped, "", by, left};
}
// The terminal as it is now.
step program_stopped(settings_are now)
{
    return {verb::program_stopped, "", 0, now};
}
step takes_terminal()
{
    return {verb::takes_terminal};
}
step runs_on(settings_are now)
{
    return {verb::runs_on, "", 0, now};
}
step user_changes_ixon()
{
    return {verb::user_changes_ixon};
}
step fg()
{
    return {verb::fg};
}
step bg()
{
    return {verb::bg};
}
// As the program left the terminal at its end.
step exits(int code, settings_are left)
{
    return {verb::exits, "", 0, left, code};
}
step killed(int by, settings_are left)
{
    return {verb::killed, "", by, left};
}
step nothing_echoed()
{
    return {verb::nothing_echoed};
}
step held()
{
    return {verb::held};
}
step let_go()
{
    return {verb::let_go};
}
step left_unread(std::string keys)
{
    return {verb::left_unread, std::move(keys)};
}

const std::string ctrl_z = "\x1A";

std::string visible(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += b < 0x20 ? std::string("^") + static_cast<char>(b + 0x40) : std::string(1, c);
    }
    return out;
}

const char* name_of(settings_are s)
{
    switch (s) {
    case settings_are::as_found:
        return "as found";
    case settings_are::as_changed:
        return "as the user changed them";
    case settings_are::waiting:
        return "in the waiting mode";
    default:
        return "unchecked";
    }
}

std::string any_or(int s)
{
    return s == 0 ? "any signal" : signal_name(s);
}

std::string describe(const step& s)
{
    const std::string left = std::string(", the settings ") + name_of(s.settings);
    switch (s.what) {
    case verb::shows_listings:
        return "shows both listings";
    case verb::waits:
        return "waits";
    case verb::types:
        return "types " + visible(s.keys);
    case verb::sends:
        return "sends " + any_or(s.signal);
    case verb::sends_wrapper:
        return "sends the wrapper " + any_or(s.signal);
    case verb::stopping:
        return "stops, the terminal not yet taken";
    case verb::stopped:
        return "stopped by " + any_or(s.signal) + left;
    case verb::program_stopped:
        return "the program stopped" + left;
    case verb::takes_terminal:
        return "the shell takes the terminal";
    case verb::runs_on:
        return "runs on" + left;
    case verb::user_changes_ixon:
        return "the user changes IXON";
    case verb::fg:
        return "fg";
    case verb::bg:
        return "bg";
    case verb::exits:
        return "exits " + std::to_string(s.code) + left;
    case verb::killed:
        return "killed by " + any_or(s.signal) + left;
    case verb::nothing_echoed:
        return "nothing echoed";
    case verb::held:
        return "held just before a sleep";
    case verb::let_go:
        return "let go";
    case verb::left_unread:
        return "leaves " + (s.keys.empty() ? "nothing" : visible(s.keys)) + " unread";
    }
    return "an unknown step";
}

struct story {
    std::string name;
    start how;
    std::vector<step> steps;
};

void PrintTo(const story& s, std::ostream* out)
{
    *out << s.name;
}

// What the player keeps between steps.
struct played {
    terminal& t;
    termios changed; // the user's last change, or as found
};

// What is wrong with settings a step expects to be as it says; "" if
// nothing.
std::string settings_fault(const played& p, const termios& seen, settings_are expected)
{
    const bool right =
        expected == settings_are::unchecked ||
        (expected == settings_are::waiting && waiting_mode(seen)) ||
        (expected == settings_are::as_found && describe(seen) == describe(p.t.found)) ||
        (expected == settings_are::as_changed && describe(seen) == describe(p.changed));
    return right ? "" : "the terminal is " + describe(seen);
}

std::string now(const played& p, settings_are expected)
{
    termios seen{};
    tcgetattr(p.t.slave, &seen);
    return settings_fault(p, seen, expected);
}

std::string reported(report got, report wanted)
{
    return got == wanted ? "" : std::string("the shell reported ") + name_of(got);
}

std::string stop_fault(played& p, const step& s)
{
    if (std::string fault = reported(p.t.next_report(), report::stopped); !fault.empty()) {
        return fault;
    }
    if (!p.t.at_stop) {
        return "the shell reported a stop without the settings it left";
    }
    if (s.signal != 0 && p.t.at_stop->signal != s.signal) {
        return "stopped by " + signal_name(p.t.at_stop->signal);
    }
    return settings_fault(p, p.t.at_stop->left, s.settings);
}

std::string end_fault(played& p, const step& s)
{
    const int status = p.t.wait_for_end();
    const bool right = s.what == verb::exits ? WIFEXITED(status) && WEXITSTATUS(status) == s.code
                                             : WIFSIGNALED(status) && WTERMSIG(status) == s.signal;
    if (!right) {
        return status_text(status);
    }
    return p.t.end ? settings_fault(p, p.t.end->left, s.settings) : "the shell reported no end";
}

// Carries out one step; what went wrong, or "".
std::string carry_out(played& p, const step& s)
{
    terminal& t = p.t;
    switch (s.what) {
    case verb::shows_listings: {
        const std::string screen = with_crlf(expected_output);
        const std::string shown = read_screen(t.master, screen.size(), patience);
        return shown == screen ? "" : "the screen shows " + visible(shown);
    }
    case verb::waits: {
        // Echo and line editing off, and no other local mode changed.
        const tcflag_t line_editing = ECHO | ICANON;
        termios seen{};
        return waits_without_echo(t.slave) && tcgetattr(t.slave, &seen) == 0 &&
                       (seen.c_lflag | line_editing) == (t.found.c_lflag | line_editing)
                   ? ""
                   : "the terminal is " + settings(t.slave);
    }
    case verb::types:
        return type(t, s.keys) ? "" : "the terminal took no keys";
    case verb::sends:
        return kill(t.program, s.signal) == 0 ? "" : std::string("kill: ") + strerror(errno);
    case verb::sends_wrapper:
        return kill(t.job, s.signal) == 0 ? "" : std::string("kill: ") + strerror(errno);
    case verb::stopping:
        return reported(t.next_report(), report::stopping);
    case verb::stopped:
        return stop_fault(p, s);
    case verb::program_stopped:
        return within_patience([&t] { return state_of(t.program) == 'T'; })
                   ? now(p, s.settings)
                   : std::string("in state ") + state_of(t.program);
    case verb::takes_terminal:
        t.take_terminal();
        return "";
    case verb::runs_on: {
        const std::string fault = reported(t.next_report(quiet), report::none);
        return fault.empty() ? now(p, s.settings) : fault;
    }
    case verb::user_changes_ixon:
        p.changed = t.found;
        p.changed.c_iflag ^= IXON;
        tcsetattr(t.slave, TCSANOW, &p.changed);
        tcgetattr(t.slave, &p.changed);
        return "";
    case verb::fg:
        t.fg();
        return "";
    case verb::bg:
        t.bg();
        return "";
    case verb::exits:
    case verb::killed:
        return end_fault(p, s);
    case verb::nothing_echoed: {
        const std::string shown = read_screen(t.master, 1, quiet);
        return shown.empty() ? "" : "the screen shows " + visible(shown);
    }
    case verb::held:
        return t.held() ? "" : "it never came to the sleep it is held at";
    case verb::let_go:
        t.let_go();
        return "";
    case verb::left_unread: {
        const std::string unread = pending_input(t.slave);
        return unread == s.keys ? "" : "it leaves " + visible(unread);
    }
    }
    return "no such step";
}

// Plays a story, step by step; the first step that goes wrong fails the
// test, named with the story and the step, and ends it.
void play(const story& s)
{
    for (const step& each : s.steps) {
        if (each.what != verb::sends) {
            continue;
        }
        if (const std::string why = undelivered(each.signal); !why.empty()) {
            GTEST_SKIP() << signal_name(each.signal)
                         << " sent from elsewhere does not reach a program here as a kernel "
                            "delivers it: "
                         << why;
        }
    }
    terminal t(s.how);
    ASSERT_GT(t.program, 0);
    played p{t, t.found};
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
        const std::string fault = carry_out(p, s.steps[i]);
        if (!fault.empty()) {
            FAIL() << s.name << ", step " << i + 1 << " (" << describe(s.steps[i])
                   << "): " << fault;
        }
    }
}

std::vector<step> join(std::initializer_list<std::vector<step>> parts)
{
    std::vector<step> all;
    for (const std::vector<step>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

const std::vector<step> at_the_wait = {shows_listings(), waits()};

// Brought to the foreground, it waits again, and a key ends it.
std::vector<step> fg_then_a_key(settings_are left)
{
    return {fg(), waits(), types("x"), exits(0, left), nothing_echoed()};
}

std::string story_name(const testing::TestParamInfo<story>& info)
{
    return info.param.name;
}

// The keys that end a program, then every signal that a program can catch
// and whose default action ends it, as signal(7) lists them, sent during
// the wait, in the background before the wait began, or in the background
// after Ctrl+Z: one that the wait does not catch ends it with the terminal
// still in the waiting mode. In the background it stops first as any
// program does that sets its terminal from there ("Stopped (tty output)"),
// with the terminal untouched; a kill, as bash sends it (the signal, then
// SIGCONT), ends it.
class SignalDuringWait : public testing::TestWithParam<story> {};

TEST_P(SignalDuringWait, EndsTheProgramByThatSignalAndTheTerminalIsAsFound)
{
    play(GetParam());
}

std::vector<story> endings()
{
    using enum settings_are;
    std::vector<story> rows = {
        {"ctrl_c", {}, join({at_the_wait, {types("\x03"), killed(SIGINT, as_found)}})},
        {"ctrl_backslash", {}, join({at_the_wait, {types("\x1C"), killed(SIGQUIT, as_found)}})},
    };
    std::vector<std::pair<std::string, int>> ending_signals = {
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
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
        ending_signals.emplace_back("sigrtmin_plus_" + std::to_string(s - SIGRTMIN), s);
    }
    for (const auto& [name, signal] : ending_signals) {
        rows.push_back({name, {}, join({at_the_wait, {sends(signal), killed(signal, as_found)}})});
    }
    for (const auto& [name, signal] :
         {std::pair{"background_sigterm", SIGTERM}, std::pair{"background_sighup", SIGHUP},
          std::pair{"background_sigint", SIGINT}, std::pair{"background_sigquit", SIGQUIT}}) {
        rows.push_back({name,
                        {.background = true},
                        {stopped(SIGTTOU, as_found), sends(signal), sends(SIGCONT),
                         killed(signal, as_found)}});
    }
    rows.push_back(
        {"ctrl_z_bg_sigterm",
         {},
         join({at_the_wait,
               {types(ctrl_z), stopped(SIGTSTP, as_found), bg(), stopped(SIGTTOU, as_found),
                sends(SIGTERM), sends(SIGCONT), killed(SIGTERM, as_found)}})});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringWait, testing::ValuesIn(endings()), story_name);

// Stopped during the wait (Ctrl+Z, or SIGSTOP, which it cannot catch),
// started in the background, where it stops, or continued from elsewhere
// without a stop (kill -CONT); brought back, it waits again in the
// foreground and a key ends it. What the user sets while it is stopped is
// what it leaves behind; but not where the waiting mode is still on
// (SIGSTOP, under dash), which the user cannot see to change.
class Suspend : public testing::TestWithParam<story> {};

TEST_P(Suspend, WaitsAgainInTheForegroundAndLeavesTheTerminalAsFoundKeepingChanges)
{
    play(GetParam());
}

std::vector<story> resumptions()
{
    using enum settings_are;
    std::vector<story> rows;
    for (const shell plays : {shell::bash, shell::dash}) {
        const std::string under = std::string("_") + name_of(plays);
        const start in_front{.plays = plays};
        const start behind{.background = true, .plays = plays};
        rows.push_back({"ctrl_z_fg" + under, in_front,
                        join({at_the_wait,
                              {types(ctrl_z), stopped(SIGTSTP, as_found), user_changes_ixon()},
                              fg_then_a_key(as_changed)})});
        rows.push_back({"ctrl_z_bg_fg" + under, in_front,
                        join({at_the_wait,
                              {types(ctrl_z), stopped(SIGTSTP, as_found), bg(),
                               stopped(SIGTTOU, as_found), user_changes_ixon()},
                              fg_then_a_key(as_changed)})});
        rows.push_back({"background_start_fg" + under, behind,
                        join({{stopped(SIGTTOU, as_found), shows_listings(), user_changes_ixon()},
                              fg_then_a_key(as_changed)})});
        rows.push_back({"background_start_bg_fg" + under, behind,
                        join({{stopped(SIGTTOU, as_found), shows_listings(), bg(),
                               stopped(SIGTTOU, as_found), user_changes_ixon()},
                              fg_then_a_key(as_changed)})});
        rows.push_back({"sigcont" + under, in_front,
                        join({at_the_wait,
                              {sends(SIGCONT), runs_on(waiting)},
                              {waits(), types("x"), exits(0, as_found), nothing_echoed()}})});
    }
    // Under bash, which puts back its own settings at a stop, the user sees
    // the terminal and changes it; under dash, it stays in the waiting mode.
    rows.push_back({"sigstop_fg_bash",
                    {.plays = shell::bash},
                    join({at_the_wait,
                          {sends(SIGSTOP), stopped(SIGSTOP, waiting), user_changes_ixon()},
                          fg_then_a_key(as_changed)})});
    rows.push_back({"sigstop_bg_fg_bash",
                    {.plays = shell::bash},
                    join({at_the_wait,
                          {sends(SIGSTOP), stopped(SIGSTOP, waiting), bg(), stopped(0, unchecked),
                           user_changes_ixon()},
                          fg_then_a_key(as_changed)})});
    rows.push_back(
        {"sigstop_fg_dash",
         {.plays = shell::dash},
         join(
             {at_the_wait, {sends(SIGSTOP), stopped(SIGSTOP, waiting)}, fg_then_a_key(as_found)})});
    rows.push_back({"sigstop_bg_fg_dash",
                    {.plays = shell::dash},
                    join({at_the_wait,
                          {sends(SIGSTOP), stopped(SIGSTOP, waiting), bg(), stopped(0, unchecked)},
                          fg_then_a_key(as_found)})});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Resume, Suspend, testing::ValuesIn(resumptions()), story_name);

// Someone else takes the terminal back while the wait holds it: the shell,
// when a wrapper in the same job (timeout, make) stops by Ctrl+Z before the
// program has handled its own, or when a continue from elsewhere comes just
// after the program stopped, before the shell has taken the terminal. Each
// is played in one order, each step waiting for the one before it. The wait
// puts back what it found as long as the terminal holds its waiting mode,
// in the background too; a change the user makes while it is stopped is
// kept, unless the shell itself puts back the job's settings at fg, as mksh
// does. Continued in the background, it holds the waiting mode unless bash
// has put back its own: then a key makes no line and wakes nothing; where
// it wakes the wait, the program stops by SIGTTIN.
class TakenAway : public testing::TestWithParam<story> {};

TEST_P(TakenAway, ByTheShellAndTheTerminalIsAsFoundKeepingChanges)
{
    play(GetParam());
}

std::vector<story> takings()
{
    using enum settings_are;
    std::vector<story> rows;
    for (const shell plays : {shell::dash, shell::bash, shell::mksh}) {
        const std::string under = std::string("_") + name_of(plays);
        // mksh puts back at fg the settings the job stopped with.
        const settings_are at_end = plays == shell::mksh ? as_found : as_changed;
        rows.push_back({"wrapper_stops_first" + under,
                        {.plays = plays, .wrapper = {WRAPPER}},
                        join({at_the_wait,
                              {sends_wrapper(SIGTSTP), stopped(SIGTSTP, unchecked), sends(SIGTSTP),
                               program_stopped(as_found), user_changes_ixon()},
                              fg_then_a_key(at_end)})});
        const std::vector<step> in_the_background =
            plays == shell::bash
                ? std::vector{types("x"), runs_on(as_found)}
                : std::vector{types("x"), stopping(), takes_terminal(), stopped(SIGTTIN, as_found)};
        rows.push_back({"continued_just_after_a_stop" + under,
                        {.plays = plays, .takes_terminal_on_command = true},
                        join({at_the_wait,
                              {types(ctrl_z), stopping(), sends(SIGCONT), waits(), takes_terminal(),
                               stopped(SIGTSTP, waiting)},
                              in_the_background,
                              {user_changes_ixon(), fg(), exits(0, at_end)}})});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Shells, TakenAway, testing::ValuesIn(takings()), story_name);

// A signal comes just before the wait sleeps, after its last look at what
// its handlers noted (raised there by the preloaded shim). Held off since
// the wait's first step, it is still pending, ends the sleep at once and
// is acted on as any other. A stop that nothing can catch there, then a
// change the user makes and fg: it takes its waiting mode again, over the
// change.
class JustBeforeItSleeps : public testing::TestWithParam<story> {};

TEST_P(JustBeforeItSleeps, ASignalEndsTheSleepAndIsActedOn)
{
    play(GetParam());
}

std::vector<story> just_before_the_sleep()
{
    using enum settings_are;
    return {
        {"sigterm",
         {.raises = SIGTERM, .raises_at = 1},
         {shows_listings(), killed(SIGTERM, as_found)}},
        {"sigtstp",
         {.raises = SIGTSTP, .raises_at = 1},
         join({{shows_listings(), stopped(SIGTSTP, as_found)}, fg_then_a_key(as_found)})},
        {"sigstop_bash",
         {.plays = shell::bash, .raises = SIGSTOP, .raises_at = 1},
         join({{shows_listings(), stopped(SIGSTOP, waiting), user_changes_ixon()},
               fg_then_a_key(as_changed)})},
    };
}

INSTANTIATE_TEST_SUITE_P(Signals, JustBeforeItSleeps, testing::ValuesIn(just_before_the_sleep()),
                         story_name);

// Ctrl+C and Ctrl+Z throw away what was typed ahead and not yet read, as at
// any program, unless the user keeps it (stty noflsh, which the wait
// leaves on): each is typed while the program is held just before it
// sleeps in the wait, when nothing has been read. A key that goes so is
// typed again once fg brings it back.
class ThrownAway : public testing::TestWithParam<story> {};

TEST_P(ThrownAway, ByCtrlCAndCtrlZAsTheUserHasIt)
{
    play(GetParam());
}

std::vector<story> flushes()
{
    using enum settings_are;
    std::vector<story> rows;
    for (const shell plays : {shell::dash, shell::bash, shell::zsh, shell::mksh}) {
        const std::string under = std::string("_") + name_of(plays);
        rows.push_back({"ctrl_c_cancels_what_was_typed_ahead" + under,
                        {.plays = plays, .held_at = 1},
                        {shows_listings(), held(), types("echo ran\r\x03"), let_go(),
                         killed(SIGINT, as_found), left_unread("")}});
        rows.push_back({"ctrl_z_throws_away_a_key_not_yet_read" + under,
                        {.plays = plays, .held_at = 1},
                        join({{shows_listings(), held(), types("x" + ctrl_z), let_go(),
                               stopped(SIGTSTP, as_found)},
                              fg_then_a_key(as_found),
                              {left_unread("")}})});
    }
    rows.push_back({"noflsh_kept",
                    {.noflsh = true},
                    join({at_the_wait, {types("x"), exits(0, as_found), nothing_echoed()}})});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(TypedAhead, ThrownAway, testing::ValuesIn(flushes()), story_name);

// A signal that comes while a key's bytes are read, the rest of the key
// already there, as the program is held just before it sleeps for the rest
// with Esc read: the key is read whole first, then the signal acted on, and
// what was typed after the key is left for the next reader.
class SignalInAKey : public testing::TestWithParam<story> {};

TEST_P(SignalInAKey, TakesTheKeyWholeFirst)
{
    play(GetParam());
}

std::vector<story> signals_in_a_key()
{
    using enum settings_are;
    const std::vector<step> f5_and_a_signal_in_it = {shows_listings(), waits(), types("\x1B"),
                                                     held(), types("[15~b")};
    return {
        {"sigrtmin_plus_2_in_f5",
         {.held_at = 2},
         join({f5_and_a_signal_in_it,
               {sends(SIGRTMIN + 2), let_go(), killed(SIGRTMIN + 2, as_found), left_unread("b")}})},
        {"sigtstp_in_f5",
         {.held_at = 2},
         join({f5_and_a_signal_in_it,
               {sends(SIGTSTP), let_go(), stopped(SIGTSTP, as_found), fg(), exits(0, as_found),
                left_unread("b")}})},
    };
}

INSTANTIATE_TEST_SUITE_P(Keys, SignalInAKey, testing::ValuesIn(signals_in_a_key()), story_name);

// Keys of the terminals people use, as terminfo gives them, typed whole with
// the next key, and in two pieces: the first byte, then, while the program
// is held just before it sleeps for the rest, the rest with the next key.
// Each is one key, and the next key is left for the next reader.
struct sampled_key {
    const char* name;
    const char* description;
    const char* capability;
};

void PrintTo(const sampled_key& k, std::ostream* out)
{
    *out << k.name;
}

class TerminfoKey : public testing::TestWithParam<sampled_key> {};

TEST_P(TerminfoKey, WholeOrInPiecesIsOneKey)
{
    using enum settings_are;
    if (const std::string why = terminfo_missing(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::vector<terminfo_key> keys = terminfo_keys(GetParam().description);
    const auto k = std::find_if(keys.begin(), keys.end(), [](const terminfo_key& each) {
        return each.capability == GetParam().capability;
    });
    ASSERT_NE(k, keys.end()) << GetParam().description << " has no " << GetParam().capability;
    const std::string name = GetParam().name;
    play(
        {name + "_whole",
         {},
         {shows_listings(), waits(), types(k->bytes + "b"), exits(0, as_found), left_unread("b")}});
    play({name + "_in_pieces",
          {.held_at = 2},
          {shows_listings(), waits(), types(k->bytes.substr(0, 1)), held(),
           types(k->bytes.substr(1) + "b"), let_go(), exits(0, as_found), left_unread("b")}});
}

const sampled_key sampled_keys[] = {
    {"linux_f1", "linux", "kf1"},
    {"linux_f5", "linux", "kf5"},
    {"rxvt_unicode_shift_delete", "rxvt-unicode-256color", "kDC"},
    {"konsole_shift_f1", "konsole-256color", "kf13"},
    {"konsole_ctrl_f1", "konsole-256color", "kf25"},
    {"mlterm_shift_f1", "mlterm", "kf13"},
    {"xterm_up", "xterm-256color", "kcuu1"},
    {"xterm_shift_f5", "xterm-256color", "kf17"},
    {"xterm_8bit_up", "xterm-8bit", "kcuu1"},
    {"xterm_8bit_f1", "xterm-8bit", "kf1"},
};

INSTANTIATE_TEST_SUITE_P(Terminals, TerminfoKey, testing::ValuesIn(sampled_keys),
                         [](const testing::TestParamInfo<sampled_key>& info) {
                             return info.param.name;
                         });

} // namespace
