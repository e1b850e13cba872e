#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/store/entry.h"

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

using ManualValues = std::map<DeclarationLine, std::int64_t>;

// One year of entries summed per statement line. The vehicle stock held at
// the end of the previous year and of the year is added to the opening and
// closing inventory; household-consumption income raises own use.
class DeclarationSummary {
public:
    DeclarationSummary(const std::vector<Entry>& entries, int year, const ManualValues& manual);

    // Manual lines: the confirmed value or none. Entry lines: their sum.
    // Totals: computed with absent operands counted as 0, never none.
    std::optional<std::int64_t> value(DeclarationLine line) const;

    int year() const noexcept { return year_; }
    const std::map<DeclarationLine, std::vector<Entry>>& lineEntries() const noexcept { return lineEntries_; }
    const std::vector<Entry>& unclassified() const noexcept { return unclassified_; }
    const ManualValues& manualValues() const noexcept { return manualValues_; }

private:
    std::int64_t operand(DeclarationLine line) const { return value(line).value_or(0); }
    std::int64_t positions(std::size_t first, std::size_t last) const;

    int year_;
    std::map<DeclarationLine, std::vector<Entry>> lineEntries_;
    std::vector<Entry> unclassified_;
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
