// The program on a real pseudo-terminal, as a user at a terminal meets it:
// each case a story (support/story.h) that one player plays, the program
// started as the story's start says (support/test_shell.h).

#include <algorithm>
#include <csignal>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "programs.h"
#include "story.h"
#include "terminfo.h"
#include "test_shell.h"

namespace {

using enum settings_are;

// Brought to the foreground, it waits again, and a key ends it.
std::vector<step> fg_then_a_key(settings_are left)
{
    return {fg(), waits(), types("x"), exits(0, left), left_unread(""), nothing_echoed()};
}

const std::vector<step> at_the_wait = {shows_listings(), waits()};

// One key ends the wait, whatever its bytes, and the terminal is as found:
// nothing echoed, nothing left for the shell.
struct key_story {
    const char* name;
    std::string bytes;
};

void PrintTo(const key_story& k, std::ostream* out)
{
    *out << k.name;
}

class KeyAtTerminal : public testing::TestWithParam<key_story> {};

TEST_P(KeyAtTerminal, ShowsBothListingsThenOneKeyEndsItAndTheTerminalIsAsFound)
{
    play(
        {GetParam().name,
         {},
         join({at_the_wait,
               {types(GetParam().bytes), exits(0, as_found), left_unread(""), nothing_echoed()}})});
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyAtTerminal,
                         testing::Values(key_story{"letter", "x"}, key_story{"enter", "\r"},
                                         key_story{"space", " "}, key_story{"arrow_up", "\x1B[A"},
                                         key_story{"f5", "\x1B[15~"}, key_story{"escape", "\x1B"}),
                         [](const testing::TestParamInfo<key_story>& info) {
                             return info.param.name;
                         });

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
    const burst& b = GetParam();
    play({b.name,
          {.utf8 = b.utf8},
          join({at_the_wait, {types(b.key + b.after), exits(0, as_found), left_unread(b.after)}})});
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
    play({"nonblocking",
          {.nonblocking = true},
          join({at_the_wait,
                {goes_on_waiting(waiting), types("x"), exits(0, as_found),
                 left_input_nonblocking()}})});
}

// Where nobody can bring it back to the foreground, the wait ends at once,
// neither stopping nor spinning: started in the background with SIGTTOU
// ignored, as (trap '' TTOU; exec list_transform) & starts it, or in an
// orphaned process group, as a job left behind by a shell that has ended.
TEST(Unreachable, EndsTheWaitAtOnceWithTheTerminalUntouched)
{
    for (const story& s : {
             story{"sigttou_ignored",
                   {.as = started::behind, .ttou_ignored = true},
                   {exits(0, as_found), never_stopped()}},
             story{"orphaned", {.as = started::orphaned}, {exits(0, as_found), never_stopped()}},
         }) {
        play(s);
    }
}

// Started with a terminal that is not its controlling one (setsid -w
// list_transform), the wait has no foreground to keep to: it waits for a
// key there as in the foreground.
TEST(NoControllingTerminal, WaitsForAKeyAtItsTerminal)
{
    play({"without_a_terminal",
          {.as = started::without_a_terminal},
          join({at_the_wait, {goes_on_waiting(waiting), types("x"), exits(0, as_found)}})});
}

// A hang-up ends the wait: the terminal reads as ended. So too for a
// program that leads the terminal's session, as a terminal emulator starts
// it, and survives the SIGHUP that the hang-up sends it; also once it has
// been continued (kill -CONT) and taken the terminal again, and whatever
// errno a read that returns nothing leaves.
TEST(HangUp, EndsTheWaitOfASessionLeaderThatIgnoresSighup)
{
    const start leading{.as = started::leading_the_session};
    for (const story& s : {
             story{"at_once", leading, join({at_the_wait, {hangs_up(), exits(0, unchecked)}})},
             story{"continued_before", leading,
                   join({at_the_wait,
                         {sends(SIGCONT), goes_on_waiting(waiting), hangs_up(),
                          exits(0, unchecked)}})},
             story{"continued_before_errno_eintr_before_every_read",
                   {.as = started::leading_the_session, .stale_errno = true},
                   join({at_the_wait,
                         {sends(SIGCONT), goes_on_waiting(waiting), hangs_up(),
                          exits(0, unchecked)}})},
         }) {
        play(s);
    }
}

// With its output in a file (list_transform > out.txt), it still waits at
// the terminal for one key, without echo.
TEST(RedirectedOutput, StillWaitsForOneKeyWithoutEcho)
{
    const std::string out = temp_path("out");
    play({"redirected",
          {.out_path = out},
          {waits(), types("x"), exits(0, as_found), wrote(out), nothing_echoed()}});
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
                        {.as = started::behind},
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
    std::vector<story> rows;
    for (const shell plays : {shell::bash, shell::dash}) {
        const std::string under = std::string("_") + name_of(plays);
        const start in_front{.plays = plays};
        const start behind{.as = started::behind, .plays = plays};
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
                              {sends(SIGCONT), goes_on_waiting(waiting)},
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

// What each shell is played as doing, in the row: what the program leaves
// at its end (mksh puts back at fg the settings the job stopped with), and
// a key typed while it runs on in the background, once the shell has the
// terminal (bash has put back its own settings: the key makes no line and
// wakes nothing; elsewhere it wakes the wait, which stops by SIGTTIN).
struct shell_row {
    shell plays;
    settings_are at_end;
    std::vector<step> key_in_the_background;
};

std::vector<story> takings()
{
    const shell_row shells[] = {
        {shell::dash,
         as_changed,
         {types("x"), stopping(), takes_terminal(), stopped(SIGTTIN, as_found)}},
        {shell::bash, as_changed, {types("x"), goes_on_waiting(as_found)}},
        {shell::mksh,
         as_found,
         {types("x"), stopping(), takes_terminal(), stopped(SIGTTIN, as_found)}},
    };
    std::vector<story> rows;
    for (const shell_row& r : shells) {
        const std::string under = std::string("_") + name_of(r.plays);
        rows.push_back({"wrapper_stops_first" + under,
                        {.plays = r.plays, .wrapper = {WRAPPER}},
                        join({at_the_wait,
                              {sends_wrapper(SIGTSTP), stopped(SIGTSTP, unchecked), sends(SIGTSTP),
                               program_stopped(as_found), user_changes_ixon()},
                              fg_then_a_key(r.at_end)})});
        rows.push_back({"continued_just_after_a_stop" + under,
                        {.plays = r.plays, .takes_terminal_on_command = true},
                        join({at_the_wait,
                              {types(ctrl_z), stopping(), sends(SIGCONT), waits(), takes_terminal(),
                               stopped(SIGTSTP, waiting)},
                              r.key_in_the_background,
                              {user_changes_ixon(), fg(), exits(0, r.at_end)}})});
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
                              fg_then_a_key(as_found)})});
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
