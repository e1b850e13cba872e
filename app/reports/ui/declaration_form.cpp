/*
 * Shows the statement grid as one custom-painted widget and opens a dialog with the details of an
 * amount. The canvas keeps the cells from statementGrid() and the index of the current amount;
 * mouse, arrow keys and focus move that index, and showCurrent() then repaints, updates the
 * accessible description and scrolls. A click or an activating key emits amountTapped, which
 * DeclarationForm connects to showValue(). Cell coordinates are widget coordinates, so painting
 * and hit tests use them without conversion.
 */
#include "app/reports/ui/declaration_form.h"

#include <cmath>

#include <QApplication>
#include <QClipboard>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QDialog>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/reports/ui/entry_lines.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/focus_keeper.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/table_viewport.h"

namespace app {
namespace {

// Starts from the application font, so the family follows the application's. Fractions of a pixel
// are cut off.
QFont sized(double pixels, bool bold = false) {
    QFont font = QApplication::font();
    font.setPixelSize(static_cast<int>(pixels));
    font.setBold(bold);
    return font;
}

// Shrinks the type until the text fits the width (never enlarges it).
QFont fitted(QFont font, const QString& text, double width) {
    // Stops at 6 pixels, so a very long text can still be wider than asked. The font must have its
    // size set in pixels, as sized() does; with a point size pixelSize() is -1 and nothing
    // shrinks.
    while (font.pixelSize() > 6 && QFontMetricsF(font).horizontalAdvance(text) > width)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

// Callers read *cell.line after this test, so both the value and the line have to be there.
bool tappable(const GridCell& cell) { return cell.kind == GridCell::Kind::amount && cell.value && cell.line; }

QRectF boxOf(const GridCell& cell) { return {cell.x, cell.y, cell.width, cell.height}; }

// The view that draws the grid (the grid is a page of its own inside it).
QGraphicsView* drawingView(const QWidget* canvas) {
    // Null when the canvas is not embedded in a scene or the scene has no view; callers then do
    // without scrolling or fall back to plain widget behaviour.
    const QGraphicsProxyWidget* proxy = canvas->graphicsProxyWidget();
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty()) return nullptr;
    return proxy->scene()->views().constFirst();
}

} // namespace

StatementGridCanvas::StatementGridCanvas(const DeclarationSummary& summary, QWidget* parent)
    : QWidget(parent), summary_(summary), cells_(statementGrid(summary)) {
    setFixedSize(sizeHint());
    // Tells Qt not to clear the background first, which holds because paintEvent() begins by
    // filling the whole widget white.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(qs(app::tr("収支内訳書（一般用） · Modelo geral")));
    // Labels and tooltips are put into the cells as finished text, so another language needs the
    // grid built again.
    new LanguageScope(this, [this] {
        setAccessibleName(qs(app::tr("収支内訳書（一般用） · Modelo geral")));
        cells_ = statementGrid(summary_);
        // current_ is an index rather than a pointer, so it outlives the new vector. It is kept
        // only while it still points at an amount that can be opened.
        if (current_ && (*current_ >= cells_.size() || !tappable(cells_[*current_]))) current_.reset();
        showCurrent();
    });
}

QSize StatementGridCanvas::sizeHint() const {
    return {static_cast<int>(statementGridWidth), static_cast<int>(statementGridHeight)};
}

// The pointer leads into cells_ and is good until the grid is built again.
const GridCell* StatementGridCanvas::currentAmount() const { return current_ ? &cells_[*current_] : nullptr; }

const GridCell* StatementGridCanvas::amountAt(QPointF point) const {
    // QRectF::contains() counts the edges as inside, so a point on the border of two rows goes to
    // the upper one, which comes first in the list.
    for (const auto& cell : cells_)
        if (cell.kind == GridCell::Kind::amount && cell.value &&
            QRectF(cell.x, cell.y, cell.width, cell.height).contains(point))
            return &cell;
    return nullptr;
}

void StatementGridCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    const QPen border(Qt::black, 0.8);
    for (const auto& cell : cells_) {
        const QRectF box(cell.x, cell.y, cell.width, cell.height);
        if (cell.background) p.fillRect(box, QColor::fromRgba(cell.background));
        // Set anew for every cell, because formulas and amounts below leave the painter with
        // another pen colour.
        p.setPen(border);
        // A cell draws just its top and left edges; the neighbours to the right and below supply
        // the others, so shared borders are not drawn twice.
        p.drawLine(box.topLeft(), box.topRight());
        p.drawLine(box.topLeft(), box.bottomLeft());
        const QRectF inner = box.adjusted(4, 0, -4, 0);
        const QString text = qs(cell.text);
        switch (cell.kind) {
        case GridCell::Kind::header:
            p.setFont(sized(14, true));
            p.drawText(inner, Qt::AlignCenter, text);
            break;
        case GridCell::Kind::group: {
            QString vertical;
            // Puts a line break between the characters, so "経費" is written downwards as "経" over
            // "費". It goes by UTF-16 unit, which fits the captions of the grid.
            for (const QChar c : text) vertical += (vertical.isEmpty() ? QString() : QStringLiteral("\n")) + c;
            p.setFont(sized(14));
            p.drawText(box, Qt::AlignCenter, vertical);
            break;
        }
        case GridCell::Kind::description:
            if (cell.formula.empty()) {
                p.setFont(fitted(sized(15), text, inner.width()));
                p.drawText(inner, Qt::AlignCenter, text);
            } else {
                p.setFont(fitted(sized(15), text, inner.width()));
                // In a row 44 high the label sits at the bottom of the upper 30 units, and the
                // formula starts 26 units down.
                p.drawText(inner.adjusted(0, 0, 0, -14), Qt::AlignHCenter | Qt::AlignBottom, text);
                p.setFont(sized(12));
                p.setPen(QColor(0xA2, 0x23, 0x20));
                p.drawText(inner.adjusted(0, 26, 0, 0), Qt::AlignHCenter | Qt::AlignTop, qs(cell.formula));
            }
            break;
        case GridCell::Kind::marker:
            if (!text.isEmpty()) {
                const QRectF circle(box.center().x() - 8.5, box.center().y() - 8.5, 17, 17);
                p.drawEllipse(circle);
                // Two-digit markers shrink to 15 units, which keeps them inside the 17-unit
                // circle.
                p.setFont(fitted(sized(11), text, 15));
                p.drawText(circle, Qt::AlignCenter, text);
            }
            break;
        case GridCell::Kind::amount:
            if (!text.isEmpty()) {
                p.setPen(QColor::fromRgba(cell.color));
                p.setFont(fitted(sized(15, cell.bold), text, inner.width()));
                p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, text);
            }
            break;
        }
    }
    // Closes the right and bottom sides, which no cell has drawn. The inset of 0.4 is half the pen
    // width, so the stroke is not cut off at the widget's edge.
    p.setPen(border);
    p.drawLine(QPointF(statementGridWidth - 0.4, 0), QPointF(statementGridWidth - 0.4, statementGridHeight));
    p.drawLine(QPointF(0, statementGridHeight - 0.4), QPointF(statementGridWidth, statementGridHeight - 0.4));
    // Drawn after the cells so that no background or border covers the ring. With a pen of 3 and
    // an inset of 2, its outer edge stays 0.5 inside the cell.
    if (hasFocus() && current_) {
        p.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(boxOf(cells_[*current_]).adjusted(2, 2, -2, -2));
    }
}

void StatementGridCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (const auto* cell = amountAt(event->position()); cell && event->button() == Qt::LeftButton) {
        // A click also moves the keyboard position, so the arrow keys go on from the clicked
        // amount. The line can be read without a test because statementGrid() sets one on every
        // amount with a value.
        current_ = static_cast<std::size_t>(cell - cells_.data());
        showCurrent();
        emit amountTapped(*cell->line);
    }
}

void StatementGridCanvas::keyPressEvent(QKeyEvent* event) {
    // Arrows and Enter on the number pad carry the keypad modifier and must still work. Any other
    // modifier leaves the key to the base class, so shortcuts are not swallowed.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left: moveCurrent(-1, 0); break;
    case Qt::Key_Right: moveCurrent(1, 0); break;
    case Qt::Key_Up: moveCurrent(0, -1); break;
    case Qt::Key_Down: moveCurrent(0, 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (const GridCell* cell = currentAmount()) emit amountTapped(*cell->line);
        break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

// The nearest amount to tap in the direction asked: straight ahead first,
// then the closest sideways.
void StatementGridCanvas::moveCurrent(int dx, int dy) {
    // With nothing current yet, the first arrow key selects the first amount instead of moving;
    // the null event asks focusInEvent() for that part alone.
    if (!current_) {
        focusInEvent(nullptr);
        return;
    }
    const QPointF from = boxOf(cells_[*current_]).center();
    std::optional<std::size_t> best;
    double bestScore = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (i == *current_ || !tappable(cells_[i])) continue;
        const QPointF to = boxOf(cells_[i]).center();
        // Distance in the direction asked, positive when the cell lies that way. Cells behind or
        // level with the current one stay below 1 and are skipped.
        const double ahead = dx ? (to.x() - from.x()) * dx : (to.y() - from.y()) * dy;
        const double aside = dx ? std::abs(to.y() - from.y()) : std::abs(to.x() - from.x());
        if (ahead < 1) continue;
        // Sideways distance weighs four times. Going down past a row with no amount on this side,
        // the cell two rows below scores 88, while the one in the next row of the other half
        // scores 44 + 431 * 4 = 1768.
        const double score = ahead + aside * 4;
        // On equal scores the earlier cell stays, which is the upper one when two rows are equally
        // far.
        if (!best || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    // At the edge of the grid the current amount stays where it is; there is no wrapping round.
    if (!best) return;
    current_ = best;
    showCurrent();
}

void StatementGridCanvas::showCurrent() {
    update();
    const GridCell* cell = currentAmount();
    // A screen reader reads the line the keyboard is on with its amount.
    setAccessibleDescription(cell ? qs(lineLabel(*cell->line) + " · " + cell->text) : QString());
    // Without focus the view is left alone, so a change of language does not scroll the page under
    // the user.
    if (!cell || !hasFocus()) return;
    // A view also implies a proxy, so graphicsProxyWidget() is not null in the call below.
    if (QGraphicsView* view = drawingView(this))
        view->ensureVisible(graphicsProxyWidget()->mapRectToScene(boxOf(*cell)), 16, 0);
}

void StatementGridCanvas::focusInEvent(QFocusEvent* event) {
    // moveCurrent() passes null to reuse the selection below, and the base class must not be given
    // that.
    if (event) QWidget::focusInEvent(event);
    if (!current_) {
        // The first amount in grid order, row by row with the left half first. If no line has a
        // value, current_ stays empty.
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            if (!tappable(cells_[i])) continue;
            current_ = i;
            break;
        }
    }
    showCurrent();
}

void StatementGridCanvas::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Takes the focus ring away. current_ is kept, so coming back returns to the same amount.
    update();
}

// The grid is alone in the view that draws it, where Tab would only come
// back to it: it goes on to the controls around the view.
bool StatementGridCanvas::focusNextPrevChild(bool next) {
    QGraphicsView* view = drawingView(this);
    return view ? focusNextAfter(view, next) : QWidget::focusNextPrevChild(next);
}

bool StatementGridCanvas::event(QEvent* event) {
    // Handled here because the labels are painted cells, not child widgets with tooltips of their
    // own.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        for (const auto& cell : cells_)
            if (cell.kind == GridCell::Kind::description && !cell.tooltip.empty() &&
                QRectF(cell.x, cell.y, cell.width, cell.height).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), qs(cell.tooltip), this);
                return true;
            }
        // Away from a label, a tooltip still showing from another cell is taken down.
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

