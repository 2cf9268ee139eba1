#pragma once

// Processes as a test sees them from outside, through /proc, and the waits
// for what a test expects of them. Every wait has a deadline, patience,
// which only a test that has hung reaches: it never decides a verdict.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include <sys/types.h>

#include "programs.h" // patience

// Looks until done() holds, and says whether it did within patience. It
// looks at least once after the deadline, however late it is scheduled.
bool within_patience(const std::function<bool()>& done);

// The milliseconds left until deadline, at least 1 so that a wait still
// looks however late it is scheduled: what a poll until then is given.
int left_until(std::chrono::steady_clock::time_point deadline);

// Fills buffer with size bytes from fd unless time is up first.
bool read_within(int fd, void* buffer, std::size_t size, std::chrono::milliseconds within);

// The child of process pid, started by its main thread, once it has one;
// -1 if none comes within patience.
pid_t child_of(pid_t pid);

// The state of a process as /proc shows it ('S' asleep, 'T' stopped, 't'
// held by its tracer, ...), or 0 if it is gone.
char state_of(pid_t pid);

// The system call the process is in or held at, or -1 if it is in none.
long call_of(pid_t pid);

// Where a process runs, as /proc shows it: its process group and session,
// whether it has a controlling terminal, and that terminal's foreground
// process group (-1 where it has none).
struct process_group {
    pid_t group = -1;
    pid_t session = -1;
    bool terminal = false;
    pid_t foreground = -1;
};
process_group group_of(pid_t pid);

// A signal has come to the process that it has yet to take.
bool signal_pending(pid_t pid);

// The process that traces pid, or 0 if none does.
pid_t tracer_of(pid_t pid);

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

// How a process ended, as a wait status says it.
std::string status_text(int status);
