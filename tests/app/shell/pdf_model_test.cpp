/*
 * Checks the arithmetic that places PDF content, working on sizes in points without drawing
 * anything. Small helpers build BlockMetrics for text, tables, spacers and page breaks, and
 * layoutPages turns a list of them into pages of items. Each item names its block by index, its
 * height and its y on the page, and for a table the run of rows it shows. The other tests cover
 * the steps around this: page formats, column widths, font fitting and the page header.
 */
#include "app/shell/pdf_model.h"

#include <gtest/gtest.h>

#include "core/errors.h"

namespace app::pdf {
namespace {

BlockMetrics block(double height) {
    BlockMetrics m;
    m.height = height;
    return m;
}

// An empty row list is allowed and describes a table that has only its header.
BlockMetrics table(double header, std::vector<double> rows) {
    BlockMetrics m;
    m.isTable = true;
    m.headerHeight = header;
    m.rowHeights = std::move(rows);
    return m;
}

BlockMetrics spacer(double height) {
    auto m = block(height);
    m.isSpacer = true;
    return m;
}

BlockMetrics pageBreak() {
    BlockMetrics m;
    m.isPageBreak = true;
    return m;
}

// Landscape swaps the two sides of the page, and the content area loses a margin of 56.69 on both
// ends of each side.
TEST(PdfModelTest, A4FormatsAndContentArea) {
    const auto portrait = PageFormat::a4(Orientation::portrait);
    const auto landscape = PageFormat::a4(Orientation::landscape);
    EXPECT_DOUBLE_EQ(portrait.width, 595.28);
    EXPECT_DOUBLE_EQ(landscape.width, 841.89);
    EXPECT_DOUBLE_EQ(landscape.height, 595.28);
    EXPECT_NEAR(landscape.contentWidth(), 841.89 - 2 * 56.69, 1e-9);
    EXPECT_NEAR(portrait.contentHeight(), 841.89 - 2 * 56.69, 1e-9);
}

// The fixed columns take 150 of the 450 points. The remaining 300 are divided by the 4 shares, so
// the columns get 75 and 3 × 75 = 225.
TEST(PdfModelTest, ColumnWidthsShareWhatFixedColumnsLeave) {
    const auto widths = resolveColumnWidths(
        {ColumnWidth::points(100), ColumnWidth::share(1), ColumnWidth::share(3), ColumnWidth::points(50)}, 450);
    ASSERT_EQ(widths.size(), 4u);
    EXPECT_DOUBLE_EQ(widths[0], 100);
    EXPECT_DOUBLE_EQ(widths[1], 75);
    EXPECT_DOUBLE_EQ(widths[2], 225);
    EXPECT_DOUBLE_EQ(widths[3], 50);

    // Fixed columns may fill the width exactly, as long as no share column still needs room.
    const auto onlyFixed = resolveColumnWidths({ColumnWidth::points(40), ColumnWidth::points(60)}, 100);
    EXPECT_DOUBLE_EQ(onlyFixed[1], 60);
}

// The last case differs from the allowed exact fill only by its share column, which would be left
// with a width of zero.
TEST(PdfModelTest, ColumnWidthsRefuseImpossibleTables) {
    struct Case {
        const char* name;
        std::vector<ColumnWidth> columns;
        double available;
    };
    const std::vector<Case> cases{
        {"no columns", {}, 100},
        {"zero ratio", {ColumnWidth::share(0)}, 100},
        {"negative width", {ColumnWidth::points(-5), ColumnWidth::share(1)}, 100},
        {"fixed wider than room", {ColumnWidth::points(120)}, 100},
        {"no room left for ratio columns", {ColumnWidth::points(100), ColumnWidth::share(1)}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(resolveColumnWidths(c.columns, c.available), core::ArgumentError);
    }
}

// The arguments are the wanted size, the text's width at that size, the room and the smallest
// size. A width of 200 in a room of 100 halves 10 to 5; a width of 1000 would give 1, which is
// raised to the minimum of 4.
TEST(PdfModelTest, FittedFontSizeShrinksOnlyWhatOverflows) {
    EXPECT_DOUBLE_EQ(fittedFontSize(10, 80, 100, 4), 10);
    EXPECT_DOUBLE_EQ(fittedFontSize(10, 200, 100, 4), 5);
    EXPECT_DOUBLE_EQ(fittedFontSize(10, 1000, 100, 4), 4);
    EXPECT_EQ(pageNumberLabel(3, 12), "3 / 12");
}

TEST(PdfModelTest, BlocksFlowToTheNextPageWhenTheyDoNotFit) {
    // The first two blocks end at 90, and the third would end at 110, so it opens the second page.
    // The last does not fit below it and gets a third page.
    const auto pages = layoutPages({block(60), block(30), block(20), block(150)}, 100);
    ASSERT_EQ(pages.size(), 3u);
    ASSERT_EQ(pages[0].items.size(), 2u);
    EXPECT_DOUBLE_EQ(pages[0].items[1].y, 60);
    ASSERT_EQ(pages[1].items.size(), 1u);
    EXPECT_EQ(pages[1].items[0].block, 2u);
    EXPECT_DOUBLE_EQ(pages[1].items[0].y, 0);
    // Taller than a page: alone on its own page, not lost and not looping.
    ASSERT_EQ(pages[2].items.size(), 1u);
    EXPECT_EQ(pages[2].items[0].block, 3u);
}

TEST(PdfModelTest, SpacersAndPageBreaks) {
    // The spacer moves the next block from 50 to 70 but leaves no item of its own, which is why
    // that block is items[1].
    const auto pages = layoutPages({block(50), spacer(20), block(20), pageBreak(), pageBreak(), spacer(10), block(10)}, 100);
    ASSERT_EQ(pages.size(), 2u) << "a second break on an empty page adds no blank page";
    EXPECT_DOUBLE_EQ(pages[0].items[1].y, 70);
    ASSERT_EQ(pages[1].items.size(), 1u);
    EXPECT_DOUBLE_EQ(pages[1].items[0].y, 0) << "a spacer at the top of a page is dropped";

    // A document without blocks still has one page, while a page without height is refused.
    EXPECT_EQ(layoutPages({}, 100).size(), 1u);
    EXPECT_THROW(layoutPages({block(1)}, 0), core::ArgumentError);
}

TEST(PdfModelTest, TableRowsSplitAcrossPagesWithTheHeaderOnEach) {
    // 10 points of header and 4 rows of 20 fill a page of 90 exactly.
    const auto pages = layoutPages({block(5), table(10, std::vector<double>(10, 20))}, 90);
    ASSERT_EQ(pages.size(), 3u);
    std::size_t expectedFirst = 0;
    std::size_t rows = 0;
    for (const auto& page : pages) {
        // The last item is used because the first page holds the text block ahead of the table.
        const auto& run = page.items.back();
        EXPECT_EQ(run.block, 1u);
        // endRow is one past the last row shown, so the next run has to begin exactly there;
        // otherwise a row would be lost or printed twice.
        EXPECT_EQ(run.firstRow, expectedFirst);
        EXPECT_DOUBLE_EQ(run.height, 10 + 20.0 * (run.endRow - run.firstRow));
        // The tolerance allows for rounding on a page that is filled exactly.
        EXPECT_LE(run.y + run.height, 90 + 1e-9);
        expectedFirst = run.endRow;
        rows += run.endRow - run.firstRow;
    }
    EXPECT_EQ(rows, 10u);
    EXPECT_EQ(pages[0].items.back().endRow, 3u); // 5 + 10 + 3 × 20 = 75
    EXPECT_EQ(pages[1].items.back().endRow, 7u);
}

TEST(PdfModelTest, TableStartsOnANewPageWhenNotEvenOneRowFits) {
    // Header and first row would end at 70 + 10 + 20 = 100, beyond 90. The whole table moves, so
    // that no header is left alone at the foot of the page.
    const auto pages = layoutPages({block(70), table(10, {20, 20})}, 90);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].items.size(), 1u);
    EXPECT_EQ(pages[1].items[0].firstRow, 0u);
    EXPECT_EQ(pages[1].items[0].endRow, 2u);
}

TEST(PdfModelTest, AHeadingMovesWithItsTable) {
    // 60 + 15 leaves 15: room for the heading but not for the header and a row.
    const auto pages = layoutPages({block(60), block(15), table(10, {20, 20})}, 90);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].items.size(), 1u);
    ASSERT_EQ(pages[1].items.size(), 2u);
    EXPECT_EQ(pages[1].items[0].block, 1u);
    EXPECT_EQ(pages[1].items[1].block, 2u);
    EXPECT_DOUBLE_EQ(pages[1].items[1].y, 15);

    // A plain text with room stays where it is.
    const auto kept = layoutPages({block(60), block(15)}, 90);
    EXPECT_EQ(kept.size(), 1u);
}

