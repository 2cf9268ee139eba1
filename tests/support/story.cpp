/*
 * Plays scripted stories about a program on a pseudo-terminal with a test shell. Each function
 * that returns a step pairs words for messages with an act, which does or checks something and
 * returns "" or the fault it found. play skips a story whose signals cannot be delivered here;
 * fault_of then starts the terminal and runs the acts in order until one reports a fault. The acts
 * share one played, which carries the user's changed settings and the stops, keys and wait status
 * from step to step. Hence reacts, which gathers those, has to run to the program's end before
 * sound judges them.
 */
#include "story.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "expected_output.h"
#include "processes.h"
#include "programs.h"
#include "pseudo_terminal.h"
#include "terminal.h"
#include "test_shell.h"

namespace {

const char* name_of(settings_are s)
{
    constexpr const char* names[] = {"as found", "as the user changed them", "in the waiting mode",
                                     "unchecked"};
    // The enumerator's value is the index, so the names must stay in the order of settings_are.
    return names[static_cast<int>(s)];
}

std::string any_or(int s)
{
    // Steps use 0 where the signal does not matter.
    return s == 0 ? "any signal" : signal_name(s);
}

std::string with_settings(const std::string& words, settings_are s)
{
    return words + ", the settings " + name_of(s);
}

// What is wrong with settings a step expects to be as it says; "" if
// nothing.
std::string settings_fault(const played& p, const termios& seen, settings_are expected)
{
    // Settings are compared by their descriptions rather than as raw structures, whose padding
    // could differ. Until a step changes p.changed it equals the settings found at the start, so
    // as_changed then means the same as as_found.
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

// The end: the wait status as right says, and the terminal as the program
// left it then, as expected.
std::string ended(played& p, const std::function<bool(int)>& right, settings_are left)
{
    // The wait comes before p.t.end is looked at, and a wrong status is reported ahead of wrong
    // settings, since it explains more.
    const int status = p.t.wait_for_end();
    if (!right(status)) {
        return status_text(status);
    }
    return p.t.end ? settings_fault(p, p.t.end->left, left) : "the shell reported no end";
}

// Nothing the shell has to report yet.
bool nothing_reported(const terminal& t)
{
    pollfd p{t.reports, POLLIN, 0};
    // Polling with no timeout only looks; a report that is there stays queued for next_report.
    return poll(&p, 1, 0) == 0;
}

bool is_stop(int s)
{
    return s == SIGTSTP || s == SIGTTIN || s == SIGTTOU || s == SIGSTOP;
}

bool is_ending(int s)
{
    // In a list of events 0 stands for a key, so it is no signal at all. By default SIGCONT and
    // SIGWINCH leave a program alive, and stop signals only suspend it.
    return s != 0 && !is_stop(s) && s != SIGCONT && s != SIGWINCH;
}

} // namespace

void PrintTo(const story& s, std::ostream* out)
{
    *out << s.name;
}

std::string story_name(const testing::TestParamInfo<story>& info)
{
    return info.param.name;
}

void play(const story& s)
{
    // All signals are checked before anything is started, so a story is skipped whole and not
    // halfway through. Only sends fills in this field; the signal of sends_wrapper is not looked
    // at here.
    for (const step& each : s.steps) {
        if (each.sends == 0) {
            continue;
        }
        if (const std::string why = undelivered(each.sends); !why.empty()) {
            GTEST_SKIP() << signal_name(each.sends)
                         << " sent from elsewhere does not reach a program here as a kernel "
                            "delivers it: "
                         << why;
        }
    }
    if (const std::string fault = fault_of(s); !fault.empty()) {
        FAIL() << fault;
    }
}

std::string fault_of(const story& s)
{
    terminal t(s.how);
    if (t.program <= 0) {
        return s.name + ": the program did not start";
    }
    // The changed settings begin as those found, so a story without a user's change can still use
    // them as its expectation.
    played p{t, t.found};
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
        if (const std::string fault = s.steps[i].act(p); !fault.empty()) {
            // Steps are counted from 1 in messages: a fault in s.steps[0] reads as step 1.
            return s.name + ", step " + std::to_string(i + 1) + " (" + s.steps[i].words +
                   "): " + fault;
        }
    }
    return "";
}

