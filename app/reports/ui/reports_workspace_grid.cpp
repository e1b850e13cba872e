/*
 * Paints the month-by-month table as two widgets side by side: the value columns with their
 * heading row, and the labels pinned to their left. MonthlyGrid owns the rows and the layout
 * worked out from them, and both painted widgets hold references to these, so a row has the same
 * place and height on either side. rebuild() measures the texts, computes the layout and then
 * replaces the TableViewport, which is handed the value widget and a function that makes the
 * labels for a zoom. A resize leads back to rebuild() just when the label column would get another
 * width.
 */
#include "app/reports/ui/reports_workspace_grid.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

#include "app/i18n/app_language.h"
#include "app/shell/balance_style.h"
#include "app/shell/ui/balance_style.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/table_viewport.h"

namespace app {
namespace {

const QColor kText(0x18, 0x24, 0x2E);
const QColor kLine(0x34, 0x45, 0x53);
const QColor kCorner(0xE4, 0xED, 0xF5);
constexpr double kLineWidth = 0.6;

// Both the measuring in rebuild() and the painting take their fonts from here, so a cell is
// painted in the weight it was measured in. The painted widgets rely on inheriting the grid's
// font.
QFont gridFont(const QWidget& widget, bool bold) {
    QFont font = widget.font();
    font.setBold(bold);
    return font;
}

// A cell's right and bottom lines; heading cells a top line too, label cells a left one.
void drawCell(QPainter& painter, const QRectF& cell, const QColor& fill, bool top, bool left) {
    // The fill goes first, since it would otherwise cover the cell's own lines. An edge shared by
    // two cells belongs to the left or the upper one, which is why top and left lines are asked
    // for separately.
    painter.fillRect(cell, fill);
    painter.setPen(QPen(kLine, kLineWidth));
    painter.drawLine(cell.topRight(), cell.bottomRight());
    painter.drawLine(cell.bottomLeft(), cell.bottomRight());
    if (top) painter.drawLine(cell.topLeft(), cell.topRight());
    if (left) painter.drawLine(cell.topLeft(), cell.bottomLeft());
}

// Insets the text at the sides and leaves the height alone, so vertical centring still uses the
// whole row.
QRectF padded(const QRectF& cell) {
    const double pad = MonthlyGridLayout::cellPadding;
    return cell.adjusted(pad, 0, -pad, 0);
}

// The thirteen value columns with their heading row.
class GridValues : public QWidget {
public:
    // Keeps references, not copies: the rows and the layout must outlive the widget and be filled
    // in before it paints. MonthlyGrid passes its own members.
    GridValues(const std::vector<MonthlyGridRow>& rows, const MonthlyGridLayout& layout)
        : rows_(rows), layout_(layout) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFont regular = gridFont(*this, false), bold = gridFont(*this, true);
        const auto headings = monthlyGridHeadings();
        // The columns are equally wide, so column c starts at c * w; with w = 70 the year column,
        // 12, starts at 840.
        const double w = layout_.columnWidth;
        for (int c = 0; c < 13; ++c) {
            const QRectF cell(c * w, 0, w, layout_.headingHeight);
            drawCell(painter, cell, QColor::fromRgba(monthlyGridShade(c, false)), true, false);
            painter.setFont(bold);
            painter.setPen(kText);
            painter.drawText(padded(cell), Qt::AlignCenter, qs(headings[static_cast<std::size_t>(c)]));
        }
        double y = layout_.headingHeight;
        const ScreenTextStyle negative = negativeBalanceStyle();
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const double h = layout_.rowHeights[r];
            for (int c = 0; c < 13; ++c) {
                const auto column = static_cast<std::size_t>(c);
                // The flag belongs to a single month of a row, so one negative month changes its
                // own shade, font and colour and leaves its neighbours as they are.
                const bool below = rows_[r].negative[column];
                const QRectF cell(c * w, y, w, h);
                drawCell(painter, cell, QColor::fromRgba(monthlyGridShade(c, below)), false, false);
                // The year column is bold; the negative style is laid over whichever font was
                // picked here, so a negative year total keeps its weight as the base.
                const QFont font = c == 12 ? bold : regular;
                painter.setFont(below ? styledFont(font, negative) : font);
                painter.setPen(below ? styledColour(kText, negative) : kText);
                painter.drawText(padded(cell), Qt::AlignRight | Qt::AlignVCenter, qs(rows_[r].values[column]));
            }
            y += h;
        }
    }

private:
    const std::vector<MonthlyGridRow>& rows_;
    const MonthlyGridLayout& layout_;
};

