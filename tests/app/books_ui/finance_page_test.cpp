/*
 * These tests drive a FinancePage like a user, with clicks, keys and combo choices, and check what
 * it shows and what the ledger then holds. The fixture joins a real Ledger in a temporary folder,
 * a BackgroundRunner and the page; a test writes entries to the ledger, hands them over with
 * reread, or passes a ready book through setBook. The page computes its rows away from the UI
 * thread, so a change must be followed by shown, and by waitForRows before a row's rectangle is
 * used. Answers to dialogs are registered with onNextDialog before the click that opens them. The
 * refreshes counter tells whether an action led to a new reading of the books.
 */
#include "app/shell/balance_style.h"
#include "app/shell/ui/app_dialog.h"
#include "app/books/finance_statement_pdf.h"
#include "app/books/ui/finance_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <atomic>
#include <functional>
#include <future>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QProgressBar>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "app/books/ui/csv_import_page.h"
#include "app/books/ui/finance_operations_model.h"
#include "app/books/ui/finance_statement_model.h"
#include "app/shell/ui/document_save_native.h"
#include "app/i18n/app_language.h"
#include "app/store/ledger.h"
#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "support/painted_colour.h"
#include "support/data_root.h"
#include "support/dialogs.h"
#include "support/money_records.h"
#include "support/qt_app.h"

