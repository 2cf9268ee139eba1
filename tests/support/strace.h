#pragma once

// The program run by strace, which delivers a signal as the program enters
// one of its calls (-e inject=NAME:signal=SIG:when=K, the K-th call of
// NAME), or holds it there (delay_enter) until the test lets it go, so
// that each order of events is played as it is named. -DD keeps the
// program its shell's own child, and strace out of the way of what is
// typed. A run's log, which strace writes with each call's number (-n), is
// read by one parser, into the calls of the run.

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "story.h"

// strace's words to run the program with the options given.
std::vector<std::string> strace_with(const std::vector<std::string>& options);

// Why strace cannot trace programs here (under an emulator such as
// qemu-user, or where tracing is forbidden), or "".
std::string cannot_trace();

// The name strace gives the call the wait sleeps in (the_sleep_call()),
// found from a traced run; "" if it cannot be found, and why in why_not.
const std::string& sleep_name(std::string* why_not = nullptr);

struct call {
    std::string name;
    long number;
};

// The calls of a run, in order, as strace's log lists them.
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
    [[nodiscard]] long count(std::size_t i) const;
    // Call i, injected or delayed as what says.
    [[nodiscard]] std::string inject(std::size_t i, const std::string& what) const;
    [[nodiscard]] std::string describe(std::size_t i) const;
    // The calls a case tries: up to the key's read, or all.
    enum class up_to { the_key_read, the_end };
    [[nodiscard]] std::size_t last(up_to tried) const;
    // When the key comes: as the user types it when the program waits, or
    // first, typed ahead.
    enum class key_comes { when_typed, first };
    // The events in the order they come when signal comes at call i: the
    // key first where it comes first, or where call i is after its read.
    [[nodiscard]] std::vector<int> events(std::size_t i, int signal, key_comes key) const;
    // Call i is one of the calls in flight as the terminal is set.
    [[nodiscard]] bool sets_the_terminal(std::size_t i) const;
};

// The calls of the run that a story makes of steps, with the start given
// but traced.
calls record(start how, const std::vector<step>& steps);

// strace sending the signal as the program enters call i.
std::vector<std::string> signal_at(const calls& c, std::size_t i, int signal);

// strace holding the program as it enters call i, until let go, writing
// each call of its name, and each sleep, to the log given as it ends.
std::vector<std::string> holding_at(const calls& c, std::size_t i, const std::string& log);

// The program is held at call i as strace holds it there (holding_at()),
// or has gone another way, past it: asleep in its wait, stopped or ended.
step held_at_or_past(const calls& c, std::size_t i, const std::string& log);

// strace lets the program go, ending and leaving it to run on untraced.
step strace_lets_go();

// A case at every call: skipped where strace cannot trace, failed where the
// call the wait sleeps in cannot be found.
template <typename Row> class traced : public testing::TestWithParam<Row> {
  protected:
    void SetUp() override
    {
        if (const std::string why = cannot_trace(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        std::string why_not;
        ASSERT_FALSE(sleep_name(&why_not).empty()) << "where the wait sleeps: " << why_not;
    }
};
