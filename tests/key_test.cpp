// Where a key ends (posix/key.h), read as the wait reads it: a byte at a
// time, here with every byte already come.

#include <cctype>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "posix/key.h"
#include "terminfo.h"

namespace {

// How many of bytes the first key takes: all of them if it is not whole by
// their end, as when no more come in time.
std::size_t first_key(const std::string& bytes, bool utf8)
{
    key_read k = key_read::nothing;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        k = read_on(k, static_cast<unsigned char>(bytes[n]), utf8);
        if (k == key_read::whole) {
            return n + 1;
        }
    }
    return bytes.size();
}

// Bytes as a test's output names them: \x1B, not the byte.
std::string visible(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x21 || b > 0x7E) {
            constexpr char hex[] = "0123456789ABCDEF";
            out += std::string("\\x") + hex[b >> 4] + hex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// What the terminal says of the bytes it sends (IUTF8), where a row needs it.
enum class sends { anything, utf8, single_bytes };

struct row {
    const char* name;
    std::string key;   // its bytes
    std::string after; // the next key, typed with it, which it must leave
    sends terminal = sends::anything;
};

void PrintTo(const row& r, std::ostream* out)
{
    *out << r.name;
}

class KeyEnds : public testing::TestWithParam<row> {};

TEST_P(KeyEnds, WhereItsBytesDoAndLeavesWhatFollows)
{
    const row& r = GetParam();
    for (const bool utf8 : {true, false}) {
        if ((r.terminal == sends::utf8 && !utf8) || (r.terminal == sends::single_bytes && utf8)) {
            continue;
        }
        EXPECT_EQ(first_key(r.key + r.after, utf8), r.key.size())
            << visible(r.key) << " then " << visible(r.after) << (utf8 ? ", UTF-8" : "");
    }
}

const row rows[] = {
    // Keys as most terminals send them.
    {"letter", "a", "b"},
    {"enter", "\r", "b"},
    {"backspace", "\x7F", "b"},
    {"arrow", "\x1B[A", "b"},
    {"arrow_then_arrow", "\x1B[A", "\x1B[B"},
    {"f5", "\x1B[15~", "b"},
    {"ctrl_f5", "\x1B[15;5~", "b"},
    {"ss3_f1", "\x1BOP", "b"},
    {"alt_x", "\x1Bx", "b"},
    // The keys that no single rule of thumb took before.
    {"linux_console_f1", "\x1B[[A", "b"},
    {"linux_console_f5", "\x1B[[E", "b"},
    {"rxvt_shift_delete", "\x1B[3$", "b"},
    {"rxvt_shift_f11", "\x1B[23$", "b"},
    {"rxvt_ctrl_insert", "\x1B[2^", "b"},
    {"konsole_shift_f1", "\x1BO2P", "b"},
    {"konsole_shift_f1_in_full", "\x1BO1;2P", "b"},
    {"iterm2_alt_up", "\x1B\x1B[A", "b"},
    {"iterm2_alt_f1", "\x1B\x1BOP", "b"},
    {"xterm_8bit_up", "\233A", "b"},
    {"xterm_8bit_f1", "\217P", "b"},
    {"xterm_8bit_f5", "\23315~", "b"},
    // Sequences of any length, and what ends one early.
    {"sequence_longer_than_any_key", "\x1B[" + std::string(4001, '1') + "~", "b"},
    {"intermediates", "\x1B[1 q", "b"},
    {"dollar_before_parameters_is_an_intermediate", "\x1B[$~", "b"},
    {"a_control_byte_ends_a_sequence", "\x1B[1\r", "b"},
    {"escape_twice_takes_the_key_after", "\x1B\x1Bx", "b"},
    {"escape_three_times", "\x1B\x1B\x1B", "b"},
    // UTF-8, where the terminal sends it.
    {"cyrillic", "\xD0\xB6", "b", sends::utf8},
    {"alt_cyrillic", "\x1B\xD0\xB6", "b", sends::utf8},
    {"euro_sign", "\xE2\x82\xAC", "b", sends::utf8},
    {"emoji", "\xF0\x9F\x99\x82", "\xD0\xB6", sends::utf8},
    {"a_c1_byte_inside_a_character", "\xD1\x9B", "b", sends::utf8},
    {"c0_begins_no_character", "\xC0", "\x80", sends::utf8},
    {"c1_begins_no_character", "\xC1", "\xBF", sends::utf8},
    {"f5_begins_no_character", "\xF5", "\x80\x80\x80", sends::utf8},
    {"f7_begins_no_character", "\xF7", "\x80\x80\x80", sends::utf8},
    {"a_lone_continuation", "\x80", "b", sends::utf8},
    {"a_byte_that_cannot_continue_ends_it", "\xE2\xC0", "b", sends::utf8},
    {"an_escape_that_cannot_continue_ends_it", "\xF0\x9F\x1B", "b", sends::utf8},
    // Code page 866 and other single-byte code pages, where it does not.
    {"cp866_er", "\xE0", "b", sends::single_bytes},
    {"cp866_yo", "\xF1", "b", sends::single_bytes},
    {"cp866_yi", "\xF4", "b", sends::single_bytes},
    {"cp866_zhe_then_cyrillic", "\xA6", "\xE0", sends::single_bytes},
    {"latin1_e_acute", "\xE9", "b", sends::single_bytes},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeyEnds, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<row>& info) { return info.param.name; });

// Every key string of the terminals people use, as their descriptions in
// terminfo give them, is one key, whether the terminal sends UTF-8 or not.
class EveryKeyOf : public testing::TestWithParam<std::string> {};

TEST_P(EveryKeyOf, IsOneKeyAndLeavesWhatFollows)
{
    if (const std::string why = terminfo_missing(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::vector<terminfo_key> keys = terminfo_keys(GetParam());
    ASSERT_FALSE(keys.empty());
    for (const terminfo_key& k : keys) {
        for (const bool utf8 : {true, false}) {
            EXPECT_EQ(first_key(k.bytes + "b", utf8), k.bytes.size())
                << GetParam() << ' ' << k.capability << ' ' << visible(k.bytes)
                << (utf8 ? ", UTF-8" : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Terminfo, EveryKeyOf, testing::ValuesIn(terminals_people_use()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

} // namespace
