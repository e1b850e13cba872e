#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include "app/books/finance_page_view.h"
#include "app/store/finance.h"
#include "app/store/entry.h"

namespace app {

// The operations on credit of the accounts screen, one card per row. A
// card's lines are made only once it is opened: a book may hold thousands.
class FinanceOperationsModel : public QAbstractListModel {
    Q_OBJECT

public:
    struct Part {
        QString title;
        QString text;
    };
    struct Card {
        Entry entry;
        QString title;
        QString subtitle;
        bool open = false;
        // Empty when nothing is left to settle.
        QString settleText;
        std::vector<Part> parts;
        std::vector<MoneyMovement> settlements;
        std::vector<QString> settlementTexts;
    };

    explicit FinanceOperationsModel(QObject* parent = nullptr);

    // The operations of the book, oldest first; the ids in open start opened.
    void show(std::shared_ptr<const FinanceBook> book, std::vector<FinanceOperationLine> operations,
              const std::set<std::string>& open);
    void setOpen(int row, bool open);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const Card* cardAt(int row) const;

private:
    void fillLines(Card& card) const;

    std::shared_ptr<const FinanceBook> book_;
    std::vector<Card> cards_;
};

// The painted buttons of a card, as the keyboard addresses them: the header
// (open or close), the settle button, then the reverse button of each
// settlement (kReverseButton + its position).
enum OperationButton { kHeaderButton = 0, kSettleButton = 1, kReverseButton = 2 };

// Paints a card: its header (title and subtitle) and, opened, the settle
// button, the instalments and the settlements with their reverse buttons.
class FinanceOperationsDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit FinanceOperationsDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The places inside a card's rect; empty when the card does not show them.
    QRect headerRect(const QRect& rowRect, const QFont& font) const;
    QRect settleRect(const QRect& rowRect, const QModelIndex& index, const QFont& font) const;
    QRect reverseRect(const QRect& rowRect, const QModelIndex& index, int settlement, const QFont& font) const;
    // The card's buttons in their order on screen.
    static std::vector<int> buttons(const FinanceOperationsModel::Card& card);
    void setBusy(bool busy) { busy_ = busy; }
    bool busy() const { return busy_; }

    // The size of a card changed: the view lays the rows out again.
    void resized(const QModelIndex& index) { emit sizeHintChanged(index); }

signals:
    void headerClicked(int row);
    void settleClicked(int row);
    void reverseClicked(int row, int settlement);

private:
    bool busy_ = false;
};

} // namespace app
