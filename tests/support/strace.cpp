/*
 * Runs strace over the program under test and turns what strace writes into positions in a run at
 * which a test can place a signal or a hold. A recorded run is parsed into a list of calls, and an
 * index into that list becomes a strace option naming the K-th call of that name, so a later run
 * must make the same calls up to that point. Holding works through a fifo: holding_at() makes it
 * and registers its reader under the log's path, held_at_or_past() takes the reader over, and
 * strace_lets_go() ends the hold. What the probing functions find is kept in statics, so each
 * probe runs once per process.
 */
#include "strace.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "processes.h"
#include "programs.h"
#include "story.h"
#include "terminal.h"
#include "test_shell.h"

namespace {

// A line of strace's log, "[ 12] brk(NULL)   = 0x5574a6765000", the
// number padded: the call's name and number, and the line; none for a line
// of another kind.
struct logged {
    std::string name;
    long number = -1;
    std::string line;
};

std::vector<logged> read_log(const std::string& path)
{
    std::vector<logged> all;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const std::size_t close = line.find("] ");
        const std::size_t paren = line.find('(');
        // In "[ 12] brk(NULL)" close is 4 and paren 9, so the name is the 3 characters from 6, and
        // stol skips the blank in " 12". A parenthesis before the bracket would make that length
        // wrap around, hence the last test.
        if (!line.starts_with("[") || close == std::string::npos || paren == std::string::npos ||
            paren < close) {
            continue;
        }
        all.push_back({line.substr(close + 2, paren - close - 2),
                       std::stol(line.substr(1, close - 1)), line});
    }
    return all;
}

// The read of one byte that took the key, which no other read of a run is.
std::size_t key_read(const std::vector<logged>& log)
{
    // A read that failed or met the end of input does not end in " = 1", so only one that got its
    // byte counts. With none found the result is 0, which is below calls::first.
    const auto found = std::find_if(log.begin(), log.end(), [](const logged& l) {
        return l.name == "read" && l.line.find(", 1)") != std::string::npos &&
               l.line.ends_with(" = 1");
    });
    return found == log.end() ? 0 : static_cast<std::size_t>(found - log.begin());
}

bool sets_terminal(const logged& l)
{
    // The comma closes the request's name: "TCSETS," does not match TCSETSW, so each of the three
    // is looked for by itself.
    return l.name == "ioctl" && (l.line.find("TCSETS,") != std::string::npos ||
                                 l.line.find("TCSETSW,") != std::string::npos ||
                                 l.line.find("TCSETSF,") != std::string::npos);
}

bool reads_terminal(const logged& l)
{
    return l.name == "ioctl" && l.line.find("TCGETS,") != std::string::npos;
}

calls calls_of(const std::vector<logged>& log)
{
    calls c;
    c.key_read = key_read(log);
    for (std::size_t i = 0; i < log.size(); ++i) {
        c.list.push_back({log[i].name, log[i].number});
        // With sleeps at 5, 9 and 14, woken becomes 6 and next_sleep 9; the third changes nothing,
        // as neither is 0 any more.
        if (log[i].name == sleep_name() && c.woken == 0) {
            c.woken = i + 1;
        } else if (log[i].name == sleep_name() && c.next_sleep == 0) {
            c.next_sleep = i;
        }
        if (sets_terminal(log[i])) {
            c.setting.push_back(i);
        }
        // The set goes in before the read that precedes it, so setting is not sorted;
        // sets_the_terminal() searches it from end to end.
        if (sets_terminal(log[i]) && i > 0 && reads_terminal(log[i - 1])) {
            c.setting.push_back(i - 1);
        }
    }
    // Without a second sleep the last call stands in. An empty list keeps 0, since size() - 1
    // would wrap around.
    c.next_sleep = c.next_sleep == 0 && !c.list.empty() ? c.list.size() - 1 : c.next_sleep;
    // The sanitizer's runtime makes hundreds of calls of its own before
    // main: try from the program's first write on.
#if defined(__SANITIZE_ADDRESS__)
    const auto write =
        std::find_if(log.begin(), log.end(), [](const logged& l) { return l.name == "write"; });
    c.first = write == log.end() ? c.first : static_cast<std::size_t>(write - log.begin());
#endif
    return c;
}

