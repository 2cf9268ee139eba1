#include <cstddef>
#include <ios>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "console_text.h"

#ifdef _WIN32
#include <windows.h>

#include "stand_in_table.h"
#else
#include <iconv.h>
#endif

namespace {

using namespace std::string_literals;

struct conversion {
    const char* name;
    std::string ansi;
    std::string oem;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const conversion& c, std::ostream* out)
{
    *out << c.name;
}

std::string bytes_from(int first, int last)
{
    std::string s;
    for (int b = first; b <= last; ++b) {
        s += static_cast<char>(b);
    }
    return s;
}

class ToOem : public testing::TestWithParam<conversion> {};

TEST_P(ToOem, Translates)
{
    const std::string ansi = GetParam().ansi;
    EXPECT_EQ(to_oem(ansi), GetParam().oem);
    EXPECT_EQ(ansi, GetParam().ansi) << "the source is left as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ToOem,
    testing::Values(conversion{"first_heading",
                               "\xC8\xF1\xF5\xEE\xE4\xED\xFB\xE9 \xF1\xEF\xE8\xF1\xEE\xEA x1: ",
                               "\x88\xE1\xE5\xAE\xA4\xAD\xEB\xA9 \xE1\xAF\xA8\xE1\xAE\xAA x1: "},
                    conversion{"second_heading",
                               "\xCF\xF0\xE5\xEE\xE1\xF0\xE0\xE7\xEE\xE2\xE0\xED\xED\xFB\xE9 "
                               "\xF1\xEF\xE8\xF1\xEE\xEA x1: ",
                               "\x8F\xE0\xA5\xAE\xA1\xE0\xA0\xA7\xAE\xA2\xA0\xAD\xAD\xEB\xA9 "
                               "\xE1\xAF\xA8\xE1\xAE\xAA x1: "},
                    conversion{"empty", "", ""},
                    conversion{"ascii_unchanged", bytes_from(0x01, 0x7F), bytes_from(0x01, 0x7F)},
                    conversion{"stops_at_zero_byte", "x1\0\xC8\xF1"s, "x1"},
                    conversion{"zero_byte_first", "\0\xC8"s, ""}),
    [](const testing::TestParamInfo<conversion>& info) { return info.param.name; });

// What to_oem promises whatever the system's code pages, which are not
// always single-byte ones (a Windows set to UTF-8): ASCII passes unchanged,
// the text ends at its first zero byte, and the result is never longer than
// the bytes before it.
TEST(ToOemOnAnySystem, KeepsASCIIAndGivesNoMoreThanTheBytesBeforeTheFirstZero)
{
    EXPECT_EQ(to_oem(bytes_from(0x01, 0x7F)), bytes_from(0x01, 0x7F));
    EXPECT_EQ(to_oem("x1\0\xC8\xF1"s), "x1");
    struct bound {
        std::string text;
        std::size_t before_zero;
    };
    const bound bounds[] = {
        {"\xC8\xF1\xF5", 3},
        {"\xC8\xF1\0\xC8\xF1\xC8"s, 2},
        {"\xC8\0\0\0"s, 1},
        {"\0\xC8\xF1"s, 0},
    };
    for (const bound& b : bounds) {
        EXPECT_LE(to_oem(b.text).size(), b.before_zero)
            << b.before_zero << " bytes before the first zero of " << b.text.size();
    }
}

TEST(ToOemEveryByte, GivesOneByteForEachNonZeroByte)
{
    // A byte translated to zero would cut the text short.
    EXPECT_EQ(to_oem(bytes_from(0x01, 0xFF)).size(), 255U);
}

#ifdef _WIN32
// The stand-in that POSIX builds use must agree with the real call, best
// fits included, wherever Windows runs with these code pages.
TEST(ToOemOnWindows, AgreesWithTheStandInOnEveryByte)
{
    ASSERT_EQ(GetACP(), 1251U) << "the ANSI code page must be Windows-1251";
    ASSERT_EQ(GetOEMCP(), 866U) << "the OEM code page must be 866";
    for (int b = 0x01; b <= 0xFF; ++b) {
        const char byte = static_cast<char>(b);
        EXPECT_EQ(to_oem(std::string(1, byte)), std::string(1, stand_in_oem(byte)))
            << "byte 0x" << std::hex << b;
    }
}
#else
// glibc's tables for the two code pages are an independent source for every
// byte that has an exact counterpart in code page 866.
TEST(ToOemAgainstIconv, AgreesOnEveryExactlyMappedByte)
{
    iconv_t cd = iconv_open("CP866", "CP1251");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr): iconv's own
        << "glibc lacks CP1251 or CP866";
    int exact = 0;
    for (int b = 0x01; b <= 0xFF; ++b) {
        char in = static_cast<char>(b);
        char out = 0;
        char* from = &in;
        char* to = &out;
        std::size_t in_left = 1;
        std::size_t out_left = 1;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &from, &in_left, &to, &out_left) == static_cast<std::size_t>(-1)) {
            continue; // no exact counterpart: the Windows best fit applies
        }
        ++exact;
        EXPECT_EQ(to_oem(std::string(1, in)), std::string(1, out)) << "byte 0x" << std::hex << b;
    }
    iconv_close(cd);
    // The published pages share 204 characters; fewer would mean this test
    // compared less than it claims.
    EXPECT_EQ(exact, 204);
}
#endif

} // namespace
