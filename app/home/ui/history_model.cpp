/*
 * Turns lists of entry indices into rows for Qt list views, then measures, paints and hit-tests
 * the cards of the history. A call to show() swaps in the books, review and row indices under a
 * model reset, and row texts are built on demand from them. The delegate derives every rectangle
 * from one geometry function, so the height it reports, the pixels it paints and the spots that
 * react to the mouse agree. Clicks leave as a signal carrying the row and the action; nothing here
 * changes an entry.
 */
#include "app/home/ui/history_model.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/shell/ui/row_keys.h"
#include "app/i18n/app_language.h"
#include "app/home/ui/entry_form.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "app/i18n/formats.h"
#include "core/civil_time.h"

namespace app {

namespace {

// kPad is the inset of a row's content on all sides; kGap separates neighbouring buttons and also
// the cards of successive rows.
constexpr int kPad = 10;
constexpr int kGap = 8;
const QColor kRed(0xC6, 0x28, 0x28);

// Has to match the number of lines paint() draws, because geometry() starts the lower buttons
// right after them. A pending row counts twice more, for the heading and its reason: pending with
// an account gives 2 + 2 + 1 = 5.
int lineCount(const HistoryRowText& row) {
    int lines = 2; // title, details
    if (row.pending) lines += 2;
    if (!row.delivery.empty()) ++lines;
    if (!row.settlement.empty()) ++lines;
    if (!row.account.empty()) ++lines;
    return lines;
}

// geometry() measures these labels and paint() draws them, so both must take them from here for
// the text to fit its button.
QString editText() { return qs(app::tr("Editar")); }
QString removeText() { return qs(tr("Excluir")); }

// The pencil and the bin before the labels of Editar and Excluir.
int actionIconSide(const QFontMetrics& metrics) { return metrics.height(); }
constexpr int kIconGap = 4;

} // namespace

HistoryModel::HistoryModel(QObject* parent) : QAbstractListModel(parent) {}

// Keeps a pointer to the books but takes over the other arguments. Each value in listed must be a
// valid index into books.entries, since entryAt() checks only the row number.
void HistoryModel::show(const HomeBooks& books, ActivityMap activities, HistoryReview review,
                        std::vector<std::size_t> listed) {
    beginResetModel();
    books_ = &books;
    activities_ = std::move(activities);
    review_ = std::move(review);
    listed_ = std::move(listed);
    // Gathered once per show() because rowText() needs it for each row it builds; a change in the
    // assets reaches the labels only with the next call.
    linkedPayments_ = app::linkedPayments(books.assets);
    endResetModel();
}

void PersonalRowsModel::show(EntryList entries, std::vector<std::size_t> listed) {
    beginResetModel();
    entries_ = std::move(entries);
    listed_ = std::move(listed);
    endResetModel();
}

int PersonalRowsModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent reports zero rows, as Qt expects.
    return parent.isValid() ? 0 : static_cast<int>(listed_.size());
}

QVariant PersonalRowsModel::data(const QModelIndex& index, int role) const {
    // The bound check has to come before the lookup below, which indexes listed_ directly.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    const Entry& entry = entries_[listed_[static_cast<std::size_t>(index.row())]];
    return qs(entry.description + " · " + core::formatDate(entry.date.toLocal().date()) + " · " + yen(entry.amount));
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(listed_.size());
}

// Null before the first show() and for a row outside the list, which includes the -1 of an invalid
// index. The pointer refers into the books, so it lasts no longer than they do.
const Entry* HistoryModel::entryAt(int row) const {
    if (!books_ || row < 0 || row >= static_cast<int>(listed_.size())) return nullptr;
    return &books_->entries[listed_[static_cast<std::size_t>(row)]];
}

HistoryRowText HistoryModel::rowText(int row) const {
    const Entry* entry = entryAt(row);
    if (!entry) return {};
    HistoryRowText text = historyRow(*entry, books_->finance, activities_, review_, compactDate(entry->date).toStdString());
    if (!text.personal) text.asset = historyAssetLabel(*entry, linkedPayments_);
    return text;
}

