/*
 * Lists the statement rows and draws each by hand: a bold title, a line with date and amount, and
 * below them a text button when the row has an action. The model keeps rows and actions in two
 * parallel vectors that are replaced together; the delegate reads them through the roles and holds
 * only the busy flag. Painting, row height and click testing use the same padding, gap and font
 * metrics, so a change to the layout has to be made in all of them. A click leaves as a signal
 * with the row number, and the receiver looks the row up in the model.
 */
#include "app/books/ui/finance_statement_model.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "app/shell/ui/balance_style.h"
#include "app/shell/ui/row_keys.h"
#include "app/i18n/formats.h"
#include "app/i18n/app_language.h"
#include "app/shell/ui/qt_text.h"

namespace app {

namespace {

constexpr int kFinanceStatementModelPadding = 8;
constexpr int kFinanceStatementModelGap = 4;
const QColor kTint(0xE3, 0xF2, 0xFD);
const QColor kFinanceStatementModelButton(0x15, 0x65, 0xC0);

QFont boldOfFinanceStatementModel(QFont font) {
    font.setBold(true);
    return font;
}

} // namespace

FinanceStatementModel::FinanceStatementModel(QObject* parent) : QAbstractListModel(parent) {}

// The reset makes the view drop its indexes and read everything again; pointers from rowAt() do
// not survive it. The actions are brought to the length of the rows: three rows with one action
// give two rows without a button, and surplus actions are cut.
void FinanceStatementModel::show(std::vector<FinanceStatementRow> rows, std::vector<StatementAction> actions) {
    beginResetModel();
    rows_ = std::move(rows);
    actions_ = std::move(actions);
    actions_.resize(rows_.size(), StatementAction::none);
    endResetModel();
}

int FinanceStatementModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows exist only under the invalid root index, so an item reports no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant FinanceStatementModel::data(const QModelIndex& index, int role) const {
    const FinanceStatementRow* row = rowAt(index.row());
    if (!row) return {};
    switch (role) {
    case Qt::DisplayRole: return qs(row->text);
    // The whole description, which the painted line may cut.
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return qs(row->text + "\n" + reportDate(row->date) + " · " + yen(row->amount));
    // Two strings, because the delegate draws the amount in its own style right after the date.
    // The separator belongs to the date part, so its width counts when the amount is placed.
    case DateAmountRole: return QStringList{qs(reportDate(row->date) + " · "), qs(yen(row->amount))};
    case NegativeRole: return row->amount < 0;
    case ActionRole: return static_cast<int>(actionAt(index.row()));
    // An empty text is how the delegate knows that the row has no button and needs no room for
    // one.
    case ActionTextRole:
        switch (actionAt(index.row())) {
        case StatementAction::assign: return qs(app::tr("Vincular / alterar conta"));
        case StatementAction::reverse: return qs(app::tr("Estornar"));
        case StatementAction::none: return QString();
        }
        return QString();
    default: return {};
    }
}

// Null for a row outside the list, including the -1 of an invalid index. The pointer leads into
// rows_ and is good only until the next show().
const FinanceStatementRow* FinanceStatementModel::rowAt(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

StatementAction FinanceStatementModel::actionAt(int row) const {
    return row >= 0 && row < static_cast<int>(actions_.size()) ? actions_[static_cast<std::size_t>(row)]
                                                                : StatementAction::none;
}

FinanceStatementDelegate::FinanceStatementDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Both paint() and editorEvent() take the rect from here, so the clickable area is the painted one
// as long as they pass the same font. With a line height of 16 the button starts 8 + 32 + 8 = 48
// below the row's top and is 20 high; a text 60 wide gives a width of 76.
QRect FinanceStatementDelegate::buttonRect(const QRect& rowRect, const QModelIndex& index, const QFont& font) const {
    const QString text = index.data(FinanceStatementModel::ActionTextRole).toString();
    if (text.isEmpty()) return {};
    const QFontMetrics metrics(font);
    const int line = metrics.height();
    const int top = rowRect.top() + kFinanceStatementModelPadding + 2 * line + 2 * kFinanceStatementModelGap;
    return {rowRect.left() + kFinanceStatementModelPadding, top, metrics.horizontalAdvance(text) + 2 * kFinanceStatementModelPadding, line + kFinanceStatementModelGap};
}

void FinanceStatementDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    painter->save();
    painter->fillRect(option.rect, index.row() % 2 == 0 ? kTint : QColor(Qt::white));
    const QFontMetrics metrics(option.font);
    const int line = metrics.height();
    const QRect inner = option.rect.adjusted(kFinanceStatementModelPadding, kFinanceStatementModelPadding, -kFinanceStatementModelPadding, -kFinanceStatementModelPadding);

    painter->setPen(QColor(Qt::black));
    painter->setFont(boldOfFinanceStatementModel(option.font));
    const QString title = index.data(Qt::DisplayRole).toString();
    // Measured with the painter's font, which is bold by now; the plain metrics above would
    // misjudge where the title has to be cut.
    painter->drawText(QRect(inner.left(), inner.top(), inner.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(painter->font()).elidedText(title, Qt::ElideRight, inner.width()));

    const QStringList parts = index.data(FinanceStatementModel::DateAmountRole).toStringList();
    const int second = inner.top() + line + kFinanceStatementModelGap;
    painter->setFont(option.font);
    painter->drawText(QRect(inner.left(), second, inner.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                      parts.value(0));
    // The amount starts where the date part ends, so the date must be drawn in the same plain font
    // that metrics measures.
    const int amountLeft = inner.left() + metrics.horizontalAdvance(parts.value(0));
    if (index.data(FinanceStatementModel::NegativeRole).toBool()) {
        const ScreenTextStyle negative = negativeBalanceStyle();
        painter->setFont(styledFont(option.font, negative));
        painter->setPen(styledColour(option.palette.color(QPalette::Text), negative));
    }
    painter->drawText(QRect(amountLeft, second, inner.right() - amountLeft, line), Qt::AlignLeft | Qt::AlignVCenter,
                      parts.value(1));

    const QRect button = buttonRect(option.rect, index, option.font);
    if (!button.isEmpty()) {
        painter->setFont(option.font);
        // Grey while busy, when editorEvent() ignores clicks as well.
        painter->setPen(busy_ ? QColor(Qt::gray) : kFinanceStatementModelButton);
        painter->drawText(button, Qt::AlignCenter, index.data(FinanceStatementModel::ActionTextRole).toString());
    }
    // Restored first, so that the focus marks are not drawn with the font and pen set above.
    painter->restore();
    paintRowFocus(*painter, option);
    if (RowKeys::focusedButton(option) != RowKeys::kNoButton) paintButtonFocus(*painter, button);
}

QSize FinanceStatementDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int line = QFontMetrics(option.font).height();
    const bool button = !index.data(FinanceStatementModel::ActionTextRole).toString().isEmpty();
    // The title is cut rather than wrapped, so the height depends only on the font and the button.
    // With a line height of 16 it is 52 without a button and 76 with one, which leaves the usual 8
    // below the button.
    const int height = 2 * kFinanceStatementModelPadding + 2 * line + kFinanceStatementModelGap + (button ? line + 2 * kFinanceStatementModelGap : 0);
    return {200, height};
}

bool FinanceStatementDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                           const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // False leaves the release unhandled, so a busy row emits nothing.
    if (mouse->button() != Qt::LeftButton || busy_) return false;
    if (!buttonRect(option.rect, index, option.font).contains(mouse->position().toPoint())) return false;
    emit actionClicked(index.row());
    return true;
}

} // namespace app
