/*
 * Turns monthly amounts into rows of yen text, lays rows out with a text measurer passed in as a
 * function, and checks the resulting sizes, shades and icon markup. The measurer has fixed
 * metrics, so the expected widths and heights can be worked out by hand without fonts. In the
 * values, headings and shades, indexes 0 to 11 are the months and 12 is the year.
 */
#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/reports/monthly_grid_layout.h"
#include "app/reports/workspace_page.h"
#include "app/shell/balance_style.h"

namespace app {
namespace {

// Every character 7 wide (8 in bold), lines 18 high; within a width the text
// wraps at whole characters.
GridTextSize measure(const std::string& text, bool bold, std::optional<double> within) {
    // size() counts bytes, so ¥ counts as two and the minus sign − as three; the widths expected
    // below rely on this.
    const double each = bold ? 8 : 7;
    const double natural = each * static_cast<double>(text.size());
    if (!within || natural <= *within) return {natural, 18};
    // Allowing at least one character per line keeps the divisor above zero when the width is
    // narrower than a character. For 40 characters within 160.9, 160.9 / 7 gives 22 per line, so
    // two lines and a height of 36.
    const double perLine = std::max(1.0, std::floor(*within / each));
    return {*within, 18 * std::ceil(static_cast<double>(text.size()) / perLine)};
}

TEST(MonthlyGridLayoutTest, RowsCarryYenTextsAndTheYearIsTheAnnualValueOrTheSum) {
    AppLanguage::select("pt");
    MonthlyAmounts months{};
    months[0] = 1'000;
    months[2] = -300;
    // The second list pairs with the rows by position. The first row has no annual value, so its
    // year is the sum, 1,000 − 300 = 700; the second shows 5 although its months also add up to
    // 700.
    const auto rows = monthlyGridRows({{"Receitas", months}, {"Saldo acumulado", months}}, {std::nullopt, 5});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].values[0], "¥ 1.000");
    EXPECT_EQ(rows[0].values[2], "−¥ 300");
    EXPECT_TRUE(rows[0].negative[2]);
    EXPECT_FALSE(rows[0].negative[0]);
    EXPECT_EQ(rows[0].values[12], "¥ 700") << "the sum of the months";
    EXPECT_EQ(rows[1].values[12], "¥ 5") << "the annual value given";
    const auto headings = monthlyGridHeadings();
    EXPECT_EQ(headings[0], "1月");
    EXPECT_EQ(headings[11], "12月");
    EXPECT_EQ(headings[12], "Ano");
}

TEST(MonthlyGridLayoutTest, ColumnsOfOneWidthAndLabelsThatWrapIntoTallerRows) {
    MonthlyAmounts months{};
    struct Case {
        const char* name;
        std::string label;
        std::int64_t amount;
        double width;
        double columnWidth, labelWidth;
        double rowHeight;
    };
    // The sample "−¥ 1.234.567" is 15 bytes: 120 in bold, 144 with the padding.
    const std::vector<Case> cases{
        {"short label, wide window", "Receitas", 10, 1600, 144, 222, 46},
        {"phone width", "Receitas", 10, 430, 144, 184.9, 46},
        // 40 characters within 184.9 − 24 wrap onto two lines of 22: 36 + 16 = 52, (36 + 4) / 0.65 = 61.5.
        {"long label wraps", std::string(40, 'x'), 10, 430, 144, 184.9, 40 / 0.65},
        // A larger amount than the sample widens every column: "¥ 123.456.789.012" is 18 bytes.
        {"wide amount", "Receitas", 123'456'789'012, 1600, 18 * 8 + 24, 222, 46},
    };
    for (const auto& c : cases) {
        months[0] = c.amount;
        const auto layout =
            layoutMonthlyGrid(monthlyGridRows({{c.label, months}}), "Categoria", c.width, measure);
        EXPECT_DOUBLE_EQ(layout.columnWidth, c.columnWidth) << c.name;
        // 184.9 is 0.43 of 430, a product that need not be exact in binary, hence the tolerance.
        // At 1600 the label stays at 222 instead of growing to 688.
        EXPECT_NEAR(layout.labelWidth, c.labelWidth, 1e-9) << c.name;
        ASSERT_EQ(layout.rowHeights.size(), 1u);
        // A one-line label needs 18 + 16 = 34, less than the 46 expected, so 46 acts as the least
        // height of a row.
        EXPECT_NEAR(layout.rowHeights[0], c.rowHeight, 1e-9) << c.name;
        EXPECT_DOUBLE_EQ(layout.headingHeight, 44) << c.name;
        EXPECT_DOUBLE_EQ(layout.contentWidth(), 13 * layout.columnWidth);
        EXPECT_DOUBLE_EQ(layout.contentHeight(), 44 + layout.rowHeights[0]);
        EXPECT_DOUBLE_EQ(layout.startOffset(3), 2 * layout.columnWidth) << "March is the first column seen";
    }
    // Nothing measured narrow keeps the least width of a column.
    const auto narrow = layoutMonthlyGrid({}, "Categoria", 900, [](const std::string&, bool, std::optional<double>) {
        return GridTextSize{10, 10};
    });
    EXPECT_DOUBLE_EQ(narrow.columnWidth, 112);
}

TEST(MonthlyGridLayoutTest, ShadesAlternateFromJanuaryTheYearIsDarkerANegativeIsPaleRed) {
    EXPECT_EQ(monthlyGridShade(0, false), 0xFFFFFFFFu);
    EXPECT_EQ(monthlyGridShade(1, false), 0xFFE6F2FCu);
    EXPECT_EQ(monthlyGridShade(10, false), 0xFFFFFFFFu);
    EXPECT_EQ(monthlyGridShade(11, false), 0xFFE6F2FCu);
    EXPECT_EQ(monthlyGridShade(12, false), 0xFFCFE3F5u);
    // A negative year takes the negative background in place of its own darker shade.
    EXPECT_EQ(monthlyGridShade(12, true), negativeBalanceBackground);
}

TEST(WorkspaceIconTest, EachPageIsOneUnfilledRoundStrokedPath) {
    const std::vector<std::pair<WorkspacePage, std::string>> paths{
        {WorkspacePage::tables, "M3 4h18v16H3z M3 9h18 M3 14h18 M9 4v16 M15 4v16"},
        {WorkspacePage::reports, "M6 3h8l4 4v14H6z M14 3v5h4 M9 17v-3 M12 17v-5 M15 17v-7"},
        {WorkspacePage::declaration, "M5 3h9l4 4v14H5z M14 3v5h4 M8 11h7 M8 14h7 M8 17h5"},
    };
    for (const auto& [page, path] : paths) {
        const std::string svg = workspaceIconSvg(page);
        EXPECT_NE(svg.find("viewBox=\"0 0 24 24\""), std::string::npos);
        EXPECT_NE(svg.find("xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
        // The closing quote is part of the search, so a path with further strokes after the
        // expected ones does not match.
        EXPECT_NE(svg.find("d=\"" + path + "\""), std::string::npos) << path;
        for (const char* part : {"fill=\"none\"", "stroke-width=\"1.65\"", "stroke-linecap=\"round\"",
                                 "stroke-linejoin=\"round\""})
            EXPECT_NE(svg.find(part), std::string::npos) << part;
    }
}

} // namespace
} // namespace app
