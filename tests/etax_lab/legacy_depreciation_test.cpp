/*
 * Checks the charge under the old depreciation methods, the count of months of use and the
 * shortened life of a used asset against tables of worked figures. Accepted inputs are compared by
 * exact result and inadmissible ones by refusal text. The three functions are called independently
 * of one another. One test changes the time zone of the whole process and has to put it back
 * before it ends. The charge is also registered under a name, with its arguments read from a JSON
 * object.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/civil_time.h"
#include "core/json.h"
#include "etax_lab/legacy_depreciation.h"
#include "tests/etax_lab/case_registry.h"
#include "tests/etax_lab/engine_refusal.h"

namespace etax {
namespace {

using core::Json;
using testing::refusalOf;

// The fields from charge on are expected output. The rate is in thousandths, so 206 means 20.6 %,
// and fiveYear is the number 1 or 0, not a boolean.
struct ChargeCase {
    std::string name;
    std::int64_t cost;
    bool declining;
    std::int64_t life, months, book, memo, year;
    std::int64_t charge, basis, rate, fiveYear;
};

TEST(LegacyAnnualChargeTest, OldMethodsAndTheFiveYearPhase) {
    // A full straight-line year is 90 % of cost times the rate: 900000 x 100 / 1000 = 90000. A
    // book value of 60000 may fall only to 5 % of cost, 50000, which cuts the charge to 10000.
    // From that floor the five-year phase spreads 50000 - 1 = 49999 over five years, and 9999.8
    // rounds up to 10000. Its last year stops at the memo value: 10000 - 1 = 9999.
    const std::vector<ChargeCase> cases{
        {"straight line", 1000000, false, 10, 12, 1000000, 1, 2026, 90000, 900000, 100, 0},
        {"straight line, seven months", 1000000, false, 10, 7, 1000000, 1, 2026, 52500, 900000, 100, 0},
        {"declining", 1000000, true, 10, 12, 500000, 1, 2026, 103000, 500000, 206, 0},
        {"stops at the 5 % floor", 1000000, false, 10, 12, 60000, 1, 2026, 10000, 900000, 100, 0},
        {"five-year phase", 1000000, false, 10, 12, 50000, 1, 2026, 10000, 49999, 0, 1},
        {"five-year phase before 2008", 1000000, false, 10, 12, 50000, 1, 2007, 0, 49999, 0, 1},
        {"fifth year keeps the memo value", 1000000, false, 10, 12, 10000, 1, 2026, 9999, 49999, 0, 1},
        {"five-year phase, part of the year", 1000000, true, 10, 5, 50000, 1, 2026, 4167, 49999, 0, 1},
        {"memo above 5 % is the floor", 10, false, 10, 12, 10, 1, 2026, 1, 9, 100, 0},
        {"memo value as floor", 1000, false, 2, 12, 100, 100, 2026, 0, 0, 0, 1},
        {"life 100", 1000000, false, 100, 12, 1000000, 1, 2026, 9000, 900000, 10, 0},
        {"life 2 declining", 1000000, true, 2, 12, 1000000, 1, 2026, 684000, 1000000, 684, 0},
        {"no months of use", 1000000, false, 10, 0, 1000000, 1, 2026, 0, 900000, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json result = legacyAnnualCharge(c.cost, c.declining, c.life, c.months, c.book, c.memo, c.year);
        EXPECT_EQ(core::compactJson(result),
                  core::compactJson(Json{{"charge", c.charge}, {"basis", c.basis}, {"rate", c.rate},
                                         {"five_year", c.fiveYear}}));
    }
}

TEST(LegacyAnnualChargeTest, ProductsBeyond64BitsStayExact) {
    // 999,999,999,999,999 x 9 x 500 x 12 exceeds 2^63.
    const std::int64_t cost = 999999999999999;
    // The basis rounds down, from 899999999999999.1, while the charge rounds up: half the basis is
    // 449999999999999.5, which gives 450000000000000.
    const Json result = legacyAnnualCharge(cost, false, 2, 12, cost, 1, 2026);
    EXPECT_EQ(result["charge"], 450000000000000);
    EXPECT_EQ(result["basis"], 899999999999999);
}

TEST(LegacyAnnualChargeTest, RefusesInadmissibleInputs) {
    const std::string invalid = "Dados de depreciação antiga inválidos.";
    struct Case {
        std::string name;
        std::int64_t cost, life, months, book, memo;
    };
    const std::vector<Case> cases{
        {"life 1", 1000000, 1, 12, 1000000, 1},     {"life 101", 1000000, 101, 12, 1000000, 1},
        {"13 months", 1000000, 10, 13, 1000000, 1}, {"negative months", 1000000, 10, -1, 1000000, 1},
        {"book above cost", 1000000, 10, 12, 1000001, 1}, {"negative book", 1000000, 10, 12, -1, 1},
        {"memo 0", 1000000, 10, 12, 1000000, 0},    {"memo above cost", 10, 10, 12, 10, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf([&] { legacyAnnualCharge(c.cost, false, c.life, c.months, c.book, c.memo, 2026); }),
                  invalid);
    }
}

// The text must be a valid date, since the parse result is dereferenced unchecked.
core::CivilDate day(const char* text) { return *core::parseDateOnly(text); }

TEST(LegacyUseMonthsTest, StartedMonthsCountWhole) {
    struct Case {
        const char* from;
        const char* to;
        int months;
    };
    // Both end dates count, so a single day is one month, and an end before the start gives 0.
    // Months run from the start day: from 8 March the eighth ends on 7 November, so 1 November
    // still gives 8. From 31 January the second month has not begun on the last day of February,
    // but has on 1 March.
    const std::vector<Case> cases{
        {"2026-04-01", "2026-12-31", 9}, {"2026-04-10", "2026-12-31", 9}, {"2026-01-31", "2026-02-28", 1},
        {"2026-05-05", "2026-05-05", 1}, {"2026-05-05", "2026-05-04", 0}, {"2026-01-01", "2026-12-31", 12},
        {"2026-01-31", "2026-03-01", 2}, {"2024-01-31", "2024-02-29", 1}, {"2025-12-15", "2026-12-31", 13},
        {"2026-03-08", "2026-11-01", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " .. " + c.to);
        EXPECT_EQ(legacyUseMonths(day(c.from), day(c.to)), c.months);
    }
}

TEST(LegacyUseMonthsTest, ClockChangesDoNotMoveTheCount) {
    // Periods that cross a daylight-saving change in zones that have one.
    const char* saved = std::getenv("TZ");
    // Copied before the loop, because setenv may invalidate the pointer that getenv returned.
    const std::string previous = saved ? saved : "";
    for (const char* zone : {"America/Sao_Paulo", "Europe/Berlin", "America/New_York", "Asia/Tokyo"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(legacyUseMonths(day("2026-03-08"), day("2026-11-07")), 8);
        EXPECT_EQ(legacyUseMonths(day("2026-03-29"), day("2026-10-28")), 7);
        EXPECT_EQ(legacyUseMonths(day("2026-10-25"), day("2026-12-31")), 3);
    }
    // An unset TZ differs from an empty one, so the variable is removed again if it was not there
    // before.
    if (saved) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(SimplifiedUsedLifeTest, RemainingLifePlusTwentyPercentAtLeastTwo) {
    struct Case {
        std::int64_t cost, improvements, age, life, years;
    };
    // While life remains, the result is the rest plus 20 % of the age: 72 - 30 + 6 = 48 months, or
    // 4 years. Once it has run out, 20 % of the life itself counts: 47 x 0.2 = 9.4, cut to 9.
    // Results below 2 are raised to 2.
    const std::vector<Case> cases{
        {1000000, 0, 30, 6, 4},   {1000000, 0, 80, 6, 2},        {1000000, 0, 12, 4, 3},
        {1000000, 0, 600, 47, 9}, {1000000, 500000, 0, 10, 10},  {1000000, 0, 2400, 100, 20},
        {1000000, 0, 72, 6, 2},   {1000000, 0, 71, 6, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.life) + " years, " + std::to_string(c.age) + " months");
        EXPECT_EQ(simplifiedUsedLife(c.cost, c.improvements, c.age, c.life), c.years);
    }
}

TEST(SimplifiedUsedLifeTest, Refusals) {
    const std::string invalid = "Informe vida útil legal, idade na compra e valores válidos.";
    const std::string improvements =
        "Melhorias superiores a50% do custo de aquisição: método simplificado não permitido.";
    struct Case {
        std::int64_t cost, improvements, age, life;
        std::string refusal;
    };
    const std::vector<Case> cases{
        {1000000, 500001, 0, 10, improvements}, {1000000, 0, 2401, 10, invalid}, {1000000, 0, -1, 10, invalid},
        {0, 0, 12, 10, invalid},               {1000000, -1, 12, 10, invalid}, {1000000, 0, 12, 1, invalid},
        {1000000, 0, 12, 101, invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        EXPECT_EQ(refusalOf([&] { simplifiedUsedLife(c.cost, c.improvements, c.age, c.life); }), c.refusal);
    }
}

TOLVEK_REGISTER_CASE("etax.legacyAnnualCharge", [](const Json& input) {
    return legacyAnnualCharge(input.at("cost").get<std::int64_t>(), input.at("declining").get<bool>(),
                              input.at("life").get<std::int64_t>(), input.at("months").get<std::int64_t>(),
                              input.at("book_value").get<std::int64_t>(), input.at("memo_value").get<std::int64_t>(),
                              input.at("year").get<std::int64_t>());
});

} // namespace
} // namespace etax
