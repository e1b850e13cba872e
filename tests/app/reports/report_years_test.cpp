/*
 * Checks that reportYears gives the local years of the entries once each, newest first, with the
 * current year added even when no entry has it, and that a usage narrows the list.
 */
#include "app/reports/report_years.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(ReportYearsTest, ReportYearsAreDistinctLocalYearsNewestFirst) {
    auto entryOn = [](core::DateTime date) {
        Entry entry;
        entry.date = date;
        return entry;
    };
    // A fixed now keeps the first lists independent of the clock. The UTC case below needs a local
    // zone such as Japan's, where 15:30 on 31 December 2024 is already 00:30 on 1 January 2025.
    const core::DateTime now = core::DateTime::local(2026, 6, 1);
    EXPECT_EQ(reportYears({}, now), std::vector<int>{2026});
    EXPECT_EQ(reportYears({entryOn(core::DateTime::local(2023, 4, 1)), entryOn(core::DateTime::local(2025, 1, 1)),
                           entryOn(core::DateTime::local(2023, 9, 9))},
                          now),
              (std::vector<int>{2026, 2025, 2023}));
    // A year ahead of now is offered too; a UTC date counts by its local year.
    EXPECT_EQ(reportYears({entryOn(core::DateTime::utc(2024, 12, 31, 15, 30)),
                           entryOn(core::DateTime::local(2027, 1, 2))},
                          now),
              (std::vector<int>{2027, 2026, 2025}));
    EXPECT_EQ(reportYears({}).front(), core::DateTime::nowLocal().year());

    Entry personal = entryOn(core::DateTime::local(2020, 5, 5));
    personal.usage = Usage::personal;
    const std::vector<Entry> mixed{entryOn(core::DateTime::local(2021, 5, 5)), personal};
    const int current = core::DateTime::nowLocal().year();
    // The other usage's year drops out.
    EXPECT_EQ(reportYears(mixed, Usage::commercial), (std::vector<int>{current, 2021}));
    EXPECT_EQ(reportYears(mixed, Usage::personal), (std::vector<int>{current, 2020}));
}

} // namespace
} // namespace app