namespace app {
namespace {

core::DateTime dayFinancePage(int year, int month, int d) { return core::DateTime::local(year, month, d); }

// The assertion returns from this helper alone. With a wrong button name the caller goes on and
// the dialog is not answered.
void press(QDialog& dialog, const char* name) {
    auto* button = dialog.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

// Gives the texts in box order, so comparing them checks the sorting as well as the content.
QStringList items(QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
}

// Selects by the item's data, not its text, so the caller does not depend on the language.
void choose(QComboBox* box, const QVariant& value) {
    const int index = box->findData(value);
    ASSERT_GE(index, 0) << value.toString().toStdString();
    box->setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the helper emits it
    // to stand for the user.
    emit box->activated(index);
}

// The members depend on each other through pointers and references, so their order of declaration
// is also the order of construction, and the page is destroyed before the runner and the store.
class FinancePageTest : public ::testing::Test {
protected:
    // The expected texts are Portuguese, so the language is set before anything is compared. The
    // page must be really on screen, because the tests check isVisible, painted colours and row
    // geometry.
    void SetUp() override {
        AppLanguage::loadTables(std::filesystem::path(TOLVEK_SOURCE_DIR) / "assets");
        AppLanguage::select("pt");
        page.resize(800, 900);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        shown();
    }
    // The selected language outlives the fixture, and one test switches to Japanese, so it is put
    // back for the next test.
    void TearDown() override { AppLanguage::select("pt"); }

    // What the home does on refresh: read the books again and hand them in.
    void reread() {
        page.setBook(ledger.readFinance());
        shown();
    }
    // The page works out what it shows off the UI thread.
    void shown() { ASSERT_TRUE(QTest::qWaitFor([&] { return !page.showing(); }, 10000)); }
    // Shows a book built in memory without writing it to the ledger. A later reread replaces it
    // with what the ledger holds.
    void setBook(const FinanceBook& book) {
        page.setBook(book);
        shown();
    }
    // Hides the free function of the same name inside the fixture, hence the app:: in the call. It
    // adds the wait for the new filter's result, without which the old rows could still be read.
    void choose(QComboBox* box, const QVariant& value) {
        app::choose(box, value);
        shown();
    }

    // The opening balance is dated 1 January 2025, and the tests date their entries on or after
    // that day so that it counts in their balances.
    MoneyAccount addAccount(const std::string& name, AccountKind kind, std::int64_t opening = 0) {
        const MoneyAccount account = accountOf(Ledger::newFinanceId("conta"), name, kind, opening, dayFinancePage(2025, 1, 1));
        ledger.saveAccount(account);
        return account;
    }
    // The store gives the entry its own id.
    Entry addEntry(const std::string& description, std::int64_t amount, bool income, core::DateTime date,
                   const std::optional<std::string>& account, bool cash = true) {
        // Callers that settle the entry later need the returned copy, since this one is built with
        // id 0.
        Entry entry = entryOf(0, description, amount, income, date, account, cash);
        // An entry not paid at once falls due on its own date, as a single due date.
        if (!cash) entry.dueDates = {date};
        return ledger.addEntry(entry);
    }
    // Records a payment of part or all of the entry. An amount below the entry's leaves the rest
    // open: 1000 paid on 3000 leaves 2000 to settle.
    MoneyMovement settle(const Entry& entry, const MoneyAccount& from, std::int64_t amount, core::DateTime date) {
        MoneyMovement movement = settlementOf(0, entry, amount, date, from.id);
        // The id is replaced before saving, and the caller gets it back so that it can delete this
        // very movement.
        movement.id = Ledger::newFinanceId("movimento");
        ledger.saveMovement(movement);
        return movement;
    }
    template <class T>
    T* find(const char* name) const {
        return page.findChild<T*>(name);
    }
    void showYear(int year) {
        choose(page.yearBox(), year);
        choose(page.monthBox(), 0);
    }
    QStringList statementTexts() const {
        QStringList texts;
        for (int row = 0; row < page.statementModel()->rowCount(); ++row) {
            texts << page.statementModel()->index(row).data().toString();
        }
        return texts;
    }
    // A list lays its rows out in batches, one batch per pass of the event
    // loop; a row that changes size while batches are still pending keeps its
    // old rectangle until they are done. Waiting for the last row makes the
    // geometry final however loaded the machine.
    static void waitForRows(QListView* list) {
        // An empty model gives -1, and the wait then ends at once instead of running into its
        // timeout.
        const int last = list->model()->rowCount() - 1;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return last < 0 || !list->visualRect(list->model()->index(last, 0)).isEmpty(); }, 10000));
    }
    // The tab is changed first because the list has to be shown and laid out before the button has
    // a rectangle. A row without a button fails here instead of clicking at an empty rectangle's
    // centre.
    void clickStatementButton(int row) {
        page.setTab(FinancePage::statementTab);
        waitForRows(page.statementList());
        const QRect rect = page.statementButtonRect(row);
        ASSERT_FALSE(rect.isEmpty());
        // The rectangle is in the viewport's coordinates, so the click goes to the viewport and
        // not to the list around it.
        QTest::mouseClick(page.statementList()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void showOperations() {
        page.setTab(FinancePage::operationsTab);
        waitForRows(page.operationsList());
    }
    void clickOperation(const QRect& rect) {
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(page.operationsList()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Comes first because a QApplication must exist before any widget, and the page is built along
    // with the fixture.
    QApplication& app = qtApp();
    TempDataRoot root{"finance-page"};
    std::optional<Ledger> store{Ledger{root.folder()}};
    Ledger& ledger = *store;
    // Goes up once for each refresh the runner asks for. A value that stays the same shows that
    // cancelling or failing caused none.
    int refreshes = 0;
    // The callback uses page, which is declared further down, so no action may run until the
    // fixture is complete.
    BackgroundRunner runner{store,
                            [this](std::function<void()> shown) {
                                // The count rises before the books are read, but a test waiting
                                // for it in the event loop looks again only after this callback
                                // returns, when the new rows are already shown.
                                ++refreshes;
                                reread();
                                // This is the callback's parameter, which hides the fixture's
                                // method of that name. It tells the runner that the refresh is
                                // over, after reread has waited for the page.
                                shown();
                            },
                            {}};
    FinancePage page{PageContext{&store, &runner, {}}, Usage::commercial};

    // Runs an action through the page's guard and waits until it ended.
    bool runAndWait(BackgroundRunner::Work work) {
        if (!page.run(std::move(work))) return false;
        return QTest::qWaitFor([&] { return !page.busy(); }, 5000);
    }
};

TEST_F(FinancePageTest, EmptyBooksShowOnlyTheHints) {
    const core::DateTime now = core::DateTime::nowLocal();
    EXPECT_EQ(page.tab(), FinancePage::accountsTab);
    EXPECT_EQ(page.filter().year, now.year());
    EXPECT_EQ(page.filter().month, now.month());
    ASSERT_NE(find<QLabel>("finance-accounts-empty"), nullptr);
    EXPECT_TRUE(find<QLabel>("finance-accounts-empty")->isVisible());
    EXPECT_EQ(find<QFrame>("finance-account-card"), nullptr);
    EXPECT_EQ(items(page.accountBox()), (QStringList{"Todas as contas", "Sem conta atribuída"}));
    EXPECT_EQ(items(page.yearBox()), (QStringList{QString::number(now.year())}));
    EXPECT_EQ(page.monthBox()->currentText(), QString::number(now.month()) + QStringLiteral("月"));
    EXPECT_EQ(page.monthBox()->itemText(0), "Todos");
    ASSERT_NE(find<QLabel>("finance-operations-empty"), nullptr);
    // The label lies on a tab that is not showing, where isVisible is false in any case. isHidden
    // looks at the label's own state.
    EXPECT_FALSE(find<QLabel>("finance-operations-empty")->isHidden());
    EXPECT_EQ(page.operationsModel()->rowCount(), 0);
    // A balance belongs to a single account, and the filter starts on all of them.
    EXPECT_FALSE(find<QLabel>("finance-period-balance")->isVisibleTo(&page));
}

TEST_F(FinancePageTest, AccountCardOpensItsStatementAndFiltersSurviveARefresh) {
    const MoneyAccount bank = addAccount("banco", AccountKind::bank, 1000);
    const MoneyAccount cash = addAccount("Caixa", AccountKind::cash);
    MoneyAccount old = addAccount("Antiga", AccountKind::bank);
    old.archived = true;
    // Saving again under the same id replaces the account, so three cards are expected below and
    // not four.
    ledger.saveAccount(old);
    addEntry("Máquina", 5000, false, dayFinancePage(2025, 6, 1), bank.id);
    addEntry("Venda", 2000, true, dayFinancePage(2025, 3, 1), bank.id);
    reread();

    const auto cards = page.findChildren<QFrame*>("finance-account-card");
    ASSERT_EQ(cards.size(), 3);
    QStringList titles;
    for (QFrame* card : cards) titles << card->findChild<QLabel*>("finance-account-title")->text();
    // The order is case-sensitive, capitals before small letters. Ignoring case would put "banco"
    // between "Antiga" and "Caixa".
    EXPECT_EQ(titles, (QStringList{"Antiga · Arquivada", "Caixa", "banco"}));
    EXPECT_EQ(items(page.accountBox()),
              (QStringList{"Todas as contas", "Sem conta atribuída", "Antiga", "Caixa", "banco"}));

    // The third card is "banco", as the titles above have just shown.
    QTest::mouseClick(cards[2], Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.tab() == FinancePage::statementTab; }, 5000));
    shown();
    EXPECT_EQ(page.tab(), FinancePage::statementTab);
    EXPECT_EQ(page.filter().account, bank.id);
    EXPECT_EQ(page.accountBox()->currentText(), "banco");

    showYear(2025);
    QLabel* balance = find<QLabel>("finance-period-balance");
    EXPECT_TRUE(balance->isVisible());
    // The opening 1000 plus the sale of 2000 minus the machine at 5000 gives -2000. The sign is
    // the typographic minus U+2212, not a hyphen, and the dot groups thousands.
    EXPECT_EQ(balance->text(), QString::fromUtf8("Saldo até o fim do período: \u2212¥ 2.000"));
    EXPECT_TRUE(balance->property("negative").toBool());
    // The property only says which style should apply; this looks for the colour in the painted
    // pixels.
    EXPECT_TRUE(paintsColour(*balance, QColor::fromRgba(negativeBalanceColour)));
    // Oldest first: the sale of March stands above the machine of June, although it was added
    // later.
    EXPECT_EQ(statementTexts(), (QStringList{"Venda · Comercial · banco", "Máquina · Comercial · banco"}));

    // A refresh, even one whose book no longer holds the filtered account,
    // keeps the tab and the filters.
    setBook(FinanceBook({cash}, {}, {}));
    EXPECT_EQ(page.tab(), FinancePage::statementTab);
    EXPECT_EQ(page.filter().account, bank.id);
    EXPECT_EQ(page.filter().year, 2025);
    EXPECT_FALSE(page.filter().month);
    EXPECT_TRUE(page.yearBox()->currentText() == "2025");
    EXPECT_EQ(page.monthBox()->currentText(), "Todos");
    // The book now holds only "Caixa", so the filtered id has no name to show. The box falls back
    // to this text instead of jumping to another account, which would change the filter unasked.
    EXPECT_EQ(page.accountBox()->currentText(), "Conta não informada");
    EXPECT_TRUE(statementTexts().isEmpty());
    EXPECT_TRUE(find<QLabel>("finance-statement-empty")->isVisible());

    choose(page.accountBox(), QString::fromLatin1(kUnassignedAccounts));
    EXPECT_FALSE(balance->isVisible());
}

TEST_F(FinancePageTest, ReversalAsksFirstThenReopensTheOperation) {
    const MoneyAccount bank = addAccount("banco", AccountKind::bank);
    // Not paid at once, so it becomes an operation that can be settled and reopened.
    const Entry supplier = addEntry("Fornecedor", 3000, false, dayFinancePage(2025, 2, 1), bank.id, false);
    const MoneyMovement paid = settle(supplier, bank, 3000, dayFinancePage(2025, 2, 10));
    reread();
    showOperations();
    EXPECT_TRUE(find<QLabel>("finance-operations-empty")->isHidden());
    ASSERT_EQ(page.operationsModel()->rowCount(), 1);
    EXPECT_TRUE(page.operationReverseRect(0, 0).isEmpty()) << "closed at first";
    clickOperation(page.operationHeaderRect(0));
    // 3000 paid on 3000 leaves nothing, so the card offers no settle button, only the reversal of
    // its one settlement.
    EXPECT_TRUE(page.operationSettleRect(0).isEmpty()) << "fully settled";
    EXPECT_FALSE(page.operationReverseRect(0, 0).isEmpty());
    EXPECT_TRUE(page.operationReverseRect(0, 1).isEmpty());

    showYear(2025);
    choose(page.accountBox(), QString::fromStdString(bank.id));
    // The purchase on credit gives no line of its own; the bank's statement shows the payment that
    // settled it.
    ASSERT_EQ(statementTexts(), (QStringList{"Quitação · Fornecedor · banco"}));
    EXPECT_EQ(page.statementModel()->actionAt(0), StatementAction::reverse);

    // Cancelling changes nothing and does not refresh.
    QString title;
    onNextDialog([&title](QDialog& dialog) {
        title = dialog.windowTitle();
        // The reversal destroys: Cancel is the main button (filled, Return).
        EXPECT_TRUE(app::isFilledButton(dialog.findChild<QPushButton*>("dialog-cancel"))) << "Cancelar is the main button";
        EXPECT_FALSE(app::isFilledButton(dialog.findChild<QPushButton*>("dialog-confirm")));
        press(dialog, "dialog-cancel");
    });
    clickStatementButton(0);
    // The title is stored while the dialog is still open, so the wait also asks for the modal
    // window to be gone before the next click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty() && !QApplication::activeModalWidget(); }, 5000));
    EXPECT_EQ(title, "Estornar registro financeiro?");
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(ledger.readFinance().movements().size(), 1u);

    onNextDialog([](QDialog& dialog) { press(dialog, "dialog-confirm"); });
    clickStatementButton(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes == 1; }, 5000));
    EXPECT_TRUE(ledger.readFinance().movements().empty());
    EXPECT_FALSE(page.error());
    EXPECT_TRUE(statementTexts().isEmpty());
    // The operation is open again and its card stayed opened across the
    // refresh: its settle button is back.
    showOperations();
    EXPECT_FALSE(page.operationSettleRect(0).isEmpty());
    EXPECT_TRUE(page.operationReverseRect(0, 0).isEmpty());
    // The header closes it again.
    clickOperation(page.operationHeaderRect(0));
    EXPECT_TRUE(page.operationSettleRect(0).isEmpty());
    (void)paid;
}

