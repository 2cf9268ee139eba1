#pragma once

// The program on a fresh pseudo-terminal, started the way a shell starts
// it: a session of its own with the terminal as its controlling terminal,
// and the program in a process group of its own, in the foreground unless
// asked otherwise. The session leader stands in for the shell: it reports
// the program's pid and each time the program stops, and then takes the
// terminal back and waits for a command, 'f' (fg) or 'b' (bg). When the
// program ends it reports that too, and ends the way the program ended.
// Each report carries the terminal's settings as the program left them,
// read before the shell does anything to them. The test holds the
// terminal's own side open as well, to read its settings at any time.
// Every wait has a deadline; one that passes fails the test, and the
// program and the shell are killed.

#include <chrono>
#include <optional>
#include <string>

#include <sys/types.h>
#include <termios.h>

// How long the program may take to do what a test waits for, and how long
// an echo that is not wanted would take to show.
constexpr std::chrono::seconds patience{10};
constexpr std::chrono::milliseconds quiet{200};

// What the shell does to the terminal when a job stops or ends.
enum class shell {
    dash, // nothing: the terminal stays as the job left it
    bash, // puts back its own settings when a job stops or a signal kills it
};

// How the program is started on its terminal.
struct start {
    bool background = false;  // its process group not in the foreground
    bool nonblocking = false; // its standard input with O_NONBLOCK set
    shell plays = shell::dash;
};

// What the shell reports once the program has ended.
struct end_report {
    long cpu_us;  // the program's CPU time
    int flags;    // of its standard input
    termios left; // the terminal's settings as the program left them
};

struct terminal {
    int master = -1;
    int slave = -1;
    int reports = -1;  // from the stand-in shell
    int commands = -1; // to it
    pid_t shell = -1;
    pid_t program = -1;
    termios found{};                // the settings the program starts with
    std::optional<termios> at_stop; // as the program left them at its last stop
    std::optional<end_report> end;  // what the shell reported at the end

    explicit terminal(start how = {});
    // Reads the shell's next report within the time given: 'T' (a stop),
    // 'E' (the end), or 0 if none came.
    char next_report(std::chrono::milliseconds within = patience);
    bool stopped() { return next_report() == 'T'; } // false if it ended or time is up
    void command(char c) const;
    // The status it ended with, or -1 (neither exited nor killed by a
    // signal) if it did not end in time, which fails the test.
    int wait_for_end();
    terminal(const terminal&) = delete;
    terminal& operator=(const terminal&) = delete;
    ~terminal();
};

// Reads what the terminal shows until want bytes have come or time is up.
// It looks at least once, however late it is scheduled.
std::string read_screen(int master, std::size_t want, std::chrono::milliseconds within);

// True if the settings are the program's waiting mode: no echo, no line
// editing.
bool waiting_mode(const termios& t);

// True once the program has switched echo off: it is waiting for the key.
bool waits_without_echo(int slave);

std::string describe(const termios& t);
std::string settings(int slave);

// Input that nobody has read yet and that a shell would get next.
std::string pending_input(int slave);