DeclarationForm::DeclarationForm(DeclarationSummary summary, QWidget* parent)
    : QWidget(parent), summary_(std::move(summary)) {
    setObjectName("declaration-form");
    // Reads the member, since the parameter has been moved from by now.
    canvas_ = new StatementGridCanvas(summary_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TableViewport(canvas_->sizeHint(), canvas_, {},
                                        QStringLiteral("declaration-horizontal-scrollbar"), 0, this));
    connect(canvas_, &StatementGridCanvas::amountTapped, this, &DeclarationForm::showValue);
}

void DeclarationForm::showValue(DeclarationLine line) {
    const auto value = summary_.value(line);
    // Nothing opens for a line without a value, so the dialog code can read *value freely.
    if (!value) return;
    const auto& info = lineInfo(line);
    showAppDialog(this, [&](QDialog& dialog) -> QWidget* {
        dialog.setWindowTitle(qs(std::string(info.marker) + " " + std::string(info.japanese)));
        auto* body = new QWidget;
        body->setObjectName("declaration-value-dialog");
        auto* column = new QVBoxLayout(body);
        auto* title = new QLabel(qs(std::string(info.marker) + " " + std::string(info.japanese)));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        column->addWidget(title);
        column->addWidget(new QLabel(qs(lineLabel(line))));
        column->addWidget(new QLabel(qs(yen(*value))));
        if (isTotalLine(line))
            column->addWidget(new QLabel(
                qs(app::tr("Soma provisória com os valores disponíveis · {0}", {std::string(info.formula)}))));
        // The list is added only when entries were filed under the line, so the dialog does not
        // show an empty box.
        if (const auto found = summary_.lineEntries().find(line);
            found != summary_.lineEntries().end() && !found->second.empty()) {
            std::vector<EntryLine> lines;
            lines.reserve(found->second.size());
            for (const auto& entry : found->second) lines.push_back({qs(entry.description), {}, qs(yen(entry.amount))});
            auto* list = new EntryLinesView(std::move(lines), false, EntryLinesView::Height::scrolling);
            list->setObjectName("declaration-value-entries");
            column->addWidget(list);
        }
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* close = new QPushButton(qs(app::tr("Fechar")));
        auto* copy = new QPushButton(qs(app::tr("Copiar valor")));
        copy->setObjectName("declaration-copy-value");
        // Enter copies the value, unless another button has the focus.
        copy->setDefault(true);
        buttons->addWidget(close);
        buttons->addWidget(copy);
        column->addLayout(buttons);
        QObject::connect(close, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        const std::string copied = copiedValue(*value);
        // The text is captured by value because the click comes after this builder function has
        // returned and its locals are gone.
        QObject::connect(copy, &QPushButton::clicked, &dialog, [&dialog, copied] {
            QApplication::clipboard()->setText(qs(copied));
            closeDialog(dialog, true);
        });
        return body;
    });
}

} // namespace app