// What strace has written of the calls it saw, to a fifo it writes as it
// goes: how many of each name ended, and the call it is in, which it
// writes as the call begins and ends once it has.
struct calls_seen {
    std::string path;
    int from = -1;
    std::string partial{};
    std::map<std::string, long> ended{};

    explicit calls_seen(std::string fifo) : path(std::move(fifo))
    {
        // The reader must be open before strace starts: opening a fifo to write waits for a
        // reader. O_NONBLOCK keeps this open, and the reads later, from waiting for strace in
        // turn.
        if (mkfifo(path.c_str(), 0600) == 0) {
            from = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
    }
    void read_on()
    {
        char buffer[4096];
        ssize_t n = 0;
        // Ends both when strace has written nothing new (-1) and when no writer has the fifo open
        // (0).
        while ((n = read(from, buffer, sizeof buffer)) > 0) {
            partial.append(buffer, static_cast<std::size_t>(n));
            // A chunk may hold several lines or break off inside one; whole lines are counted and
            // removed, and what is left is the call still in progress. The name is taken from the
            // line's start, so this log must be written without -n.
            for (std::size_t end = 0; (end = partial.find('\n')) != std::string::npos;) {
                ++ended[partial.substr(0, partial.find('('))];
                partial.erase(0, end + 1);
            }
        }
    }
    long of(const std::string& name)
    {
        read_on();
        return ended[name];
    }
    bool in(const std::string& name)
    {
        read_on();
        return partial.starts_with(name + "(");
    }
    // A copy would close the descriptor and remove the fifo a second time.
    calls_seen(const calls_seen&) = delete;
    calls_seen& operator=(const calls_seen&) = delete;
    ~calls_seen()
    {
        close(from);
        unlink(path.c_str());
    }
};

// Carries a reader from holding_at() to held_at_or_past(), which share only the log's path. The
// pointers are shared because a std::function's captures must be copyable and calls_seen is not.
std::map<std::string, std::shared_ptr<calls_seen>>& logs_seen()
{
    static std::map<std::string, std::shared_ptr<calls_seen>> all;
    return all;
}

} // namespace

std::vector<std::string> strace_with(const std::vector<std::string>& options)
{
    // With -qq and signal=none, lines about exits and signals stay out of the log, so that a line
    // calls_seen reads begins with a call's name.
    std::vector<std::string> words = {STRACE, "-DD", "-qq", "-e", "signal=none"};
    // A clock faked for the build (faketime, as reprotest's time variation
    // runs it) sends strace's own timers, which time its holds, astray:
    // strace and the program it runs go without it.
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload != nullptr && std::string(preload).find("faketime") != std::string::npos) {
        // env has to come before strace's own name, as it is what starts strace.
        words.insert(words.begin(), {"env", "-u", "LD_PRELOAD"});
    }
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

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

const std::string& sleep_name(std::string* why_not)
{
    // One run, traced, the key typed once the program sleeps in its wait:
    // the name that strace's log gives the call's number.
    static std::string why;
    static const std::string found = [] {
        const long number = the_sleep_call();
        if (number < 0) {
            why = "it never slept in its wait";
            return std::string();
        }
        const std::string log = temp_path("the_sleep");
        {
            // The block ends the traced run before its log is read.
            terminal t({.tracer = strace_with({"-n", "-o", log})});
            if (!within_patience([&t] { return asleep_in_its_wait(t.program); })) {
                why = "traced, it never slept in its wait: in state " +
                      std::string(1, state_of(t.program));
                return std::string();
            }
            type(t, "x");
            t.wait_for_end();
        }
        const std::vector<logged> calls = read_log(log);
        const auto it = std::find_if(calls.begin(), calls.end(),
                                     [number](const logged& l) { return l.number == number; });
        if (it == calls.end()) {
            why =
                "it slept in call " + std::to_string(number) + ", which strace's log does not show";
            return std::string();
        }
        return it->name;
    }();
    if (why_not != nullptr) {
        *why_not = why;
    }
    return found;
}

