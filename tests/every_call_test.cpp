// The wait proved at every system call: strace (support/strace.h) delivers
// a signal as the program enters each of its calls in turn, or holds it
// there while something is typed, and each case is a story of the same
// player as the terminal's (support/story.h): a user who reacts until the
// program ends, then the verdict, which accepts every outcome POSIX allows
// and no other: an end by a signal that ends a program, or a stop, with
// the terminal as found; exit 0 once a key is read.

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "programs.h"
#include "story.h"
#include "strace.h"
#include "test_shell.h"

namespace {

using enum settings_are;

// What comes to the program: a key, Ctrl+Z or Ctrl+C typed at the
// terminal, or a signal sent from elsewhere.
struct event {
    const char* name;
    step happens;
    int signal; // sent, or that what is typed sends; 0 for a key
};

void PrintTo(const event& e, std::ostream* out)
{
    *out << e.name;
}

event key_event(const char* name, const std::string& keys, int signal)
{
    return {name, types(keys), signal};
}

event signal_event(const char* name, int signal)
{
    return {name, sends(signal), signal};
}

const event key = key_event("key", "x", 0);
const event ctrl_z_typed = key_event("ctrl_z", ctrl_z, SIGTSTP);
const event ctrl_c_typed = key_event("ctrl_c", "\x03", SIGINT);

// A signal as the program enters each of its calls in turn, the key typed
// once it waits for one, or typed ahead: then up to the call that reads it,
// after which a case is the same as without; a key typed ahead comes
// before the signal wherever it comes.
struct at_call {
    std::string name;
    event signal;
    std::string typed_ahead; // "x", or nothing
    calls::up_to tried;
    calls::key_comes comes;
    int keys; // the user may type when it waits for one
};

void PrintTo(const at_call& a, std::ostream* out)
{
    *out << a.name;
}

class AtEveryCall : public traced<at_call> {};

TEST_P(AtEveryCall, ASignalLeavesTheTerminalAsFound)
{
    const at_call& row = GetParam();
    const calls c = record({.typed_ahead = row.typed_ahead}, {reacts()});
    ASSERT_GT(c.key_read, 0U) << "the recording read no key";
    for (std::size_t i = c.first; i <= c.last(row.tried) && !HasFailure(); ++i) {
        play({row.name + " at " + c.describe(i),
              {.tracer = signal_at(c, i, row.signal.signal), .typed_ahead = row.typed_ahead},
              {reacts(), sound(c.events(i, row.signal.signal, row.comes), row.keys)}});
    }
}

const event signals_that_matter[] = {
    signal_event("sighup", SIGHUP),   signal_event("sigint", SIGINT),
    signal_event("sigquit", SIGQUIT), signal_event("sigterm", SIGTERM),
    signal_event("sigusr1", SIGUSR1), signal_event("sigtstp", SIGTSTP),
    signal_event("sigttin", SIGTTIN), signal_event("sigttou", SIGTTOU),
    signal_event("sigcont", SIGCONT), signal_event("sigwinch", SIGWINCH),
};

std::vector<at_call> signals_at_every_call()
{
    std::vector<at_call> rows;
    std::transform(std::begin(signals_that_matter), std::end(signals_that_matter),
                   std::back_inserter(rows), [](const event& e) {
                       return at_call{
                           e.name, e, "", calls::up_to::the_end, calls::key_comes::when_typed, 1};
                   });
    std::transform(std::begin(signals_that_matter), std::end(signals_that_matter),
                   std::back_inserter(rows), [](const event& e) {
                       return at_call{std::string(e.name) + "_typed_ahead",
                                      e,
                                      "x",
                                      calls::up_to::the_key_read,
                                      calls::key_comes::first,
                                      0};
                   });
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Signals, AtEveryCall, testing::ValuesIn(signals_at_every_call()),
                         [](const testing::TestParamInfo<at_call>& info) {
                             return info.param.name;
                         });

// SIGSTOP, which nothing can catch, as the program enters each of its
// calls in turn, under a shell that puts back its own settings at a stop
// (bash), the user changing the terminal while it is stopped: whatever the
// program was doing then, it leaves that change at its end, and never takes
// it for its own waiting mode. Stopped with a set in flight, it sets what it
// read before the stop, over the change: no program can read and set a
// terminal in one step. It then still leaves what it found.
TEST_F(AtEveryCall, AStopNothingCatchesKeepsAChangeMadeMeanwhile)
{
    const calls c = record({}, {reacts()});
    ASSERT_GT(c.key_read, 0U) << "the recording read no key";
    for (std::size_t i = c.first; i <= c.last(calls::up_to::the_end) && !HasFailure(); ++i) {
        play(
            {"sigstop at " + c.describe(i),
             {.plays = shell::bash, .tracer = signal_at(c, i, SIGSTOP)},
             {reacts({.changes_while_stopped = true, .or_as_found_at_end = c.sets_the_terminal(i)}),
              sound(c.events(i, SIGSTOP, calls::key_comes::when_typed), 1)}});
    }
}

// From each way the wait wakes, a second signal as the program enters each
// call up to its next sleep: in the wait again, stopped, or at its end.
// SIGTTIN is left out here: the wait takes it as it takes SIGTSTP, and
// SIGTTOU, which it also asks for the terminal with, stands for both.
struct wake {
    event first;
    int keys; // the user may type when it waits again: none where the first event ends it
};

struct two_events {
    wake first;
    event second;
};

void PrintTo(const two_events& e, std::ostream* out)
{
    *out << e.first.first.name << "_then_" << e.second.name;
}

std::string name_of_pair(const testing::TestParamInfo<two_events>& info)
{
    return std::string(info.param.first.first.name) + "_then_" + info.param.second.name;
}

class AfterItWakes : public traced<two_events> {};

TEST_P(AfterItWakes, ASecondSignalAtEachCallUpToItsNextSleep)
{
    const event& first = GetParam().first.first;
    const event& second = GetParam().second;
    const calls c = record({}, {sleeps(), first.happens, reacts()});
    ASSERT_GT(c.woken, 0U) << "the recording never slept in the wait";
    for (std::size_t i = c.woken; i <= c.next_sleep && !HasFailure(); ++i) {
        play({std::string(first.name) + ", then " + second.name + " at " + c.describe(i),
              {.tracer = signal_at(c, i, second.signal)},
              {sleeps(), first.happens, reacts(),
               sound({first.signal, second.signal}, GetParam().first.keys)}});
    }
}

std::vector<two_events> ways_it_wakes_then_signals()
{
    const wake ways_it_wakes[] = {
        {key, 0},
        {signal_event("sigcont", SIGCONT), 1},
        {signal_event("sigint", SIGINT), 0},
        {signal_event("sigtstp", SIGTSTP), 1},
        {signal_event("sigwinch", SIGWINCH), 1},
    };
    const event second_signals[] = {
        signal_event("sighup", SIGHUP),   signal_event("sigint", SIGINT),
        signal_event("sigtstp", SIGTSTP), signal_event("sigttou", SIGTTOU),
        signal_event("sigcont", SIGCONT),
    };
    std::vector<two_events> rows;
    for (const wake& first : ways_it_wakes) {
        const auto after_first = [&first](const event& second) {
            return two_events{first, second};
        };
        std::transform(std::begin(second_signals), std::end(second_signals),
                       std::back_inserter(rows), after_first);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(WaysItWakes, AfterItWakes, testing::ValuesIn(ways_it_wakes_then_signals()),
                         name_of_pair);

// What is typed second, while the program is held at each call after what
// was typed first woke the wait, by strace, which then lets it go: Ctrl+Z
// or Ctrl+C after a key, which they throw away if it is not read yet (a key
// that Ctrl+Z throws away so is typed again after fg), a key after Ctrl+Z
// or Ctrl+C. Where the program goes another way and never makes that call,
// it is typed once the program is past it.
class TypedWhileHeld : public traced<two_events> {};

TEST_P(TypedWhileHeld, TheTerminalIsAsFound)
{
    const event& first = GetParam().first.first;
    const event& second = GetParam().second;
    const calls c = record({}, {sleeps(), first.happens, reacts()});
    ASSERT_GT(c.woken, 0U) << "the recording never slept in the wait";
    for (std::size_t i = c.woken; i <= c.next_sleep && !HasFailure(); ++i) {
        const std::string log = temp_path("calls_seen_" + std::to_string(i));
        play(
            {std::string(first.name) + ", then " + second.name + " typed while held at " +
                 c.describe(i),
             {.tracer = holding_at(c, i, log)},
             {sleeps(), first.happens, held_at_or_past(c, i, log), second.happens, strace_lets_go(),
              reacts(), sound({first.signal, second.signal}, GetParam().first.keys)}});
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, TypedWhileHeld,
                         testing::Values(two_events{{key, 1}, ctrl_z_typed},
                                         two_events{{key, 0}, ctrl_c_typed},
                                         two_events{{ctrl_z_typed, 0}, key},
                                         two_events{{ctrl_c_typed, 0}, key}),
                         name_of_pair);

// A signal sent before the wait first sleeps, while the program is held as
// it enters that sleep (by the preloaded shim): the signals it notes are
// held off from the wait's first step, so that one sent then is acted on
// like any other, never lost to a sleep that has yet to begin.
class BeforeTheFirstSleep : public testing::TestWithParam<event> {};

TEST_P(BeforeTheFirstSleep, ASignalIsActedOn)
{
    const event& e = GetParam();
    play({std::string(e.name) + " as it enters its first sleep",
          {.held_at = 1},
          {held(), e.happens, let_go(), reacts(), sound({e.signal, 0}, 1)}});
}

// One that ends it, one that stops it, and a continue.
INSTANTIATE_TEST_SUITE_P(Signals, BeforeTheFirstSleep,
                         testing::Values(signal_event("sigterm", SIGTERM),
                                         signal_event("sigtstp", SIGTSTP),
                                         signal_event("sigcont", SIGCONT)),
                         [](const testing::TestParamInfo<event>& info) {
                             return std::string(info.param.name);
                         });

// A key whose bytes come apart, as over a slow link or on a busy machine:
// the first typed as the program waits for a key, then, at each sleep in
// its wait for the rest, while the shim holds it there, what comes next, if
// anything. Each sleep for the rest waits 0.1 s at most, and the piece comes
// before it is over. Still one key, and the key typed with the last piece,
// b, is left for the next reader (\266 and \202 are the bytes 0xB6 and
// 0x82 in octal, where hexadecimal would take the b along).
struct pieces {
    const char* name;
    std::vector<std::string> typed; // at the wait for a key, then at each sleep for the rest
};

void PrintTo(const pieces& p, std::ostream* out)
{
    *out << p.name;
}

class KeyInPieces : public testing::TestWithParam<pieces> {};

TEST_P(KeyInPieces, IsStillOneKeyAndTheNextKeyIsLeft)
{
    const std::vector<std::string>& typed = GetParam().typed;
    const std::string log = temp_path(std::string("sleeps_") + GetParam().name);
    std::vector<step> steps = {shows_listings(), waits(), types(typed.front())};
    for (std::size_t i = 1; i < typed.size(); ++i) {
        steps.insert(steps.end(), {held(), types(typed[i]), let_go()});
    }
    steps.insert(steps.end(), {exits(0, as_found), left_unread("b"),
                               waited_for_the_rest(log, static_cast<int>(typed.size()) - 1)});
    play({GetParam().name,
          {.utf8 = true, .held_at = 2, .held_at_each = true, .sleep_log = log},
          steps});
}

const pieces keys_in_pieces[] = {
    {"arrow", {"\x1B", "[", "Ab"}},
    {"f5", {"\x1B", "[1", "", "5~b", ""}},
    {"ss3_f1", {"\x1B", "O", "Pb"}},
    {"alt_x", {"\x1B", "xb"}},
    {"cyrillic", {"\xD0", "\266b"}},
    {"emoji", {"\xF0\x9F", "", "\x99", "\202b"}},
    {"alt_cyrillic", {"\x1B", "\xD0", "\266b"}},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeyInPieces, testing::ValuesIn(keys_in_pieces),
                         [](const testing::TestParamInfo<pieces>& info) {
                             return info.param.name;
                         });

} // namespace
