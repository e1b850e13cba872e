/*
 * Shows operations on credit as cards of a list and paints each card's buttons itself instead of
 * making widgets for them. show() turns the operations into cards, and fillLines() works out a
 * card's instalments and settlements from the shared book only when the card starts open or is
 * opened. The delegate derives all rectangles from one layout function, given the row's rect, the
 * card and the font, so painting, sizing, clicks and the rect queries agree. A click leaves the
 * delegate as a signal with the row; the cards change only through show() and setOpen().
 */
#include "app/books/ui/finance_operations_model.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/shell/ui/row_keys.h"
#include "app/books/finance_page_rules.h"
#include "app/i18n/app_language.h"
#include "app/shell/ui/qt_text.h"
#include "core/civil_time.h"

namespace app {

namespace {

// In pixels: the frame lies kMargin inside its row and the content kPadding inside the frame.
// kArrow is the strip kept free left of the title for the arrow, and kIndent moves the body of an
// open card to the right.
constexpr int kMargin = 4;
constexpr int kPadding = 8;
constexpr int kFinanceOperationsModelGap = 4;
constexpr int kIndent = 16;
constexpr int kArrow = 14;
const QColor kBorder(0xCF, 0xD8, 0xDC);
const QColor kButton(0x15, 0x65, 0xC0);
const QColor kMuted(0x45, 0x5A, 0x64);

// Takes the font by value, so the caller's font stays regular and can be set again after a bold
// text.
QFont boldOfFinanceOperationsModel(QFont font) {
    font.setBold(true);
    return font;
}

// Gives null for an invalid index and for an index of another model, a proxy model included;
// callers then paint nothing or return an empty rect. The pointer leads into the model's vector,
// so it must not be kept beyond the next show().
const FinanceOperationsModel::Card* cardOf(const QModelIndex& index) {
    const auto* model = qobject_cast<const FinanceOperationsModel*>(index.model());
    return model ? model->cardAt(index.row()) : nullptr;
}

// Where everything of a card lies; paint, size and clicks share it.
struct CardLayout {
    QRect frame;
    QRect header;
    QRect title;
    QRect subtitle;
    QRect settle;
    // The four lists are filled only for an open card: one title and one text per instalment, one
    // text and one button per settlement, in the card's order.
    std::vector<QRect> partTitles;
    std::vector<QRect> partTexts;
    std::vector<QRect> settlementTexts;
    std::vector<QRect> reverses;
    int height = 0;
};

CardLayout layoutOf(const QRect& rowRect, const FinanceOperationsModel::Card& card, const QFont& font) {
    CardLayout layout;
    const QFontMetrics metrics(font);
    const QFontMetrics bold(boldOfFinanceOperationsModel(font));
    // The taller of the two fonts, so that bold and regular lines take the same height and neither
    // is clipped.
    const int line = std::max(metrics.height(), bold.height());
    const int left = rowRect.left() + kMargin + kPadding;
    // QRect::right() is the last pixel inside, hence the + 1 in the widths below. A row 200 wide
    // at 0 gives left 12 and right 187, so the title starts at 26 and is 162 wide.
    const int right = rowRect.right() - kMargin - kPadding;
    int y = rowRect.top() + kMargin + kPadding;
    layout.title = QRect(left + kArrow, y, right - left - kArrow + 1, line);
    y += line + kFinanceOperationsModelGap;
    layout.subtitle = QRect(left + kArrow, y, right - left - kArrow + 1, line);
    y += line;
    // Spans the whole width of the frame, so a click on the arrow or beside the text counts too.
    // It ends 4 below the subtitle while the body starts 8 below it, so the header never covers
    // the settle button.
    layout.header = QRect(rowRect.left() + kMargin, rowRect.top() + kMargin, rowRect.width() - 2 * kMargin,
                          y + kPadding / 2 - rowRect.top() - kMargin);
    if (card.open) {
        const int bodyLeft = left + kIndent;
        const int width = right - bodyLeft + 1;
        y += kFinanceOperationsModelGap * 2;
        // An empty text means no button: its rect stays empty, which paint and clicks take as
        // absent, and the instalments move up.
        if (!card.settleText.isEmpty()) {
            layout.settle = QRect(bodyLeft, y, bold.horizontalAdvance(card.settleText) + 2 * kPadding, line + kFinanceOperationsModelGap);
            y += line + 2 * kFinanceOperationsModelGap;
        }
        for (std::size_t i = 0; i < card.parts.size(); ++i) {
            layout.partTitles.emplace_back(bodyLeft, y, width, line);
            layout.partTexts.emplace_back(bodyLeft, y + line, width, line);
            y += 2 * line + kFinanceOperationsModelGap;
        }
        const QString reverseText = qs(app::tr("Estornar"));
        // Measured in the regular font because paint() draws this text in it; the settle button is
        // bold and so is measured with the bold metrics.
        const int buttonWidth = metrics.horizontalAdvance(reverseText) + 2 * kPadding;
        for (std::size_t i = 0; i < card.settlements.size(); ++i) {
            // Buttons end at the right edge and the settlement's text stops one gap before them.
            // With right at 187 and a button 60 wide, the button starts at 128 and the text ends
            // before 124.
            const QRect button(right - buttonWidth + 1, y, buttonWidth, line + kFinanceOperationsModelGap);
            layout.reverses.push_back(button);
            layout.settlementTexts.emplace_back(bodyLeft, y, button.left() - kFinanceOperationsModelGap - bodyLeft, line + kFinanceOperationsModelGap);
            y += line + kFinanceOperationsModelGap;
        }
    }
    y += kPadding;
    layout.frame = QRect(rowRect.left() + kMargin, rowRect.top() + kMargin, rowRect.width() - 2 * kMargin,
                         y - rowRect.top() - kMargin);
    layout.height = y + kMargin - rowRect.top();
    return layout;
}

// Measures with the painter's current font, so the font must be set before the call. A narrow row
// can give a rect of negative width, which is raised to 0 before the text is cut.
void drawLine(QPainter* painter, const QRect& rect, const QString& text) {
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(painter->font()).elidedText(text, Qt::ElideRight, std::max(0, rect.width())));
}

} // namespace

