#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QRect>
#include <QStyledItemDelegate>

#include "app/books/finance_page_rules.h"

namespace app {

// The statement lines of the accounts screen, one row each; texts are made
// only for the rows being painted.
class FinanceStatementModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { DateAmountRole = Qt::UserRole + 1, NegativeRole, ActionRole, ActionTextRole };

    explicit FinanceStatementModel(QObject* parent = nullptr);

    void show(std::vector<FinanceStatementRow> rows, std::vector<StatementAction> actions);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const FinanceStatementRow* rowAt(int row) const;
    StatementAction actionAt(int row) const;

private:
    std::vector<FinanceStatementRow> rows_;
    std::vector<StatementAction> actions_;
};

// Paints one statement line per row: its text, date and amount (negative
// amounts in bold dark red) and at most one text button.
class FinanceStatementDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit FinanceStatementDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where the row's button lies inside the row's rect; empty without one.
    QRect buttonRect(const QRect& rowRect, const QModelIndex& index, const QFont& font) const;
    void setBusy(bool busy) { busy_ = busy; }
    bool busy() const { return busy_; }

signals:
    void actionClicked(int row);

private:
    bool busy_ = false;
};

} // namespace app
