#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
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

// Income and expenses of each month of a year by the entries' own dates;
// an expense counts only its business share.
struct AnnualFigures {
    std::array<std::int64_t, 12> income{};
    std::array<std::int64_t, 12> expenses{};
    std::int64_t max() const;
};

// The dashboard's figures of every month and year of the books, gathered in
// one pass over them (off the UI thread, with the other views of a reading);
// asking for one month or year then only looks them up. Sums are checked as
// they are gathered; one that passed 64 bits refuses when it is asked for,
// as summing at that moment would.
class DashboardFigures {
public:
    // cash: the entries of the finance book's cash view; entries: all
    // entries. Only the commercial ones count.
    DashboardFigures(const std::function<void(const std::function<void(const Entry&)>&)>& cash,
                     const std::vector<Entry>& entries, const FinanceBook& finance);
    DashboardFigures() = default;

    MonthOverview month(int year, int month) const;
    AnnualFigures year(int year) const;

    // Brings the figures up to a change of a few records without a pass over
    // the books: sign 1 adds a record's share, -1 takes it away. A cash entry
    // is one the finance book's cash view hands over; an entry counts with
    // what is still open of it in finance.
    void addCash(const Entry& cashEntry, int sign);
    void addEntry(const Entry& entry, const FinanceBook& finance, int sign);
    // The note follows the accounts as well as the entries on credit.
    void setHasAccounts(bool hasAccounts) { showNote_ = credits_ > 0 || hasAccounts; }
    // No sum passed 64 bits: a change can be added and taken away exactly.
    bool exact() const;

private:
    // A running sum of yen; none once it passed 64 bits.
    using Sum = std::optional<std::int64_t>;
    struct MonthCash {
        Sum income = 0;
        Sum expenses = 0;
        Sum net = 0;
    };
    struct Year {
        std::array<Sum, 12> income;
        std::array<Sum, 12> expenses;
        Year() {
            income.fill(0);
            expenses.fill(0);
        }
    };
    static void add(Sum& sum, std::int64_t amount);
    static void subtract(Sum& sum, std::int64_t amount);

    std::map<std::int64_t, MonthCash> cash_; // by year * 12 + month - 1
    std::map<int, Year> years_;
    // The commercial entries on credit.
    std::size_t credits_ = 0;
    Sum toPay_ = 0;
    Sum toReceive_ = 0;
    bool showNote_ = false;
};

// cashEntries: the commercial entries of the finance book's cash view;
// entries: all entries (only the commercial ones count).
MonthOverview monthOverview(const std::vector<Entry>& cashEntries, const std::vector<Entry>& entries,
                            const FinanceBook& finance, int year, int month);

AnnualFigures annualFigures(const std::vector<Entry>& entries, int year);

// Whether two metric boxes fit side by side in a card of that width.
bool metricsSideBySide(double width, double textScale);

} // namespace app
