#include <climits>

#include <gtest/gtest.h>

#include "square.h"

namespace {

TEST(Square, WrapsToThirtyTwoBitsLikeTwosComplement)
{
    struct example {
        int x;
        int square;
    };
    // Built with -fsanitize=undefined, a signed overflow inside square()
    // fails this test as well.
    const example examples[] = {
        {0, 0},
        {1, 1},
        {-1, 1},
        {9, 81},
        {-9, 81},
        {46340, 2147395600},  // the largest square that fits
        {46341, -2147479015}, // 2147488281 wraps past INT_MAX
        {65535, -131071},     // 4294836225 - 2^32
        {65536, 0},           // 2^32
        {100000, 1410065408}, // 10^10 - 2 * 2^32
        {INT_MAX, 1},         // (2^31 - 1)^2 = 2^62 - 2^32 + 1
        {INT_MIN, 0},         // 2^62
        {INT_MIN + 1, 1},
    };
    for (const example& e : examples) {
        EXPECT_EQ(square(e.x), e.square) << "square(" << e.x << ")";
    }
}

} // namespace