// The reversal's question from the keyboard: Escape changes nothing, Return
// reverses once; a movement another writer removed while the question was
// open is no failure of the page: the books are read again without it.
TEST_F(FinancePageTest, TheReversalQuestionAnswersTheKeyboardAndAMovementGoneMeanwhile) {
    const MoneyAccount bank = addAccount("banco", AccountKind::bank);
    const Entry supplier = addEntry("Fornecedor", 3000, false, dayFinancePage(2025, 2, 1), bank.id, false);
    const MoneyMovement paid = settle(supplier, bank, 3000, dayFinancePage(2025, 2, 10));
    reread();
    showYear(2025);
    choose(page.accountBox(), QString::fromStdString(bank.id));
    ASSERT_EQ(statementTexts(), (QStringList{"Quitação · Fornecedor · banco"}));
    // Builds the answer for one key. The key goes to the focused widget, as from a real keyboard,
    // or to the dialog if nothing has the focus.
    const auto answerWith = [](Qt::Key key) {
        return [key](QDialog& dialog) {
            QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, key);
            // A question that ignores the key would keep its modal loop running and hang the test,
            // so it is reported and then closed.
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the key left the question open";
                dialog.reject();
            }
        };
    };

    // Escape, and Return on the question as it opens, keep the record: the
    // reversal is the one answer that destroys.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Return");
        onNextDialog(answerWith(key));
        clickStatementButton(0);
        // A cancelled question leaves no change to wait for, so the pending events are run
        // instead; a reversal started by mistake then has a chance to show.
        drainEvents();
        EXPECT_EQ(refreshes, 0);
        EXPECT_EQ(ledger.readFinance().movements().size(), 1u);
    }

    // Removed elsewhere while the question is open, then confirmed (Tab to
    // the reversal, Space on it).
    onNextDialog([&](QDialog& dialog) {
        // Deleting here, inside the answer, puts the removal after the page asked and before it
        // acts, which is the case under test.
        ledger.deleteMovement(paid.id);
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Tab);
        // Makes sure that Space will press the reversal; on Cancel the same key would close the
        // dialog too and the page would act on nothing.
        EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QPushButton*>("dialog-confirm"));
        answerWith(Qt::Key_Space)(dialog);
    });
    clickStatementButton(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes == 1; }, 5000));
    EXPECT_TRUE(ledger.readFinance().movements().empty());
    EXPECT_FALSE(page.error()) << page.error().value_or("");
    EXPECT_TRUE(statementTexts().isEmpty());
}

