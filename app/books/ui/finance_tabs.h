#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QRect>
#include <QWidget>

#include "app/books/finance_page_state.h"
#include "app/books/finance_page_view.h"

class QComboBox;
class QLabel;
class QListView;

namespace app {

class FinanceOperationsDelegate;
class FinanceOperationsModel;
class FinanceStatementDelegate;
class FinanceStatementModel;

// What a tab's rows ask of the page: the dialogs they open, and whether
// the page may act now.
struct FinanceRowActions {
    std::function<bool()> busy;
    std::function<void(const Entry&)> settle;
    std::function<void(const Entry&)> assign;
    std::function<void(const MoneyMovement&)> reverse;
};

// "A pagar e receber": the operations on credit, one painted card each,
// opened and closed by a click or the keyboard.
class FinanceOperationsTab : public QWidget {
    Q_OBJECT

public:
    FinanceOperationsTab(FinancePageState& state, FinanceRowActions actions, QWidget* parent = nullptr);

    void show(const std::shared_ptr<const FinanceBook>& book, std::vector<FinanceOperationLine> operations);
    void showTexts();
    void setBusy(bool busy);

    QListView* list() const { return list_; }
    FinanceOperationsModel* model() const { return model_; }
    FinanceOperationsDelegate* delegate() const { return delegate_; }
    // Empty when the card does not show the place (closed, or nothing there).
    QRect headerRect(int row) const;
    QRect settleRect(int row) const;
    QRect reverseRect(int row, int settlement) const;

private:
    void toggle(int row);

    FinancePageState& state_;
    FinanceRowActions actions_;
    QLabel* hint_ = nullptr;
    QLabel* empty_ = nullptr;
    QListView* list_ = nullptr;
    FinanceOperationsModel* model_ = nullptr;
    FinanceOperationsDelegate* delegate_ = nullptr;
};

// "Extrato": the filter's three drop-downs, the period's balance and the
// statement's rows with their buttons.
class FinanceStatementTab : public QWidget {
    Q_OBJECT

public:
    // `picked` runs after the user changed the filter.
    FinanceStatementTab(FinancePageState& state, FinanceRowActions actions, std::function<void()> picked,
                        QWidget* parent = nullptr);

    void show(FinanceStatementView view);
    void showTexts();
    void setBusy(bool busy);

    QListView* list() const { return list_; }
    FinanceStatementModel* model() const { return model_; }
    QRect buttonRect(int row) const;
    QComboBox* yearBox() const { return year_; }
    QComboBox* monthBox() const { return month_; }
    QComboBox* accountBox() const { return account_; }

private:
    void fillFilters(const std::vector<int>& years);
    void act(int row);

    FinancePageState& state_;
    FinanceRowActions actions_;
    std::function<void()> picked_;
    bool filling_ = false;
    QLabel* yearLabel_ = nullptr;
    QComboBox* year_ = nullptr;
    QLabel* monthLabel_ = nullptr;
    QComboBox* month_ = nullptr;
    QLabel* accountLabel_ = nullptr;
    QComboBox* account_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* balance_ = nullptr;
    QLabel* empty_ = nullptr;
    QListView* list_ = nullptr;
    FinanceStatementModel* model_ = nullptr;
    FinanceStatementDelegate* delegate_ = nullptr;
};

} // namespace app
