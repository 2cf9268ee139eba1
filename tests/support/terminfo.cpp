/*
 * Asks infocmp, through a shell, for the descriptions of a fixed list of terminals and turns their
 * key strings into the bytes those keys send. terminfo_keys runs the command, picks the key lines
 * out of its output and decodes each value with unescaped. terminfo_missing tries the same path on
 * the listed names, so a name added to the list becomes one it requires.
 */
#include "terminfo.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

const std::vector<std::string>& terminals_people_use()
{
    static const std::vector<std::string> names = {
        "linux",
        "xterm",
        "xterm-256color",
        "xterm-8bit",
        "vte-256color",
        "gnome-256color",
        "xfce",
        "konsole-256color",
        "rxvt-unicode-256color",
        "rxvt-256color",
        "Eterm",
        "aterm",
        "st-256color",
        "alacritty",
        "tmux-256color",
        "screen-256color",
        "putty-256color",
        "iTerm2.app",
        "ms-terminal",
        "mintty",
        "cygwin",
        "vt100",
        "vt220",
        "vt220-8bit",
        "mlterm",
        "terminator",
        "hurd",
    };
    return names;
}

namespace {

// What a shell command writes, or "" if it fails.
std::string output_of(const std::string& command)
{
    // pclose, as the deleter, waits for the command and drops its exit status, so callers can only
    // judge by the output.
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return "";
    }
    std::string out;
    char buffer[4096];
    for (std::size_t n = 0; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        out.append(buffer, n);
    }
    return out;
}

// A string capability's value as terminfo(5) writes it: \E for Esc, ^X for
// a control character, \ and up to three octal digits for any byte, and
// the escapes of a few others.
std::string unescaped(const std::string& value)
{
    // The two strings run in parallel: the character at an index here stands for the byte at the
    // same index in escaped.
    const std::string escapes = "Eenlrtbfs^\\,:";
    const std::string escaped = "\x1B\x1B\n\n\r\t\b\f ^\\,:";
    std::string bytes;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const char x = i + 1 < value.size() ? value[i + 1] : '\0';
        if (c == '^' && x != '\0') {
            bytes += x == '?' ? '\x7F' : static_cast<char>(x & 0x1F);
            ++i;
        } else if (c == '\\' && escapes.find(x) != std::string::npos) {
            bytes += escaped[escapes.find(x)];
            ++i;
        } else if (c == '\\' && x >= '0' && x <= '7') {
            // The nearest of the first non-octal character, three digits and the end of the value:
            // \033 gives 3 digits and byte 27, \0 before a letter gives 1 digit.
            const std::size_t digits =
                std::min({value.find_first_not_of("01234567", i + 1), i + 4, value.size()}) - i - 1;
            bytes += static_cast<char>(std::stoi(value.substr(i + 1, digits), nullptr, 8));
            i += digits;
        } else {
            bytes += c;
        }
    }
    return bytes;
}

} // namespace

std::vector<terminfo_key> terminfo_keys(const std::string& description)
{
    // One capability a line: "\tkcuu1=\EOA,"; booleans have no '='.
    const std::string shown = output_of("LC_ALL=C infocmp -1 -x '" + description + "' 2>/dev/null");
    std::vector<terminfo_key> keys;
    std::size_t start = 0;
    for (std::size_t end = 0; (end = shown.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const std::string line = shown.substr(start, end - start);
        const std::size_t equals = line.find('=');
        // The size is tested first, so that the indexing after it stays within the line.
        if (line.size() < 4 || line[0] != '\t' || line[1] != 'k' || line.back() != ',' ||
            equals == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(1, equals - 1);
        if (name != "kmous") {
            // Leaves out the = and the closing comma: for "\tkcuu1=\EOA," equals is 6 and the size
            // 12, so 4 characters from index 7.
            keys.push_back({name, unescaped(line.substr(equals + 1, line.size() - equals - 2))});
        }
    }
    return keys;
}

std::string terminfo_missing()
{
    // Worked out at the first call and kept, since it may run infocmp once for every name.
    static const std::string why = [] {
        if (output_of("command -v infocmp").empty()) {
            return std::string("needs infocmp (Debian package ncurses-bin)");
        }
        const std::vector<std::string>& all = terminals_people_use();
        // Stops at the first name that yields no keys, so the message names just that one.
        const auto missing = std::find_if(
            all.begin(), all.end(), [](const std::string& d) { return terminfo_keys(d).empty(); });
        return missing == all.end() ? std::string()
                                    : "needs the terminal description " + *missing +
                                          " (Debian package ncurses-term)";
    }();
    return why;
}