TEST_F(FinancePageTest, GuardRunsOneActionAndReportsFailures) {
    const MoneyAccount bank = addAccount("banco", AccountKind::bank);
    const Entry supplier = addEntry("Fornecedor", 3000, false, dayFinancePage(2025, 2, 1), bank.id, false);
    // Only 1000 of 3000 is paid, so the open card offers both a settle and a reverse button, and
    // the guard can be tried on both.
    settle(supplier, bank, 1000, dayFinancePage(2025, 2, 10));
    reread();
    showOperations();
    clickOperation(page.operationHeaderRect(0));
    ASSERT_FALSE(page.operationSettleRect(0).isEmpty());
    ASSERT_FALSE(page.operationReverseRect(0, 0).isEmpty());

    // Records the title of the next dialog and closes it.
    QStringList titles;
    // Each call catches one dialog. The first is set before the guarded action and stays pending,
    // so it would also record a dialog opened by a click the guard should ignore.
    const auto watch = [&] {
        onNextDialog([&titles](QDialog& dialog) {
            titles << dialog.windowTitle();
            dialog.reject();
        });
    };
    watch();

    // The action waits on the worker until the checks below are done.
    std::promise<void> release;
    // The action is stored in a std::function, which must be copyable. A plain future can only be
    // moved, a shared one can be copied into the lambda.
    const std::shared_future<void> released = release.get_future().share();
    // Written on the worker and read on the UI thread, hence atomic.
    std::atomic<bool> ran = false;
    bool nestedRan = false;
    ASSERT_TRUE(page.run([&ran, released](Ledger&) -> std::function<void()> {
        ran = true;
        released.wait();
        return {};
    }));
    // Once this is true the worker is held inside the action, so the page stays busy for as long
    // as the checks take.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.load(); }, 5000));
    {
        EXPECT_TRUE(page.busy());
        EXPECT_TRUE(find<QProgressBar>("finance-progress")->isVisible());
        for (const char* name : {"finance-new-account", "finance-import", "finance-transfer", "finance-save-pdf",
                                 "finance-print"}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(page.findChild<QPushButton*>(name)->isEnabled());
        }
        EXPECT_FALSE(page.findChild<QToolButton*>("finance-account-edit")->isEnabled());
        // The card's painted buttons ignore clicks; the header still closes
        // and opens the card.
        QSignalSpy settles(page.operationsDelegate(), &FinanceOperationsDelegate::settleClicked);
        // The spies count the delegate's signals and not the dialogs, so a click that got through
        // counts even if nothing opened.
        QSignalSpy reverses(page.operationsDelegate(), &FinanceOperationsDelegate::reverseClicked);
        clickOperation(page.operationSettleRect(0));
        clickOperation(page.operationReverseRect(0, 0));
        drainEvents();
        EXPECT_EQ(settles.count() + reverses.count(), 0);
        clickOperation(page.operationHeaderRect(0));
        EXPECT_TRUE(page.operationSettleRect(0).isEmpty());
        // Opens the card again, because the clicks after the action need its buttons.
        clickOperation(page.operationHeaderRect(0));
        // The chips only change what is shown.
        EXPECT_TRUE(page.findChild<QPushButton*>("finance-tab-2")->isEnabled());
        // A second action is refused, not queued: run returns false, and nestedRan is checked
        // again after the first has ended.
        EXPECT_FALSE(page.run([&nestedRan](Ledger&) -> std::function<void()> {
            nestedRan = true;
            return {};
        }));
    }
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.busy(); }, 5000));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(nestedRan);
    EXPECT_FALSE(page.busy());
    EXPECT_EQ(refreshes, 1);
    drainEvents();
    EXPECT_TRUE(titles.isEmpty()) << titles.join(", ").toStdString();
    // Afterwards the same buttons work again, once the rows read again are laid out.
    waitForRows(page.operationsList());
    // The dialog is caught by the watch set before the action, which nothing has used up. The next
    // click needs a new one.
    clickOperation(page.operationSettleRect(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles.size() == 1 && !QApplication::activeModalWidget(); }, 5000));
    watch();
    clickOperation(page.operationReverseRect(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles.size() == 2 && !QApplication::activeModalWidget(); }, 5000));
    EXPECT_EQ(titles, (QStringList{"Registrar pagamento", "Estornar registro financeiro?"}));
    EXPECT_EQ(refreshes, 1);

    // An action that throws, and the text the page should then show.
    struct Case {
        std::function<void()> action;
        std::string error;
    };
    // A Refusal carries a text meant for the user and is shown as it is. The other exceptions give
    // the general text, so a detail such as "disk" does not reach the page.
    const std::vector<Case> cases = {
        {[] { throw Refusal("Lançamento excluído."); }, "Lançamento excluído."},
        {[] { throw core::FormatException("Invalid trade reference"); },
         "Não foi possível concluir. Confira os dados e tente novamente."},
        {[] { throw core::ArgumentError("bad id", "x"); }, "Não foi possível concluir. Confira os dados e tente novamente."},
        {[] { throw std::runtime_error("disk"); }, "Não foi possível concluir. Confira os dados e tente novamente."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // The action is copied into the work, which runs on the worker and so holds nothing from
        // this loop.
        ASSERT_TRUE(runAndWait([action = c.action](Ledger&) -> std::function<void()> {
            action();
            return {};
        }));
        EXPECT_EQ(page.error(), c.error);
        EXPECT_EQ(find<QLabel>("finance-error")->text().toStdString(), c.error);
        EXPECT_FALSE(page.busy());
        // The 1 is left from the successful action above.
        EXPECT_EQ(refreshes, 1) << "no refresh after a failure";
    }
    // The next action clears the error line.
    ASSERT_TRUE(runAndWait([](Ledger&) -> std::function<void()> { return {}; }));
    EXPECT_FALSE(page.error());
    EXPECT_FALSE(find<QLabel>("finance-error")->isVisible());
}