TEST(PdfModelTest, EmptyTableKeepsItsHeaderAndAnOversizedRowStillAdvances) {
    const auto empty = layoutPages({table(12, {})}, 90);
    ASSERT_EQ(empty[0].items.size(), 1u);
    EXPECT_DOUBLE_EQ(empty[0].items[0].height, 12);
    EXPECT_EQ(empty[0].items[0].endRow, 0u);

    // The row of 200 can never fit in 90, so it is placed anyway. Moving it on to yet another page
    // would never end.
    const auto tall = layoutPages({table(10, {200, 20})}, 90);
    ASSERT_EQ(tall.size(), 2u);
    EXPECT_EQ(tall[0].items[0].endRow, 1u);
    EXPECT_EQ(tall[1].items[0].firstRow, 1u);
}

TEST(PdfModelTest, PageHeaderBandAndLogoFit) {
    // The height is the line height, or the logo's side of 30 if that is larger, plus 12 for the
    // space below: 14 + 12 = 26, 30 + 12 = 42 and 40 + 12 = 52.
    PageHeader header;
    header.text = "Loja";
    EXPECT_DOUBLE_EQ(pageHeaderHeight(header, 14), 26) << "text only: its line and the space below";
    header.logo = {1};
    EXPECT_DOUBLE_EQ(pageHeaderHeight(header, 14), 42) << "the logo's square is taller than the line";
    EXPECT_DOUBLE_EQ(pageHeaderHeight(header, 40), 52);

    struct Case {
        double w, h, fw, fh;
    };
    // The longer side becomes 30 and the other keeps the proportion, so 300 × 100 shrinks to 30 ×
    // 10 and 10 × 20 grows to 15 × 30. A side of zero gives an empty size, as there is no
    // proportion to keep.
    for (const auto& c : {Case{300, 100, 30, 10}, Case{10, 20, 15, 30}, Case{64, 64, 30, 30}, Case{0, 5, 0, 0}}) {
        const auto [w, h] = fittedInSquare(c.w, c.h, 30);
        EXPECT_DOUBLE_EQ(w, c.fw) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(h, c.fh) << c.w << "x" << c.h;
    }
}

} // namespace
} // namespace app::pdf