long calls::count(std::size_t i) const
{
    // Counts call i itself, as strace's when= starts from 1: in brk, read, brk, read, count(3) is
    // 2. i must be an index into list.
    return std::count_if(list.begin(), list.begin() + static_cast<long>(i) + 1,
                         [&](const call& c) { return c.name == list[i].name; });
}

std::string calls::inject(std::size_t i, const std::string& what) const
{
    // For the second read and "signal=2" this gives "inject=read:signal=2:when=2".
    return "inject=" + list[i].name + ":" + what + ":when=" + std::to_string(count(i));
}

std::string calls::describe(std::size_t i) const
{
    return "call " + std::to_string(i) + " (" + list[i].name + " " + std::to_string(count(i)) + ")";
}

std::size_t calls::last(up_to tried) const
{
    // An index to be included, not one past the end; for the_end the list must not be empty.
    return tried == up_to::the_key_read ? key_read : list.size() - 1;
}

std::vector<int> calls::events(std::size_t i, int signal, key_comes key) const
{
    // A signal at the key's read itself still comes before the key, since it is delivered on
    // entering the call: with key_read 40, call 40 gives signal then key, call 41 key then signal.
    return key == key_comes::first || i > key_read ? std::vector{0, signal}
                                                   : std::vector{signal, 0};
}

bool calls::sets_the_terminal(std::size_t i) const
{
    return std::find(setting.begin(), setting.end(), i) != setting.end();
}

calls record(start how, const std::vector<step>& steps)
{
    const std::string log = temp_path("calls");
    // Replaces whatever tracer the start came with.
    how.tracer = strace_with({"-n", "-o", log});
    play({"the recording", how, steps});
    return calls_of(read_log(log));
}

std::vector<std::string> signal_at(const calls& c, std::size_t i, int signal)
{
    return strace_with({"-o", "/dev/null", "-e", "trace=" + c.list[i].name, "-e",
                        c.inject(i, "signal=" + std::to_string(signal))});
}

std::vector<std::string> holding_at(const calls& c, std::size_t i, const std::string& log)
{
    // Must come before the program is started with these words, or strace would find no fifo at
    // the path and create a plain file there.
    logs_seen()[log] = std::make_shared<calls_seen>(log);
    // The delay is an hour, so in practice the hold ends when strace_lets_go() kills strace, not
    // by running out.
    return strace_with({"-o", log, "-e", "trace=" + c.list[i].name + "," + sleep_name(), "-e",
                        c.inject(i, "delay_enter=3600s")});
}

step held_at_or_past(const calls& c, std::size_t i, const std::string& log)
{
    // The log's reader goes with the step: the story owns it.
    const std::shared_ptr<calls_seen> seen = logs_seen()[log];
    logs_seen().erase(log);
    const std::string name = c.list[i].name;
    // How many calls of this name have ended when the program stands in call i: for the third
    // read, two ended and a "read(" begun.
    const long before = c.count(i) - 1;
    const long number = c.list[i].number;
    return reacts({.types = false,
                   .until =
                       [seen, name, before, number](const terminal& t) {
                           const char state = state_of(t.program);
                           // Not at the end of the call before, where strace
                           // stops it too: in this one, begun.
                           const bool at_it = seen->of(name) == before && seen->in(name) &&
                                              state == 't' && call_of(t.program) == number;
                           // Also true when the awaited call has already ended or the program took
                           // another course, so the step does not wait for a call that will not
                           // come.
                           const bool past_it = seen->of(name) > before || state == '\0' ||
                                                state == 'Z' || asleep_in_its_wait(t.program);
                           return at_it || past_it;
                       },
                   .words = "reacts until held at " + c.describe(i) + ", or past it"});
}

step strace_lets_go()
{
    return {"strace lets it go", [](played& p) {
                // The test for a positive pid matters: kill() with 0 would signal the test's own
                // process group. When a tracer dies, the kernel detaches the program, which the
                // wait below confirms.
                if (const pid_t tracer = tracer_of(p.t.program); tracer > 0) {
                    kill(tracer, SIGKILL);
                }
                return within_patience([&p] { return tracer_of(p.t.program) == 0; })
                           ? ""
                           : std::string("it is still traced");
            }};
}
