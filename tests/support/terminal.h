#pragma once

// The program on a fresh pseudo-terminal, started the way a shell starts
// it: a session of its own with the terminal as its controlling terminal,
// and the program in a process group of its own, in the foreground unless
// asked otherwise. The session's leader, the test shell, plays the user's
// shell: it reports the job's pid and each time the job stops, when it
// takes the terminal back, and it takes the commands fg and bg. When the
// job ends it reports that too, and ends the way the job ended. A command
// it cannot carry out where it is, it refuses, and the test fails.
// Each report carries the terminal's settings as the job left them, read
// before the shell does anything to them. The test holds the terminal's
// own side open as well, to read its settings at any time. Every wait has a
// deadline; one that passes fails the test, and the program and the shell
// are killed.

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>
#include <termios.h>

// How long the program may take to do what a test waits for, and how long
// an echo that is not wanted would take to show.
constexpr std::chrono::seconds patience{10};
constexpr std::chrono::milliseconds quiet{200};
// More CPU time than the whole run takes, even sanitized: a wait that took
// it spun.
constexpr std::chrono::milliseconds busy{100};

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

// How the program is started on its terminal.
struct start {
    bool background = false;  // its process group not in the foreground
    bool nonblocking = false; // its standard input with O_NONBLOCK set
    bool utf8 = false;        // the terminal says it sends UTF-8 (IUTF8), as tmux's do
    bool noflsh = false;      // Ctrl+C and Ctrl+Z keep what was typed ahead (stty noflsh)
    shell plays = shell::dash;
    // A command that runs the program as its child and waits for it, as
    // timeout and make do: the job is then the wrapper.
    std::vector<std::string> wrapper{};
    // A tracer that runs the program, strace -D: the job is still the
    // program.
    std::vector<std::string> tracer{};
    std::string typed_ahead{};            // typed before the program starts
    bool ttou_ignored = false;            // as (trap '' TTOU; exec list_transform) & leaves it
    bool no_controlling_terminal = false; // in a session of its own, as setsid starts it
    bool orphaned = false;                // in the shell's own process group, in the background
    bool session_leader = false;          // leading the terminal's session, SIGHUP ignored
    std::string out_path{};               // standard output to this file, not the terminal
    // What the shim preloaded into the program (support/preload.cpp) does
    // just before the program's K-th sleep (pselect or ppoll), K from 1: raise
    // a signal; hold it there until the test lets it go (held(), let_go()).
    int raises = 0;
    int raises_at = 0;
    int held_at = 0;
    bool stale_errno = false; // every read starts with errno EINTR, left by an earlier call
    // At a stop the shell reports it as stopping and takes the terminal
    // back only when told to (take_terminal()), so that something can come
    // in between.
    bool takes_terminal_on_command = false;
};

// What the test shell reports.
enum class report {
    none,     // nothing within the time given
    stopping, // the job stopped, and the shell waits to take the terminal
    stopped,  // the job stopped, and the shell has the terminal: at_stop
    ended,    // the job ended: end
    refused,  // a command the shell could not carry out where it was
};

const char* name_of(report r);

inline void PrintTo(report r, std::ostream* out)
{
    *out << name_of(r);
}

// What the shell reports once the job has ended.
struct end_report {
    long cpu_us;  // the job's CPU time
    int flags;    // of its standard input
    termios left; // the terminal's settings as the job left them
};

// What the shell reports at a stop.
struct stop_report {
    int signal;   // that stopped the job
    termios left; // the terminal's settings as the job left them
};

struct terminal {
    int master = -1;
    int slave = -1;
    int reports = -1;  // from the test shell
    int commands = -1; // to it
    pid_t shell = -1;
    pid_t job = -1;                     // what the shell started
    pid_t program = -1;                 // the program: the job, or the wrapper's child
    termios found{};                    // the settings the program starts with
    std::optional<stop_report> at_stop; // as the job left them at its last stop
    std::optional<end_report> end;      // what the shell reported at the end
    std::string hold;                   // the fifo the program is held by
    int holding = -1;                   // its end that lets the program go

    explicit terminal(start how = {});
    // The shell's next report, if one comes within the time given.
    report next_report(std::chrono::milliseconds within = patience);
    bool stopped() { return next_report() == report::stopped; }
    // The user's commands: the job, stopped or not, to the foreground and
    // continued; continued in the background; and, at a stop the shell was
    // told to wait at, the terminal taken back.
    void fg() const;
    void bg() const;
    void take_terminal() const;
    // The status the job ended with, or -1 (neither exited nor killed by a
    // signal) if it did not end in time, which fails the test.
    int wait_for_end();
    // The program has come to the sleep it is held at (start::held_at);
    // false if it does not within patience. let_go() lets it sleep.
    bool held();
    void let_go();
    terminal(const terminal&) = delete;
    terminal& operator=(const terminal&) = delete;
    ~terminal();
};

// Types bytes at the terminal and waits until it has taken them in, as it
// does on its own a moment later: so that what comes next, a read of what is
// unread included, finds them there.
bool type(const terminal& t, const std::string& bytes);

// Reads what the terminal shows until want bytes have come or time is up.
// It looks at least once, however late it is scheduled.
std::string read_screen(int master, std::size_t want, std::chrono::milliseconds within);

// True if the settings are the program's waiting mode: no echo, no line
// editing.
bool waiting_mode(const termios& t);

// True once the program has switched echo off: it is waiting for the key.
bool waits_without_echo(int slave);

// Looks until done() holds, and says whether it did within patience. It
// looks at least once after the deadline, however late it is scheduled.
bool within_patience(const std::function<bool()>& done);

// The child of process pid, started by its main thread, once it has one;
// -1 if none comes within patience.
pid_t child_of(pid_t pid);

// The state of a process as /proc shows it ('S' asleep, 'T' stopped, 't'
// held by its tracer, ...), or 0 if it is gone.
char state_of(pid_t pid);
// Where this program runs under an emulator, as qemu-user runs it through
// binfmt_misc, the emulator as the kernel names it; otherwise empty.
std::string emulation();
// Why the signal, sent with kill() from another process, does not reach a
// process here as a kernel delivers it, asked of a child; "" where it
// does. An emulator may not pass it on (qemu-user, those it has no host
// signal for), or take it for its own (a fault signal).
std::string undelivered(int s);

// The signal's name, as SIGTERM or SIGRTMIN+3.
std::string signal_name(int s);

// A signal has come to the process that it has yet to take.
bool signal_pending(pid_t pid);
// The system call the process is in or held at, or -1 if it is in none.
long call_of(pid_t pid);
// Waits until the process is in the state given; false if it is not within
// patience, which fails the test.
bool until_in_state(pid_t pid, char state);

std::string describe(const termios& t);
std::string settings(int slave);

// Input that nobody has read yet and that a shell would get next.
std::string pending_input(int slave);