FinanceOperationsModel::FinanceOperationsModel(QObject* parent) : QAbstractListModel(parent) {}

// Replaces all cards within a model reset, so rows and pointers from cardAt() taken earlier no
// longer hold. book_ is set before the loop because fillLines() reads it for the cards that start
// open.
void FinanceOperationsModel::show(std::shared_ptr<const FinanceBook> book, std::vector<FinanceOperationLine> operations,
                                  const std::set<std::string>& open) {
    beginResetModel();
    book_ = std::move(book);
    cards_.clear();
    cards_.reserve(operations.size());
    for (FinanceOperationLine& line : operations) {
        Card card;
        card.title = qs(line.entry.description);
        card.subtitle = qs(line.subtitle);
        // The entry is moved only after its description has been read; from here on its id is read
        // from the card.
        card.entry = std::move(line.entry);
        card.open = open.count(card.entry.id) > 0;
        if (card.open) fillLines(card);
        cards_.push_back(std::move(card));
    }
    endResetModel();
}

// Makes all lines of one card from book_, replacing those of an earlier opening. This is the
// costly part that closed cards are spared.
void FinanceOperationsModel::fillLines(Card& card) const {
    const Entry& entry = card.entry;
    card.settleText = book_->remaining(entry) > 0
                          ? qs(app::tr(entry.isIncome ? "Registrar recebimento" : "Registrar pagamento"))
                          : QString();
    // One moment for all instalments, so that the texts of a card cannot be split by midnight
    // passing during the loop.
    const core::DateTime now = core::DateTime::nowLocal();
    card.parts.clear();
    for (const DuePart& part : book_->schedule(entry)) {
        card.parts.push_back({qs(duePartTitle(part)), qs(duePartText(part, now))});
    }
    // Texts and settlements keep the same order: the position sent with reverseClicked() is the
    // position in this list.
    card.settlements = settlementsOf(*book_, entry);
    card.settlementTexts.clear();
    for (const MoneyMovement& movement : card.settlements) card.settlementTexts.push_back(qs(settlementLine(*book_, movement)));
}

