#pragma once

#include <string>
#include <vector>

// The terminals people use, by their descriptions in terminfo (Debian's
// ncurses-base and ncurses-term).
const std::vector<std::string>& terminals_people_use();

// A key as a terminal's description gives it.
struct terminfo_key {
    std::string capability; // kcuu1, kf5, kDC, ...
    std::string bytes;      // what the terminal sends for it
};

// Every key string of a terminal's description, as infocmp -1 -x shows it:
// each string capability whose name begins with k but kmous, which only
// begins a mouse report. Empty where infocmp cannot show the description.
std::vector<terminfo_key> terminfo_keys(const std::string& description);

// Why the descriptions cannot be read here, or "".
std::string terminfo_missing();