TEST_F(FinancePageTest, ReversalThatTheStoreRefusesStaysInTheErrorLine) {
    const MoneyAccount bank = addAccount("banco", AccountKind::bank);
    reread();
    // A movement that was never saved and whose id was not made by newFinanceId. A valid movement
    // that is merely gone causes no error, as the keyboard test shows, so the refusal here comes
    // from the id.
    MoneyMovement broken;
    broken.id = "conta-x.json";
    broken.accountId = bank.id;
    onNextDialog([](QDialog& dialog) { press(dialog, "dialog-confirm"); });
    // Called directly, since the statement has no row for such a movement to click on.
    page.deleteMove(broken);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.busy(); }, 5000));
    EXPECT_EQ(page.error(), "Não foi possível concluir. Confira os dados e tente novamente.");
    EXPECT_EQ(refreshes, 0);
}

TEST_F(FinancePageTest, StatementButtonsFollowTheRow) {
    const MoneyAccount bank = addAccount("banco", AccountKind::bank);
    const MoneyAccount card = addAccount("Cartão", AccountKind::credit);
    addEntry("Peças", 800, false, dayFinancePage(2025, 4, 2), card.id, false);
    // Paid at once but without an account, which is the case where the row offers to link one.
    const Entry sale = addEntry("Venda", 1000, true, dayFinancePage(2025, 4, 1), std::nullopt);
    reread();
    showYear(2025);
    ASSERT_EQ(statementTexts(), (QStringList{"Venda · Comercial · Conta não informada",
                                             "Peças · Comercial · Cartão · Compra no cartão, a pagar"}));
    page.setTab(FinancePage::statementTab);
    waitForRows(page.statementList());
    // Rows not yet laid out also give an empty rectangle, so row 0 is checked first; only then
    // does an empty one in row 1 mean that there is no button.
    ASSERT_FALSE(page.statementButtonRect(0).isEmpty()) << "the rows are laid out";
    EXPECT_TRUE(page.statementButtonRect(1).isEmpty()) << "a card purchase offers nothing";

    // The link opens the entry-account dialog for the cash entry.
    QString title;
    onNextDialog([&title](QDialog& dialog) {
        title = dialog.windowTitle();
        dialog.reject();
    });
    clickStatementButton(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty() && !QApplication::activeModalWidget(); }, 5000));
    EXPECT_EQ(title, "Vincular conta ao lançamento");
    EXPECT_EQ(refreshes, 0);
    (void)bank;
    (void)sale;
}

