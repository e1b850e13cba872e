/*
 * Tests money amounts held in 64 bits, chiefly at the edges of that range. Arithmetic must give
 * the exact or correctly rounded result or else refuse: plus, minus and quotient refuse by
 * returning nullopt, while the operators, sum and share throw YenOverflow. In the tables an
 * expected nullopt stands for a refusal of either sort. refusalOf runs a call and gives a text to
 * compare: kAccepted when it goes through, or the message of the exception.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/yen.h"
#include "support/refusals.h"

using core::Yen;
using core::YenRounding;

namespace {

constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
// The range is lopsided: kBottom lies one further from zero than kTop, so -kBottom does not fit.
constexpr std::int64_t kBottom = std::numeric_limits<std::int64_t>::min();

} // namespace

TEST(Yen, SumsAndDifferencesAreExactOrRefusedNeverClamped) {
    struct Case {
        std::int64_t a, b;
        std::optional<std::int64_t> sum, difference;
    };
    // -1 - kTop lands exactly on kBottom and is accepted, while 0 - kBottom is kTop + 1 and is
    // refused. Subtraction therefore can't be done by negating the second amount first, as kBottom
    // has no negation.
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
        if (sum) { EXPECT_EQ(sum->value(), *c.sum); }
        if (difference) { EXPECT_EQ(difference->value(), *c.difference); }

        const std::string outOfRange = "Amount out of range";
        EXPECT_EQ(refusalOf<core::YenOverflow>([&] { (void)(Yen(c.a) + Yen(c.b)); }),
                  c.sum ? kAccepted : outOfRange);
        // The same sum again, caught as StateError: code that handles the broader type must see
        // the refusal too.
        EXPECT_EQ(refusalOf<core::StateError>([&] { (void)(Yen(c.a) + Yen(c.b)); }),
                  c.sum ? kAccepted : outOfRange);
        EXPECT_EQ(refusalOf<core::StateError>([&] { (void)(Yen(c.a) - Yen(c.b)); }),
                  c.difference ? kAccepted : outOfRange);
    }
}

TEST(Yen, AFailedSumLeavesTheRunningTotalAsItWas) {
    Yen total(kTop - 5);
    // kTop - 5 + 6 is kTop + 1, so the addition must throw before it stores anything in total.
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
    // Twice kTop + 1, which needs the wider type. Halved, it is one past the top with no
    // remainder, so its refusal does not depend on the rounding.
    const core::Int128 beyond = core::Int128(kTop) * 2 + 2;
    struct Case {
        core::Int128 numerator, denominator;
        YenRounding rounding;
        std::optional<std::int64_t> whole;
    };
    // -7/2 is -3.5, so towardZero gives -3 and down gives -4. -5/2 is a tie at -2.5: halfUp takes
    // the larger number, -2, and halfAwayFromZero takes -3. The last row is kTop - 0.5, which
    // rounds up to kTop and just fits.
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
        if (whole) { EXPECT_EQ(whole->value(), *c.whole); }
    }
}

TEST(Yen, TheRecordLimitIsTwelveDigitsEitherSign) {
    static_assert(Yen::recordLimit == 999'999'999'999);
    struct Case {
        std::int64_t amount;
        bool within;
    };
    // kBottom has no positive counterpart in 64 bits, so a check that took the absolute value
    // first would overflow on that row.
    const Case cases[] = {
        {0, true}, {999'999'999'999, true}, {-999'999'999'999, true}, {1'000'000'000'000, false},
        {-1'000'000'000'000, false}, {kTop, false}, {kBottom, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(Yen(c.amount).withinRecordLimit(), c.within);
        EXPECT_EQ(Yen(c.amount).withinRecordLimit(), Yen(c.amount).within(Yen::recordLimit));
    }
}

TEST(Yen, ASumIsTheExactTotalOrOneOverflow) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> amounts;
        std::optional<std::int64_t> total;
    };
    // The final total is what has to fit: kTop + 1 - 1 leaves the range on the way and is still
    // accepted. kTop + kBottom is -1, so two of each give -2, and an empty list gives 0.
    const Case cases[] = {
        {"nothing", {}, 0},
        {"records at the limit", {Yen::recordLimit, Yen::recordLimit, Yen::recordLimit}, 3 * Yen::recordLimit},
        {"the top", {kTop}, kTop},
        {"one past the top", {kTop, 1}, std::nullopt},
        {"one past the bottom", {kBottom, -1}, std::nullopt},
        {"back under the top", {kTop, 1, -1}, kTop},
        {"both edges twice", {kTop, kTop, kBottom, kBottom}, -2},
        {"far past the top", {kTop, kTop, kTop}, std::nullopt},
        {"the bottom", {kBottom + 1, -1}, kBottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = c.total ? kAccepted : "Amount out of range";
        EXPECT_EQ(refusalOf<core::YenOverflow>([&] { (void)Yen::sum(c.amounts); }), expected);
        if (c.total) { EXPECT_EQ(Yen::sum(c.amounts), Yen(*c.total)); }

        // The same amounts go through the other two forms of sum, Yen values and rows with a
        // function that picks the amount, and must be accepted or refused alike.
        std::vector<Yen> asYen;
        for (std::int64_t amount : c.amounts) asYen.emplace_back(amount);
        EXPECT_EQ(refusalOf<core::YenOverflow>([&] { (void)Yen::sum(asYen); }), expected);
        if (c.total) { EXPECT_EQ(Yen::sum(asYen), Yen(*c.total)); }

        struct Row {
            std::int64_t amount;
        };
        std::vector<Row> rows;
        for (std::int64_t amount : c.amounts) rows.push_back({amount});
        EXPECT_EQ(refusalOf<core::YenOverflow>([&] { (void)Yen::sum(rows, [](const Row& r) { return r.amount; }); }),
                  expected);
        if (c.total) { EXPECT_EQ(Yen::sum(rows, [](const Row& r) { return r.amount; }), Yen(*c.total)); }
    }
}

TEST(Yen, AShareIsRoundedAsAskedOrOneOverflow) {
    constexpr std::int64_t halfTop = kTop / 2; // 4611686018427387903, kTop being odd
    struct Case {
        std::int64_t amount, percent;
        YenRounding rounding;
        std::optional<std::int64_t> part;
    };
    // The part is amount x percent / 100: 999 x 33 is 32967, so 329.67, which becomes 329 or 330.
    // At kTop and 100 percent the part fits, though a 64-bit product would overflow before the
    // division. A percent may be negative or above 100: -100 turns kTop into -kTop, but kBottom
    // into kTop + 1, which is refused.
    const Case cases[] = {
        {1'001, 50, YenRounding::towardZero, 500},
        {1'001, 50, YenRounding::down, 500},
        {1'001, 50, YenRounding::up, 501},
        {1'001, 50, YenRounding::halfUp, 501},
        {1'001, 50, YenRounding::halfAwayFromZero, 501},
        {-7, 50, YenRounding::towardZero, -3},
        {-7, 50, YenRounding::down, -4},
        {-7, 50, YenRounding::up, -3},
        {-7, 50, YenRounding::halfUp, -3},
        {-7, 50, YenRounding::halfAwayFromZero, -4},
        {999, 33, YenRounding::towardZero, 329},
        {999, 33, YenRounding::halfUp, 330},
        {12'345, 0, YenRounding::up, 0},
        {Yen::recordLimit, 100, YenRounding::towardZero, Yen::recordLimit},
        {kTop, 100, YenRounding::down, kTop},
        {kTop, 50, YenRounding::towardZero, halfTop},
        {kTop, 50, YenRounding::halfUp, halfTop + 1},
        {kBottom, 100, YenRounding::up, kBottom},
        {kBottom, 50, YenRounding::halfAwayFromZero, kBottom / 2},
        {kTop, -100, YenRounding::towardZero, -kTop},
        {kTop, 101, YenRounding::towardZero, std::nullopt},
        {kBottom, -100, YenRounding::towardZero, std::nullopt},
        {kBottom, 101, YenRounding::up, std::nullopt},
        {kTop, kTop, YenRounding::down, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.amount) + " x " + std::to_string(c.percent) + "% rounding " +
                     std::to_string(static_cast<int>(c.rounding)));
        EXPECT_EQ(refusalOf<core::YenOverflow>([&] { (void)Yen(c.amount).share(c.percent, c.rounding); }),
                  c.part ? kAccepted : "Amount out of range");
        if (c.part) { EXPECT_EQ(Yen(c.amount).share(c.percent, c.rounding), Yen(*c.part)); }
    }
}

TEST(Yen, TheOverflowIsAStateErrorToTheDiagnostics) {
    try {
        (void)(Yen(kTop) + Yen(1));
        FAIL() << "no overflow";
    } catch (const core::Error& e) {
        // The handler catches the base type, so the cast shows that the object is still a
        // YenOverflow even though typeNameOf calls it StateError.
        EXPECT_NE(dynamic_cast<const core::YenOverflow*>(&e), nullptr);
        EXPECT_STREQ(core::typeNameOf(e), "StateError");
        EXPECT_EQ(e.message(), "Amount out of range");
    }
}
