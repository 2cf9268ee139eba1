#pragma once

// The test shell: the leader of the terminal's session, playing the user's
// shell. It starts the job as its start says, reports the job's pid, each
// time the job stops (first, where told, that it waits to take the terminal
// back) and when the job ends, each with the terminal's settings as the job
// left them, read before the shell does anything to them; and it carries
// out the user's commands fg and bg. A command it cannot carry out where it
// is, it refuses. Once the job has ended, it ends the way the job did.

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <termios.h>

// What the shell does to the terminal when a job stops or ends.
enum class shell {
    dash, // nothing: the terminal stays as the job left it
    bash, // puts back its own settings when a job stops or a signal kills it
    zsh,  // puts back its own settings when a job stops or ends
    mksh, // keeps a stopped job's settings and puts them back at fg (mksh
          // also puts back its own at a stop, as bash does)
};

const char* name_of(shell s);

inline void PrintTo(shell s, std::ostream* out)
{
    *out << name_of(s);
}

// Where the program is started, as a shell or something else starts it.
enum class started {
    in_front,            // a process group of its own, in the foreground
    behind,              // a process group of its own, in the background (&)
    orphaned,            // in the shell's own process group, in the background
    without_a_terminal,  // a session of its own, as setsid starts it
    leading_the_session, // leading the terminal's session, SIGHUP ignored, as
                         // a terminal emulator starts what it runs
};

// How the program is started on its terminal.
struct start {
    started as = started::in_front;
    bool nonblocking = false;  // its standard input with O_NONBLOCK set
    bool ttou_ignored = false; // as (trap '' TTOU; exec list_transform) & leaves it
    bool utf8 = false;         // the terminal says it sends UTF-8 (IUTF8), as tmux's do
    bool noflsh = false;       // Ctrl+C and Ctrl+Z keep what was typed ahead (stty noflsh)
    shell plays = shell::dash;
    // A command that runs the program as its child and waits for it, as
    // timeout and make do: the job is then the wrapper.
    std::vector<std::string> wrapper{};
    // A tracer that runs the program, strace -D: the job is still the
    // program.
    std::vector<std::string> tracer{};
    std::string program{};     // what is run: the build's list_transform unless named
    std::string typed_ahead{}; // typed before the program starts
    std::string out_path{};    // standard output to this file, not the terminal
    // What the shim preloaded into the program (support/preload.cpp) does
    // just before the program's K-th sleep (pselect or ppoll), K from 1:
    // raise a signal; hold it there, and at every sleep after it where
    // held_at_each, until the test lets it go.
    int raises = 0;
    int raises_at = 0;
    int held_at = 0;
    bool held_at_each = false;
    bool stale_errno = false; // every read starts with errno EINTR, left by an earlier call
    std::string sleep_log{};  // where each sleep writes how long it may sleep
    // At a stop the shell reports it as stopping and takes the terminal
    // back only when told to, so that something can come in between.
    bool takes_terminal_on_command = false;
};

// What the shell reports.
enum class report {
    none,     // nothing within the time given
    stopping, // the job stopped, and the shell waits to take the terminal
    stopped,  // the job stopped, and the shell has the terminal
    ended,    // the job ended
    refused,  // a command the shell could not carry out where it was
};

const char* name_of(report r);

inline void PrintTo(report r, std::ostream* out)
{
    *out << name_of(r);
}

// What the shell reports at a stop.
struct stop_report {
    int signal;   // that stopped the job
    termios left; // the terminal's settings as the job left them
};

// What the shell reports once the job has ended.
struct end_report {
    int flags;    // of its standard input
    termios left; // the terminal's settings as the job left them
};

// The user's commands.
enum class order {
    fg,   // the job, stopped or not, to the foreground, continued
    bg,   // continued in the background
    take, // at a stop the shell was told to wait at, the terminal taken back
};

// Plays the shell on the terminal named, in a child of the test: starts
// command as how says, with the environment entries given (NAME=value),
// writes its reports to reports and reads orders from orders. Never returns.
[[noreturn]] void play_the_shell(const std::string& terminal, const start& how,
                                 const std::vector<std::string>& command,
                                 const std::vector<std::string>& environment, int reports,
                                 int orders);

// Gives the shell an order; one that has just ended reads no more.
void tell(int orders, order o);

// Reads the shell's next report, if one comes within the time given, and
// what comes with it into at_stop or end: none where it cannot be read.
report next_report(int reports, std::chrono::milliseconds within,
                   std::optional<stop_report>& at_stop, std::optional<end_report>& end);
