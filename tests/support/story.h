#pragma once

// The program at a terminal as stories: each a name, how the program is
// started (test_shell.h), and the steps of what the user does and sees.
// One player, play(), carries out every story's steps in order; the first
// step that goes wrong fails the case, named with its story and its step.
// A step is its words and its act together: a new kind of step is one
// function here that makes it. A step that says nothing happened shows it
// by a state it waits for (the program asleep in its wait, the screen
// drained once the program has ended), never by a time in which nothing
// came.

#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <termios.h>

#include <gtest/gtest.h>

#include "terminal.h"

// What a step expects of the terminal's settings.
enum class settings_are {
    as_found,   // as the program found them
    as_changed, // as the user last changed them (as found, before any change)
    waiting,    // in the program's waiting mode
    unchecked,  // the shell's business, or nobody's
};

// What happened to the program as a user who reacts saw it (reacts()).
struct reactions {
    std::vector<int> stops; // the signals it stopped by, in order
    int keys = 0;           // typed because it waited for one
    int status = -1;        // how it ended, or -1 if it did not
    std::vector<std::string> faults;
};

// What the player keeps between steps.
struct played {
    terminal& t;
    termios changed;     // the user's last change, or as found
    reactions reacted{}; // what reacts() saw
};

struct step {
    std::string words;                       // what it is, as a failure names it
    std::function<std::string(played&)> act; // does it: what went wrong, or ""
    int sends = 0; // a signal it sends from elsewhere, which must reach the program
};

struct story {
    std::string name;
    start how;
    std::vector<step> steps;
};

void PrintTo(const story& s, std::ostream* out);
std::string story_name(const testing::TestParamInfo<story>& info);

// Plays a story, step by step. A story whose signal cannot reach the
// program here as a kernel delivers it is skipped, saying why.
void play(const story& s);

// Plays a story and says what went wrong, named with its story and its
// step, or "": as play() fails a case with it.
std::string fault_of(const story& s);

std::vector<step> join(std::initializer_list<std::vector<step>> parts);

// Bytes as a failure names them: control characters as ^X.
std::string visible(const std::string& bytes);

const std::string ctrl_z = "\x1A";

// What the user sees and does.
step shows_listings();                   // both listings come on the screen, exactly
step waits();                            // the waiting mode is on: echo, line editing off
step sleeps();                           // asleep in its wait, nothing to take
step goes_on_waiting(settings_are now);  // so, and no stop and no end reported
step types(const std::string& keys);     // the user types keys
step sends(int signal);                  // sent to the program with kill()
step sends_wrapper(int signal);          // sent to the wrapper, the job
step stopping();                         // the shell reports a stop, and waits to take the terminal
step stopped(int by, settings_are left); // a stop, as the program left the terminal (by 0: any)
step program_stopped(settings_are now);  // the program stopped, whatever the shell saw
step takes_terminal();                   // the shell is told to take the terminal
step user_changes_ixon();                // stty -ixon, or back
step fg();
step bg();
step hangs_up();                         // the terminal's master is closed
step exits(int code, settings_are left); // as the program left the terminal
step killed(int by, settings_are left);
step left_unread(const std::string& keys); // what the next reader gets, and no more
step never_stopped();                      // at its end: no stop was reported
step left_input_nonblocking();             // at its end: O_NONBLOCK as it was set
step nothing_echoed();                     // after the end: nothing more was shown
step wrote(const std::string& path);       // the listings, to the file given
step runs(started where);                  // its process group and session as started so
step held();                               // just before a sleep (start::held_at)
step let_go();
// Of its sleeps (start::sleep_log), those that wait at most 0.1 s, as the
// wait for the rest of a key does, are as many as given.
step waited_for_the_rest(const std::string& log, int times);

// The user who reacts until the program ends: brings it back to the
// foreground each time it stops, and types a key whenever it sleeps in its
// wait with nothing to read. At each stop the user may change the terminal
// (stty -ixon, or back), which the program must keep; then the terminal at
// the stop is the shell's business. At the end the terminal must be as the
// user last changed it (as found, before any change), or as found where
// or_as_found_at_end.
// So until, where given, holds; the story then goes on.
struct user {
    bool changes_while_stopped = false;
    bool or_as_found_at_end = false;
    bool types = true; // a key when it waits for one
    std::function<bool(const terminal&)> until = nullptr;
    std::string words = "reacts until it ends";
};
step reacts(const user& u = {});

// What reacts() saw is an outcome POSIX allows for the events that came
// (signals, 0 for a key typed by the case), in that order, the user typing
// at most keys keys when it waited for one; and no other.
step sound(const std::vector<int>& events, int keys);
