#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/reports/report_data.h"

namespace app {

// One row of a monthly grid: its translated label and thirteen value texts,
// the twelve months then the year.
struct MonthlyGridRow {
    std::string label;
    std::array<std::string, 13> values;
    std::array<bool, 13> negative{};
};

// The rows of a grid: every amount in yen, the year's column the given
// annual value of the row or else the sum of its months.
std::vector<MonthlyGridRow> monthlyGridRows(const LabelledAmounts& rows,
                                            const std::vector<std::optional<std::int64_t>>& annual = {});
// "1月" … "12月" (the same in every language) and "Ano" translated.
std::array<std::string, 13> monthlyGridHeadings();

// The size of a text in the grid's style, bold or not, laid out on one line
// or within a width (then wrapping).
struct GridTextSize {
    double width = 0;
    double height = 0;
};
using GridMeasure = std::function<GridTextSize(const std::string& text, bool bold, std::optional<double> within)>;

// The sizes of a grid for the width it has: thirteen value columns of one
// width that every value and heading fits in bold, a pinned label column
// whose labels wrap and make their rows taller.
struct MonthlyGridLayout {
    static constexpr double minColumnWidth = 112;
    static constexpr double cellPadding = 12;

    double columnWidth = minColumnWidth;
    double labelWidth = 0;
    double labelTextWidth = 1;
    double headingHeight = 44;
    std::vector<double> rowHeights;

    double contentWidth() const { return 13 * columnWidth; }
    double contentHeight() const;
    // Scrolled so that the current month is the first value column seen.
    double startOffset(int currentMonth) const { return (currentMonth - 1) * columnWidth; }
};

MonthlyGridLayout layoutMonthlyGrid(const std::vector<MonthlyGridRow>& rows, const std::string& cornerHeading,
                                    double availableWidth, const GridMeasure& measure);

// The background of a value cell, ARGB: months alternate white and light
// blue from January, the year is darker blue, a negative amount pale red.
std::uint32_t monthlyGridShade(int column, bool negative);

} // namespace app
