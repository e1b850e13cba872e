/*
 * Holds the arithmetic of a PDF page, working on measured sizes without drawing anything.
 * layoutPages walks the blocks in order and feeds a Flow, which tracks the height used on the
 * current page and collects placements; flowTable splits a table into runs of rows over several
 * pages. The other functions work out column widths, font size, header height and logo size
 * independently of that flow.
 */
#include "app/shell/pdf_model.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"

namespace app::pdf {

PageFormat PageFormat::a4(Orientation orientation, double margin) {
    if (orientation == Orientation::landscape) return {a4LongSide, a4ShortSide, margin};
    return {a4ShortSide, a4LongSide, margin};
}

// Fixed columns take their width first and the others divide the rest by share: with 500
// available, one fixed 100 and shares 1 and 3 give 100, 100 and 300.
std::vector<double> resolveColumnWidths(const std::vector<ColumnWidth>& columns, double available) {
    if (columns.empty()) throw core::ArgumentError("A table needs at least one column");
    double fixed = 0;
    double shares = 0;
    for (const auto& column : columns) {
        // Written as a negated comparison so that NaN is refused too; isfinite refuses infinity.
        if (!(column.value > 0) || !std::isfinite(column.value))
            throw core::ArgumentError("Column widths must be positive", std::to_string(column.value));
        (column.kind == ColumnWidth::Kind::fixed ? fixed : shares) += column.value;
    }
    const double rest = available - fixed;
    // Fixed columns alone may fill the width exactly or leave some over, but as soon as there are
    // shares something must remain for them. The 1e-9 absorbs rounding in the sums.
    if (rest < -1e-9 || (shares > 0 && rest <= 1e-9))
        throw core::ArgumentError("The fixed columns leave no room", std::to_string(fixed));
    std::vector<double> widths;
    widths.reserve(columns.size());
    for (const auto& column : columns)
        widths.push_back(column.kind == ColumnWidth::Kind::fixed ? column.value : rest * column.value / shares);
    return widths;
}

double fittedFontSize(double size, double naturalWidth, double boxWidth, double minimum) {
    if (naturalWidth <= boxWidth || naturalWidth <= 0) return size;
    // Assumes width grows in proportion to size: 12 at width 200 in a box of 100 gives 6, or 8 if
    // that is the minimum, and then the text is still wider than the box.
    return std::max(minimum, size * boxWidth / naturalWidth);
}

double pageHeaderHeight(const PageHeader& header, double textHeight) {
    // Without a logo its side takes no room, but the space below is still added.
    const double logo = header.logo.empty() ? 0 : header.logoSide;
    return std::max(logo, textHeight) + header.spaceBelow;
}

std::pair<double, double> fittedInSquare(double width, double height, double side) {
    if (!(width > 0) || !(height > 0)) return {0, 0};
    // The longer side becomes exactly the square's side, so small images are enlarged: 50 by 100
    // in a square of 200 gives 100 by 200.
    const double scale = side / std::max(width, height);
    return {width * scale, height * scale};
}

std::string pageNumberLabel(std::size_t page, std::size_t pageCount) {
    return std::to_string(page) + " / " + std::to_string(pageCount);
}

namespace {

// The cursor over the pages. There is at least one page from the start, so back() is valid and
// empty input still yields one page.
class Flow {
public:
    explicit Flow(double contentHeight) : room_(contentHeight), pages_(1) {}

    bool pageEmpty() const { return pages_.back().items.empty(); }
    double left() const { return room_ - y_; }

    void newPage() {
        // A page without items is reused, so repeated breaks leave no blank page between them, and
        // an item too tall for any page doesn't cause endless new ones.
        if (pageEmpty()) return;
        pages_.emplace_back();
        y_ = 0;
    }

    void place(Placement item) {
        item.y = y_;
        y_ += item.height;
        pages_.back().items.push_back(item);
    }

    void skip(double height) { y_ += height; }

    // Moves the pages out, so it has to be the last call on a Flow.
    std::vector<PageLayout> take() { return std::move(pages_); }

private:
    double room_;
    double y_ = 0;
    std::vector<PageLayout> pages_;
};

// A small tolerance so that rows measured to the exact remaining room still fit.
constexpr double slack = 1e-6;

void flowTable(Flow& flow, std::size_t index, const BlockMetrics& table) {
    const auto& rows = table.rowHeights;
    std::size_t next = 0;
    do {
        // Header and at least one row (or the header alone for an empty table)
        // must fit, or the run starts on a fresh page.
        const double firstRow = next < rows.size() ? rows[next] : 0;
        if (table.headerHeight + firstRow > flow.left() + slack) flow.newPage();
        // endRow is exclusive and starts equal to firstRow, which marks a run without rows; the
        // height starts with the header, which is counted again in every run.
        Placement run{index, 0, table.headerHeight, next, next};
        double left = flow.left() - table.headerHeight;
        // The second condition takes the first row even when it is too tall, so each pass moves on
        // and the loop ends. With height 100, header 10 and three rows of 40, the first page holds
        // two rows (90) and the next the header and the third (50).
        while (next < rows.size() && (rows[next] <= left + slack || run.endRow == run.firstRow)) {
            left -= rows[next];
            run.height += rows[next];
            run.endRow = ++next;
        }
        flow.place(run);
        if (next < rows.size()) flow.newPage();
    } while (next < rows.size());
}

} // namespace

std::vector<PageLayout> layoutPages(const std::vector<BlockMetrics>& blocks, double contentHeight) {
    if (!(contentHeight > 0)) throw core::ArgumentError("The page has no room for content");
    Flow flow(contentHeight);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& block = blocks[i];
        if (block.isPageBreak) {
            flow.newPage();
        } else if (block.isSpacer) {
            // A spacer at the top of a page is dropped, and elsewhere it is cut to the room left,
            // so it never pushes the position past the page end.
            if (!flow.pageEmpty()) flow.skip(std::min(block.height, std::max(0.0, flow.left())));
        } else if (block.isTable) {
            flowTable(flow, i, block);
        } else {
            // A text right before a table is its heading: it goes where the
            // table's header and first row go, unless the three cannot share
            // any page.
            double needed = block.height;
            if (i + 1 < blocks.size() && blocks[i + 1].isTable) {
                const auto& table = blocks[i + 1];
                const double together =
                    block.height + table.headerHeight + (table.rowHeights.empty() ? 0 : table.rowHeights.front());
                // With 100 per page, a heading of 20, header of 10 and first row of 40 need 70
                // together; if only 60 are left, the heading moves to the next page with its
                // table.
                if (together <= contentHeight + slack) needed = together;
            }
            if (needed > flow.left() + slack) flow.newPage();
            // A block taller than a whole page is still placed, alone from the top, and not split.
            flow.place({i, 0, block.height, 0, 0});
        }
    }
    return flow.take();
}

} // namespace app::pdf
