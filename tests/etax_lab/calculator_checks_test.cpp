/*
 * Pins down the small checks that the calculators share: conditions, typed reads from a JSON map,
 * dates, age and overflow-checked sums. Most refusals are a FormatException with an exact message,
 * while amounts that are too large are a Koa110Exception told apart by its code. The tables run
 * accepted and refused values through the same loop, with SCOPED_TRACE naming the row that failed.
 */
#include "etax_lab/calculator_checks.h"

#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/yen.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/koa110_adapter.h"

namespace etax {
namespace {

using core::Json;

// Nothing is converted to a boolean: 1, "true" and even an array holding true are refused like
// null.
TEST(CalculatorCheck, OnlyTheBooleanTrueHolds) {
    EXPECT_NO_THROW(blueRequire(true, "m"));
    EXPECT_NO_THROW(blueRequire(Json(true), "m"));
    const std::vector<Json> refused = {Json(false), Json(), Json(1), Json("true"), Json::object(),
                                       Json::array({true})};
    for (const Json& condition : refused) {
        SCOPED_TRACE(condition.dump());
        try {
            // The double space in the message shows that it reaches the exception unchanged, with
            // no trimming or collapsing.
            fiscalRequire(condition, "Mensagem  exata.");
            FAIL() << "accepted";
        } catch (const core::FormatException& e) {
            EXPECT_EQ(e.message(), "Mensagem  exata.");
        }
    }
    EXPECT_THROW(require(false, "m"), core::FormatException);
}

TEST(CalculatorCheck, ValueTests) {
    // The blank value mixes an ordinary space, the ideographic space U+3000, the byte order mark
    // U+FEFF and a tab, and all of them must count as blank.
    const Json map = Json::parse(R"({"flag":true,"one":1,"no":false,"blank":" \u3000\ufeff\t",
                                     "text":" a ","empty":""})");
    EXPECT_TRUE(flagAt(map, "flag"));
    EXPECT_FALSE(flagAt(map, "one"));
    EXPECT_FALSE(flagAt(map, "missing"));
    // Answered means that a value is there, so an explicit false counts, whereas flagAt needs the
    // value true.
    EXPECT_TRUE(answeredAt(map, "no"));
    EXPECT_FALSE(answeredAt(map, "missing"));
    EXPECT_FALSE(nonBlankTextAt(map, "blank"));
    EXPECT_FALSE(nonBlankTextAt(map, "empty"));
    EXPECT_TRUE(nonBlankTextAt(map, "text"));
    EXPECT_TRUE(valueAt(map, "missing").is_null());
    // Looking up a key in something that is not an object gives null instead of throwing.
    EXPECT_TRUE(valueAt(Json::array(), "flag").is_null());
    EXPECT_TRUE(textIsOneOf(map, "empty", {"x", ""}));
    // The number 1 does not match the text "1", because only strings are compared.
    EXPECT_FALSE(textIsOneOf(map, "one", {"1"}));
}

// A missing key and an explicit null both read as an empty section, but a value of the wrong type
// is refused. Amounts have no such default: a missing one throws, so that zero has to be stated.
TEST(CalculatorCheck, AbsentSectionsReadAsEmptyAndPresentOnesAreChecked) {
    const Json map = Json::parse(R"({"none":null,"rows":[{"a":1}],"text":"x","list":[1],"money":5})");
    EXPECT_EQ(rowsAt(map, "missing"), Json::array());
    EXPECT_EQ(rowsAt(map, "none"), Json::array());
    EXPECT_EQ(rowsAt(map, "rows"), Json::parse(R"([{"a":1}])"));
    EXPECT_EQ(subMapAt(map, "none"), Json::object());
    EXPECT_EQ(amountAt(map, "money"), 5);
    try {
        rowsAt(map, "text");
        FAIL() << "accepted";
    } catch (const core::FormatException& e) {
        EXPECT_EQ(e.message(), "Lista explícita obrigatória, mesmo vazia.");
    }
    // Here the list itself is fine, but its element 1 is not an object, so the rows are checked
    // one by one.
    EXPECT_THROW(rowsAt(map, "list"), FiscalInputException);
    EXPECT_THROW(subMapAt(map, "text"), FiscalInputException);
    EXPECT_THROW(amountAt(map, "missing"), core::FormatException);
}

TEST(CalculatorCheck, AmountsAreWholeYenOfAtMostFifteenDigits) {
    const Json accepted = Json::parse(R"({"zero":0,"max":999999999999999})");
    EXPECT_EQ(amountAt(accepted, "zero"), 0);
    EXPECT_EQ(amountAt(accepted, "max"), 999999999999999);
    // 1000.0 is refused although its value is whole, since the JSON type must be an integer. All
    // four values give the same message.
    const Json refused = Json::parse(R"({"real":1000.0,"text":"1000","negative":-1,"null":null})");
    for (const auto& item : refused.items()) {
        SCOPED_TRACE(item.key());
        try {
            amountAt(refused, item.key());
            FAIL() << "accepted";
        } catch (const core::FormatException& e) {
            EXPECT_EQ(e.message(), "Ienes inteiros não negativos explicitamente informados são obrigatórios.");
        }
    }
    try {
        // One above the accepted maximum, this has sixteen digits. It is reported as a money limit
        // and not as a malformed amount.
        amountAt(Json{{"huge", 1000000000000000}}, "huge");
        FAIL() << "accepted";
    } catch (const Koa110Exception& e) {
        EXPECT_EQ(e.code(), "xml_money_limit");
    }
}

TEST(CalculatorDates, ExactDateAcceptsOnlyRealDaysInTheTenCharacterForm) {
    struct Case {
        Json value;
        bool accepted;
    };
    // The rows cover leap years (2028 has a 29 February, 2026 has not), missing zero padding, a
    // time suffix, leading space and a number in place of text.
    const std::vector<Case> cases = {
        {"2026-03-01", true},          {"2028-02-29", true},  {"2026-02-29", false},
        {"2026-04-31", false},         {"2026-3-01", false},  {"2026-03-1", false},
        {"20260301", false},           {"2026-03-01T00:00:00", false},
        {" 2026-03-01", false},        {"2026-13-01", false}, {20260301, false},
        {Json(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(exactDate(&c.value).has_value(), c.accepted);
        if (c.accepted) {
            // Formatting the parsed date must give back the input, which proves that year, month
            // and day were not mixed up.
            EXPECT_EQ(core::formatDate(requireExactDate(&c.value, "m")), c.value.get<std::string>());
        } else {
            EXPECT_THROW(requireExactDate(&c.value, "m"), core::FormatException);
        }
    }
    // A null pointer reads as no date, just like an invalid value.
    EXPECT_FALSE(exactDate(nullptr).has_value());
}

// Both end years count in full: 1 January 1950 and 31 December 2026 pass, and the days next to
// them outside the range are refused.
TEST(CalculatorDates, YearRangeIsInclusive) {
    const Json first = "1950-01-01", last = "2026-12-31", before = "1949-12-31", after = "2027-01-01";
    EXPECT_NO_THROW(requireExactDateInYears(&first, 1950, 2026, "Data inválida."));
    EXPECT_NO_THROW(requireExactDateInYears(&last, 1950, 2026, "Data inválida."));
    EXPECT_THROW(requireExactDateInYears(&before, 1950, 2026, "Data inválida."), core::FormatException);
    EXPECT_THROW(requireExactDateInYears(&after, 1950, 2026, "Data inválida."), core::FormatException);
}

TEST(CalculatorDates, MidnightDateSeparatesFormFromMissingDay) {
    struct Case {
        Json value;
        const char* refusal; // nullptr: accepted
    };
    // A time part is accepted only as midnight with either no fraction or exactly three zeros, and
    // without a zone. Text of the right shape that names no real day gets the second message, so
    // 2026-02-29 gives "dia" while 2026-3-01 gives "forma".
    const std::vector<Case> cases = {
        {"2026-03-01", nullptr},
        {"2026-03-01T00:00:00", nullptr},
        {"2026-03-01T00:00:00.000", nullptr},
        {"2026-03-01T12:00:00", "forma"},
        {"2026-03-01T00:00:00Z", "forma"},
        {"2026-03-01T00:00:00.0", "forma"},
        {"2026-3-01", "forma"},
        {Json(20260301), "forma"},
        {Json(), "forma"},
        {"2026-02-29", "dia"},
        {"2026-02-30T00:00:00", "dia"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        try {
            const core::CivilDate date = requireMidnightDate(&c.value, "forma", "dia");
            // Reached only when nothing was thrown, so this fails for a row that expected a
            // refusal. The ASSERT_NE in the handler covers the opposite case.
            EXPECT_EQ(c.refusal, nullptr);
            EXPECT_EQ(core::formatDate(date), "2026-03-01");
        } catch (const core::FormatException& e) {
            ASSERT_NE(c.refusal, nullptr);
            EXPECT_EQ(e.message(), c.refusal);
        }
    }
}

// Japanese law counts a year of age as complete on the day before the birthday. Someone born on 1
// January 2012 therefore turns 15 on 31 December 2026, while a birth one day later still gives 14.
TEST(CalculatorDates, AgeAtEndOf2026CountsNewYearsDayBirthsAsOlder) {
    using namespace std::chrono;
    EXPECT_EQ(ageAtEndOf2026(year{2012} / January / 1), 15);
    EXPECT_EQ(ageAtEndOf2026(year{2012} / January / 2), 14);
    EXPECT_EQ(ageAtEndOf2026(year{2011} / December / 31), 15);
}

TEST(CalculatorSums, OverflowIsAMoneyLimitNotAWrap) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(addMoney(max - 1, 1), max);
    EXPECT_EQ(subMoney(-5, 7), -12);
    // The unary plus turns each captureless lambda into a plain function pointer, as the list
    // needs one common type. Subtracting the smallest 64-bit value from 0 overflows because its
    // positive counterpart is one above max.
    for (auto overflow : {+[] { return addMoney(max, 1); },
                          +[] { return subMoney(0, std::numeric_limits<std::int64_t>::min()); }}) {
        try {
            overflow();
            FAIL() << "wrapped";
        } catch (const Koa110Exception& e) {
            EXPECT_EQ(e.code(), "xml_money_limit");
        }
    }
}

// Whatever checked yen operation overflows, the engine says it one way.
TEST(CalculatorSums, EveryYenOverflowIsTheMoneyLimit) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::int64_t (*compute)();
        // Empty when the computation must be refused.
        std::optional<std::int64_t> value;
    };
    // The first row lands exactly on max, so the check must not refuse the largest sum that still
    // fits.
    const Case cases[] = {
        {"rows that fit", [] { return core::Yen::sum(std::vector<std::int64_t>{max - 2, 1, 1}).value(); }, max},
        {"rows past 64 bits", [] { return core::Yen::sum(std::vector<std::int64_t>{max, 1}).value(); }, std::nullopt},
        {"share past 64 bits", [] { return core::Yen(max).share(200, core::YenRounding::halfUp).value(); },
         std::nullopt},
        {"operator past 64 bits", [] { return (core::Yen(max) + core::Yen(max)).value(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // moneyChecked turns the overflow of a core::Yen operation into the Koa110Exception
            // caught below, so the computation has to run inside it and is passed as a function,
            // not as a result.
            const std::int64_t value = moneyChecked(c.compute);
            ASSERT_TRUE(c.value) << "gave " << value;
            EXPECT_EQ(value, *c.value);
        } catch (const Koa110Exception& e) {
            EXPECT_FALSE(c.value) << "refused what fits";
            EXPECT_EQ(e.code(), "xml_money_limit");
        }
    }
}

} // namespace
} // namespace etax
