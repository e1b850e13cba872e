/*
 * Checks the dashboard's money figures: one month's totals and running balance, open credit
 * amounts, a year's monthly columns, and the width at which two metrics sit side by side. Small
 * in-memory entries go through monthOverview, annualFigures or DashboardFigures, and the results
 * are compared as exact yen. Entries sit on the first and last hours of months and years, so a
 * shifted period boundary changes an expected number. The later tests push sums up to the top of a
 * signed 64-bit value and expect a refusal message one yen beyond it.
 */
#include <gtest/gtest.h>

#include "app/home/dashboard.h"

#include <functional>
#include <limits>
#include <string>

#include "support/user_refusals.h"

namespace {

// Builds a commercial entry unless told otherwise. Fields not set here keep their defaults, so a
// test that needs a credit entry or a business share changes cashMovement or businessPercent on
// the returned copy.
app::Entry entry(std::string id, bool income, std::int64_t amount, core::DateTime date,
                 app::Usage usage = app::Usage::commercial) {
    app::Entry e;
    e.id = std::move(id);
    e.isIncome = income;
    e.amount = amount;
    e.date = date;
    e.usage = usage;
    e.description = "x";
    return e;
}

// Noon is the default hour, far from both ends of the day; tests of a period boundary pass 0 or 23
// explicitly.
core::DateTime at(int year, int month, int day, int hour = 12) { return core::DateTime::local(year, month, day, hour); }

} // namespace