TEST_F(FinancePageTest, ThousandsOfOperationsAreRowsNotWidgets) {
    // Widgets still being created or deleted would change the count taken next.
    drainEvents();
    const int before = static_cast<int>(page.findChildren<QWidget*>().size());
    std::vector<Entry> entries;
    for (int n = 0; n < 3000; ++n) {
        // The remainder keeps the day between 1 and 28. For example, n = 29 is an expense of 129
        // on 2 January, and n = 28 an income of 128 on the 1st.
        entries.push_back(entryOf(n, "Compra " + std::to_string(n), 100 + n, n % 2 == 0, dayFinancePage(2025, 1, 1 + n % 28),
                                  std::nullopt, false));
    }
    // Handed over in memory, which spares the test 3000 writes to the ledger.
    setBook(FinanceBook({}, {}, entries));
    showOperations();
    EXPECT_EQ(page.operationsModel()->rowCount(), 3000);
    // The same number of widgets as with empty books shows that the cards are painted by the list.
    EXPECT_EQ(static_cast<int>(page.findChildren<QWidget*>().size()), before);
    EXPECT_TRUE(find<QLabel>("finance-operations-empty")->isHidden());
    EXPECT_TRUE(page.operationsModel()->index(0).data().toString().startsWith("Compra "));
    // The oldest, on 1 January, are all income: they offer the receipt; the header rows do not overlap.
    clickOperation(page.operationHeaderRect(0));
    EXPECT_FALSE(page.operationSettleRect(0).isEmpty());
    EXPECT_EQ(page.operationsModel()->cardAt(0)->settleText, "Registrar recebimento");
    // The open card's last part must end above the next header, so the row has really grown with
    // its content.
    EXPECT_GE(page.operationHeaderRect(1).top(), page.operationSettleRect(0).bottom());
}

TEST_F(FinancePageTest, ButtonsOpenTheImportScreenAndTheAccountEditor) {
    bool imported = false;
    onNextDialog([&imported](QDialog& dialog) {
        auto* screen = dialog.findChild<CsvImportPage*>();
        ASSERT_NE(screen, nullptr);
        imported = true;
        // The screen reads its books on the runner first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->busy(); }, 5000));
        // Ends the import dialog. Without it the click below would not return.
        screen->pause();
    });
    page.findChild<QPushButton*>("finance-import")->click();
    // No wait is needed, because click comes back only after the dialog has closed.
    EXPECT_TRUE(imported);
    EXPECT_FALSE(QApplication::activeModalWidget());

    QString title;
    onNextDialog([&title](QDialog& dialog) {
        title = dialog.windowTitle();
        dialog.reject();
    });
    EXPECT_TRUE(app::isFilledButton(page.findChild<QPushButton*>("finance-new-account")));
    page.findChild<QPushButton*>("finance-new-account")->click();
    EXPECT_EQ(title, "Cadastrar conta");
    EXPECT_EQ(refreshes, 0);
    // Rejecting the editor must not leave a half-made account in the ledger.
    EXPECT_TRUE(ledger.readFinance().accounts().empty());
}

// The statement prints through the printing the page was given, under the
// statement's file name, once the PDF is built on the worker.
TEST_F(FinancePageTest, PrintingGoesThroughThePagesOwnPrintService) {
    const MoneyAccount bank = addAccount("banco", AccountKind::bank);
    // Dated today, because the new page starts on the current month and this entry has to fall
    // inside it.
    addEntry("Venda", 1000, true, core::DateTime::nowLocal(), bank.id);
    PageServices services;
    QString job;
    QByteArray printed;
    // Takes the place of the printer: it keeps what it was given and returns true for a finished
    // job.
    services.print.printPdf = [&](const QByteArray& pdf, const QString& jobName, QWidget*) {
        job = jobName;
        printed = pdf;
        return true;
    };
    // A second page on the same store and runner. It holds a pointer to services, which is
    // therefore declared before it and outlives it.
    FinancePage printing{PageContext{&store, &runner, {}, &services}, Usage::commercial};
    // The runner's refresh feeds the fixture's own page, so this one gets its book by hand.
    printing.setBook(ledger.readFinance());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !printing.showing(); }, 10000));
    printing.findChild<QPushButton*>("finance-print")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !printing.busy(); }, 5000));
    EXPECT_FALSE(printing.error());
    EXPECT_EQ(job.toStdString(), financeStatementFileName(printing.filter()));
    EXPECT_TRUE(printed.startsWith("%PDF"));
}

