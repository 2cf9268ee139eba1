/*
 * Runs a program to its end as a child process and collects how it ended, its standard error and
 * its CPU time. Each form of run prepares only the standard input, then hands the file actions to
 * spawn, which adds the other two streams, starts the child and destroys the actions. spawn relies
 * on wait_for_end to reap the child under a deadline and to fill the rusage that cpu_time adds up.
 */
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support.h"

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX leaves it to programs

namespace {

// Runs program with files set up for its standard input, standard output
// written to out_path (closed if empty) and standard error to a scratch file.
outcome spawn(const std::string& program, posix_spawn_file_actions_t& files,
              const std::string& out_path, const std::vector<std::string>& environment)
{
    const std::string err_path = temp_path("stderr");
    if (out_path.empty()) {
        posix_spawn_file_actions_addclose(&files, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);

    // Whatever this process inherited, the child starts with the signals
    // that end a program at their defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        sigaddset(&signals, s);
    }
    // The mask was copied while this set was still empty, so the child starts with nothing
    // blocked; the signals added since then only go back to their default actions. Filling the set
    // before setsigmask would block them instead.
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.push_back(*e);
    }
    // The pointers borrow from the caller's strings, which outlive the spawn call.
    std::transform(environment.begin(), environment.end(), std::back_inserter(env),
                   [](const std::string& e) { return const_cast<char*>(e.c_str()); });
    env.push_back(nullptr);

    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &files, &attributes, argv, env.data());
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    outcome result;
    if (spawned != 0) {
        result.err = "spawn failed";
        return result;
    }

    rusage usage{};
    const std::optional<int> status = wait_for_end(pid, 0, &usage);
    result.exited = status && WIFEXITED(*status);
    // A code of -1 with exited false covers both death by a signal and a wait that failed or timed
    // out.
    result.code = result.exited ? WEXITSTATUS(*status) : -1;
    result.err = read_file(err_path);
    result.cpu = cpu_time(usage);
    return result;
}

} // namespace

outcome run(const std::string& program, const std::string& in_path, const std::string& out_path,
            const std::vector<std::string>& environment)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (in_path.empty()) {
        posix_spawn_file_actions_addclose(&files, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, in_path.c_str(), O_RDONLY, 0);
    }
    return spawn(program, files, out_path, environment);
}

// The child shares the open file behind in_fd, including its offset and status flags. The caller
// keeps its own descriptor and closes it.
outcome run(const std::string& program, int in_fd, const std::string& out_path)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in_fd, STDIN_FILENO);
    return spawn(program, files, out_path, {});
}

// Polls every millisecond and returns the raw wait status, for the W* macros to decode. An empty
// result has already failed the test.
std::optional<int> wait_for_end(pid_t pid, pid_t group, rusage* usage)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::seconds(10);
    int status = 0;
    for (;;) {
        const pid_t waited = wait4(pid, &status, WNOHANG, usage);
        if (waited == pid) {
            return status;
        }
        if (waited < 0 && errno != EINTR) {
            ADD_FAILURE() << "cannot wait for process " << pid << ": " << std::strerror(errno);
            return std::nullopt;
        }
        if (clock::now() > deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "process " << pid << " did not end within 10 s: killed";
    // A group of 0 means that only the process itself is killed.
    if (group > 0) {
        kill(-group, SIGKILL);
    }
    kill(pid, SIGKILL);
    // Reaps the killed process so that no zombie stays; its status is dropped.
    while (wait4(pid, &status, 0, usage) < 0 && errno == EINTR) {
    }
    return std::nullopt;
}

// Microseconds may pass a million without a carry: 0.6 s user and 1.7 s system give 1 s + 1300000
// us, which is 2300000 us.
std::chrono::microseconds cpu_time(const rusage& usage)
{
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}
