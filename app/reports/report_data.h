#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <iterator>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/store/entry.h"
#include "app/store/entry_view.h"

namespace app {

// The 33 lines of the white-return income statement (収支内訳書), in the
// order of the form. Totals select their operands by position, so the order
// is part of the meaning.
enum class DeclarationLine {
    sales, ownUse, otherIncome, revenueTotal, openingInventory, purchases, purchaseSubtotal,
    closingInventory, costOfSales, grossResult, wages, outsourcing, depreciation, badDebt, rent,
    interest, taxes, shipping, utilities, travel, communications, advertising, representation,
    insurance, repairs, supplies, benefits, miscellaneous, otherExpenseTotal, expenseTotal,
    beforeDeduction, familyDeduction, incomeResult,
};

inline constexpr std::size_t declarationLineCount = 33;

struct DeclarationLineInfo {
    std::string_view name;       // the enum's name, as stored in preparation keys
    std::string_view marker;     // "①" … "㉑" or a katakana letter
    std::string_view portuguese; // the label translated for people
    std::string_view japanese;   // the form's label; the account key of entry lines
    std::optional<bool> income;  // set on the lines fed by entries
    std::string_view formula;    // set on the eight total lines
};

const DeclarationLineInfo& lineInfo(DeclarationLine line) noexcept;
const std::array<DeclarationLine, declarationLineCount>& declarationLines() noexcept;
std::optional<DeclarationLine> lineNamed(std::string_view name) noexcept;
inline bool isEntryLine(DeclarationLine line) noexcept { return lineInfo(line).income.has_value(); }
inline bool isTotalLine(DeclarationLine line) noexcept { return !lineInfo(line).formula.empty(); }
inline bool isManualLine(DeclarationLine line) noexcept { return !isEntryLine(line) && !isTotalLine(line); }
// The label in the user's language (the form's own label in Japanese).
std::string lineLabel(DeclarationLine line);

// The entries a report covers: a local year and optionally a month, a side,
// an activity and an account key. An entry without the activity or key never
// matches a filter that sets it.
struct ReportFilter {
    int year = 0;
    std::optional<int> month{};
    std::optional<bool> isIncome{};
    std::optional<std::string> activityId{};
    std::optional<std::string> category{};

    bool matches(const Entry& entry) const;
};

std::int64_t totalOf(const std::vector<Entry>& entries);

// The entry as it counts on the statement: an expense with a business share
// reduced to that share, truncated toward zero; anything else unchanged.
Entry deductibleEntry(const Entry& entry);
// Its amount alone.
std::int64_t deductibleAmount(const Entry& entry);

using ManualValues = std::map<DeclarationLine, std::int64_t>;

std::int64_t totalOf(const EntryRefs& entries);

// One year of entries placed on the statement's lines: the part of the
// summary that follows the entries alone. Linear in the entries, so it is
// built once per list of entries (on a worker for big books) and shared by
// every summary of the typed values over it.
class StatementEntries {
public:
    // Copies the year's entries; a list given whole is moved from instead.
    StatementEntries(const std::vector<Entry>& entries, int year);
    StatementEntries(std::vector<Entry>&& entries, int year);
    // Over a view it keeps: only the entries that count reduced are copied.
    StatementEntries(std::shared_ptr<const EntryView> entries, int year);
    // Its lines point into the entries it holds.
    StatementEntries(const StatementEntries&) = delete;
    StatementEntries& operator=(const StatementEntries&) = delete;

    int year() const noexcept { return year_; }
    // The year's entries of each line as they count on the statement.
    const std::map<DeclarationLine, EntryRefs>& lineEntries() const noexcept { return lineEntries_; }
    const EntryRefs& unclassified() const noexcept { return unclassified_; }
    bool unclassifiedOn(bool isIncome) const noexcept { return isIncome ? unclassifiedIncome_ : unclassifiedExpense_; }
    // The sum of an entry line's entries (0 for a line without any).
    std::int64_t lineTotal(DeclarationLine line) const;
    // Household consumption of the year, and the vehicle stock held at the
    // end of the previous year and of the year.
    std::int64_t ownUse() const noexcept { return ownUse_; }
    std::int64_t openingStock() const noexcept { return openingStock_; }
    std::int64_t closingStock() const noexcept { return closingStock_; }

private:
    // Places the year's entries among the given ones on their lines.
    template <class Entries>
    void place(Entries& entries);

    int year_;
    // The year's entries as they count (copies, or the whole list given), or
    // the view they lie in.
    std::vector<Entry> held_;
    std::shared_ptr<const EntryView> view_;
    // The view's expenses with a business share, reduced to it.
    std::deque<Entry> reduced_;
    std::map<DeclarationLine, EntryRefs> lineEntries_;
    // Each line's sum; none where it passes 64 bits (the sum then refuses
    // when it is asked for, as it always did).
    std::map<DeclarationLine, std::optional<std::int64_t>> totals_;
    EntryRefs unclassified_;
    bool unclassifiedIncome_ = false;
    bool unclassifiedExpense_ = false;
    std::int64_t ownUse_ = 0;
    std::int64_t openingStock_ = 0;
    std::int64_t closingStock_ = 0;
};

// One year of entries summed per statement line. The vehicle stock held at
// the end of the previous year and of the year is added to the opening and
// closing inventory; household-consumption income raises own use. Copies
// share the year's entries.
class DeclarationSummary {
public:
    DeclarationSummary(const std::vector<Entry>& entries, int year, const ManualValues& manual);
    DeclarationSummary(std::vector<Entry>&& entries, int year, const ManualValues& manual);
    // Over entries placed already: only the typed values are applied.
    DeclarationSummary(std::shared_ptr<const StatementEntries> entries, const ManualValues& manual);

    // Manual lines: the confirmed value or none. Entry lines: their sum.
    // Totals: computed with absent operands counted as 0, never none.
    std::optional<std::int64_t> value(DeclarationLine line) const;

    int year() const noexcept { return entries_->year(); }
    const std::map<DeclarationLine, EntryRefs>& lineEntries() const noexcept { return entries_->lineEntries(); }
    const EntryRefs& unclassified() const noexcept { return entries_->unclassified(); }
    // Whether an income (or an expense) of the year is unclassified.
    bool unclassifiedOn(bool isIncome) const noexcept { return entries_->unclassifiedOn(isIncome); }
    const ManualValues& manualValues() const noexcept { return manualValues_; }
    const std::shared_ptr<const StatementEntries>& entries() const noexcept { return entries_; }

private:
    std::int64_t operand(DeclarationLine line) const { return value(line).value_or(0); }
    std::int64_t positions(std::size_t first, std::size_t last) const;

    std::shared_ptr<const StatementEntries> entries_;
    ManualValues manualValues_;
};

using MonthlyAmounts = std::array<std::int64_t, 12>;
using LabelledAmounts = std::vector<std::pair<std::string, MonthlyAmounts>>;

// A year's income and expenses per month and per row label, with the
// running balance carried from every earlier year.
struct AnnualTable {
    AnnualTable(const std::vector<Entry>& entries, int year, const std::function<std::string(const Entry&)>& labelOf);

    MonthlyAmounts income{};
    MonthlyAmounts expense{};
    LabelledAmounts incomeByLabel;  // in the order each label first occurs
    LabelledAmounts expenseByLabel;
    MonthlyAmounts previousBalance{};
    MonthlyAmounts accumulatedBalance{};
};

} // namespace app