// Ignores a row out of range and a state the card already has. Each opening works the lines out
// again, so texts that depend on the current time are fresh.
void FinanceOperationsModel::setOpen(int row, bool open) {
    if (row < 0 || row >= static_cast<int>(cards_.size())) return;
    Card& card = cards_[static_cast<std::size_t>(row)];
    if (card.open == open) return;
    card.open = open;
    if (open) fillLines(card);
    // Tells the views that the row's content changed. Its height changes as well, which is
    // announced separately through the delegate's resized().
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

int FinanceOperationsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(cards_.size());
}

// An invalid index has row -1, for which cardAt() gives null and the answer is empty. The long
// text lists instalments and settlements only once they have been made, so a card never opened
// gives just title and subtitle.
QVariant FinanceOperationsModel::data(const QModelIndex& index, int role) const {
    const Card* card = cardAt(index.row());
    if (!card) return {};
    switch (role) {
    case Qt::DisplayRole: return card->title;
    // Every line of the card in full, also what the painted lines cut short
    // (descriptions and notes of up to 300 characters).
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: {
        QStringList lines{card->title, card->subtitle};
        for (const Part& part : card->parts) lines << part.title + " · " + part.text;
        for (const QString& settlement : card->settlementTexts) lines << settlement;
        return lines.join('\n');
    }
    default: return {};
    }
}

const FinanceOperationsModel::Card* FinanceOperationsModel::cardAt(int row) const {
    return row >= 0 && row < static_cast<int>(cards_.size()) ? &cards_[static_cast<std::size_t>(row)] : nullptr;
}

FinanceOperationsDelegate::FinanceOperationsDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QRect FinanceOperationsDelegate::headerRect(const QRect& rowRect, const QFont& font) const {
    // An empty card will do: the header depends on the row and the font, not on the card's texts
    // or whether it is open.
    return layoutOf(rowRect, FinanceOperationsModel::Card{}, font).header;
}

QRect FinanceOperationsDelegate::settleRect(const QRect& rowRect, const QModelIndex& index, const QFont& font) const {
    const auto* card = cardOf(index);
    return card ? layoutOf(rowRect, *card, font).settle : QRect();
}

// Empty for a negative position, for one past the last settlement and for a closed card, which has
// no reverse buttons.
QRect FinanceOperationsDelegate::reverseRect(const QRect& rowRect, const QModelIndex& index, int settlement,
                                             const QFont& font) const {
    const auto* card = cardOf(index);
    if (!card || settlement < 0) return {};
    const CardLayout layout = layoutOf(rowRect, *card, font);
    return settlement < static_cast<int>(layout.reverses.size()) ? layout.reverses[static_cast<std::size_t>(settlement)]
                                                                 : QRect();
}

// A settlement keeps its code whether or not the settle button is there. With two settlements an
// open card gives 0, 1, 2, 3, or 0, 2, 3 when nothing is left to settle; a closed card gives 0.
std::vector<int> FinanceOperationsDelegate::buttons(const FinanceOperationsModel::Card& card) {
    std::vector<int> codes{kHeaderButton};
    if (!card.open) return codes;
    if (!card.settleText.isEmpty()) codes.push_back(kSettleButton);
    for (std::size_t i = 0; i < card.settlements.size(); ++i) codes.push_back(kReverseButton + static_cast<int>(i));
    return codes;
}

void FinanceOperationsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const auto* card = cardOf(index);
    if (!card) return;
    const CardLayout layout = layoutOf(option.rect, *card, option.font);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(kBorder);
    painter->setBrush(Qt::white);
    // The half pixel puts the one-pixel border on pixel centres, so that antialiasing does not
    // blur it over two pixels.
    painter->drawRoundedRect(QRectF(layout.frame).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);

    // The arrow says whether the card is open.
    const QPointF tip(layout.title.left() - kArrow / 2.0, layout.title.center().y() + 0.5);
    QPainterPath arrow;
    // The triangle points down on an open card and right on a closed one, drawn around the same
    // point in the middle of the strip before the title.
    if (card->open) {
        arrow.moveTo(tip.x() - 4, tip.y() - 2);
        arrow.lineTo(tip.x() + 4, tip.y() - 2);
        arrow.lineTo(tip.x(), tip.y() + 3);
    } else {
        arrow.moveTo(tip.x() - 2, tip.y() - 4);
        arrow.lineTo(tip.x() - 2, tip.y() + 4);
        arrow.lineTo(tip.x() + 3, tip.y());
    }
    arrow.closeSubpath();
    painter->fillPath(arrow, kMuted);

    painter->setPen(QColor(Qt::black));
    painter->setFont(boldOfFinanceOperationsModel(option.font));
    drawLine(painter, layout.title, card->title);
    painter->setFont(option.font);
    painter->setPen(kMuted);
    drawLine(painter, layout.subtitle, card->subtitle);

    if (!layout.settle.isEmpty()) {
        // The filled button of the card.
        painter->setPen(Qt::NoPen);
        // Grey while busy, when editorEvent() ignores clicks on it.
        painter->setBrush(busy_ ? QColor(Qt::lightGray) : kButton);
        painter->drawRoundedRect(layout.settle, 4, 4);
        painter->setPen(busy_ ? QColor(Qt::gray) : QColor(Qt::white));
        painter->setFont(boldOfFinanceOperationsModel(option.font));
        painter->drawText(layout.settle, Qt::AlignCenter, card->settleText);
    }
    for (std::size_t i = 0; i < card->parts.size(); ++i) {
        painter->setPen(QColor(Qt::black));
        painter->setFont(boldOfFinanceOperationsModel(option.font));
        drawLine(painter, layout.partTitles[i], card->parts[i].title);
        painter->setFont(option.font);
        drawLine(painter, layout.partTexts[i], card->parts[i].text);
    }
    const QString reverseText = qs(app::tr("Estornar"));
    for (std::size_t i = 0; i < card->settlements.size(); ++i) {
        painter->setFont(option.font);
        painter->setPen(QColor(Qt::black));
        drawLine(painter, layout.settlementTexts[i], card->settlementTexts[i]);
        painter->setPen(busy_ ? QColor(Qt::gray) : kButton);
        painter->drawText(layout.reverses[i], Qt::AlignCenter, reverseText);
    }
    // Restored before the focus marks are drawn, so they do not inherit the pen, brush and font of
    // the card.
    painter->restore();
    paintRowFocus(*painter, option);
    const int focused = RowKeys::focusedButton(option);
    if (focused == kHeaderButton) {
        // Drawn 3 pixels inside the header, so that the mark does not run over the card's border.
        paintButtonFocus(*painter, layout.header.adjusted(3, 3, -3, -3));
    } else if (focused == kSettleButton) {
        paintButtonFocus(*painter, layout.settle);
    } else if (focused >= kReverseButton && focused - kReverseButton < static_cast<int>(layout.reverses.size())) {
        paintButtonFocus(*painter, layout.reverses[static_cast<std::size_t>(focused - kReverseButton)]);
    }
}

QSize FinanceOperationsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* card = cardOf(index);
    if (!card) return {};
    // The width of 200 is arbitrary: lines are cut short and never wrapped, so the height depends
    // only on the font and the card's lines.
    return {200, layoutOf(QRect(0, 0, 200, 0), *card, option.font).height};
}

// Clicks count on release of the left button; other events go to the base class. The layout is
// worked out again from the same rect and font as in paint(), and true means the click hit a
// button.
bool FinanceOperationsDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                            const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const auto* card = cardOf(index);
    if (mouse->button() != Qt::LeftButton || !card) return false;
    const QPoint at = mouse->position().toPoint();
    const CardLayout layout = layoutOf(option.rect, *card, option.font);
    // Opening and closing only changes what is shown, so it works while busy.
    if (layout.header.contains(at)) {
        emit headerClicked(index.row());
        return true;
    }
    // Past the header, what remains are the settle and reverse buttons, which wait until the page
    // is no longer busy.
    if (busy_) return false;
    if (layout.settle.contains(at)) {
        emit settleClicked(index.row());
        return true;
    }
    for (std::size_t i = 0; i < layout.reverses.size(); ++i) {
        if (layout.reverses[i].contains(at)) {
            emit reverseClicked(index.row(), static_cast<int>(i));
            return true;
        }
    }
    return false;
}

} // namespace app
