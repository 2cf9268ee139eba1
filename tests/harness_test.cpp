// The terminal harness itself (support/story.h, support/test_shell.h), on
// tiny scripts in place of the program: the test shell under each way of
// starting, each of its reports and what it carries, and what each kind of
// shell it plays does to the terminal. Each check is first shown failing
// on a story that it must refuse, for the reason it gives.

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "programs.h"
#include "story.h"
#include "test_shell.h"

namespace {

using enum settings_are;

// A story of a script: how it is started, what it does in sh, the steps.
struct scripted {
    start how;
    std::string script;
    std::vector<step> steps;
};

struct check {
    const char* name;
    scripted right;  // the steps hold
    scripted wrong;  // a step must not
    std::string why; // and the fault it names says so
};

void PrintTo(const check& c, std::ostream* out)
{
    *out << c.name;
}

// The fault of a script's story, the script written to a file of its own.
std::string fault_of(const std::string& name, scripted s)
{
    s.how.program = temp_path(name + ".sh");
    write_file(s.how.program, "#!/bin/sh\n" + s.script + "\n");
    chmod(s.how.program.c_str(), 0700);
    return fault_of(story{name, s.how, s.steps});
}

class TheHarness : public testing::TestWithParam<check> {};

TEST_P(TheHarness, ChecksWhatItSaysAndRefusesWhatItMust)
{
    const check& c = GetParam();
    EXPECT_EQ(fault_of(c.name, c.right), "");
    const std::string refused = fault_of(std::string(c.name) + "_wrong", c.wrong);
    EXPECT_NE(refused.find(c.why), std::string::npos)
        << "the check passes what it must refuse, or refuses it otherwise: " << refused;
}

const std::string stops = "kill -STOP $$";
// Its exit status is not stty's: under qemu-user, stty reads back other
// settings than it set, where the emulator translates them, and says it
// failed, though the terminal took what it asked for.
const std::string sets_the_waiting_mode = "stty -echo -icanon; true";

// Each way of starting: where the script runs, looked at once it has
// stopped and before the shell takes the terminal back.
scripted started_as(started where, start how)
{
    how.takes_terminal_on_command = true;
    return {how,
            stops,
            {stopping(), runs(where), takes_terminal(), stopped(SIGSTOP, unchecked), sends(SIGCONT),
             exits(0, unchecked)}};
}

const check checks[] = {
    {"an_exit_status",
     {{}, "exit 3", {exits(3, as_found)}},
     {{}, "exit 3", {exits(0, as_found)}},
     "exit status 3"},
    {"an_end_by_a_signal",
     {{}, "kill -TERM $$", {killed(SIGTERM, as_found)}},
     {{}, "kill -TERM $$", {exits(0, as_found)}},
     "ended by"},
    {"a_stop_and_its_signal",
     {{}, stops, {stopped(SIGSTOP, as_found), fg(), exits(0, as_found)}},
     {{}, stops, {stopped(SIGTSTP, as_found)}},
     "stopped by SIGSTOP"},
    {"the_settings_at_the_end",
     {{}, sets_the_waiting_mode, {exits(0, waiting)}},
     {{}, sets_the_waiting_mode, {exits(0, as_found)}},
     "the terminal is"},
    {"the_settings_at_a_stop",
     {{}, sets_the_waiting_mode + "; " + stops, {stopped(SIGSTOP, waiting)}},
     {{}, sets_the_waiting_mode + "; " + stops, {stopped(SIGSTOP, as_found)}},
     "the terminal is"},
    {"input_left_nonblocking",
     {{.nonblocking = true}, "exit 0", {exits(0, as_found), left_input_nonblocking()}},
     {{}, "exit 0", {exits(0, as_found), left_input_nonblocking()}},
     "the flag it shares was changed"},
    {"bash_puts_back_its_own_at_a_stop",
     {{.plays = shell::bash},
      sets_the_waiting_mode + "; " + stops,
      {stopped(SIGSTOP, waiting), program_stopped(as_found)}},
     {{.plays = shell::dash},
      sets_the_waiting_mode + "; " + stops,
      {stopped(SIGSTOP, waiting), program_stopped(as_found)}},
     "the terminal is"},
    {"zsh_puts_back_its_own_at_a_stop",
     {{.plays = shell::zsh},
      sets_the_waiting_mode + "; " + stops,
      {stopped(SIGSTOP, waiting), program_stopped(as_found)}},
     {{.plays = shell::dash},
      sets_the_waiting_mode + "; " + stops,
      {stopped(SIGSTOP, waiting), program_stopped(as_found)}},
     "the terminal is"},
    {"mksh_puts_back_the_jobs_at_fg",
     {{.plays = shell::mksh},
      sets_the_waiting_mode + "; " + stops,
      {stopped(SIGSTOP, waiting), user_changes_ixon(), fg(), exits(0, waiting)}},
     {{.plays = shell::dash},
      sets_the_waiting_mode + "; " + stops,
      {stopped(SIGSTOP, waiting), user_changes_ixon(), fg(), exits(0, waiting)}},
     "the terminal is"},
    {"takes_the_terminal_when_told",
     {{.takes_terminal_on_command = true},
      stops,
      {stopping(), takes_terminal(), stopped(SIGSTOP, as_found), fg(), exits(0, as_found)}},
     {{}, stops, {stopping()}},
     "the shell reported stopped"},
    {"refuses_an_order_it_cannot_carry_out",
     {{}, stops, {stopped(SIGSTOP, as_found), fg(), exits(0, as_found)}},
     {{}, stops, {stopped(SIGSTOP, as_found), takes_terminal(), stopping()}},
     "the shell reported refused"},
    {"in_front", started_as(started::in_front, {}), started_as(started::behind, {}), "its group"},
    {"behind", started_as(started::behind, {.as = started::behind}),
     started_as(started::in_front, {.as = started::behind}), "its group"},
    {"orphaned", started_as(started::orphaned, {.as = started::orphaned}),
     started_as(started::behind, {.as = started::orphaned}), "its group"},
    {"without_a_terminal",
     started_as(started::without_a_terminal, {.as = started::without_a_terminal}),
     started_as(started::leading_the_session, {.as = started::without_a_terminal}), "its group"},
    {"leading_the_session",
     started_as(started::leading_the_session, {.as = started::leading_the_session}),
     started_as(started::without_a_terminal, {.as = started::leading_the_session}), "its group"},
};

INSTANTIATE_TEST_SUITE_P(Shell, TheHarness, testing::ValuesIn(checks),
                         [](const testing::TestParamInfo<check>& info) { return info.param.name; });

} // namespace
