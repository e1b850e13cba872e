/*
 * Checks how book entries are narrowed to a period and ordered for the cash flow report, how a
 * filter is reduced to one month, how a period is written, and how filter choices are gathered
 * from entries. The report's entries are handed over out of order, so the order seen comes from
 * the code under test.
 */
#include "app/reports/cash_flow_report.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/reports/report_entries.h"

namespace app {
namespace {

using test::bookEntry;

TEST(CashFlowReportTest, IncomeFirstThenExpensesEachOldestFirst) {
    const Entry lateSale = bookEntry(true, 300, "売上（収入）金額", 2026, 3, 20);
    const Entry earlyRent = bookEntry(false, 50, "地代家賃", 2026, 3, 2);
    const Entry earlySale = bookEntry(true, 100, "売上（収入）金額", 2026, 3, 5);
    const Entry otherMonth = bookEntry(true, 999, "売上（収入）金額", 2026, 4, 1);
    const Entry lateRent = bookEntry(false, 70, "地代家賃", 2026, 3, 28);
    // Income precedes expenses whatever the dates: the sale of the 20th comes before the rent of
    // the 2nd. Within each group the date decides, not the amount. April's entry falls outside the
    // month and is dropped.
    const auto report = cashFlowReport({lateRent, lateSale, earlyRent, otherMonth, earlySale}, ReportFilter{2026, 3});
    std::vector<std::string> ids;
    for (const Entry& e : report) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::string>{earlySale.id, lateSale.id, earlyRent.id, lateRent.id}));
    EXPECT_TRUE(cashFlowReport({otherMonth}, ReportFilter{2026, 3}).empty());
}

TEST(CashFlowReportTest, MonthlyFilterKeepsYearAndMonthAndDropsTheRest) {
    struct Case {
        ReportFilter filter;
        int currentMonth;
        int month;
    };
    const Case cases[] = {
        {ReportFilter{2025}, 6, 6},                                            // no month: the current one
        {ReportFilter{2025, 3, false, std::string("a"), std::string("b")}, 6, 3}, // its own month
    };
    for (const auto& c : cases) {
        const ReportFilter monthly = monthlyReportFilter(c.filter, c.currentMonth);
        EXPECT_EQ(monthly.year, 2025);
        EXPECT_EQ(monthly.month, c.month);
        // The activity and category are tested for presence, so even an empty string left in the
        // filter would fail here.
        EXPECT_FALSE(monthly.isIncome || monthly.activityId || monthly.category);
    }
}

TEST(CashFlowReportTest, PeriodIsTheMonthOrTheYear) {
    AppLanguage::select("pt");
    EXPECT_EQ(reportPeriod(ReportFilter{2026, 3}), "03/2026");
    EXPECT_EQ(reportPeriod(ReportFilter{2026, 11}), "11/2026");
    EXPECT_EQ(reportPeriod(ReportFilter{2026}), "Ano 2026");
}

TEST(CashFlowReportTest, FilterChoicesListEachIdOnceWithItsLastLabel) {
    Entry a1 = bookEntry(true, 1, "x", 2026), b = bookEntry(true, 1, "x", 2026), a2 = bookEntry(true, 1, "x", 2026);
    Entry none = bookEntry(true, 1, "x", 2026);
    a1.activityId = "a";
    a1.description = "first name";
    b.activityId = "b";
    b.description = "bee";
    a2.activityId = "a";
    a2.description = "renamed";
    // The id "a" occurs twice: it keeps the place of its first entry but takes the description of
    // the later one. The entry without an activity yields no choice.
    const auto choices = filterChoices(
        {a1, none, b, a2}, [](const Entry& e) { return e.activityId; }, [](const Entry& e) { return e.description; });
    EXPECT_EQ(choices, (std::vector<FilterChoice>{{"a", "renamed"}, {"b", "bee"}}));
}

} // namespace
} // namespace app