std::vector<step> join(std::initializer_list<std::vector<step>> parts)
{
    std::vector<step> all;
    for (const std::vector<step>& part : parts) {
        // The elements of an initializer_list are const, so the steps are copied, not moved.
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

std::string visible(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // A carriage return, 0x0d, becomes ^M and an escape, 0x1b, becomes ^[. Bytes from 0x20 up
        // stay as they are, 0x7f included. The unsigned type keeps bytes above 0x7f from counting
        // as negative and so as control characters.
        out += b < 0x20 ? std::string("^") + static_cast<char>(b + 0x40) : std::string(1, c);
    }
    return out;
}

step shows_listings()
{
    return {"shows both listings", [](const played& p) {
                // The terminal shows a newline as a carriage return and a newline, so the expected
                // text is converted first. Its converted length is also what read_screen waits
                // for; output that comes after that read is left for a later step.
                const std::string screen = with_crlf(expected_output);
                const std::string shown = read_screen(p.t.master, screen.size(), patience);
                return shown == screen ? "" : "the screen shows " + visible(shown);
            }};
}

step waits()
{
    return {"waits", [](const played& p) {
                // Echo and line editing off, and no other local mode changed.
                const tcflag_t line_editing = ECHO | ICANON;
                termios seen{};
                // The order matters: the first call waits until echo and line editing are off, and
                // only then are the settings read for the comparison. Setting both bits on both
                // sides hides them, so that a difference in another local flag, such as ISIG,
                // still shows.
                return waits_without_echo(p.t.slave) && tcgetattr(p.t.slave, &seen) == 0 &&
                               (seen.c_lflag | line_editing) == (p.t.found.c_lflag | line_editing)
                           ? ""
                           : "the terminal is " + settings(p.t.slave);
            }};
}

step sleeps()
{
    return {"sleeps in its wait", [](played& p) {
                // The act polls, because the program may still be on its way to the wait when the
                // step begins. If it never gets there, the message gives its process state and the
                // call it is in.
                return within_patience([&p] { return asleep_in_its_wait(p.t.program); })
                           ? ""
                           : std::string("in state ") + state_of(p.t.program) + " at call " +
                                 std::to_string(call_of(p.t.program));
            }};
}

step goes_on_waiting(settings_are now_are)
{
    return {with_settings("goes on waiting", now_are), [now_are](played& p) {
                // Only once the program is asleep again has it dealt with what came before, so
                // looking earlier could miss a stop or a change still to come.
                if (!within_patience([&p] { return asleep_in_its_wait(p.t.program); })) {
                    return std::string("in state ") + state_of(p.t.program);
                }
                // A waiting report is itself the fault. It is taken from the queue here just to
                // name it in the message.
                return nothing_reported(p.t) ? now(p, now_are)
                                             : reported(p.t.next_report(), report::none);
            }};
}

step types(const std::string& keys)
{
    // The keys are captured by value, since the act runs long after this function has returned and
    // its argument is gone.
    return {"types " + visible(keys),
            [keys](const played& p) { return type(p.t, keys) ? "" : "the terminal took no keys"; }};
}

step sends(int signal)
{
    return {"sends " + signal_name(signal),
            [signal](const played& p) {
                return kill(p.t.program, signal) == 0 ? ""
                                                      : std::string("kill: ") + strerror(errno);
            },
            signal};
}

step sends_wrapper(int signal)
{
    return {"sends the wrapper " + signal_name(signal), [signal](const played& p) {
                // This goes to the job's process, while sends goes to the program itself; the two
                // differ when a wrapper runs the program.
                return kill(p.t.job, signal) == 0 ? "" : std::string("kill: ") + strerror(errno);
            }};
}

step stopping()
{
    return {"stops, the terminal not yet taken",
            [](played& p) { return reported(p.t.next_report(), report::stopping); }};
}

step stopped(int by, settings_are left)
{
    return {with_settings("stopped by " + any_or(by), left), [by, left](played& p) {
                // The checks build on each other: a stop must be reported, then its details must
                // be there to be read, and only then are the signal and the settings compared.
                // With by at 0 the signal check is passed over, so any stop will do.
                if (std::string fault = reported(p.t.next_report(), report::stopped);
                    !fault.empty()) {
                    return fault;
                }
                if (!p.t.at_stop) {
                    return std::string("the shell reported a stop without the settings it left");
                }
                if (by != 0 && p.t.at_stop->signal != by) {
                    return "stopped by " + signal_name(p.t.at_stop->signal);
                }
                return settings_fault(p, p.t.at_stop->left, left);
            }};
}

step program_stopped(settings_are now_are)
{
    return {with_settings("the program stopped", now_are), [now_are](played& p) {
                // The process state T means stopped. It is asked of the system and not of the
                // shell, so this step takes no report from the queue.
                return within_patience([&p] { return state_of(p.t.program) == 'T'; })
                           ? now(p, now_are)
                           : std::string("in state ") + state_of(p.t.program);
            }};
}

step takes_terminal()
{
    return {"the shell takes the terminal", [](const played& p) {
                p.t.take_terminal();
                return std::string();
            }};
}

step user_changes_ixon()
{
    return {"the user changes IXON", [](played& p) {
                // The change starts from the settings found, not from those of the moment, so it
                // also ends a waiting mode still in force. Flipping the bit guarantees a
                // difference whether IXON was on or off.
                p.changed = p.t.found;
                p.changed.c_iflag ^= IXON;
                tcsetattr(p.t.slave, TCSANOW, &p.changed);
                // Reading back records what the terminal really took, which need not be all that
                // was asked; later comparisons go by this.
                tcgetattr(p.t.slave, &p.changed);
                return std::string();
            }};
}

step fg()
{
    return {"fg", [](const played& p) {
                p.t.fg();
                return std::string();
            }};
}

step bg()
{
    return {"bg", [](const played& p) {
                p.t.bg();
                return std::string();
            }};
}

step hangs_up()
{
    return {"hangs up", [](played& p) {
                // Closing the master is what hangs the terminal up. From here on no step can type
                // or read the screen, and the -1 keeps the old number from being used again.
                close(p.t.master);
                p.t.master = -1;
                return std::string();
            }};
}

step exits(int code, settings_are left)
{
    return {with_settings("exits " + std::to_string(code), left), [code, left](played& p) {
                const auto with_code = [code](int s) {
                    // The exit code means something only for a normal exit, so WIFEXITED is asked
                    // first; death by a signal never passes as an exit code.
                    return WIFEXITED(s) && WEXITSTATUS(s) == code;
                };
                return ended(p, with_code, left);
            }};
}

step killed(int by, settings_are left)
{
    return {with_settings("killed by " + signal_name(by), left), [by, left](played& p) {
                // This too asks for the kind of end first: a program that catches the signal and
                // exits by itself does not match.
                const auto by_it = [by](int s) { return WIFSIGNALED(s) && WTERMSIG(s) == by; };
                return ended(p, by_it, left);
            }};
}

step left_unread(const std::string& keys)
{
    return {"leaves " + (keys.empty() ? "nothing" : visible(keys)) + " unread",
            [keys](const played& p) {
                // Reading takes the input away and stops at 64 bytes, so longer keys cannot match,
                // and a second such step would find what is left, not the same keys.
                const std::string unread = pending_input(p.t.slave);
                return unread == keys ? "" : "it leaves " + visible(unread);
            }};
}

step never_stopped()
{
    return {"never stopped", [](const played& p) {
                // This does not wait for anything: it sees only the stops recorded so far, and
                // therefore belongs after a step that waits for the end.
                return p.t.at_stop ? "stopped by " + signal_name(p.t.at_stop->signal) : "";
            }};
}

step left_input_nonblocking()
{
    return {"left its input non-blocking", [](const played& p) {
                // The flag belongs to the open file description, which processes can share, so it
                // outlives the program. The flags come with the report of the end, and without one
                // the step fails too.
                return p.t.end && (p.t.end->flags & O_NONBLOCK) != 0
                           ? ""
                           : std::string("the flag it shares was changed");
            }};
}

step nothing_echoed()
{
    return {"nothing echoed", [](played& p) {
                // The program has to be gone first, because drained needs its slave closed. It
                // then closes the test's slave as well, so steps that look at the settings or at
                // unread input must come earlier.
                p.t.wait_for_end();
                const std::string shown = drained(p.t.master, p.t.slave);
                return shown.empty() ? "" : "the screen shows " + visible(shown);
            }};
}

step wrote(const std::string& path)
{
    return {"wrote both listings to " + path, [path](played& /*p*/) {
                // The file is read once, without waiting, so the program should have ended by an
                // earlier step.
                const std::string written = read_file(path);
                return written == expected_output ? "" : "it wrote " + visible(written);
            }};
}

step runs(started where)
{
    // These names and the conditions in as_started are both indexed by the value of started, so
    // all three must keep the same order.
    constexpr const char* names[] = {"in front", "behind", "orphaned", "without a terminal",
                                     "leading the session"};
    return {std::string("runs ") + names[static_cast<int>(where)], [where](const played& p) {
                const process_group g = group_of(p.t.program);
                const process_group shell = group_of(p.t.shell);
                // A job of its own leads its group within the shell's session. Take a shell in
                // session 100 and a program 120 in group 120: with 120 as the terminal's
                // foreground group it runs in front, with 100 it runs behind. A program that leads
                // its own session fails both, as its session is then 120.
                const bool own_group = g.group == p.t.program && g.session == shell.session;
                const bool own_session = g.session == p.t.program;
                const bool as_started[] = {
                    own_group && g.foreground == g.group,
                    own_group && g.foreground != g.group,
                    g.group == shell.group && g.foreground != g.group,
                    own_session && !g.terminal,
                    own_session && g.terminal,
                };
                return as_started[static_cast<int>(where)]
                           ? ""
                           : "its group " + std::to_string(g.group) + ", session " +
                                 std::to_string(g.session) + ", the terminal's foreground " +
                                 std::to_string(g.foreground);
            }};
}

step held()
{
    return {"held just before a sleep",
            [](played& p) { return p.t.held() ? "" : "it never came to the sleep it is held at"; }};
}

step let_go()
{
    return {"let go", [](played& p) {
                p.t.let_go();
                return std::string();
            }};
}

step waited_for_the_rest(const std::string& log, int times)
{
    return {"waited " + std::to_string(times) + " times for the rest", [log, times](played&) {
                const std::string sleeps = read_file(log);
                int n = 0;
                // The space before and the newline after make the match exact: a sleep of
                // 10.100000000 has no space right before its 0, and a longer fraction has no
                // newline there. The search resumes one byte on, so each line counts once.
                for (std::size_t at = sleeps.find(" 0.100000000\n"); at != std::string::npos;
                     at = sleeps.find(" 0.100000000\n", at + 1)) {
                    ++n;
                }
                return n == times ? "" : "its sleeps:\n" + sleeps;
            }};
}

namespace {

// The user's reactions to a stop: the terminal as the program left it, or
// changed, then fg.
void at_a_stop(played& p, const stop_report& stop, const user& u, termios& expected)
{
    reactions& r = p.reacted;
    const terminal& t = p.t;
    r.stops.push_back(stop.signal);
    if (u.changes_while_stopped) {
        // The flip is applied to the settings as they are at the stop, and what the terminal took
        // becomes the new expectation. In this branch the settings the program left are not
        // compared with those found.
        tcgetattr(t.slave, &expected);
        expected.c_iflag ^= IXON;
        tcsetattr(t.slave, TCSANOW, &expected);
        tcgetattr(t.slave, &expected);
    } else if (describe(stop.left) != describe(t.found)) {
        // The fault is only noted, so that the program is still continued and the story reaches
        // its end, where sound lists all faults together.
        r.faults.push_back("stopped by " + signal_name(stop.signal) + " with the terminal " +
                           describe(stop.left));
    }
    // Continuing comes last, so the program wakes up to the settings the user has already changed.
    t.fg();
}

// The end: the terminal as found, or as the user last changed it.
void at_the_end(played& p, const user& u, const termios& expected)
{
    reactions& r = p.reacted;
    r.status = p.t.wait_for_end();
    const std::string left = p.t.end ? describe(p.t.end->left) : "(none reported)";
    // Normally only the expected settings will do. With or_as_found_at_end those from the start
    // pass as well, which matters only where the user changed them in between.
    if (left != describe(expected) && (!u.or_as_found_at_end || left != describe(p.t.found))) {
        r.faults.push_back("at the end the terminal is " + left + ", not " + describe(expected));
    }
}

// The program waits for a key, and nothing is on its way to it.
bool waits_for_a_key(const terminal& t)
{
    termios seen{};
    // An empty queue is part of the condition because a typed key may not have been read yet.
    // Without it, one wait could be answered with two keys, and sound would count a key too many.
    return asleep_in_its_wait(t.program) && tcgetattr(t.slave, &seen) == 0 && waiting_mode(seen) &&
           unread(t.slave) == 0;
}

} // namespace

step reacts(const user& u)
{
    return {u.words, [u](played& p) {
                terminal& t = p.t;
                // The expectation is carried in from an earlier step and stored back after each
                // stop, so a second reacts in the same story goes on from the user's last change.
                termios expected = p.changed;
                while (!t.end) {
                    report got = report::none;
                    bool there = false; // until holds
                    const bool came = within_patience([&] {
                        // Each pass waits a moment for a report before it looks at the other
                        // conditions. The results are kept outside the lambda, since the code
                        // below needs to know which of them ended the wait.
                        got = t.next_report(std::chrono::milliseconds(1));
                        there = u.until && u.until(t);
                        return got != report::none || there || (u.types && waits_for_a_key(t));
                    });
                    if (!came) {
                        return "it neither stopped nor ended: in state " +
                               std::string(1, state_of(t.program)) + " at call " +
                               std::to_string(call_of(t.program)) + ", the terminal " +
                               settings(t.slave) + ", " + std::to_string(unread(t.slave)) +
                               " bytes unread";
                    }
                    // A report is dealt with before until is heeded, so no stop or end is lost
                    // when both come in one pass; until is then asked again in the next round,
                    // unless the program has ended.
                    if (got == report::ended) {
                        at_the_end(p, u, expected);
                    } else if (got == report::stopped && !t.at_stop) {
                        return std::string("a stop reported without the settings it left");
                    } else if (got == report::stopped) {
                        at_a_stop(p, *t.at_stop, u, expected);
                        p.changed = expected;
                    } else if (there) {
                        return std::string();
                    } else {
                        type(t, "x");
                        // The count is the evidence for sound: a program that goes back to waiting
                        // after a key gets another one here and exceeds its allowance.
                        ++p.reacted.keys;
                    }
                }
                return std::string();
            }};
}

namespace {

bool sent(const std::vector<int>& events, int s)
{
    return std::find(events.begin(), events.end(), s) != events.end();
}

// A stop by a signal never sent, or more stops than stop signals.
void check_stops(const reactions& r, const std::vector<int>& events,
                 std::vector<std::string>& faults)
{
    // Each stop needs its signal among the events, but one event could vouch for many stops; the
    // count below closes that gap. With SIGTSTP sent once and two stops by it, both pass here and
    // "stopped 2 times" is the fault. Fewer stops than signals are fine, as pending signals of one
    // kind merge.
    for (const int s : r.stops) {
        if (!sent(events, s)) {
            faults.push_back("stopped by " + signal_name(s) + ", never sent");
        }
    }
    const auto stop_signals =
        static_cast<std::size_t>(std::count_if(events.begin(), events.end(), is_stop));
    if (r.stops.size() > stop_signals) {
        faults.push_back("stopped " + std::to_string(r.stops.size()) + " times");
    }
}

// An end by a signal that ends a program and was sent, or exit 0, only
// where a key came before any such signal.
void check_end(int status, const std::vector<int>& events, std::vector<std::string>& faults)
{
    const auto first_ending = std::find_if(events.begin(), events.end(), is_ending);
    const bool ending = first_ending != events.end();
    // For the events 0, SIGTERM the key is found before the signal, so exit 0 is allowed; for
    // SIGTERM, 0 the search stops at the signal and exit 0 is a fault. With no ending signal at
    // all, exit 0 passes whether or not a key came.
    const bool key_first = std::find(events.begin(), first_ending, 0) != first_ending;
    if (WIFSIGNALED(status) && (!is_ending(WTERMSIG(status)) || !sent(events, WTERMSIG(status)))) {
        faults.push_back("ended by " + signal_name(WTERMSIG(status)) + ", never sent");
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        faults.push_back("exit status " + std::to_string(WEXITSTATUS(status)));
    } else if (WIFEXITED(status) && ending && !key_first) {
        faults.emplace_back("exit 0, though a signal that ends it came before a key");
    }
}

std::string joined(const std::vector<std::string>& parts, const std::string& between)
{
    std::string all;
    for (const std::string& part : parts) {
        all += (all.empty() ? "" : between) + part;
    }
    return all;
}

} // namespace

step sound(const std::vector<int>& events, int keys)
{
    return {"an outcome POSIX allows", [events, keys](const played& p) {
                const reactions& r = p.reacted;
                // The faults that reacts noted come first in a copy, as p is const here, and the
                // checks below add theirs.
                std::vector<std::string> faults = r.faults;
                check_stops(r, events, faults);
                // keys is an upper limit: typing fewer is fine, since a signal may end the program
                // before it asks for one.
                if (r.keys > keys) {
                    faults.emplace_back("waited for a key again after one was read");
                }
                check_end(r.status, events, faults);
                if (faults.empty()) {
                    return std::string();
                }
                // The whole record goes with the faults, because an outcome that depends on timing
                // may not come out the same when the story is played again.
                std::vector<std::string> stops;
                std::transform(r.stops.begin(), r.stops.end(), std::back_inserter(stops),
                               signal_name);
                return joined(faults, "; ") + " (stopped by " +
                       (stops.empty() ? "none" : joined(stops, " ")) + ", " +
                       std::to_string(r.keys) + " keys typed, " + status_text(r.status) + ")";
            }};
}
