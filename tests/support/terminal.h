#pragma once

// The program on a fresh pseudo-terminal (pseudo_terminal.h), started the way a shell
// starts it, by the test shell (test_shell.h), which leads the terminal's
// session: the program in a process group of its own, in the foreground
// unless the start says otherwise. The test holds the terminal's own side
// open as well, to read its settings at any time. Every wait has a
// deadline, patience (processes.h); a test that fails half-way leaves no
// program and no shell behind.

#include <chrono>
#include <optional>
#include <string>

#include <sys/types.h>
#include <termios.h>

#include "processes.h"
#include "test_shell.h"

struct terminal {
    int master = -1;
    int slave = -1;
    int reports = -1; // from the test shell
    int orders = -1;  // to it
    pid_t shell = -1;
    pid_t job = -1;                     // what the shell started
    pid_t program = -1;                 // the program: the job, or the wrapper's child
    termios found{};                    // the settings the program starts with
    std::optional<stop_report> at_stop; // as the job left them at its last stop
    std::optional<end_report> end;      // what the shell reported at the end
    std::string hold;                   // the fifos the program is held by, but for .K
    int next_hold = 0;                  // the sleep the next hold is at, its K
    int holding = -1;                   // the end of its fifo that lets the program go

    explicit terminal(start how = {});
    // The shell's next report, if one comes within the time given.
    report next_report(std::chrono::milliseconds within = patience);
    // The user's orders to the shell (test_shell.h).
    void fg() const;
    void bg() const;
    void take_terminal() const;
    // The status the job ended with, or -1 (neither exited nor killed by a
    // signal) if it did not end in time, which fails the test.
    int wait_for_end();
    // The program has come to a sleep it is held at (start::held_at);
    // false if it does not within patience. let_go() lets it sleep.
    bool held();
    void let_go();
    terminal(const terminal&) = delete;
    terminal& operator=(const terminal&) = delete;
    ~terminal();
};

// Types bytes at the terminal (pseudo_terminal.h's type()).
bool type(const terminal& t, const std::string& bytes);

// The call the program sleeps in when it waits for a key, found from a run
// of its own: the number /proc shows, whatever the call; -1 if it never
// slept in its wait.
long the_sleep_call();

// The program sleeps in its wait: in the call found, with no signal that
// it has yet to take.
bool asleep_in_its_wait(pid_t pid);
