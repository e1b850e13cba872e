/*
 * Checks the cells that statementGrid lays out from a DeclarationSummary. One test follows amounts
 * through their text, weight, colours and keys; the other takes a year without entries and checks
 * markers and geometry, which do not need any figures.
 */
#include "app/reports/statement_grid.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "report_entries.h"

namespace app {
namespace {

using L = DeclarationLine;

// Returns the line's first amount cell, or null when it has none. The pointer leads into the given
// list, so that list must live as long as the pointer is used.
const GridCell* amountOf(const std::vector<GridCell>& cells, L line) {
    for (const auto& cell : cells)
        if (cell.kind == GridCell::Kind::amount && cell.line == line) return &cell;
    return nullptr;
}

TEST(StatementGridTest, AmountsCarryTheirStyleAndKeys) {
    AppLanguage::select("pt");
    // 100 of sales less 5000 of purchases is -4900. Bad debt gets no manual value, so its own cell
    // is empty, yet the expense total and the income result still print, counting it as nothing.
    const DeclarationSummary summary({test::bookEntry(true, 100, "売上（収入）金額", 2026),
                                      test::bookEntry(false, 5000, "仕入金額", 2026)},
                                     2026, {{L::familyDeduction, 0}, {L::depreciation, 0}});
    const auto cells = statementGrid(summary);
    struct Case {
        L line;
        std::string text;
        bool bold;
        std::uint32_t color, background;
    };
    const std::vector<Case> cases{
        {L::sales, "¥ 100", false, 0xFF000000, 0},
        {L::grossResult, "−¥ 4.900", true, 0xFF9C2020, 0xFFFFE5E5},
        {L::expenseTotal, "¥ 0", true, 0xFF000000, 0},
        {L::incomeResult, "−¥ 4.900", true, 0xFF9C2020, 0xFFFFE5E5},
    };
    for (const auto& c : cases) {
        const auto* cell = amountOf(cells, c.line);
        ASSERT_TRUE(cell) << lineInfo(c.line).name;
        EXPECT_EQ(std::tuple(cell->text, cell->bold, cell->color, cell->background),
                  std::tuple(c.text, c.bold, c.color, c.background))
            << lineInfo(c.line).name;
    }
    EXPECT_EQ(amountOf(cells, L::sales)->key, "declaracao-①");
    EXPECT_TRUE(amountOf(cells, L::badDebt)->text.empty()); // pending: an empty cell without a key
    EXPECT_TRUE(amountOf(cells, L::badDebt)->key.empty());

    const DeclarationSummary positive({test::bookEntry(true, 100, "売上（収入）金額", 2026)}, 2026, {});
    // A positive income result has a colour of its own, neither black nor the one for negatives.
    // The temporary grid lives until the statement ends, long enough for the pointer.
    EXPECT_EQ(amountOf(statementGrid(positive), L::incomeResult)->color, 0xFFA22320u);
}

TEST(StatementGridTest, GridGeometryMarkersAndBlankRows) {
    const auto cells = statementGrid(DeclarationSummary({}, 2026, {}));
    std::vector<std::string> markers;
    for (const auto& cell : cells)
        if (cell.kind == GridCell::Kind::marker) markers.push_back(cell.key);
    ASSERT_EQ(markers.size(), 38u);
    EXPECT_EQ(markers[0], "marcador-1");
    EXPECT_EQ(markers[17], "marcador-ヲ");
    EXPECT_EQ(markers[37], "marcador-21");
    // Marker keys use this plain form: a circled number becomes digits and kana stay as they are.
    EXPECT_EQ(plainMarker("⑳"), "20");
    EXPECT_EQ(plainMarker("イ"), "イ");
    // The copied value has an ASCII minus and neither yen mark nor separators, unlike the text in
    // the cell.
    EXPECT_EQ(copiedValue(-12345), "-12345");
    double bottom = 0;
    for (const auto& cell : cells) {
        // The tolerance absorbs rounding in the sum of position and width.
        EXPECT_LE(cell.x + cell.width, statementGridWidth + 1e-9);
        bottom = std::max(bottom, cell.y + cell.height);
    }
    EXPECT_DOUBLE_EQ(bottom, statementGridHeight);
    const auto* gross = amountOf(cells, L::grossResult);
    // Nine steps of 44 below 38 put the row at 434.
    EXPECT_EQ(std::tuple(gross->x, gross->y, gross->width), std::tuple(289.0, 38.0 + 44 * 9, 122.0));
    for (const auto& cell : cells) {
        if (cell.kind == GridCell::Kind::description && cell.line == L::grossResult) {
            EXPECT_EQ(cell.x, 0);
        }
    }
}

} // namespace
} // namespace app
