/*
 * Flows layout items from left to right and opens a new line when the next one doesn't fit.
 * Measuring and placing share arrange, so the height that heightForWidth reports is the one
 * setGeometry fills at the same width.
 */
#include "app/shell/ui/wrapping_row.h"

#include <algorithm>
#include <vector>

#include <QWidget>

namespace app {

WrappingRow::WrappingRow(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing), lineGap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, so it deletes them here; takeAt answers null once the list is empty,
// which ends the loop.
WrappingRow::~WrappingRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrappingRow::addItem(QLayoutItem* item) { items_.append(item); }
int WrappingRow::count() const { return static_cast<int>(items_.size()); }
QLayoutItem* WrappingRow::itemAt(int index) const { return index >= 0 && index < count() ? items_.at(index) : nullptr; }
// The caller owns the item it gets.
QLayoutItem* WrappingRow::takeAt(int index) { return index >= 0 && index < count() ? items_.takeAt(index) : nullptr; }
Qt::Orientations WrappingRow::expandingDirections() const { return {}; }
bool WrappingRow::hasHeightForWidth() const { return true; }
int WrappingRow::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize WrappingRow::minimumSize() const {
    QSize size;
    // The widest and the tallest minimum suffice, because in the narrowest case each item has a
    // line to itself; the extra height comes from heightForWidth.
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize WrappingRow::sizeHint() const {
    // One line when there is room for it.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // The gap counts only between items: widths 50 and 30 with a gap of 8 give 88.
        width += (width > 0 ? gap_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void WrappingRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrappingRow::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        QRect rect;
    };
    // Items wait here until their line is complete, since centring needs the final line height.
    std::vector<Placed> line;
    int y = area.y();
    int lineHeight = 0;
    // Places the items of a finished line, centred on it when asked.
    const auto close = [&] {
        for (const Placed& placed : line) {
            QRect target = placed.rect;
            if (centred_) target.moveTop(y + (lineHeight - target.height()) / 2);
            if (apply) placed.item->setGeometry(target);
        }
        line.clear();
    };
    int x = area.x();
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // An item wider than the row is cut to the row's width instead of sticking out.
        const QSize hint = item->sizeHint().boundedTo(QSize(std::max(1, area.width()), QWIDGETSIZE_MAX));
        // QRect::right() is one less than the true edge, hence the + 1. In a row 100 wide with a
        // gap of 8, a 32 wide item after a 60 wide one ends at 100 and stays; a 33 wide one wraps.
        // The first item of a line never wraps, so no empty line arises.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            close();
            x = area.x();
            y += lineHeight + lineGap_;
            lineHeight = 0;
        }
        // An item that wraps its own text grows as tall as its width needs.
        const QSize size(hint.width(), item->hasHeightForWidth() ? item->heightForWidth(hint.width()) : hint.height());
        line.push_back({item, QRect(QPoint(x, y), size)});
        x += size.width() + gap_;
        lineHeight = std::max(lineHeight, size.height());
    }
    close();
    const QMargins margins = contentsMargins();
    // y started below the top margin, so subtracting rect.y() counts that margin too; without
    // visible items only the margins remain.
    return y + lineHeight - rect.y() + margins.bottom();
}

} // namespace app
