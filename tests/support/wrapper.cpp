// Plays a wrapper that runs a command and waits for it, as timeout and make
// do: the command is its child, in the same process group, and a Ctrl+Z
// stops the wrapper by SIGTSTP's default action, maybe before the command
// has handled its own. It ends as the command ended.
// Usage: wrapper COMMAND [ARGUMENT...]

#include <cerrno>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 125;
    }
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return 125;
        }
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        std::raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}