// The pinned labels, each cell as tall as its row at the viewport's zoom.
class GridLabels : public QWidget {
public:
    GridLabels(const std::vector<MonthlyGridRow>& rows, const MonthlyGridLayout& layout, double zoom)
        : rows_(rows), layout_(layout), zoom_(zoom) {
        // The zoom scales the heights and not the width: a row 40 high gets a label cell 60 high
        // at zoom 1.5, with its text in the same size and wrapped at the same width. Rounding up
        // keeps the last bottom line inside the widget.
        setFixedSize(qCeil(layout.labelWidth), qCeil(layout.contentHeight() * zoom));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF corner(0, 0, layout_.labelWidth, layout_.headingHeight * zoom_);
        drawCell(painter, corner, kCorner, true, true);
        painter.setFont(gridFont(*this, true));
        painter.setPen(kText);
        painter.drawText(padded(corner), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                         qs(app::tr("Categoria")));
        painter.setFont(gridFont(*this, false));
        double y = corner.height();
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const QRectF cell(0, y, layout_.labelWidth, layout_.rowHeights[r] * zoom_);
            drawCell(painter, cell, Qt::white, false, true);
            painter.setPen(kText);
            painter.drawText(padded(cell), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, qs(rows_[r].label));
            y += cell.height();
        }
    }

private:
    const std::vector<MonthlyGridRow>& rows_;
    const MonthlyGridLayout& layout_;
    double zoom_;
};

} // namespace

MonthlyGrid::MonthlyGrid(const QString& key, std::vector<MonthlyGridRow> rows, int currentMonth, QWidget* parent)
    : QWidget(parent), key_(key), rows_(std::move(rows)), currentMonth_(currentMonth) {
    setObjectName(key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A first guess at the width, as the grid has not been laid out yet; resizeEvent() corrects it
    // if the real width gives another label column.
    rebuild(parent ? parent->width() : 800);
}

// An index out of range throws std::out_of_range. A negative one does too, because the cast turns
// it into a huge unsigned number.
QString MonthlyGrid::label(int row) const { return qs(rows_.at(static_cast<std::size_t>(row)).label); }

QString MonthlyGrid::valueText(int row, int column) const {
    return qs(rows_.at(static_cast<std::size_t>(row)).values.at(static_cast<std::size_t>(column)));
}

void MonthlyGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width changes the label column (and so the rows' heights) only up to 222.
    const int width = event->size().width();
    // From 600 to 800 wide both sides are 222, so nothing is done; from 600 to 400 it is 222
    // against 172, and the grid is laid out again. The exact comparison of doubles works because
    // both sides use the same formula.
    if (std::min(222.0, 0.43 * width) == std::min(222.0, 0.43 * laidOutFor_)) return;
    // Put off until the resize is over, since rebuild() deletes and adds child widgets. Several
    // resizes may queue several calls; the test is repeated with the width of that moment, so
    // those after the first rebuild find nothing to do.
    QTimer::singleShot(0, this, [this] {
        if (std::min(222.0, 0.43 * this->width()) != std::min(222.0, 0.43 * laidOutFor_)) rebuild(this->width());
    });
}

void MonthlyGrid::rebuild(int width) {
    laidOutFor_ = width;
    const QFont regular = gridFont(*this, false), bold = gridFont(*this, true);
    // Without a limit the text is measured as one line; with one it is wrapped into that width,
    // and the box is made 1e6 high so that the height does not restrict it.
    const GridMeasure measure = [&](const std::string& text, bool strong, std::optional<double> within) {
        const QFontMetricsF metrics(strong ? bold : regular);
        if (!within) return GridTextSize{metrics.horizontalAdvance(qs(text)), metrics.height()};
        const QRectF box = metrics.boundingRect(QRectF(0, 0, *within, 1e6), Qt::TextWordWrap, qs(text));
        return GridTextSize{box.width(), box.height()};
    };
    // The layout must be complete before the widgets are made, as they size and paint themselves
    // from it. It is assigned in place, so the reference they hold stays valid.
    layout_ = layoutMonthlyGrid(rows_, app::tr("Categoria"), width, measure);
    delete viewport_;
    auto* values = new GridValues(rows_, layout_);
    values_ = values;
    const QSize content(qCeil(layout_.contentWidth()), qCeil(layout_.contentHeight()));
    // The labels are made by the viewport through this function, for the zoom it passes; labels_
    // follows the newest ones. The last argument is the offset of the current month, where the
    // scrolling starts.
    viewport_ = new TableViewport(
        content, values, [this](double zoom) -> QWidget* {
            labels_ = new GridLabels(rows_, layout_, zoom);
            return labels_;
        },
        key_ + "-scrollbar", qRound(layout_.startOffset(currentMonth_)));
    layout()->addWidget(viewport_);
}

} // namespace app