TEST_F(FinancePageTest, SavingThePdfRunsInsideTheGuard) {
    const MoneyAccount bank = addAccount("banco", AccountKind::bank);
    addEntry("Venda", 1000, true, core::DateTime::nowLocal(), bank.id);
    reread();
    // Chosen without an extension; the file is looked for below as "extrato.pdf", so the page has
    // to add it.
    const std::filesystem::path target = root.path() / "extrato";
    bool busyWhileAsked = false;
    setSaveLocationChooser([&](const std::string&, const std::vector<FileTypeGroup>&) {
        // Read while the location is being asked, which shows that the guard covers the question
        // as well as the writing.
        busyWhileAsked = page.busy() && !page.findChild<QPushButton*>("finance-print")->isEnabled();
        return std::optional(target);
    });
    page.findChild<QPushButton*>("finance-save-pdf")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.busy(); }, 5000));
    EXPECT_TRUE(busyWhileAsked);
    EXPECT_FALSE(page.error());
    EXPECT_EQ(refreshes, 1);
    std::ifstream file(root.path() / "extrato.pdf", std::ios::binary);
    // Filled with zero bytes, so if the file cannot be read the comparison fails instead of
    // passing by accident.
    std::string head(4, '\0');
    file.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");

    // A file that cannot be written ends in the page's error line.
    setSaveLocationChooser([&](const std::string&, const std::vector<FileTypeGroup>&) {
        return std::optional(root.path() / "missing" / "folder" / "x.pdf");
    });
    page.pdf(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.busy(); }, 5000));
    // The chooser is shared beyond this test and the lambda refers to its fixture, so it is
    // removed before the fixture goes.
    setSaveLocationChooser({});
    EXPECT_EQ(page.error(), "Não foi possível concluir. Confira os dados e tente novamente.");
    // Still the 1 from the first save; the failed one adds no refresh.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(FinancePageTest, LanguageChangeRebuildsTheTexts) {
    AppLanguage::select("ja");
    // The texts change some time after select returns, so the test waits until the title differs
    // from the Portuguese one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find<QLabel>("finance-title")->text() != "Contas e pagamentos"; }, 2000));
    // The Portuguese text serves as the key of the translation, so the expected value comes from
    // the same tables as the page's.
    EXPECT_EQ(find<QLabel>("finance-title")->text().toStdString(), app::tr("Contas e pagamentos"));
    EXPECT_EQ(page.findChild<QPushButton*>("finance-tab-2")->text().toStdString(), app::tr("Extrato"));
}


// The painted cards and statement lines by keyboard alone: the arrows pick
// the row, Right/Tab the row's button, Return or Space presses it.
TEST_F(FinancePageTest, KeysReachEveryButtonOfTheRightRow) {
    const MoneyAccount bank = addAccount("banco", AccountKind::bank);
    addEntry("Papel", 1200, false, dayFinancePage(2025, 2, 1), bank.id, false);
    const Entry rent = addEntry("Aluguel", 5000, false, dayFinancePage(2025, 3, 1), bank.id, false);
    settle(rent, bank, 2000, dayFinancePage(2025, 3, 10));
    addEntry("Venda", 1000, true, dayFinancePage(2025, 4, 1), std::nullopt);
    reread();
    showOperations();
    // "Venda" was paid at once and makes no operation, so only "Papel" and "Aluguel" are listed,
    // the older first.
    ASSERT_EQ(page.operationsModel()->rowCount(), 2);
    QListView* list = page.operationsList();
    page.activateWindow();
    // The focus takes effect only in an active window, hence the activation before it and the wait
    // after it.
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 2000));
    const auto keys = [](QWidget* target, std::initializer_list<Qt::Key> keys) {
        for (Qt::Key key : keys) QTest::keyClick(target, key);
        // Lets the effects of the keys arrive before the caller looks at the model or the focus.
        QCoreApplication::processEvents();
    };
    // What the next dialog proposes to pay, or its title.
    const auto nextDialog = [](QString& seen) {
        seen.clear();
        onNextDialog([&seen](QDialog& dialog) {
            // The payment dialog has a line edit with the amount, while the reversal's question
            // has none and is known by its title. One text thus tells which button was pressed and
            // for which row.
            auto* amount = dialog.findChild<QLineEdit*>();
            seen = amount ? amount->text() : dialog.windowTitle();
            dialog.reject();
        });
    };
    const auto waitSeen = [](const QString& seen) {
        return QTest::qWaitFor([&] { return !seen.isEmpty() && !QApplication::activeModalWidget(); }, 5000);
    };

    keys(list, {Qt::Key_Space});
    ASSERT_TRUE(page.operationsModel()->cardAt(0)->open) << "the header is the first button";
    QString seen;
    nextDialog(seen);
    // Right moves from the header to the settle button of the same card, and Return presses it.
    keys(list, {Qt::Key_Right, Qt::Key_Return});
    ASSERT_TRUE(waitSeen(seen));
    // The dot is removed because the amount may be written with grouped thousands, as in "1.200".
    EXPECT_EQ(seen.remove('.'), "1200") << "the settle button of Papel";

    // Down goes to the next card and starts at its header again, so Return opens it and does not
    // press a settle button.
    keys(list, {Qt::Key_Down, Qt::Key_Return});
    ASSERT_TRUE(page.operationsModel()->cardAt(1)->open);
    nextDialog(seen);
    keys(list, {Qt::Key_Tab, Qt::Key_Space});
    ASSERT_TRUE(waitSeen(seen));
    // 5000 less the 2000 already paid.
    EXPECT_EQ(seen.remove('.'), "3000") << "what is left of Aluguel";
    nextDialog(seen);
    // The selected button is still the settle button after the dialog closed, so one Tab reaches
    // the reversal.
    keys(list, {Qt::Key_Tab, Qt::Key_Return});
    ASSERT_TRUE(waitSeen(seen));
    EXPECT_EQ(seen, "Estornar registro financeiro?") << "the reverse button of its settlement";
    EXPECT_EQ(refreshes, 0);
    page.activateWindow(); // the dialogs had it
    // The list takes the focus back once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 2000));
    drainEvents();
    keys(list, {Qt::Key_Tab});
    EXPECT_FALSE(list->hasFocus()) << "Tab leaves the list after the row's last button";

    // The entries are from 2025 and "Venda" has no account, so neither the current month nor a
    // single account may limit the rows.
    showYear(2025);
    choose(page.accountBox(), QString());
    page.setTab(FinancePage::statementTab);
    QListView* statement = page.statementList();
    waitForRows(statement);
    page.activateWindow(); // the dialogs had it
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // Stays -1 if no row offers the link, which the assertion after the loop catches. The row is
    // found by its action, so the test does not rely on its position.
    int venda = -1;
    for (int row = 0; row < page.statementModel()->rowCount(); ++row) {
        if (page.statementModel()->actionAt(row) == StatementAction::assign) venda = row;
    }
    ASSERT_GE(venda, 0);
    statement->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return statement->hasFocus(); }, 2000));
    // Home sets a known start, row 0, from which the number of Down presses equals the row number.
    keys(statement, {Qt::Key_Home});
    for (int row = 0; row < venda; ++row) keys(statement, {Qt::Key_Down});
    nextDialog(seen);
    // No Right or Tab is needed here: Space on the row presses the link at once.
    keys(statement, {Qt::Key_Space});
    ASSERT_TRUE(waitSeen(seen));
    EXPECT_EQ(seen, "Vincular conta ao lançamento");
    EXPECT_EQ(statement->model()->data(statement->currentIndex(), Qt::ToolTipRole).toString().left(5), "Venda")
        << "the whole line is the row's tooltip";
}


