#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/errors.h"
#include "core/yen.h"
#include "support/refusals.h"

using core::Yen;
using core::YenRounding;

namespace {

constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kBottom = std::numeric_limits<std::int64_t>::min();

} // namespace

TEST(Yen, SumsAndDifferencesAreExactOrRefusedNeverClamped) {
    struct Case {
        std::int64_t a, b;
        std::optional<std::int64_t> sum, difference;
    };
    const Case cases[] = {
        {999'999'999'999, 999'999'999'999, 1'999'999'999'998, 0},
        {kTop, 0, kTop, kTop},
        {kTop, 1, std::nullopt, kTop - 1},
        {kBottom, -1, std::nullopt, kBottom + 1},
        {kBottom, 1, kBottom + 1, std::nullopt},
        {-1, kTop, kTop - 1, kBottom},
        {0, kBottom, kBottom, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " and " + std::to_string(c.b));
        const std::optional<Yen> sum = Yen(c.a).plus(Yen(c.b));
        const std::optional<Yen> difference = Yen(c.a).minus(Yen(c.b));
        EXPECT_EQ(sum.has_value(), c.sum.has_value());
        EXPECT_EQ(difference.has_value(), c.difference.has_value());
        if (sum) EXPECT_EQ(sum->value(), *c.sum);
        if (difference) EXPECT_EQ(difference->value(), *c.difference);

        const std::string outOfRange = "Amount out of range";
        EXPECT_EQ(refusalOf<core::StateError>([&] { (void)(Yen(c.a) + Yen(c.b)); }),
                  c.sum ? kAccepted : outOfRange);
        EXPECT_EQ(refusalOf<core::StateError>([&] { (void)(Yen(c.a) - Yen(c.b)); }),
                  c.difference ? kAccepted : outOfRange);
    }
}

TEST(Yen, AFailedSumLeavesTheRunningTotalAsItWas) {
    Yen total(kTop - 5);
    EXPECT_THROW(total += Yen(6), core::StateError);
    EXPECT_EQ(total, Yen(kTop - 5));
    EXPECT_THROW((void)-Yen(kBottom), core::StateError);
    EXPECT_EQ(-Yen(kTop), Yen(kBottom + 1));
}

TEST(Yen, WithinTheRecordLimitBothWays) {
    constexpr std::int64_t limit = 999'999'999'999;
    EXPECT_TRUE(Yen(limit).within(limit));
    EXPECT_TRUE(Yen(-limit).within(limit));
    EXPECT_FALSE(Yen(limit + 1).within(limit));
    EXPECT_FALSE(Yen(-limit - 1).within(limit));
}

TEST(Yen, QuotientsRoundAsAskedAndRefuseWhatDoesNotFit) {
    const core::Int128 beyond = core::Int128(kTop) * 2 + 2;
    struct Case {
        core::Int128 numerator, denominator;
        YenRounding rounding;
        std::optional<std::int64_t> whole;
    };
    const Case cases[] = {
        {-7, 2, YenRounding::towardZero, -3},
        {-7, 2, YenRounding::down, -4},
        {7, 2, YenRounding::up, 4},
        {-5, 2, YenRounding::halfUp, -2},
        {-5, 2, YenRounding::halfAwayFromZero, -3},
        {beyond, 2, YenRounding::down, std::nullopt},
        {beyond - 2, 2, YenRounding::down, kTop},
        {beyond - 3, 2, YenRounding::up, kTop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::toDecimalString(c.numerator) + "/" + core::toDecimalString(c.denominator));
        const std::optional<Yen> whole = Yen::quotient(c.numerator, c.denominator, c.rounding);
        ASSERT_EQ(whole.has_value(), c.whole.has_value());
        if (whole) EXPECT_EQ(whole->value(), *c.whole);
    }
}