TEST(MonthOverview, TotalsOfTheMonthAndTheBalanceUpToItsEnd) {
    const std::vector<app::Entry> cash = {
        entry("a", true, 10'000, at(2026, 3, 31, 23)),     // last hour of March
        entry("b", false, 4'000, at(2026, 3, 1, 0)),
        entry("c", true, 700, at(2025, 3, 15)),            // March of another year: balance only
        entry("d", true, 999, at(2026, 4, 1, 0)),          // first moment of April: outside
        entry("e", false, 50'000, at(2026, 3, 10), app::Usage::personal),
    };
    const app::FinanceBook book;
    // Only "a" and "b" count in the month: 10,000 - 4,000 = 6,000 of cash flow. The balance also
    // takes the 700 of March 2025, giving 6,700, while the April entry and the personal 50,000
    // stay out of both. The empty second argument supplies no credit entries.
    const auto overview = app::monthOverview(cash, {}, book, 2026, 3);
    EXPECT_EQ(overview.income, 10'000);
    EXPECT_EQ(overview.expenses, 4'000);
    EXPECT_EQ(overview.cashFlow, 6'000);
    EXPECT_EQ(overview.balance, 6'700);
    EXPECT_FALSE(overview.hasCredit);
    EXPECT_FALSE(overview.showNote);
}

// The end of December is the first moment of month 1 of year + 1. The 5 yen dated exactly then
// must reach neither the income nor the balance.
TEST(MonthOverview, DecemberEndsAtJanuaryOfTheNextYear) {
    const std::vector<app::Entry> cash = {
        entry("a", true, 100, at(2026, 12, 31, 23)),
        entry("b", true, 5, at(2027, 1, 1, 0)),
    };
    const auto overview = app::monthOverview(cash, {}, app::FinanceBook(), 2026, 12);
    EXPECT_EQ(overview.income, 100);
    EXPECT_EQ(overview.balance, 100);
}

TEST(MonthOverview, OnlyExpensesGiveNegativeFigures) {
    const std::vector<app::Entry> cash = {entry("a", false, 3'000, at(2026, 5, 2))};
    const auto overview = app::monthOverview(cash, {}, app::FinanceBook(), 2026, 5);
    EXPECT_EQ(overview.cashFlow, -3'000);
    EXPECT_EQ(overview.balance, -3'000);
}

TEST(MonthOverview, OpenAmountsOfCreditEntriesOverAllDates) {
    // Clearing cashMovement is what turns each of these into a credit entry: no money has moved
    // yet, so the amount remains open.
    auto sale = entry("sale", true, 80'000, at(2024, 1, 5));
    sale.cashMovement = false;
    auto purchase = entry("buy", false, 30'000, at(2026, 6, 1));
    purchase.cashMovement = false;
    auto personal = entry("own", false, 9'999, at(2026, 6, 1), app::Usage::personal);
    personal.cashMovement = false;
    const std::vector<app::Entry> entries = {sale, purchase, personal, entry("cash", true, 1, at(2026, 6, 1))};
    const app::FinanceBook book({}, {}, entries);
    // The month asked for is February 2026, which holds none of these entries. The 2024 sale and
    // the June purchase still appear as open amounts, so those ignore the chosen month; the
    // personal 9,999 does not join toPay.
    const auto overview = app::monthOverview(book.cashEntries(), entries, book, 2026, 2);
    EXPECT_TRUE(overview.hasCredit);
    EXPECT_EQ(overview.toReceive, 80'000);
    EXPECT_EQ(overview.toPay, 30'000);
    EXPECT_TRUE(overview.showNote);
}

TEST(MonthOverview, TheNoteAppearsWithAMoneyAccountAlone) {
    app::MoneyAccount account;
    account.id = "conta-1";
    account.name = "Banco";
    // The book has an account but no entries, which separates the condition for the note from the
    // one for credit.
    const app::FinanceBook book({account}, {}, {});
    const auto overview = app::monthOverview({}, {}, book, 2026, 1);
    EXPECT_FALSE(overview.hasCredit);
    EXPECT_TRUE(overview.showNote);
}

TEST(AnnualFigures, MonthsOfTheYearWithTheBusinessShareOfExpenses) {
    auto shared = entry("p", false, 1'001, at(2026, 7, 3));
    // Half of 1,001 is 500.5, and the expected expense is 500: the fraction of a yen is dropped,
    // not rounded up.
    shared.businessPercent = 50;
    auto sharedIncome = entry("i", true, 1'001, at(2026, 7, 3));
    sharedIncome.businessPercent = 50; // income always counts whole
    const std::vector<app::Entry> entries = {
        shared, sharedIncome,
        entry("a", false, 200, at(2026, 1, 1, 0)),
        entry("b", true, 300, at(2026, 12, 31, 23)),
        entry("c", true, 9'000, at(2025, 12, 31, 23)),
        entry("d", true, 9'000, at(2026, 3, 1), app::Usage::personal),
    };
    const auto figures = app::annualFigures(entries, 2026);
    // The columns are indexed from 0, so 6 is July, 11 is December and 2 is March, where the only
    // entry is personal and leaves a zero.
    EXPECT_EQ(figures.expenses[6], 500);
    EXPECT_EQ(figures.income[6], 1'001);
    EXPECT_EQ(figures.expenses[0], 200);
    EXPECT_EQ(figures.income[11], 300);
    EXPECT_EQ(figures.income[2], 0);
    // The maximum spans both series: here it comes from July's income, as the largest expense is
    // 500. With no entries it is 0.
    EXPECT_EQ(figures.max(), 1'001);
    EXPECT_EQ(app::annualFigures({}, 2026).max(), 0);
}

TEST(MetricsSideBySide, BoundaryFollowsTheTextScale) {
    struct Case { double width; double scale; bool sideBySide; };
    // The limit is 290 times the text scale and is itself included: at 1.25 it is 362.5, so 362 is
    // too narrow and 362.5 fits.
    const std::vector<Case> cases = {
        {290, 1.0, true}, {289.9, 1.0, false}, {362, 1.25, false}, {362.5, 1.25, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " @ " << c.scale);
        EXPECT_EQ(app::metricsSideBySide(c.width, c.scale), c.sideBySide);
    }
}

// Totals may pass the record limit and are shown in full; past the 64 bits of
// a yen value they are refused, never clamped.
TEST(MonthOverview, TotalsPastTheRecordLimitAreExactAndPast64BitsRefused) {
    const std::int64_t limit = app::kMaxMoneyAmount;
    const std::int64_t top = std::numeric_limits<std::int64_t>::max();
    const std::string limitText = "Confira o valor em ienes inteiros.";
    struct Case {
        const char* name;
        std::int64_t first, second;
        bool income;
        std::string outcome; // the month's income or expenses
    };
    // The sum top - 1 plus 1 lands exactly on the largest value and must be accepted; top plus 1
    // is the first sum that must be refused, for income and expenses alike.
    const Case cases[] = {
        {"at the record limit", limit, 0, true, std::to_string(limit)},
        {"past the record limit", limit, limit, true, std::to_string(2 * limit)},
        {"at 64 bits", top - 1, 1, true, std::to_string(top)},
        {"income past 64 bits", top, 1, true, limitText},
        {"expenses past 64 bits", top, 1, false, limitText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<app::Entry> cash = {entry("a", c.income, c.first, at(2026, 3, 1)),
                                              entry("b", c.income, c.second, at(2026, 3, 2))};
        app::MonthOverview overview;
        const std::string refusal = refusalOrParseErrorOf([&] { overview = app::monthOverview(cash, {}, app::FinanceBook(), 2026, 3); });
        // One string carries either result: the total as digits when the call was accepted,
        // otherwise the refusal text.
        EXPECT_EQ(refusal == kAccepted ? std::to_string(c.income ? overview.income : overview.expenses) : refusal,
                  c.outcome);
        const std::string annual = refusalOrParseErrorOf([&] { app::annualFigures(cash, 2026); });
        EXPECT_EQ(annual, c.outcome == limitText ? limitText : kAccepted);
    }

    // A business share is a checked quotient too, even of a share above 100%.
    auto shared = entry("c", false, top / 2, at(2026, 3, 3));
    // 300% of top / 2 is about 1.5 times top, so the quotient itself does not fit. At 200% the
    // result is top - 1, because top is odd, and it must come out exact although amount times
    // percent, before dividing by 100, exceeds 64 bits.
    shared.businessPercent = 300;
    EXPECT_EQ(refusalOrParseErrorOf([&] { app::annualFigures({shared}, 2026); }), limitText);
    shared.businessPercent = 200;
    EXPECT_EQ(app::annualFigures({shared}, 2026).expenses[2], top / 2 * 2);
}

// The figures of a whole reading are gathered at once: a month whose sum
// passed 64 bits refuses when it is shown, the other months still show, and
// the balance refuses from that month on.
TEST(DashboardFigures, AMonthPast64BitsRefusesOnlyWhereItCounts) {
    const std::int64_t top = std::numeric_limits<std::int64_t>::max();
    const std::string limitText = "Confira o valor em ienes inteiros.";
    const std::vector<app::Entry> cash = {
        entry("a", true, top, at(2026, 3, 1)), entry("b", true, 1, at(2026, 3, 2)),
        entry("c", true, 700, at(2026, 2, 1)), entry("d", false, 200, at(2026, 4, 1)),
    };
    // The figures receive their entries through a visitor that calls back once per entry, not as a
    // list.
    const auto visit = [&](const std::function<void(const app::Entry&)>& each) {
        for (const app::Entry& e : cash) each(e);
    };
    const app::DashboardFigures figures(visit, cash, app::FinanceBook());
    EXPECT_EQ(figures.month(2026, 2).income, 700);
    EXPECT_EQ(figures.month(2026, 2).balance, 700);
    // March fails on its own sum, top + 1. April holds just a 200 expense but its balance runs
    // through March, and the year 2026 includes March as well. February ends before the overflow,
    // and 2025 has no entries.
    EXPECT_EQ(refusalOrParseErrorOf([&] { figures.month(2026, 3); }), limitText);
    EXPECT_EQ(refusalOrParseErrorOf([&] { figures.month(2026, 4); }), limitText);
    EXPECT_EQ(refusalOrParseErrorOf([&] { figures.year(2026); }), limitText);
    EXPECT_EQ(figures.year(2025).max(), 0);
}
