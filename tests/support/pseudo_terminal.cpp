/*
 * Drives a pseudo-terminal from both ends: keys and screen go through the master, settings and
 * unread input through the slave. The caller owns the descriptors and passes them in; only drained
 * closes one. Functions that look at input or settings may disturb them, so pending_input puts the
 * settings and flags back before it returns.
 */
#include "pseudo_terminal.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <ios>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include "processes.h"

namespace {

using clock = std::chrono::steady_clock;

} // namespace

std::string open_pty(int& master, int& slave)
{
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master);
    unlockpt(master);
    const char* name = ptsname(master);
    // A failure further up ends here as an empty name, which open refuses, so slave becomes -1 as
    // well.
    std::string named = name != nullptr ? name : "";
    slave = open(named.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    return named;
}

bool type(int master, int slave, const std::string& bytes)
{
    if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        return false;
    }
    // A terminal passes what is typed on to its input later, from a queue of
    // work; asking it whether there is input to read does that work first.
    pollfd p{slave, POLLIN, 0};
    poll(&p, 1, 0);
    return true;
}

std::string read_screen(int master, std::size_t want, std::chrono::milliseconds within)
{
    std::string screen;
    const auto deadline = clock::now() + within;
    do {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, left_until(deadline)) == 1) {
            char buffer[256];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            // The last read may overshoot want by up to 255 bytes; they are kept, so a caller
            // comparing the whole text notices them.
            screen.append(buffer, static_cast<std::size_t>(n));
        }
    } while (screen.size() < want && clock::now() < deadline);
    return screen;
}

bool waiting_mode(const termios& t)
{
    return (t.c_lflag & (ECHO | ICANON)) == 0;
}

bool waits_without_echo(int slave)
{
    return within_patience([slave] {
        termios now{};
        return tcgetattr(slave, &now) == 0 && waiting_mode(now);
    });
}

std::string drained(int master, int& slave)
{
    // The master's read cannot give EIO while a slave is open, so this comes before the loop. The
    // -1 keeps a later close from hitting a reused number.
    close(slave);
    slave = -1;
    std::string screen;
    char buffer[256];
    within_patience([&] {
        pollfd p{master, POLLIN, 0};
        // A hang-up also makes poll return 1, so the read that yields EIO is reached.
        if (poll(&p, 1, 0) != 1) {
            return false;
        }
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            screen.append(buffer, static_cast<std::size_t>(n));
        }
        return n < 0 && errno == EIO;
    });
    return screen;
}

// Settings are compared elsewhere through this text, so a field left out here would differ
// unnoticed.
std::string describe(const termios& t)
{
    std::ostringstream s;
    s << std::hex << "iflag " << t.c_iflag << " oflag " << t.c_oflag << " cflag " << t.c_cflag
      << " lflag " << t.c_lflag << " cc";
    for (const cc_t c : t.c_cc) {
        s << ' ' << static_cast<int>(c);
    }
    s << " speed " << cfgetispeed(&t) << '/' << cfgetospeed(&t);
    return s.str();
}

std::string settings(int slave)
{
    termios t{};
    tcgetattr(slave, &t);
    return describe(t);
}

std::string pending_input(int slave)
{
    termios t{};
    tcgetattr(slave, &t);
    const termios before = t;
    t.c_lflag &= ~ICANON; // a partial line counts too
    // With both at 0, a read returns at once with whatever is there.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(slave, TCSANOW, &t);
    // Without blocking: a program still reading holds the terminal's input
    // until its read returns. The flag is on this test's own descriptor.
    const int flags = fcntl(slave, F_GETFL);
    fcntl(slave, F_SETFL, flags | O_NONBLOCK);
    char buffer[64];
    // This consumes the input, at most 64 bytes of it, so a second call does not see the same
    // bytes again.
    const ssize_t n = read(slave, buffer, sizeof buffer);
    fcntl(slave, F_SETFL, flags);
    tcsetattr(slave, TCSANOW, &before);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

int unread(int slave)
{
    int n = 0;
    // If the call fails, n stays 0 and the answer is the same as for an empty queue.
    ioctl(slave, FIONREAD, &n);
    return n;
}
