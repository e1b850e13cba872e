/*
 * Turns labelled monthly amounts into display rows and works out the sizes and shades of the grid
 * that shows them. Rows come first, since the layout measures their finished texts through the
 * caller's measure function. Column indexes run from 0 for January to 11 for December, with 12 for
 * the year, in values, headings and shades alike.
 */
#include "app/reports/monthly_grid_layout.h"

#include <algorithm>

#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/shell/balance_style.h"
#include "app/store/finance.h"

namespace app {
namespace {

// The widest amount a grid is expected to show, measured like a value.
constexpr const char* sampleAmount = "−¥ 1.234.567";

// A row as tall as its text wants, within the wrapped label's own rule.
double rowHeightFor(double textHeight, double least) {
    // The last term overtakes the second once the text is taller than about 18.3: a height of 40
    // gives 56 against 67.7, so the row becomes 67.7.
    return std::max({least, textHeight + 16, (textHeight + 4) / 0.65});
}

} // namespace

std::vector<MonthlyGridRow> monthlyGridRows(const LabelledAmounts& rows,
                                            const std::vector<std::optional<std::int64_t>>& annual) {
    std::vector<MonthlyGridRow> out;
    out.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        MonthlyGridRow row;
        row.label = tr(rows[r].first);
        std::int64_t sum = 0;
        for (std::size_t m = 0; m < 13; ++m) {
            std::int64_t value;
            if (m < 12) {
                value = rows[r].second[m];
                sum = addYen(sum, value);
            } else {
                // An annual list shorter than the rows, or an empty item in it, falls back to the
                // sum; a given 0 counts as a value and is shown.
                value = r < annual.size() && annual[r] ? *annual[r] : sum;
            }
            row.values[m] = yen(value);
            // The sign is kept beside the text so that shading need not parse the formatted
            // amount.
            row.negative[m] = value < 0;
        }
        out.push_back(std::move(row));
    }
    return out;
}

std::array<std::string, 13> monthlyGridHeadings() {
    std::array<std::string, 13> headings;
    for (int m = 1; m <= 12; ++m) headings[static_cast<std::size_t>(m - 1)] = std::to_string(m) + "月";
    headings[12] = tr("Ano");
    return headings;
}

double MonthlyGridLayout::contentHeight() const {
    double height = headingHeight;
    for (double row : rowHeights) height += row;
    return height;
}

MonthlyGridLayout layoutMonthlyGrid(const std::vector<MonthlyGridRow>& rows, const std::string& cornerHeading,
                                    double availableWidth, const GridMeasure& measure) {
    MonthlyGridLayout layout;
    const double padding = 2 * MonthlyGridLayout::cellPadding;
    auto fit = [&](const std::string& text) {
        // The width starts at minColumnWidth and only grows, so one width ends up holding the
        // sample, every heading and every value.
        layout.columnWidth = std::max(layout.columnWidth, measure(text, true, std::nullopt).width + padding);
    };
    fit(sampleAmount);
    for (const std::string& heading : monthlyGridHeadings()) fit(heading);
    for (const auto& row : rows)
        for (const std::string& value : row.values) fit(value);

    // One line of a value sets the floor for all rows: a height of 20 gives 36, so 46 stands.
    const double leastRow = std::max(46.0, measure(sampleAmount, false, std::nullopt).height + 16);
    // The label column takes 43% of the width up to 222: 400 available gives 172, of which 148 is
    // left for text after padding.
    layout.labelWidth = std::min(222.0, 0.43 * std::max(0.0, availableWidth));
    layout.labelTextWidth = std::max(1.0, layout.labelWidth - padding);
    layout.headingHeight = rowHeightFor(measure(cornerHeading, true, layout.labelTextWidth).height, 44);
    layout.rowHeights.reserve(rows.size());
    for (const auto& row : rows)
        layout.rowHeights.push_back(rowHeightFor(measure(row.label, false, layout.labelTextWidth).height, leastRow));
    return layout;
}

std::uint32_t monthlyGridShade(int column, bool negative) {
    // Tested first, so a negative year total gets the negative shade too.
    if (negative) return negativeBalanceBackground;
    if (column == 12) return 0xFFCFE3F5;
    return column % 2 == 1 ? 0xFFE6F2FC : 0xFFFFFFFF;
}

} // namespace app