// The page is one list that scrolls: a tab's rows are as tall as they are,
// nothing scrolls on its own, and at a phone's width or a desktop's nothing
// lies past the right edge.
TEST_F(FinancePageTest, OneListScrollsAndNothingPassesTheEdge) {
    std::vector<Entry> entries;
    for (int n = 0; n < 40; ++n) {
        // Even numbers are paid at once and odd ones are owed, 20 of each, so the statement and
        // the operations both get enough rows to overflow the page.
        entries.push_back(entryOf(n, "Compra " + std::to_string(n), 100 + n, false, dayFinancePage(2025, 1, 1 + n % 28),
                                  std::nullopt, n % 2 == 0));
    }
    setBook(FinanceBook({}, {}, entries));
    for (const int width : {430, 1200}) {
        SCOPED_TRACE(width);
        page.resize(width, 700);
        for (const int tab : {FinancePage::operationsTab, FinancePage::statementTab}) {
            SCOPED_TRACE(tab);
            page.setTab(tab);
            // The entries are from January 2025, outside the month the page starts on. The
            // operations are listed without this step.
            if (tab == FinancePage::statementTab) showYear(2025);
            QListView* list = tab == FinancePage::operationsTab ? page.operationsList() : page.statementList();
            waitForRows(list);
            const int last = list->model()->rowCount() - 1;
            ASSERT_GT(last, 10);
            ASSERT_TRUE(QTest::qWaitFor([&] {
                // The last row must end inside the viewport, which means that the list has grown
                // to its full content.
                return list->visualRect(list->model()->index(last, 0)).bottom() < list->viewport()->height();
            }, 5000)) << "the list is as tall as its rows";
            // A maximum of 0 means there is nothing to scroll inside the list, so the wheel moves
            // the page.
            EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
            auto* scroll = page.findChild<QScrollArea*>("finance-scroll");
            ASSERT_NE(scroll, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([&] { return scroll->verticalScrollBar()->maximum() > 0; }, 5000))
                << "the page scrolls instead";
            // Content wider than the viewport would be cut off or need sideways scrolling.
            EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
            for (const char* name : {"finance-new-account", "finance-import", "finance-transfer", "finance-save-pdf",
                                     "finance-print", "finance-year", "finance-month", "finance-account"}) {
                auto* control = page.findChild<QWidget*>(name);
                ASSERT_NE(control, nullptr) << name;
                // Controls that belong to the other tab are hidden and have no current position to
                // check.
                if (!control->isVisibleTo(&page)) continue;
                // Maps the control's right edge into the page's coordinates, since its own
                // position is relative to its parent.
                EXPECT_LE(control->mapTo(&page, QPoint(control->width(), 0)).x(), page.width()) << name;
            }
        }
    }
}

} // namespace
} // namespace app