HistoryRowShape HistoryModel::rowShape(int row) const {
    const Entry* entry = entryAt(row);
    return entry ? historyRowShape(*entry, review_) : HistoryRowShape{};
}

// Linear search giving -1 when the entry isn't listed. The dereference holds because show() sets
// books_ and listed_ together: with no books there are no rows to visit.
int HistoryModel::rowOf(const std::string& entryId) const {
    for (int row = 0; row < rowCount(); ++row) {
        if (entryAt(row)->id == entryId) return row;
    }
    return -1;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    const Entry* entry = entryAt(index.row());
    if (!entry) return {};
    switch (role) {
    case Qt::DisplayRole: {
        const HistoryRowText row = rowText(index.row());
        return qs(row.title + " · " + row.amount);
    }
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: {
        // The whole row, also what the painted lines cut short.
        const HistoryRowText row = rowText(index.row());
        std::string text = row.title + " · " + row.amount;
        // Empty parts are skipped so that the tooltip has no blank lines.
        for (const std::string* line : {&row.pendingReason, &row.delivery, &row.settlement, &row.account, &row.details}) {
            if (!line->empty()) text += "\n" + *line;
        }
        return qs(text);
    }
    case EntryIdRole: return qs(entry->id);
    case IncomeRole: return entry->isIncome;
    case PendingRole: return review_.isPending(*entry);
    default: return {};
    }
}

QRect RowGeometry::rectOf(RowAction action) const {
    switch (action) {
    case RowAction::complete: return complete;
    case RowAction::asset: return asset;
    case RowAction::edit: return edit;
    case RowAction::remove: return remove;
    }
    // Reached only for a number outside the enum, such as one cast from an int; the null rectangle
    // then counts as no button.
    return {};
}

std::vector<RowAction> RowGeometry::buttons() const {
    std::vector<RowAction> order;
    for (RowAction action : {RowAction::complete, RowAction::asset, RowAction::edit, RowAction::remove}) {
        if (!rectOf(action).isEmpty()) order.push_back(action);
    }
    // Reading order depends on the layout. In a wide row edit and remove sit beside the title and
    // come before complete and asset; in a narrow row they come last.
    std::stable_sort(order.begin(), order.end(), [this](RowAction a, RowAction b) {
        const QRect first = rectOf(a);
        const QRect second = rectOf(b);
        return std::pair(first.top(), first.left()) < std::pair(second.top(), second.left());
    });
    return order;
}

HistoryDelegate::HistoryDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Uses only the left, top and width of rect, never its height, which is why sizeHint() can pass a
// height of zero to find the real one.
RowGeometry HistoryDelegate::geometry(const QRect& rect, const HistoryRowText& row, const QFont& font) const {
    const QFontMetrics metrics(font);
    QFont bold = font;
    bold.setBold(true);
    const int line = metrics.height() + 2;
    const int button = line + 6;
    const auto buttonWidth = [&](const QString& label) { return metrics.horizontalAdvance(label) + 16; };
    const auto actionWidth = [&](const QString& label) {
        return buttonWidth(label) + actionIconSide(metrics) + kIconGap;
    };
    const int left = rect.left() + kPad;
    const int right = rect.right() - kPad;
    const int top = rect.top() + kPad;

    RowGeometry geometry;
    geometry.wide = rect.width() >= kWideRow;
    // QRect::right() is the last pixel inside, so one past it is the edge to subtract widths from.
    // For a row at 0 with width 600, right is 589 and trailingLeft 590; a button 80 wide then
    // covers 510 to 589.
    int trailingLeft = right + 1;
    if (geometry.wide) {
        const int removeWidth = actionWidth(removeText());
        const int editWidth = actionWidth(editText());
        // The button is 6 taller than a text line, so this comes to top - 3 and centres it on the
        // title line.
        const int buttonTop = top + (line - button) / 2;
        geometry.remove = QRect(trailingLeft - removeWidth, buttonTop, removeWidth, button);
        geometry.edit = QRect(geometry.remove.left() - kGap - editWidth, buttonTop, editWidth, button);
        trailingLeft = geometry.edit.left() - kGap;
    }
    // Measured in bold because paint() draws the amount in bold.
    const int amountWidth = QFontMetrics(bold).horizontalAdvance(qs(row.amount)) + 4;
    geometry.amount = QRect(trailingLeft - amountWidth, top, amountWidth, line);

    int y = top + lineCount(row) * line;
    // The completion and asset buttons stand each on a line of their own.
    for (auto [target, label] : {std::pair{&geometry.complete, &row.complete}, std::pair{&geometry.asset, &row.asset}}) {
        if (label->empty()) continue;
        y += 4;
        *target = QRect(left, y, std::min(buttonWidth(qs(*label)), right - left + 1), button);
        y += button;
    }
    if (!geometry.wide) {
        y += 4;
        int x = left;
        for (auto [target, label] : {std::pair{&geometry.edit, editText()}, std::pair{&geometry.remove, removeText()}}) {
            const int width = std::min(actionWidth(label), right - left + 1);
            // The first button never wraps, even when it fills the row. With left 10, right 189
            // and two buttons 90 wide, the second would start at 108 and end at 197, so it moves
            // to the next line.
            if (x > left && x + width - 1 > right) {
                x = left;
                y += button + kGap;
            }
            *target = QRect(x, y, width, button);
            x += width + kGap;
        }
        y += button;
    }
    // Bottom padding plus the space to the next card. With a line of 20, a wide row without extras
    // gives 10 + 40 + 10 + 8 = 68.
    geometry.height = y - rect.top() + kPad + kGap;
    return geometry;
}

