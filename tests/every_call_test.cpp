// The wait proved at every system call. strace delivers a signal as the
// program enters each of its calls in turn (-e inject=NAME:signal=SIG:when=K,
// the K-th call of NAME), or holds it there while something is typed
// (delay_enter), so that each order of events is played as it is named,
// without trying gaps. Each case accepts every outcome POSIX allows and no
// other: an end by a signal that ends a program, or a stop, with the
// terminal as found; exit 0 once a key is read. -DD keeps the program its
// shell's own child, and strace out of the way of what is typed.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "expected_output.h"
#include "programs.h"
#include "terminal.h"

namespace {

using clock = std::chrono::steady_clock;

// Where the wait sleeps, found from a run of the program (the_sleep()):
// the call it is blocked in once it waits, and the name strace gives that
// call. Nothing here names the call, so that any way of sleeping is found
// the same way; a program that never sleeps in its wait has no such call,
// which fails every case.
struct sleep_call {
    long number = -1;
    std::string name;
    std::string why_not; // found, unless this says why not
};

const sleep_call& the_sleep();

// The program is in the call it sleeps in when it waits.
bool in_the_sleep_call(pid_t pid)
{
    return the_sleep().number >= 0 && call_of(pid) == the_sleep().number;
}

// The program sleeps in the wait for a key.
bool asleep_in_the_wait(pid_t pid)
{
    return in_the_sleep_call(pid) && state_of(pid) == 'S';
}

bool until_asleep(pid_t pid)
{
    if (within_patience([pid] { return asleep_in_the_wait(pid); })) {
        return true;
    }
    ADD_FAILURE() << "it never slept in the wait";
    return false;
}

int unread(int slave)
{
    int n = 0;
    ioctl(slave, FIONREAD, &n);
    return n;
}

// What comes to the program: a key, Ctrl+Z or Ctrl+C typed at the terminal,
// or a signal sent from elsewhere.
struct event {
    const char* name;
    const char* typed; // or nullptr for a signal sent with kill()
    int signal;        // sent, or that what is typed sends; 0 for a key
};

void PrintTo(const event& e, std::ostream* out)
{
    *out << e.name;
}

const event key{"key", "x", 0};
const event ctrl_z{"ctrl_z", "\x1A", SIGTSTP};
const event ctrl_c{"ctrl_c", "\x03", SIGINT};

void happen(const terminal& t, const event& e)
{
    if (e.typed != nullptr) {
        EXPECT_TRUE(type(t, e.typed));
    } else {
        kill(t.program, e.signal);
    }
}

bool is_stop(int s)
{
    return s == SIGTSTP || s == SIGTTIN || s == SIGTTOU || s == SIGSTOP;
}

bool is_ending(int s)
{
    return s != 0 && !is_stop(s) && s != SIGCONT && s != SIGWINCH;
}

// What happened to the program in one case, as the user saw it.
struct run_record {
    std::vector<int> stops; // the signals it stopped by, in order
    int keys = 0;           // typed by the user because it waited for one
    int status = -1;        // how it ended, or -1 if it did not
    std::vector<std::string> faults;
};

// How the user plays a case beyond what drive() always does.
struct user {
    // The case's own step, which comes first at each turn; the user types
    // nothing until it says it has acted.
    std::function<bool()> case_step = nullptr;
    // At each stop the user changes the terminal (stty -ixon, or back),
    // which the program must keep; the terminal at the stop is then the
    // shell's business, not the program's.
    bool changes_while_stopped = false;
    // Also taken for the terminal at the end, besides the last change.
    std::optional<termios> or_at_end = std::nullopt;
};

// Plays the user until the program ends: brings it back to the foreground
// each time it stops, and types a key whenever it sleeps in the wait with
// nothing to read and no signal yet to take. It must stop, end or sleep
// within patience of each step. At the end the terminal must be as found,
// or as the user last changed it.
run_record drive(terminal& t, const user& u = {})
{
    run_record r;
    termios expected = t.found;
    bool case_acted = !u.case_step;
    auto deadline = clock::now() + patience;
    while (clock::now() < deadline) {
        case_acted = case_acted || u.case_step();
        const report got = t.next_report(std::chrono::milliseconds(1));
        if (got == report::ended) {
            r.status = t.wait_for_end();
            const std::string left = t.end ? describe(t.end->left) : "(none reported)";
            if (left != describe(expected) && (!u.or_at_end || left != describe(*u.or_at_end))) {
                r.faults.push_back("at the end the terminal is " + left + ", not " +
                                   describe(expected));
            }
            return r;
        }
        if (got == report::stopped && !t.at_stop) {
            r.faults.emplace_back("a stop reported without the settings it left");
            return r;
        }
        if (got == report::stopped) {
            r.stops.push_back(t.at_stop->signal);
            if (u.changes_while_stopped) {
                tcgetattr(t.slave, &expected);
                expected.c_iflag ^= IXON;
                tcsetattr(t.slave, TCSANOW, &expected);
                tcgetattr(t.slave, &expected);
            } else if (describe(t.at_stop->left) != describe(t.found)) {
                r.faults.push_back("stopped by " + signal_name(t.at_stop->signal) +
                                   " with the terminal " + describe(t.at_stop->left));
            }
            t.fg();
            deadline = clock::now() + patience;
            continue;
        }
        termios now{};
        if (case_acted && asleep_in_the_wait(t.program) && !signal_pending(t.program) &&
            tcgetattr(t.slave, &now) == 0 && waiting_mode(now) && unread(t.slave) == 0) {
            EXPECT_TRUE(type(t, "x"));
            ++r.keys;
            deadline = clock::now() + patience;
        }
    }
    r.faults.push_back("it neither stopped nor ended: in state " +
                       std::string(1, state_of(t.program)) + " at call " +
                       std::to_string(call_of(t.program)) + ", the terminal " + settings(t.slave) +
                       ", " + std::to_string(unread(t.slave)) + " bytes unread");
    return r;
}

// What is wrong with how a case went, given the signals that came in order
// (0 for a key the case typed) and how many keys the user may type when it
// waits for one; "" if nothing.
std::string verdict(const run_record& r, const std::vector<int>& events, int keys)
{
    std::vector<std::string> faults = r.faults;
    bool key_first = false; // a key came before any signal that ends it
    bool ending = false;
    std::size_t stop_signals = 0;
    for (const int e : events) {
        key_first = key_first || (e == 0 && !ending);
        ending = ending || is_ending(e);
        stop_signals += is_stop(e) ? 1 : 0;
    }
    const auto sent = [&events](int s) {
        return std::find(events.begin(), events.end(), s) != events.end();
    };
    for (const int s : r.stops) {
        if (!sent(s)) {
            faults.push_back("stopped by " + signal_name(s) + ", never sent");
        }
    }
    if (r.stops.size() > stop_signals) {
        faults.push_back("stopped " + std::to_string(r.stops.size()) + " times");
    }
    if (r.keys > keys) {
        faults.emplace_back("waited for a key again after one was read");
    }
    if (r.status >= 0 && WIFSIGNALED(r.status)) {
        const int s = WTERMSIG(r.status);
        if (!is_ending(s) || !sent(s)) {
            faults.push_back("ended by " + signal_name(s) + ", never sent");
        }
    } else if (r.status >= 0 && WIFEXITED(r.status)) {
        if (WEXITSTATUS(r.status) != 0) {
            faults.push_back("exit status " + std::to_string(WEXITSTATUS(r.status)));
        } else if (ending && !key_first) {
            faults.emplace_back("exit 0, though a signal that ends it came before a key");
        }
    }
    std::string all;
    for (const std::string& f : faults) {
        all += (all.empty() ? "" : "; ") + f;
    }
    return all;
}

std::vector<std::string> strace_with(const std::vector<std::string>& options)
{
    std::vector<std::string> words = {STRACE, "-DD", "-qq", "-e", "signal=none"};
    // A clock faked for the build (faketime, as reprotest's time variation
    // runs it) sends strace's own timers, which time its holds, astray:
    // strace and the program it runs go without it.
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload != nullptr && std::string(preload).find("faketime") != std::string::npos) {
        words.insert(words.begin(), {"env", "-u", "LD_PRELOAD"});
    }
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

// strace can trace programs here: not under an emulator such as qemu-user,
// nor where tracing is forbidden.
std::string cannot_trace()
{
    static const std::string why = [] {
        if (std::string(STRACE).empty()) {
            return std::string("needs strace (Debian package strace)");
        }
        const outcome r = run_to_end(STRACE, {.in = "/dev/null",
                                              .out = temp_path("strace_probe"),
                                              .arguments = {"-o", "/dev/null", "true"}});
        return r.exited && r.code == 0 ? std::string()
                                       : "strace cannot trace here: " + r.err.substr(0, 300);
    }();
    return why;
}

// One run, traced, the key typed once both listings are on the screen and
// the program is blocked in a call, its waiting mode on: that call, by its
// number as /proc shows it, and by the name strace's log gives that number.
sleep_call find_the_sleep()
{
    sleep_call found;
    const std::string log = temp_path("the_sleep");
    {
        terminal t({.tracer = strace_with({"-n", "-o", log})});
        if (t.program < 0) {
            return {-1, "", "the program did not start"};
        }
        read_screen(t.master, with_crlf(expected_output).size(), patience);
        // The waiting mode first, then the same call read while it is
        // asleep before and after: a call read alone may be one that
        // strace held it at a moment before.
        const bool blocked = within_patience([&] {
            termios now{};
            if (tcgetattr(t.slave, &now) != 0 || !waiting_mode(now) || state_of(t.program) != 'S') {
                return false;
            }
            found.number = call_of(t.program);
            return found.number >= 0 && state_of(t.program) == 'S' &&
                   call_of(t.program) == found.number;
        });
        if (!blocked) {
            return {-1, "",
                    "it never slept in its wait: in state " + std::string(1, state_of(t.program)) +
                        ", the terminal " + settings(t.slave)};
        }
        type(t, "x");
        t.wait_for_end();
    }
    std::ifstream in(log);
    for (std::string line; std::getline(in, line) && found.name.empty();) {
        // "[ 12] brk(NULL)   = 0x5574a6765000", the number padded
        const std::size_t close = line.find("] ");
        const std::size_t paren = line.find('(');
        if (line.size() > 1 && line[0] == '[' && close != std::string::npos && paren > close &&
            std::stol(line.substr(1, close - 1)) == found.number) {
            found.name = line.substr(close + 2, paren - close - 2);
        }
    }
    if (found.name.empty()) {
        found.why_not = "it slept in call " + std::to_string(found.number) +
                        ", which strace's log does not show";
    }
    return found;
}

const sleep_call& the_sleep()
{
    static const sleep_call found = find_the_sleep();
    return found;
}

// For each case: the wait's sleep was found.
testing::AssertionResult sleep_found()
{
    if (the_sleep().why_not.empty()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "where the wait sleeps: " << the_sleep().why_not;
}

struct call {
    std::string name;
    long number;
};

// The calls of a run, in order, as strace saw them.
struct calls {
    std::vector<call> list;
    std::size_t first = 1;      // the first to try: after execve, which strace sees only ending
    std::size_t key_read = 0;   // the read that took the key
    std::size_t woken = 0;      // the first after the first sleep in the wait
    std::size_t next_sleep = 0; // the next sleep in the wait after that, or the last call
    // The calls in flight once the program has looked at the terminal and
    // set it: the set (TCSETS, TCSETSW, TCSETSF) and the read just before
    // it, which the C library's tcsetattr() makes first.
    std::vector<std::size_t> setting;

    // Call i as strace counts it for when=: the how-manieth of its name.
    [[nodiscard]] long count(std::size_t i) const
    {
        return std::count_if(list.begin(), list.begin() + static_cast<long>(i) + 1,
                             [&](const call& c) { return c.name == list[i].name; });
    }
    // Call i, injected or delayed as what says.
    [[nodiscard]] std::string inject(std::size_t i, const std::string& what) const
    {
        return "inject=" + list[i].name + ":" + what + ":when=" + std::to_string(count(i));
    }
    [[nodiscard]] std::string describe(std::size_t i) const
    {
        return "call " + std::to_string(i) + " (" + list[i].name + " " + std::to_string(count(i)) +
               ")";
    }
};

// strace sending the signal as the program enters call i.
std::vector<std::string> signal_at(const calls& c, std::size_t i, int signal)
{
    return strace_with({"-o", "/dev/null", "-e", "trace=" + c.list[i].name, "-e",
                        c.inject(i, "signal=" + std::to_string(signal))});
}

// Records the calls of a run in which first happens once the program sleeps
// in the wait, or in which only the user acts, typing the key.
calls record(const event* first, bool typed_ahead)
{
    calls c;
    const std::string log = temp_path("calls");
    {
        terminal t(
            {.tracer = strace_with({"-n", "-o", log}), .typed_ahead = typed_ahead ? "x" : ""});
        if (t.program < 0) {
            return c;
        }
        if (first != nullptr) {
            until_asleep(t.program);
            happen(t, *first);
        }
        const run_record r = drive(t);
        EXPECT_EQ(r.faults, std::vector<std::string>()) << "recording";
    }
    std::ifstream in(log);
    bool read_before = false; // the call before read the terminal's settings
    for (std::string line; std::getline(in, line);) {
        // "[ 12] brk(NULL)   = 0x5574a6765000"
        const std::size_t close = line.find("] ");
        const std::size_t paren = line.find('(');
        if (line.empty() || line[0] != '[' || close == std::string::npos || paren < close) {
            continue;
        }
        const std::string name = line.substr(close + 2, paren - close - 2);
        const std::string at_one_byte = " = 1";
        // The read of one byte, the key, which no other read of a run is.
        if (c.key_read == 0 && name == "read" && line.find(", 1)") != std::string::npos &&
            line.size() > at_one_byte.size() &&
            line.compare(line.size() - at_one_byte.size(), at_one_byte.size(), at_one_byte) == 0) {
            c.key_read = c.list.size();
        }
        if (name == the_sleep().name) {
            if (c.woken == 0) {
                c.woken = c.list.size() + 1;
            } else if (c.next_sleep == 0) {
                c.next_sleep = c.list.size();
            }
        }
        c.list.push_back({name, std::stol(line.substr(1, close - 1))});
        if (name == "ioctl" && (line.find("TCSETS,") != std::string::npos ||
                                line.find("TCSETSW,") != std::string::npos ||
                                line.find("TCSETSF,") != std::string::npos)) {
            c.setting.push_back(c.list.size() - 1);
            if (c.list.size() > 1 && c.list[c.list.size() - 2].name == "ioctl" && read_before) {
                c.setting.push_back(c.list.size() - 2);
            }
        }
        read_before = name == "ioctl" && line.find("TCGETS,") != std::string::npos;
        // The sanitizer's runtime makes hundreds of calls of its own before
        // main: try from the program's first write on.
#if defined(__SANITIZE_ADDRESS__)
        if (c.first == 1 && name == "write") {
            c.first = c.list.size() - 1;
        }
#endif
    }
    if (c.next_sleep == 0 && !c.list.empty()) {
        c.next_sleep = c.list.size() - 1;
    }
    return c;
}

// A case's verdict, named.
void expect_sound(const run_record& r, const std::vector<int>& events, int keys,
                  const std::string& which)
{
    const std::string fault = verdict(r, events, keys);
    EXPECT_EQ(fault, "") << which;
}

const event signals_that_matter[] = {
    {"sighup", nullptr, SIGHUP},     {"sigint", nullptr, SIGINT},   {"sigquit", nullptr, SIGQUIT},
    {"sigterm", nullptr, SIGTERM},   {"sigusr1", nullptr, SIGUSR1}, {"sigtstp", nullptr, SIGTSTP},
    {"sigttin", nullptr, SIGTTIN},   {"sigttou", nullptr, SIGTTOU}, {"sigcont", nullptr, SIGCONT},
    {"sigwinch", nullptr, SIGWINCH},
};

// Two events in the order they come.
struct two_events {
    event first;
    event second;
    // The keys the user may type when it waits for one: a key that Ctrl+Z
    // throws away before it is read is typed again after fg.
    int keys = 0;
};

void PrintTo(const two_events& e, std::ostream* out)
{
    *out << e.first.name << "_then_" << e.second.name;
}

std::string name_of_pair(const testing::TestParamInfo<two_events>& info)
{
    return std::string(info.param.first.name) + "_then_" + info.param.second.name;
}

// A signal as the program enters each of its calls in turn, the key typed
// once it waits for one, or typed ahead: then up to the call that reads it,
// after which a case is the same as without.
struct at_call {
    event signal;
    bool ahead;
};

void PrintTo(const at_call& a, std::ostream* out)
{
    *out << a.signal.name << (a.ahead ? "_typed_ahead" : "");
}

class AtEveryCall : public testing::TestWithParam<at_call> {};

TEST_P(AtEveryCall, ASignalLeavesTheTerminalAsFound)
{
    if (!cannot_trace().empty()) {
        GTEST_SKIP() << cannot_trace();
    }
    ASSERT_TRUE(sleep_found());
    const auto& [e, ahead] = GetParam();
    const calls c = record(nullptr, ahead);
    ASSERT_GT(c.key_read, 0U) << "the recording read no key";
    const std::size_t last = ahead ? c.key_read : c.list.size() - 1;
    int cases = 0;
    for (std::size_t i = c.first; i <= last && !HasFailure(); ++i) {
        terminal t({.tracer = signal_at(c, i, e.signal), .typed_ahead = ahead ? "x" : ""});
        ASSERT_GT(t.program, 0);
        const run_record r = drive(t);
        const std::vector<int> events =
            ahead || i > c.key_read ? std::vector{0, e.signal} : std::vector{e.signal, 0};
        expect_sound(r, events, ahead ? 0 : 1,
                     std::string(e.name) + " at " + c.describe(i) +
                         (ahead ? ", the key typed ahead" : ""));
        ++cases;
    }
    std::cout << cases << " cases\n";
}

std::vector<at_call> signals_at_every_call()
{
    std::vector<at_call> rows;
    for (const bool ahead : {false, true}) {
        const auto row = [ahead](const event& e) { return at_call{e, ahead}; };
        std::transform(std::begin(signals_that_matter), std::end(signals_that_matter),
                       std::back_inserter(rows), row);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Signals, AtEveryCall, testing::ValuesIn(signals_at_every_call()),
                         [](const testing::TestParamInfo<at_call>& info) {
                             return std::string(info.param.signal.name) +
                                    (info.param.ahead ? "_typed_ahead" : "");
                         });

// SIGSTOP, which nothing can catch, as the program enters each of its
// calls in turn, under a shell that puts back its own settings at a stop
// (bash), the user changing the terminal while it is stopped: whatever the
// program was doing then, it leaves that change at its end, and never takes
// it for its own waiting mode.
TEST(AtEveryCall, AStopNothingCatchesKeepsAChangeMadeMeanwhile)
{
    if (!cannot_trace().empty()) {
        GTEST_SKIP() << cannot_trace();
    }
    ASSERT_TRUE(sleep_found());
    const calls c = record(nullptr, false);
    ASSERT_GT(c.key_read, 0U) << "the recording read no key";
    int cases = 0;
    for (std::size_t i = c.first; i < c.list.size() && !HasFailure(); ++i) {
        terminal t({.plays = shell::bash, .tracer = signal_at(c, i, SIGSTOP)});
        ASSERT_GT(t.program, 0);
        // Stopped with a set in flight, it sets what it read before the
        // stop, over the change: no program can read and set a terminal in
        // one step. It then still leaves what it found.
        const bool setting = std::find(c.setting.begin(), c.setting.end(), i) != c.setting.end();
        const run_record r =
            drive(t, {.changes_while_stopped = true,
                      .or_at_end = setting ? std::optional(t.found) : std::nullopt});
        const std::vector<int> events =
            i > c.key_read ? std::vector{0, SIGSTOP} : std::vector{SIGSTOP, 0};
        expect_sound(r, events, 1, "sigstop at " + c.describe(i));
        ++cases;
    }
    std::cout << cases << " cases\n";
}

// From each way the wait wakes, a second signal as the program enters each
// call up to its next sleep: in the wait again, stopped, or at its end.
// SIGTTIN is left out here: the wait takes it as it takes SIGTSTP, and
// SIGTTOU, which it also asks for the terminal with, stands for both.
const event second_signals[] = {
    {"sighup", nullptr, SIGHUP},   {"sigint", nullptr, SIGINT},   {"sigtstp", nullptr, SIGTSTP},
    {"sigttou", nullptr, SIGTTOU}, {"sigcont", nullptr, SIGCONT},
};

class AfterItWakes : public testing::TestWithParam<two_events> {};

TEST_P(AfterItWakes, ASecondSignalAtEachCallUpToItsNextSleep)
{
    if (!cannot_trace().empty()) {
        GTEST_SKIP() << cannot_trace();
    }
    ASSERT_TRUE(sleep_found());
    const event& first = GetParam().first;
    const event& second = GetParam().second;
    const calls c = record(&first, false);
    ASSERT_GT(c.woken, 0U) << "the recording never slept in the wait";
    int cases = 0;
    for (std::size_t i = c.woken; i <= c.next_sleep && !HasFailure(); ++i) {
        terminal t({.tracer = signal_at(c, i, second.signal)});
        ASSERT_GT(t.program, 0);
        until_asleep(t.program);
        happen(t, first);
        const run_record r = drive(t);
        // The user types a key only where the first event is none and does
        // not end it.
        const int keys = first.signal == 0 || is_ending(first.signal) ? 0 : 1;
        expect_sound(r, {first.signal, second.signal}, keys,
                     std::string(first.name) + ", then " + second.name + " at " + c.describe(i));
        ++cases;
    }
    std::cout << cases << " cases\n";
}

std::vector<two_events> ways_it_wakes_then_signals()
{
    const event ways_it_wakes[] = {key,
                                   {"sigcont", nullptr, SIGCONT},
                                   {"sigint", nullptr, SIGINT},
                                   {"sigtstp", nullptr, SIGTSTP},
                                   {"sigwinch", nullptr, SIGWINCH}};
    std::vector<two_events> rows;
    for (const event& first : ways_it_wakes) {
        const auto row = [&first](const event& second) { return two_events{first, second}; };
        std::transform(std::begin(second_signals), std::end(second_signals),
                       std::back_inserter(rows), row);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(WaysItWakes, AfterItWakes, testing::ValuesIn(ways_it_wakes_then_signals()),
                         name_of_pair);

// What is typed second, while the program is held at each call after what
// was typed first woke the wait: Ctrl+Z or Ctrl+C after a key, which they
// throw away if it is not read yet, a key after Ctrl+Z or Ctrl+C. Each case holds the program there
// for a while and types once strace has seen the calls before it end and the program is held at
// that call; if the hold was over before the typing, the case is played again with a longer one.
class TypedWhileHeld : public testing::TestWithParam<two_events> {};

// What strace has written of the calls it saw end: how many of each name.
struct calls_seen {
    int from;
    std::string partial{};
    std::map<std::string, long> ended{};

    void read_on()
    {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(from, buffer, sizeof buffer)) > 0) {
            partial.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end = 0; (end = partial.find('\n')) != std::string::npos;) {
                ++ended[partial.substr(0, partial.find('('))];
                partial.erase(0, end + 1);
            }
        }
    }
    long of(const std::string& name) { return ended[name]; }
};

TEST_P(TypedWhileHeld, TheTerminalIsAsFound)
{
    if (!cannot_trace().empty()) {
        GTEST_SKIP() << cannot_trace();
    }
    ASSERT_TRUE(sleep_found());
    const two_events& k = GetParam();
    const calls c = record(&k.first, false);
    ASSERT_GT(c.woken, 0U) << "the recording never slept in the wait";
    int cases = 0;
    for (std::size_t i = c.woken; i <= c.next_sleep && !HasFailure(); ++i) {
        const std::string which = std::string(k.first.name) + ", then " + k.second.name +
                                  " typed while held at " + c.describe(i);
        for (std::chrono::milliseconds hold{10};; hold *= 2) {
            // A fifo of each try's own: the strace of a try before may be
            // slow to end and write what it saw last.
            const std::string fifo = temp_path("calls_seen_" + std::to_string(cases));
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            const int seen_fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(seen_fd, 0);
            calls_seen seen{seen_fd};
            bool held = false;
            {
                // The calls of its name, and the sleeps in the wait, before it.
                const std::string& name = c.list[i].name;
                const long before = c.count(i) - 1;
                const long sleeps_before = std::count_if(
                    c.list.begin(), c.list.begin() + static_cast<long>(i),
                    [](const call& earlier) { return earlier.name == the_sleep().name; });
                terminal t(
                    {.tracer = strace_with(
                         {"-o", fifo, "-e", "trace=" + name + "," + the_sleep().name, "-e",
                          c.inject(i, "delay_enter=" + std::to_string(hold.count()) + "ms")})});
                ASSERT_GT(t.program, 0);
                until_asleep(t.program);
                happen(t, k.first);
                // Typed once the program is held there, or as soon as it is
                // past it.
                bool typed = false;
                const auto type_when_held = [&] {
                    seen.read_on();
                    const char state = state_of(t.program);
                    const bool at_it = seen.of(name) == before && state == 't' &&
                                       call_of(t.program) == c.list[i].number;
                    const bool past_it = seen.of(name) > before || state == '\0' || state == 'Z' ||
                                         (asleep_in_the_wait(t.program) &&
                                          seen.of(the_sleep().name) >= sleeps_before);
                    if (at_it || past_it) {
                        happen(t, k.second);
                        typed = true;
                        seen.read_on();
                        held = at_it && seen.of(name) == before && state_of(t.program) == 't';
                    }
                    return typed;
                };
                // Where it ended first, it is tried again with a longer hold.
                const run_record r = drive(t, {.case_step = type_when_held});
                expect_sound(r, {k.first.signal, k.second.signal}, k.keys,
                             which + (held ? "" : " (or after it)"));
            }
            close(seen_fd);
            unlink(fifo.c_str());
            ++cases;
            if (held || HasFailure()) {
                break;
            }
            ASSERT_LT(hold, patience / 4) << which << ": never typed while held";
        }
    }
    std::cout << cases << " cases\n";
}

INSTANTIATE_TEST_SUITE_P(Keys, TypedWhileHeld,
                         testing::Values(two_events{key, ctrl_z, 1}, two_events{key, ctrl_c},
                                         two_events{ctrl_z, key}, two_events{ctrl_c, key}),
                         name_of_pair);

// strace's options to hold the program for a while as it enters its
// sleeps, the when-th (strace's when=), and to write each sleep to log.
std::vector<std::string> holding_sleeps(const std::string& log, std::chrono::milliseconds hold,
                                        const std::string& when)
{
    const std::string& sleeps = the_sleep().name;
    const std::string held =
        sleeps + ":delay_enter=" + std::to_string(hold.count()) + "ms:when=" + when;
    return {"-o", log, "-e", "trace=" + sleeps, "-e", "inject=" + held};
}

// A signal sent before the wait first sleeps, while strace holds the
// program as it enters that sleep (delay_enter): the signals it notes are
// held off from the wait's first step, so that one sent then is acted on
// like any other, never lost to a sleep that has yet to begin. Played again
// with a longer hold where the hold was over before the signal was sent.
class BeforeTheFirstSleep : public testing::TestWithParam<event> {};

TEST_P(BeforeTheFirstSleep, ASignalIsActedOn)
{
    if (!cannot_trace().empty()) {
        GTEST_SKIP() << cannot_trace();
    }
    ASSERT_TRUE(sleep_found());
    const event& e = GetParam();
    for (std::chrono::milliseconds hold{50};; hold *= 2) {
        ASSERT_LT(hold, patience / 4) << "never sent while it was held";
        terminal t({.tracer = strace_with(holding_sleeps("/dev/null", hold, "1"))});
        ASSERT_GT(t.program, 0);
        const auto held = [&t] {
            return state_of(t.program) == 't' && in_the_sleep_call(t.program);
        };
        ASSERT_TRUE(within_patience(held)) << "it never came to its first sleep";
        happen(t, e);
        const bool in_order = held();
        const run_record r = drive(t);
        expect_sound(r, {e.signal, 0}, 1, std::string(e.name) + " as it enters its first sleep");
        if (in_order || HasFailure()) {
            break;
        }
    }
}

// One that ends it, one that stops it, and a continue.
INSTANTIATE_TEST_SUITE_P(Signals, BeforeTheFirstSleep,
                         testing::Values(event{"sigterm", nullptr, SIGTERM},
                                         event{"sigtstp", nullptr, SIGTSTP},
                                         event{"sigcont", nullptr, SIGCONT}),
                         [](const testing::TestParamInfo<event>& info) {
                             return std::string(info.param.name);
                         });

// A key whose bytes come apart, as over a slow link or on a busy machine:
// each piece typed once the program has read all before it and is held, as
// it enters its wait for the rest, by strace (delay_enter), or sleeps
// there. The wait for the rest is of 0.1 s, and the piece comes before it
// is over: the case is played again with a longer hold where the program
// was not reached in time. Still one key, and the key typed with the last
// piece is left for the next reader.
struct pieces {
    const char* name;
    std::vector<std::string> typed; // the key's; the next key, b, comes with the last
};

void PrintTo(const pieces& p, std::ostream* out)
{
    *out << p.name;
}

// What a writer wrote to a fifo until it closed it, within patience.
std::string read_until_closed(int fd)
{
    std::string all;
    within_patience([&] {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) {
            all.append(buffer, static_cast<std::size_t>(n));
        }
        return n == 0;
    });
    return all;
}

std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

class KeyInPieces : public testing::TestWithParam<pieces> {};

TEST_P(KeyInPieces, IsStillOneKeyAndTheNextKeyIsLeft)
{
    if (!cannot_trace().empty()) {
        GTEST_SKIP() << cannot_trace();
    }
    ASSERT_TRUE(sleep_found());
    std::vector<std::string> typed = GetParam().typed;
    const std::size_t key_size = std::accumulate(typed.begin(), typed.end(), std::string()).size();
    typed.back() += "b";
    const std::string wait_for_rest = "{tv_sec=0, tv_nsec=100000000}";
    for (std::chrono::milliseconds hold{20};; hold *= 2) {
        ASSERT_LT(hold, patience / 4) << "never reached the program while it waited for the rest";
        const std::string fifo = temp_path("sleeps_" + std::to_string(hold.count()));
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const int log = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(log, 0);
        // Every sleep after the first, which waits for the key, is held.
        terminal t({.utf8 = true, .tracer = strace_with(holding_sleeps(fifo, hold, "2+"))});
        ASSERT_GT(t.program, 0);
        ASSERT_TRUE(until_asleep(t.program));
        for (std::size_t i = 0; i < typed.size(); ++i) {
            if (i > 0) {
                // All typed so far read, and in the call it sleeps in again;
                // or ended, too soon.
                within_patience([&t] {
                    const char state = state_of(t.program);
                    return ((state == 't' || state == 'S') && in_the_sleep_call(t.program) &&
                            unread(t.slave) == 0) ||
                           state == 'Z' || state == '\0';
                });
            }
            ASSERT_TRUE(type(t, typed[i]));
        }
        const int status = t.wait_for_end();
        const std::string sleeps = read_until_closed(log);
        close(log);
        unlink(fifo.c_str());
        if (sleeps.find("(Timeout)") != std::string::npos) {
            continue; // a piece came after the wait for it: not this case
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(occurrences(sleeps, wait_for_rest), key_size - 1)
            << "a wait of 0.1 s for each byte after the first:\n"
            << sleeps;
        EXPECT_EQ(pending_input(t.slave), "b");
        EXPECT_EQ(t.end ? describe(t.end->left) : "(no end reported)", describe(t.found));
        break;
    }
}

const pieces keys_in_pieces[] = {
    {"arrow", {"\x1B", "[", "A"}},
    {"f5", {"\x1B", "[1", "5~"}},
    {"ss3_f1", {"\x1B", "O", "P"}},
    {"alt_x", {"\x1B", "x"}},
    {"cyrillic", {"\xD0", "\xB6"}},
    {"emoji", {"\xF0\x9F", "\x99", "\x82"}},
    {"alt_cyrillic", {"\x1B", "\xD0", "\xB6"}},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeyInPieces, testing::ValuesIn(keys_in_pieces),
                         [](const testing::TestParamInfo<pieces>& info) {
                             return info.param.name;
                         });

} // namespace
