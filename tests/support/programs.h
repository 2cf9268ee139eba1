#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/types.h>
#endif

#include "expected_output.h" // the program's whole standard output, made by the build

// text with every line end written as CR LF, as a terminal shows it and as
// the C runtime's text mode writes it on Windows.
std::string with_crlf(const std::string& text);

// How long a program may take to do what a test waits for, however busy
// the machine is: every wait has this deadline, which only a test that has
// hung reaches, so that it never decides a verdict.
constexpr std::chrono::seconds patience{60};

// A key press: the bytes a terminal sends for it, with a name for test
// output.
struct key {
    const char* name;
    std::string bytes;
};

// Names the case in test output instead of dumping its bytes.
inline void PrintTo(const key& k, std::ostream* out)
{
    *out << k.name;
}

// How a child process ended.
struct outcome {
    bool exited = false; // returned from main or called exit; not killed
    int code = -1;       // its exit status, when it exited
    int signal = 0;      // the signal that ended it, where one did
    std::string err;     // what it wrote to standard error
};

// Runs program with standard input read from in_path and standard output
// written to out_path; an empty path leaves that descriptor closed. The
// environment gets the extra NAME=value entries given. A program still
// running after patience is killed.
outcome run_to_end(const std::string& program, const std::string& in_path,
                   const std::string& out_path, const std::vector<std::string>& environment = {});

#ifndef _WIN32
// How run_to_end() starts the program.
struct how_to_run {
    std::string in{};                 // standard input's path; empty: closed, unless in_fd
    int in_fd = -1;                   // or a copy of this descriptor
    std::string out{};                // standard output's path; empty: closed, unless out_fd
    int out_fd = -1;                  // or a copy of this descriptor
    bool out_read_only = false;       // standard output opened for reading only: every write fails
    bool sigpipe_ignored = false;     // as (trap '' PIPE; exec list_transform) starts it
    rlim_t file_size = RLIM_INFINITY; // the largest file it may write, SIGXFSZ ignored
    std::vector<std::string> environment{}; // extra NAME=value entries
    std::vector<std::string> arguments{};   // after the program's name
};

// Runs program as how says, as the run_to_end() above does.
outcome run_to_end(const std::string& program, const how_to_run& how);

// As above, with standard input a copy of the descriptor in_fd.
outcome run_to_end(const std::string& program, int in_fd, const std::string& out_path);

// Waits for the child pid to end and returns its wait status. If it has
// not ended within patience, or cannot be waited for, the test fails saying
// so and there is no status: a child still running is killed, with the
// process group given (if not 0), and reaped.
std::optional<int> wait_for_end(pid_t pid, pid_t group);
#endif

#ifdef _WIN32
// text, UTF-8 as the build writes paths, in the UTF-16 of Windows' own
// calls: the ANSI calls would read it in the system's code page, and a path
// with Cyrillic letters would name another file.
std::wstring wide(const std::string& text);
#endif

// A path for a scratch file in a folder of this test process's own.
std::string temp_path(const std::string& name);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
