#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/store/finance.h"
#include "app/store/entry.h"

namespace app {

// The figures of one month of the business's books, from the cash view
// (money actually moved) and, for the open amounts, from the entries.
struct MonthOverview {
    std::int64_t income = 0;
    std::int64_t expenses = 0;
    std::int64_t cashFlow = 0;
    // Every cash movement before the end of the month, from the first one.
    std::int64_t balance = 0;
    // Sales or purchases on credit exist: the open amounts are shown.
    bool hasCredit = false;
    std::int64_t toPay = 0;
    std::int64_t toReceive = 0;
    // The note on what the cash view means.
    bool showNote = false;
};

// cashEntries: the commercial entries of the finance book's cash view;
// entries: all entries (only the commercial ones count).
MonthOverview monthOverview(const std::vector<Entry>& cashEntries, const std::vector<Entry>& entries,
                            const FinanceBook& finance, int year, int month);

// Income and expenses of each month of a year by the entries' own dates;
// an expense counts only its business share.
struct AnnualFigures {
    std::array<std::int64_t, 12> income{};
    std::array<std::int64_t, 12> expenses{};
    std::int64_t max() const;
};

AnnualFigures annualFigures(const std::vector<Entry>& entries, int year);

// Whether two metric boxes fit side by side in a card of that width.
bool metricsSideBySide(double width, double textScale);

} // namespace app
