/*
 * Runs a program as a child process with its standard streams redirected, and reports how it ended
 * and what it wrote to standard error. The short forms of run_to_end only fill in a how_to_run;
 * the full one builds the argument and environment arrays, forks, and lets exec_child set up the
 * child and start the program in it. Standard error goes to a temporary file, which the parent
 * reads once wait_for_end has reaped or killed the child. Trouble before the program starts shows
 * only as exit status 126 or 127.
 */
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "programs.h"

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX leaves it to programs

namespace {

// Puts path on descriptor to, opened with flags, in the child; false if it
// cannot.
bool open_on(int to, const char* path, int flags)
{
    const int fd = open(path, flags, 0600);
    if (fd < 0 || dup2(fd, to) < 0) {
        return false;
    }
    // If descriptor to was closed beforehand, open may return that very number, and closing it
    // would undo the redirection.
    if (fd != to) {
        close(fd);
    }
    return true;
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void exec_child(const char* program, const how_to_run& how, const char* err_path,
                             char* const* argv, char* const* env)
{
    // A descriptor wins over a path, and with neither the stream is closed; EBADF means it was
    // closed already. With 0 closed, the next open returns 0, which open_on copies to its target
    // and closes again, so the program still starts without standard input.
    const bool in_ok = how.in_fd >= 0   ? dup2(how.in_fd, STDIN_FILENO) >= 0
                       : how.in.empty() ? close(STDIN_FILENO) == 0 || errno == EBADF
                                        : open_on(STDIN_FILENO, how.in.c_str(), O_RDONLY);
    const bool out_ok =
        how.out_fd >= 0 ? dup2(how.out_fd, STDOUT_FILENO) >= 0
        : how.out.empty()
            ? close(STDOUT_FILENO) == 0 || errno == EBADF
            : open_on(STDOUT_FILENO, how.out.c_str(),
                      how.out_read_only ? O_RDONLY | O_CREAT : O_WRONLY | O_CREAT | O_TRUNC);
    if (!in_ok || !out_ok || !open_on(STDERR_FILENO, err_path, O_WRONLY | O_CREAT | O_TRUNC)) {
        // Unlike exit, _exit runs no exit handlers and flushes no stdio buffers, both of which the
        // child has as copies of the parent's.
        _exit(126);
    }
    // Whatever this process inherited, the child starts with no signal
    // blocked and those that end a program at their defaults.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) {
        signal(s, SIG_DFL);
    }
    // This has to follow the loop above, which resets SIGPIPE. An ignored signal stays ignored
    // across execve, while a handler would not survive it.
    if (how.sigpipe_ignored) {
        signal(SIGPIPE, SIG_IGN);
    }
    if (how.file_size != RLIM_INFINITY) {
        const rlimit limit{how.file_size, how.file_size};
        signal(SIGXFSZ, SIG_IGN); // so that the write fails with EFBIG instead
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    execve(program, argv, env);
    _exit(127);
}

} // namespace

outcome run_to_end(const std::string& program, const how_to_run& how)
{
    const std::string err_path = temp_path("stderr");
    // Both arrays are complete before fork, because allocating memory in the child could deadlock
    // on a lock that another thread held. They only borrow the strings of how and program, which
    // outlive the call.
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.push_back(*e);
    }
    std::transform(how.environment.begin(), how.environment.end(), std::back_inserter(env),
                   [](const std::string& e) { return const_cast<char*>(e.c_str()); });
    env.push_back(nullptr);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    std::transform(how.arguments.begin(), how.arguments.end(), std::back_inserter(argv),
                   [](const std::string& a) { return const_cast<char*>(a.c_str()); });
    argv.push_back(nullptr);

    outcome result;
    const pid_t pid = fork();
    if (pid == 0) {
        exec_child(program.c_str(), how, err_path.c_str(), argv.data(), env.data());
    }
    if (pid < 0) {
        result.err = "fork failed";
        return result;
    }
    const std::optional<int> status = wait_for_end(pid, 0);
    // Exit status 3 gives exited true, code 3, signal 0; death by SIGKILL gives false, -1, 9.
    // Without a status, after a timeout, it is false, -1, 0.
    result.exited = status && WIFEXITED(*status);
    result.code = result.exited ? WEXITSTATUS(*status) : -1;
    result.signal = status && WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
    result.err = read_file(err_path);
    return result;
}

outcome run_to_end(const std::string& program, const std::string& in_path,
                   const std::string& out_path, const std::vector<std::string>& environment)
{
    return run_to_end(program, {.in = in_path, .out = out_path, .environment = environment});
}

outcome run_to_end(const std::string& program, int in_fd, const std::string& out_path)
{
    return run_to_end(program, {.in_fd = in_fd, .out = out_path});
}

std::optional<int> wait_for_end(pid_t pid, pid_t group)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + patience;
    int status = 0;
    for (;;) {
        // With WNOHANG the result is 0 while the process still runs, which falls through to the
        // deadline check.
        const pid_t waited = waitpid(pid, &status, WNOHANG);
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
    ADD_FAILURE() << "process " << pid << " did not end within " << patience.count()
                  << " s: killed";
    // The guard matters: kill with a group of 0 would signal this process's own group.
    if (group > 0) {
        kill(-group, SIGKILL);
    }
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait ends soon and leaves no zombie behind.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return std::nullopt;
}
