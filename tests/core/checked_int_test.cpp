/*
 * Pins down the edges of the checked integer helpers: overflow at 64 and 128 bits, five ways of
 * rounding a quotient, and decimal text for 128-bit values. The expected values sit at or just
 * beyond a limit, where a wrapped result or a wrong sign would show.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/checked_int.h"

using core::Int128;

TEST(CheckedInt, OverflowIsDetected) {
    EXPECT_EQ(core::checkedAdd(INT64_MAX, 1), std::nullopt);
    // INT64_MAX / 2 + 1 is 2^62, so doubling it gives 2^63, one more than fits.
    EXPECT_EQ(core::checkedMul(INT64_MAX / 2 + 1, 2), std::nullopt);
    EXPECT_EQ(core::checkedSub(INT64_MIN, 1), std::nullopt);
    EXPECT_EQ(core::checkedMul(3, -4), -12);
    EXPECT_EQ(core::narrowToInt64(Int128(INT64_MAX) + 1), std::nullopt);
    EXPECT_FALSE(core::checkedMul128(Int128(1) << 100, Int128(1) << 30));
}

TEST(CheckedInt, RoundingModes) {
    struct Case { Int128 a, b, floor, ceil, trunc, halfUp, halfAway; };
    // Negative halves tell the modes apart: -7/2 is -3.5, which half-up takes to -3 and half-away
    // to -4.
    const Case cases[] = {
        {7, 2, 3, 4, 3, 4, 4},
        {-7, 2, -4, -3, -3, -3, -4},
        {5, 3, 1, 2, 1, 2, 2},
        {-5, 3, -2, -1, -1, -2, -2},
        {6, 3, 2, 2, 2, 2, 2},
        {1, 3, 0, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(core::toDecimalString(c.a) + "/" + core::toDecimalString(c.b));
        EXPECT_EQ(core::floorDiv(c.a, c.b), c.floor);
        EXPECT_EQ(core::ceilDiv(c.a, c.b), c.ceil);
        EXPECT_EQ(core::truncDiv(c.a, c.b), c.trunc);
        EXPECT_EQ(core::roundHalfUpDiv(c.a, c.b), c.halfUp);
        EXPECT_EQ(core::roundHalfAwayDiv(c.a, c.b), c.halfAway);
    }
}

TEST(CheckedInt, DecimalText) {
    const Int128 big = (Int128(1) << 126) + 5;
    EXPECT_EQ(core::parseDecimal128(core::toDecimalString(big)), big);
    EXPECT_EQ(core::toDecimalString(-Int128(1234567890123456789LL) * 1000), "-1234567890123456789000");
    // Builds -2^127 without overflowing on the way: (2^126 - 1) * 2 is 2^127 - 2, negated and
    // lowered by 2.
    const Int128 min = -(((Int128(1) << 126) - 1) * 2) - 2;
    EXPECT_EQ(core::toDecimalString(min), "-170141183460469231731687303715884105728");
    // This is 2^127, one above the largest value, although the same digits with a minus sign are
    // representable.
    EXPECT_FALSE(core::parseDecimal128("170141183460469231731687303715884105728"));
    EXPECT_FALSE(core::parseDecimal128("12a"));
    EXPECT_FALSE(core::parseDecimal128("-"));
}
