#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/store/finance.h"
#include "app/books/finance_page_rules.h"
#include "app/books/finance_page_state.h"
#include "app/books/finance_page_view.h"
#include "app/books/ui/finance_context.h"
#include "app/books/ui/finance_tabs.h"
#include "app/store/ui/latest_work.h"
#include "app/store/ui/page_context.h"
#include "app/store/usage.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class ScrollToTopList;

class FinanceOperationsDelegate;
class FinanceOperationsModel;
class FinanceStatementDelegate;
class FinanceStatementModel;
class Ledger;

// "Contas e pagamentos": the money accounts, the operations on credit and the
// statement of a period, all derived from the book the home hands in. The
// page writes nothing itself; its dialogs and actions do, then refresh.
class FinancePage : public QWidget {
    Q_OBJECT

public:
    enum Tab { accountsTab = FinancePageState::accountsTab, operationsTab = FinancePageState::operationsTab,
               statementTab = FinancePageState::statementTab };

    // The context's runner does the page's disk work and re-reads the books
    // after it; its busy state is the page's.
    FinancePage(const PageContext& context, Usage usage, QWidget* parent = nullptr);
    ~FinancePage() override;

    // The home calls this after every refresh; tab and filters stay.
    void setBook(const FinanceBook& book);
    const FinanceBook& book() const { return state_.book(); }

    int tab() const { return state_.tab(); }
    void setTab(int tab);
    const FinanceFilter& filter() const { return state_.filter(); }
    // An action runs, or what the page shows is still being worked out from
    // newer books or another filter: the page takes no action until then.
    bool busy() const { return state_.busy(showing()); }
    bool showing() const { return bookWork_.running() || statementWork_.running(); }
    const std::optional<std::string>& error() const { return state_.error(); }

    // The guard of the page's own actions: one at a time on the runner's
    // worker; the books are refreshed after the action succeeded and busy
    // lasts until they are shown; a failure becomes the error line. False
    // when another action runs.
    bool run(BackgroundRunner::Work work);

    void editAccount(const std::optional<MoneyAccount>& account, QWidget* over = nullptr);
    void settle(const Entry& entry);
    void transfer();
    void assign(const Entry& entry);
    // Asks first; reverses the movement only when confirmed.
    void deleteMove(const MoneyMovement& movement);
    void pdf(bool print);
    void openImport();

    // For tests and accessibility.
    QListView* statementList() const { return statement_->list(); }
    FinanceStatementModel* statementModel() const { return statement_->model(); }
    QRect statementButtonRect(int row) const { return statement_->buttonRect(row); }
    QListView* operationsList() const { return operations_->list(); }
    FinanceOperationsModel* operationsModel() const { return operations_->model(); }
    FinanceOperationsDelegate* operationsDelegate() const { return operations_->delegate(); }
    // Empty when the card does not show the place (closed, or nothing there).
    QRect operationHeaderRect(int row) const { return operations_->headerRect(row); }
    QRect operationSettleRect(int row) const { return operations_->settleRect(row); }
    QRect operationReverseRect(int row, int settlement) const { return operations_->reverseRect(row, settlement); }
    QComboBox* yearBox() const { return statement_->yearBox(); }
    QComboBox* monthBox() const { return statement_->monthBox(); }
    QComboBox* accountBox() const { return statement_->accountBox(); }

signals:
    void busyChanged(bool busy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The page's own buttons and lines above the tabs.
    struct Head {
        QLabel* title = nullptr;
        QLabel* intro = nullptr;
        QPushButton* newAccount = nullptr;
        QPushButton* import = nullptr;
        QPushButton* transfer = nullptr;
        QPushButton* savePdf = nullptr;
        QPushButton* print = nullptr;
        QProgressBar* progress = nullptr;
        QLabel* error = nullptr;
        QLabel* problems = nullptr;
    };
    void buildHead(QVBoxLayout* layout);
    FinanceContext context(QWidget* over, const FinanceBook* book) const;
    FinanceRowActions rowActions();
    void rebuild();
    void showTexts();
    void showBusy();
    // Announces a change of busy() once it happened.
    void busyMayHaveChanged();
    // The book's parts and the statement are worked out off the UI thread;
    // only the newest answer is shown.
    void startBookView();
    void startStatement();
    void showBookView(const std::shared_ptr<const FinanceBook>& book, FinanceBookView view);
    void showAccounts(const std::vector<FinanceAccountLine>& accounts);
    void setError(std::optional<std::string> error);
    // Opens a dialog of the page unless an action runs; its failures that
    // escape land in the error line.
    void dialogAction(const std::function<void(const FinanceContext&)>& open, QWidget* over = nullptr);

    PageContext context_;
    FinancePageState state_;
    LatestWork bookWork_;
    LatestWork statementWork_;
    std::size_t languageListener_ = 0;

    Head head_;
    ScrollToTopList* scroll_ = nullptr;
    QButtonGroup* chips_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* accountsHolder_ = nullptr;
    FinanceOperationsTab* operations_ = nullptr;
    FinanceStatementTab* statement_ = nullptr;
    // Action buttons inside the rebuilt cards, disabled while busy.
    std::vector<QPointer<QAbstractButton>> cardButtons_;
};

} // namespace app