QSize HistoryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The row's height follows the width the list gives it: the layout and
    // the wrapping of its buttons depend on it.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    const auto* model = static_cast<const HistoryModel*>(index.model());
    const HistoryRowShape shape = model->rowShape(index.row());
    // Cached heights hold for one font only, so another font empties the cache.
    if (option.font != heightsFont_) {
        heights_.clear();
        heightsFont_ = option.font;
    }
    // The low six bits hold the shape flags and the width sits above bit 8, so the two can't
    // overlap. Width 600 with pending and account gives 600 * 256 + 1 + 8 = 153609.
    const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)) << 8 |
                              shape.pending | shape.delivery << 1 | shape.settlement << 2 | shape.account << 3 |
                              shape.complete << 4 | shape.asset << 5;
    auto found = heights_.find(key);
    if (found == heights_.end()) {
        // Any text in a present line or button measures the same height.
        HistoryRowText outline;
        outline.pending = shape.pending;
        for (auto [present, text] : {std::pair{shape.delivery, &outline.delivery}, {shape.settlement, &outline.settlement},
                                     {shape.account, &outline.account}, {shape.complete, &outline.complete},
                                     {shape.asset, &outline.asset}}) {
            if (present) text->assign(1, 'x');
        }
        found = heights_.emplace(key, geometry(QRect(0, 0, width, 0), outline, option.font).height).first;
    }
    return QSize(width, found->second);
}

void HistoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const HistoryModel*>(index.model());
    const HistoryRowText row = model->rowText(index.row());
    const bool income = index.data(HistoryModel::IncomeRole).toBool();
    const RowGeometry geometry = this->geometry(option.rect, row, option.font);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Leaves kGap free at the bottom, which geometry() added to the height, and one pixel around
    // for the outer half of the pending border.
    const QRectF card = QRectF(option.rect.adjusted(1, 1, -1, -kGap - 1));
    QPainterPath path;
    path.addRoundedRect(card, 8, 8);
    painter->fillPath(path, income ? QColor(0xDE, 0xEF, 0xFF) : QColor(0xFF, 0xE4, 0xE4));
    if (row.pending) painter->strokePath(path, QPen(kRed, 2));

    const QFontMetrics metrics(option.font);
    const int line = metrics.height() + 2;
    int y = option.rect.top() + kPad;
    const int left = option.rect.left() + kPad;
    const int width = option.rect.width() - 2 * kPad;
    QFont bold = option.font;
    bold.setBold(true);
    // Each call draws one elided line and moves y down, so the calls below must stay in step with
    // lineCount(). A negative w means the full content width.
    const auto text = [&](const QString& value, const QFont& font, const QColor& color, int w = -1) {
        painter->setFont(font);
        painter->setPen(color);
        const int available = w < 0 ? width : w;
        painter->drawText(QRect(left, y, available, line), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(value, Qt::ElideRight, available));
        y += line;
    };
    const QColor ink = option.palette.color(QPalette::Text);
    painter->setFont(bold);
    painter->setPen(ink);
    painter->drawText(geometry.amount, Qt::AlignRight | Qt::AlignVCenter, qs(row.amount));
    // The title stops short of the amount, which shares its line.
    text(qs(row.title), bold, ink, geometry.amount.left() - kGap - left);
    if (row.pending) {
        text(qs(app::tr("Pendente na declaração")), bold, kRed);
        text(qs(row.pendingReason), option.font, kRed);
    }
    if (!row.delivery.empty()) text(qs(row.delivery), option.font, ink);
    if (!row.settlement.empty()) text(qs(row.settlement), option.font, ink);
    if (!row.account.empty()) text(qs(row.account), option.font, ink);
    text(qs(row.details), option.font, option.palette.color(QPalette::PlaceholderText));

    const QColor buttonInk = busy_ ? option.palette.color(QPalette::Disabled, QPalette::ButtonText)
                                   : option.palette.color(QPalette::Link);
    // An absent button has an empty rectangle and is skipped. The half-pixel inset puts the
    // one-pixel outline on pixel centres.
    const auto button = [&](const QRect& rect, const QString& label, std::optional<ProgramIcon> icon) {
        if (rect.isEmpty()) return;
        painter->setPen(QPen(buttonInk, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter->setFont(option.font);
        QRect textBox = rect;
        if (icon) {
            const int side = actionIconSide(metrics);
            const QRectF iconBox(rect.left() + 8, rect.center().y() - side / 2.0 + 0.5, side, side);
            paintProgramIcon(*painter, *icon, iconBox, buttonInk);
            painter->setPen(QPen(buttonInk, 1));
            // What remains is the label's width plus 16, so centring leaves 8 on either side. The
            // icon ends at 8 + side and the label starts at side + 12, which is the gap of
            // kIconGap.
            textBox.setLeft(rect.left() + side + kIconGap);
        }
        painter->drawText(textBox, Qt::AlignCenter, label);
    };
    button(geometry.complete, qs(row.complete), std::nullopt);
    button(geometry.asset, qs(row.asset), std::nullopt);
    button(geometry.edit, editText(), ProgramIcon::pencil);
    button(geometry.remove, removeText(), ProgramIcon::bin);
    // The focus marks are drawn after the restore, so they start from the painter state the view
    // handed in, and lie on top of the card.
    painter->restore();
    paintRowFocus(*painter, option);
    if (const int focused = RowKeys::focusedButton(option); focused != RowKeys::kNoButton) {
        paintButtonFocus(*painter, geometry.rectOf(static_cast<RowAction>(focused)));
    }
}

// Acts on the release of the left button, and not at all while busy. Returning false leaves the
// event to the caller, as for a click beside the buttons; a missing button's rectangle contains no
// point, so it can't be hit.
bool HistoryDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease || busy_) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const auto* history = static_cast<const HistoryModel*>(model);
    const HistoryRowText row = history->rowText(index.row());
    const RowGeometry geometry = this->geometry(option.rect, row, option.font);
    const QPoint at = mouse->position().toPoint();
    if (geometry.complete.contains(at)) {
        emit actionClicked(index.row(), RowAction::complete);
    } else if (geometry.asset.contains(at)) {
        emit actionClicked(index.row(), RowAction::asset);
    } else if (geometry.edit.contains(at)) {
        emit actionClicked(index.row(), RowAction::edit);
    } else if (geometry.remove.contains(at)) {
        emit actionClicked(index.row(), RowAction::remove);
    } else {
        return false;
    }
    return true;
}

// Only the delete button has a tooltip of its own; elsewhere the base class shows the model's
// ToolTipRole text, the whole row.
bool HistoryDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const auto* model = static_cast<const HistoryModel*>(index.model());
        const RowGeometry geometry = this->geometry(option.rect, model->rowText(index.row()), option.font);
        if (geometry.remove.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), qs(app::tr("Excluir lançamento")), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace app
