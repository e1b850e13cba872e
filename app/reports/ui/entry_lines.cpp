#include "app/reports/ui/entry_lines.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace app {

namespace {

// Rows keep the spacing of the page's column below each; shaded rows also
// the margins of a framed line around their text.
constexpr int kShadedPadding = 9;
constexpr int kRowGap = 6;
constexpr int kGap = 6;
const QColor kShade(0xE6, 0xF2, 0xFC);
// A list that scrolls inside a dialog asks for this many rows and shrinks to
// the smaller count when the screen is short; elided rows show in full in
// their tooltip, so a fixed width serves every dialog.
constexpr int kScrollingRows = 12;
constexpr int kScrollingMinimumRows = 3;
constexpr int kScrollingWidth = 480;
constexpr int kScrollingMinimumWidth = 200;

int paddingOf(bool shaded) { return shaded ? kShadedPadding : 0; }

// The first line of text as it wraps at width, the rest after it.
std::pair<QString, QString> wrapOnce(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    int end = static_cast<int>(text.size());
    if (line.isValid()) {
        line.setLineWidth(width);
        end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    return {text.left(end).trimmed(), text.mid(end).trimmed()};
}

} // namespace

EntryLinesModel::EntryLinesModel(std::vector<EntryLine> lines, QObject* parent)
    : QAbstractListModel(parent), lines_(std::move(lines)) {}

int EntryLinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant EntryLinesModel::data(const QModelIndex& index, int role) const {
    const EntryLine* line = lineAt(index.row());
    if (!line) return {};
    switch (role) {
    case Qt::DisplayRole: return line->title;
    case SubtitleRole: return line->subtitle;
    case AmountRole: return line->amount;
    // The whole row, also what the painted lines cut short.
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return line->title + '\n' + line->subtitle + '\n' + line->amount;
    default: return {};
    }
}

const EntryLine* EntryLinesModel::lineAt(int row) const {
    return row >= 0 && row < static_cast<int>(lines_.size()) ? &lines_[static_cast<std::size_t>(row)] : nullptr;
}

EntryLinesDelegate::EntryLinesDelegate(bool shaded, QObject* parent) : QStyledItemDelegate(parent), shaded_(shaded) {}

int EntryLinesDelegate::rowHeight(const QFont& font) const {
    return 2 * QFontMetrics(font).lineSpacing() + 2 * paddingOf(shaded_) + kRowGap;
}

QSize EntryLinesDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {200, rowHeight(option.font)};
}

void EntryLinesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const EntryLinesModel*>(index.model());
    const EntryLine* line = model ? model->lineAt(index.row()) : nullptr;
    if (!line) return;
    painter->save();
    const QRect frame = option.rect.adjusted(0, 0, 0, -kRowGap);
    if (shaded_) painter->fillRect(frame, index.row() % 2 == 0 ? kShade : QColor(Qt::white));
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::WindowText));
    const QFontMetrics metrics(option.font);
    const int padding = paddingOf(shaded_);
    const QRect inner = frame.adjusted(padding, padding, -padding, -padding);
    const int amountWidth = metrics.horizontalAdvance(line->amount);
    painter->drawText(inner, Qt::AlignRight | Qt::AlignVCenter, line->amount);
    const int textWidth = std::max(0, inner.width() - amountWidth - kGap);
    const QRect title(inner.left(), inner.top(), textWidth, metrics.lineSpacing());
    const QRect subtitle(inner.left(), inner.top() + metrics.lineSpacing(), textWidth, metrics.lineSpacing());
    const auto draw = [&](const QRect& box, const QString& text) {
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, textWidth));
    };
    if (line->subtitle.isEmpty()) {
        // A lone title is a description: it wraps over the second line.
        const auto [first, rest] = wrapOnce(line->title, option.font, textWidth);
        if (rest.isEmpty()) {
            draw(QRect(inner.left(), inner.top(), textWidth, inner.height()), first);
        } else {
            draw(title, first);
            draw(subtitle, rest);
        }
    } else {
        draw(title, line->title);
        draw(subtitle, line->subtitle);
    }
    painter->restore();
}

EntryLinesView::EntryLinesView(std::vector<EntryLine> lines, bool shaded, Height height, QWidget* parent)
    : QListView(parent), model_(new EntryLinesModel(std::move(lines), this)),
      delegate_(new EntryLinesDelegate(shaded, this)), height_(height) {
    setModel(model_);
    setItemDelegate(delegate_);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(height_ == Height::scrolling ? Qt::StrongFocus : Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A list too tall for any widget scrolls by itself.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Preferred, height_ == Height::scrolling ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    // The rows lie on the page's ground, as its other lines do.
    QPalette ground = palette();
    ground.setColor(QPalette::Base, Qt::transparent);
    setPalette(ground);
    viewport()->setAutoFillBackground(false);
    // The last row's gap reaches past the list: the page's own spacing follows.
    // A list that scrolls keeps its amounts off the scroll bar.
    setViewportMargins(0, 0, height_ == Height::scrolling ? kGap : 0, -kRowGap);
    fitHeight();
}

void EntryLinesView::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitHeight();
}

int EntryLinesView::heightOf(long long rows) const {
    const long long wanted = rows == 0 ? 0 : rows * delegate_->rowHeight(font()) - kRowGap + 2 * frameWidth();
    return static_cast<int>(std::min<long long>(wanted, QWIDGETSIZE_MAX));
}

QSize EntryLinesView::sizeHint() const {
    if (height_ == Height::allRows) return QListView::sizeHint();
    return {kScrollingWidth, heightOf(std::min(model_->rowCount(), kScrollingRows))};
}

QSize EntryLinesView::minimumSizeHint() const {
    if (height_ == Height::allRows) return QListView::minimumSizeHint();
    return {kScrollingMinimumWidth, heightOf(std::min(model_->rowCount(), kScrollingMinimumRows))};
}

void EntryLinesView::fitHeight() {
    if (height_ == Height::scrolling) updateGeometry();
    else setFixedHeight(heightOf(model_->rowCount()));
}

} // namespace app
