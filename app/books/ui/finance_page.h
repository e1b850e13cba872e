#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/store/finance.h"
#include "app/books/finance_page_rules.h"
#include "app/books/finance_page_view.h"
#include "app/books/ui/finance_context.h"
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
    enum Tab { accountsTab = 0, operationsTab = 1, statementTab = 2 };

    // The context's runner does the page's disk work and re-reads the books
    // after it; its busy state is the page's.
    FinancePage(const PageContext& context, Usage usage, QWidget* parent = nullptr);
    ~FinancePage() override;

    // The home calls this after every refresh; tab and filters stay.
    void setBook(const FinanceBook& book);
    const FinanceBook& book() const { return *book_; }

    int tab() const { return tab_; }
    void setTab(int tab);
    const FinanceFilter& filter() const { return filter_; }
    // An action runs, or what the page shows is still being worked out from
    // newer books or another filter: the page takes no action until then.
    bool busy() const { return busy_ || showing(); }
    bool showing() const { return bookWork_.running() || statementWork_.running(); }
    const std::optional<std::string>& error() const { return error_; }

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
    QListView* statementList() const { return statementList_; }
    FinanceStatementModel* statementModel() const { return statementModel_; }
    QRect statementButtonRect(int row) const;
    QListView* operationsList() const { return operationsList_; }
    FinanceOperationsModel* operationsModel() const { return operationsModel_; }
    FinanceOperationsDelegate* operationsDelegate() const { return operationsDelegate_; }
    // Empty when the card does not show the place (closed, or nothing there).
    QRect operationHeaderRect(int row) const;
    QRect operationSettleRect(int row) const;
    QRect operationReverseRect(int row, int settlement) const;
    QComboBox* yearBox() const { return year_; }
    QComboBox* monthBox() const { return month_; }
    QComboBox* accountBox() const { return account_; }

signals:
    void busyChanged(bool busy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FinanceContext context(QWidget* over, const FinanceBook* book) const;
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
    void showStatement(FinanceStatementView view);
    void fillFilters(const std::vector<int>& years);
    void toggleOperation(int row);
    void statementAction(int row);
    void setError(std::optional<std::string> error);
    // Opens a dialog of the page unless an action runs; its failures that
    // escape land in the error line.
    void dialogAction(const std::function<void(const FinanceContext&)>& open, QWidget* over = nullptr);

    PageContext context_;
    Usage usage_;
    std::shared_ptr<const FinanceBook> book_;

    int tab_ = accountsTab;
    FinanceFilter filter_;
    bool busy_ = false;
    bool announcedBusy_ = false;
    std::optional<std::string> error_;
    std::vector<std::string> problemTexts_;
    LatestWork bookWork_;
    LatestWork statementWork_;
    std::set<std::string> openOperations_;
    std::size_t languageListener_ = 0;
    bool filling_ = false;

    QLabel* title_ = nullptr;
    QLabel* intro_ = nullptr;
    QPushButton* newAccount_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* transfer_ = nullptr;
    QPushButton* savePdf_ = nullptr;
    QPushButton* print_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QLabel* problems_ = nullptr;
    ScrollToTopList* scroll_ = nullptr;
    QButtonGroup* chips_ = nullptr;
    QStackedWidget* stack_ = nullptr;

    QWidget* accountsHolder_ = nullptr;
    QLabel* operationsHint_ = nullptr;
    QLabel* operationsEmpty_ = nullptr;
    QListView* operationsList_ = nullptr;
    FinanceOperationsModel* operationsModel_ = nullptr;
    FinanceOperationsDelegate* operationsDelegate_ = nullptr;
    // Action buttons inside the rebuilt cards, disabled while busy.
    std::vector<QPointer<QAbstractButton>> cardButtons_;

    QLabel* yearLabel_ = nullptr;
    QComboBox* year_ = nullptr;
    QLabel* monthLabel_ = nullptr;
    QComboBox* month_ = nullptr;
    QLabel* accountLabel_ = nullptr;
    QComboBox* account_ = nullptr;
    QLabel* statementHint_ = nullptr;
    QLabel* periodBalance_ = nullptr;
    QLabel* statementEmpty_ = nullptr;
    QListView* statementList_ = nullptr;
    FinanceStatementModel* statementModel_ = nullptr;
    FinanceStatementDelegate* statementDelegate_ = nullptr;
};

} // namespace app
