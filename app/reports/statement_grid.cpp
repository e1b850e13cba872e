/*
 * Lays the declaration summary out as a flat list of positioned cells, ready to be drawn without
 * further layout. A fixed table says which line or free marker stands in each half of the 19 rows,
 * and addHalf() turns one half into four cells filled from the summary. Headers and group captions
 * come first, then the rows from top to bottom, left half before right. The layout and the number
 * of cells do not depend on the values, so a cell keeps its index when the grid is built again.
 */
#include "app/reports/statement_grid.h"

#include "app/shell/balance_style.h"
#include "app/i18n/formats.h"

namespace app {
namespace {

using L = DeclarationLine;
using Kind = GridCell::Kind;

constexpr double headerHeight = 38;
constexpr double rowHeight = 44;

// One side of a row: either a statement line or, when line is empty, a free row that shows just
// its marker.
struct Half {
    std::optional<L> line;
    std::string_view blankMarker; // the form's free rows
    double descriptionX;
};

struct Row {
    Half left, right;
};

// The third number is where the label starts, and it must clear the group captions of
// statementGrid(). On the left, 0 means no caption, 29 one and 58 two nested ones; on the right
// the same steps are 411, 450 and 489.
const std::vector<Row>& rows() {
    static const std::vector<Row> table{
        {{L::sales, {}, 29}, {L::travel, {}, 489}},
        {{L::ownUse, {}, 29}, {L::communications, {}, 489}},
        {{L::otherIncome, {}, 29}, {L::advertising, {}, 489}},
        {{L::revenueTotal, {}, 29}, {L::representation, {}, 489}},
        {{L::openingInventory, {}, 29}, {L::insurance, {}, 489}},
        {{L::purchases, {}, 29}, {L::repairs, {}, 489}},
        {{L::purchaseSubtotal, {}, 29}, {L::supplies, {}, 489}},
        {{L::closingInventory, {}, 29}, {L::benefits, {}, 489}},
        {{L::costOfSales, {}, 29}, {std::nullopt, "ヲ", 489}},
        {{L::grossResult, {}, 0}, {std::nullopt, "ワ", 489}},
        {{L::wages, {}, 29}, {std::nullopt, "カ", 489}},
        {{L::outsourcing, {}, 29}, {std::nullopt, "ヨ", 489}},
        {{L::depreciation, {}, 29}, {std::nullopt, "タ", 489}},
        {{L::badDebt, {}, 29}, {L::miscellaneous, {}, 489}},
        {{L::rent, {}, 29}, {L::otherExpenseTotal, {}, 489}},
        {{L::interest, {}, 29}, {L::expenseTotal, {}, 450}},
        {{L::taxes, {}, 58}, {L::beforeDeduction, {}, 411}},
        {{L::shipping, {}, 58}, {L::familyDeduction, {}, 411}},
        {{L::utilities, {}, 58}, {L::incomeResult, {}, 411}},
    };
    return table;
}

// The label takes what is left between descriptionX and the marker: from 29 to 211 it is 182 wide.
// The marker and the empty cell after it are 39 each, so amountX must be markerX + 78 to leave no
// gap.
void addHalf(std::vector<GridCell>& cells, const DeclarationSummary& summary, const Half& half, double y,
             double markerX, double amountX, double right) {
    GridCell description{Kind::description, half.descriptionX, y, markerX - half.descriptionX, rowHeight};
    GridCell marker{Kind::marker, markerX, y, 39, rowHeight};
    GridCell empty{Kind::description, markerX + 39, y, 39, rowHeight};
    GridCell amount{Kind::amount, amountX, y, right - amountX, rowHeight};
    if (half.line) {
        const L line = *half.line;
        const auto& info = lineInfo(line);
        description.line = marker.line = amount.line = line;
        description.text = std::string(info.japanese);
        description.formula = std::string(info.formula);
        description.tooltip = lineLabel(line);
        marker.text = plainMarker(info.marker);
        marker.key = "marcador-" + marker.text;
        // A line without a value keeps its amount cell for the borders, but with no text, value or
        // key.
        if (const auto value = summary.value(line)) {
            amount.value = value;
            amount.text = yen(*value);
            amount.key = "declaracao-" + std::string(info.marker);
            amount.bold = *value < 0 || isTotalLine(line);
            if (*value < 0) {
                amount.color = negativeBalanceColour;
                amount.background = negativeBalanceBackground;
            } else if (line == L::beforeDeduction || line == L::incomeResult) {
                amount.color = 0xFFA22320;
            }
        }
    } else {
        marker.text = std::string(half.blankMarker);
        marker.key = "marcador-" + marker.text;
    }
    for (auto* cell : {&description, &marker, &empty, &amount}) cells.push_back(std::move(*cell));
}

} // namespace

std::string plainMarker(std::string_view marker) {
    // ① is U+2460 (E2 91 A0) up to ⑳ U+2473 (E2 91 B3); ㉑ is U+3251 (E3 89 91).
    if (marker.size() == 3 && static_cast<unsigned char>(marker[0]) == 0xE2 &&
        static_cast<unsigned char>(marker[1]) == 0x91) {
        // The last byte counts up from A0: B3 gives 0xB3 - 0xA0 + 1 = 20. B4 would give 21, which
        // the range check turns away because the character after ⑳ is no longer a circled number.
        const int n = static_cast<unsigned char>(marker[2]) - 0xA0 + 1;
        if (n >= 1 && n <= 20) return std::to_string(n);
    }
    if (marker == "㉑") return "21";
    return std::string(marker);
}

std::string copiedValue(std::int64_t value) { return std::to_string(value); }

std::vector<GridCell> statementGrid(const DeclarationSummary& summary) {
    std::vector<GridCell> cells;
    const char* const subject = "科　　　目";
    const char* const amount = "金　額　（円）";
    cells.push_back({Kind::header, 0, 0, 250, headerHeight, subject});
    cells.push_back({Kind::header, 250, 0, 161, headerHeight, amount});
    cells.push_back({Kind::header, 411, 0, 270, headerHeight, subject});
    cells.push_back({Kind::header, 681, 0, 161, headerHeight, amount});
    struct Group {
        const char* text;
        int firstRow, rowCount;
        double x, width;
    };
    // firstRow counts from 0 below the header. The left captions cover rows 0-3, 4-8 and 10-18,
    // leaving out row 9, whose label starts at 0. Moving a line in rows() means adjusting these
    // spans too.
    for (const Group& g : {Group{"収入金額", 0, 4, 0, 29}, Group{"売上原価", 4, 5, 0, 29}, Group{"経費", 10, 9, 0, 29},
                           Group{"その他", 16, 3, 29, 29}, Group{"経費", 0, 16, 411, 39},
                           Group{"その他の経費", 0, 15, 450, 39}})
        cells.push_back({Kind::group, g.x, headerHeight + rowHeight * g.firstRow, g.width, rowHeight * g.rowCount, g.text});
    const auto& table = rows();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double y = headerHeight + rowHeight * static_cast<double>(i);
        addHalf(cells, summary, table[i].left, y, 211, 289, 411);
        addHalf(cells, summary, table[i].right, y, 642, 720, 842);
    }
    return cells;
}

} // namespace app
