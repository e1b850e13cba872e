// A walk through the money screens as a person would use them, saving a
// picture of each step. Disabled by default: run it with
//   TOLVEK_TOUR_DIR=/some/folder home_ui_tests --gtest_also_run_disabled_tests --gtest_filter='*MoneyTour*'
// (under a real display server the pictures show the real window system).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListView>
#include <QTest>
#include <QTimer>

#include "app/books/ui/csv_import_page.h"
#include "app/books/ui/csv_review_view.h"
#include "app/books/ui/finance_page.h"
#include "app/i18n/app_language.h"
#include "app/home/ui/accounting_app.h"
#include "app/home/ui/history_view.h"
#include "app/store/ledger.h"
#include "support/data_root.h"
#include "support/money_records.h"
#include "support/qt_app.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// The next dialog shown at the top level (the display server may report no
// active modal widget when no window manager runs).
void onShown(std::function<void(QDialog&)> act) {
    // Polling works on the event loop, so this must be called before the call that opens the
    // dialog. If that call runs a nested event loop until the dialog closes, the timer still fires
    // inside it, while a watcher set afterwards would come too late.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QDialog* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QDialog*>(widget); d && d->isVisible()) dialog = d;
        }
        // With no visible dialog the timer stays on and looks again 20 ms later, with no limit of
        // its own. If several dialogs are visible, the last one in Qt's list is taken.
        if (!dialog) return;
        // The timer stops before act runs, because act waits on the event loop while pictures are
        // taken, and a live timer would run act again on the same dialog. deleteLater is used
        // since the timer is still emitting the signal being handled. One call therefore serves
        // one dialog.
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

// The name becomes a PNG in the tour's folder: "01-accounts" gives /some/folder/01-accounts.png.
// The number in front keeps the pictures in the order of the walk.
void moneyTourSnap(QWidget& widget, const char* name) {
    QTest::qWait(200); // a picture, not a check: the screen is given time to paint
    widget.grab().save(QString::fromUtf8(qgetenv("TOLVEK_TOUR_DIR")) + "/" + name + ".png");
}

// A failed ASSERT returns from this helper alone: the test is marked failed, yet the caller goes
// on to its next line. The enabled check is there because a disabled button ignores the click, and
// the trouble would then show up only at some later step.
void moneyTourClick(QWidget& parent, const char* name) {
    auto* button = parent.findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Runs the event loop until the page has no work left, or gives false after 30 seconds. It is
// asked after each step that starts work, before the next widget is looked up.
bool idle(const CsvImportPage& page) {
    return QTest::qWaitFor([&] { return !page.busy(); }, 30000);
}

// Every call takes a new id, so the caller keeps the returned account and uses its id in entries
// and movements. The opening amount may be negative, as for the card at -45'000.
MoneyAccount account(const char* name, AccountKind kind, std::int64_t opening) {
    return accountOf(Ledger::newFinanceId("conta"), name, kind, opening);
}

// The year is fixed, so month 12 and day 2 give 2 December 2026. Fields not named here keep their
// defaults; the caller sets cashMovement, contact and dueDates on the result before adding it to
// the ledger. A nullopt accountId leaves the entry without an account.
Entry entry(const char* description, std::int64_t amount, bool income, int month, int day, const char* category,
            const std::optional<std::string>& accountId) {
    Entry result;
    result.description = description;
    result.amount = amount;
    result.isIncome = income;
    result.date = core::DateTime::local(2026, month, day);
    result.category = category;
    result.accountId = accountId;
    return result;
}

// Choose a statement file, map it, start, confirm a few lines, take pictures.
void importFile(AccountingHome& home, CsvImportPage& page, const QString& file, const QString& accountName,
                const std::string& prefix, int confirmations) {
    // This hook supplies the path when "import-choose" is pressed, so it has to be set before that
    // click. The path is captured by value because the hook stays in the home's services after
    // this function returns.
    home.pageServices().chooseImportFile = [file](QWidget*) { return file; };
    auto* accounts = page.findChild<QComboBox*>("import-account");
    ASSERT_NE(accounts, nullptr);
    const int chosen = accounts->findText(accountName);
    ASSERT_GE(chosen, 0) << accountName.toStdString();
    accounts->setCurrentIndex(chosen);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand for whatever listens to it.
    emit accounts->activated(chosen);
    moneyTourClick(page, "import-choose");
    ASSERT_TRUE(idle(page));
    moneyTourSnap(*page.window(), (prefix + "-1-mapping").c_str());
    moneyTourClick(page, "import-start");
    ASSERT_TRUE(idle(page));
    moneyTourSnap(*page.window(), (prefix + "-2-review").c_str());
    for (int i = 0; i < confirmations; ++i) {
        // The review is looked up again in each round, since a confirmation may have replaced the
        // view. With the prefix "07-bank" and two confirmations the pictures end in "-3-after-1"
        // and "-3-after-2".
        auto* review = page.findChild<CsvReviewView*>();
        ASSERT_NE(review, nullptr);
        moneyTourClick(*review, "csv-review-confirm");
        ASSERT_TRUE(idle(page));
        moneyTourSnap(*page.window(), (prefix + "-3-after-" + std::to_string(i + 1)).c_str());
    }
}

TEST(DISABLED_MoneyTour, AccountsImportCategoriesAndEdit) {
    qtApp();
    // Asking for disabled tests is not enough to run the tour. With the variable empty, the path
    // built for a picture would be "/01-accounts.png", at the root of the file system.
    if (qEnvironmentVariableIsEmpty("TOLVEK_TOUR_DIR")) GTEST_SKIP();
    TempDataRoot root("money-tour");
    AppLanguage::loadTables(TOLVEK_SOURCE_DIR "/assets");
    {
        // The block ends this ledger's life before the window below is made, so the home starts
        // from records already written.
        Ledger ledger = Ledger::open();
        ledger.saveBusiness(Business{"Oficina Sato Motors", std::nullopt, Usage::commercial});
        const MoneyAccount bank = account("Banco Azul", AccountKind::bank, 500'000);
        const MoneyAccount cash = account("Caixa da oficina", AccountKind::cash, 30'000);
        const MoneyAccount wallet = account("PayPay", AccountKind::digital, 0);
        const MoneyAccount card = account("Cartão Visa", AccountKind::credit, -45'000);
        for (const MoneyAccount& a : {bank, cash, wallet, card}) ledger.saveAccount(a);
        ledger.addEntry(entry("Troca de óleo — cliente Suzuki", 12'000, true, 12, 2, "売上（収入）金額", cash.id));
        ledger.addEntry(entry("Peças de freio", 38'500, false, 12, 4, "仕入金額", bank.id));
        ledger.addEntry(entry("Conta de luz da oficina", 18'500, false, 12, 8, "水道光熱費", bank.id));
        // A sale with money still to come: no account, no cash movement, and three monthly due
        // dates asked for from 30 November. The settlement of 300'000 below covers one third of
        // the 900'000.
        Entry sale = entry("Venda de carro usado", 900'000, true, 11, 20, "売上（収入）金額", std::nullopt);
        sale.cashMovement = false;
        sale.contact = "Cliente Tanaka";
        sale.dueDates = monthlyDueDates(core::DateTime::local(2026, 11, 30), 3);
        ledger.addEntry(sale);
        // Bought on the card in December and due on 10 January 2027, so the purchase and its
        // payment fall in different years.
        Entry tools = entry("Ferramentas no cartão", 24'000, false, 12, 5, "消耗品費", card.id);
        tools.cashMovement = false;
        tools.dueDates = {core::DateTime::local(2027, 1, 10)};
        ledger.addEntry(tools);
        // The settlement must carry the id of the stored sale, so the entries are read back and
        // the sale is found by its description. The same text finds it again in the history at the
        // end of the tour; change it in all three places together.
        const auto stored = ledger.readEntries();
        MoneyMovement settlement;
        settlement.id = Ledger::newFinanceId("movimento");
        settlement.accountId = bank.id;
        for (const Entry& e : stored) {
            if (e.description == "Venda de carro usado") settlement.entryId = e.id;
        }
        settlement.amount = 300'000;
        settlement.isIncome = true;
        settlement.date = core::DateTime::local(2026, 11, 30);
        ledger.saveMovement(settlement);
        // A transfer names a second account where the settlement names an entry: 5'000 between the
        // bank and the wallet.
        MoneyMovement transfer;
        transfer.id = Ledger::newFinanceId("movimento");
        transfer.accountId = bank.id;
        transfer.otherAccountId = wallet.id;
        transfer.amount = 5'000;
        transfer.date = core::DateTime::local(2026, 12, 1);
        ledger.saveMovement(transfer);
    }

    AccountingApp window;
    window.resize(1120, 940);
    window.show();
    AccountingHome& home = *window.home();
    home.pageServices().assets = fs::path(TOLVEK_BINARY_DIR) / "tests" / "assets";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.loading(); }, 10000));
    AppLanguage::select("pt");

    home.showInfo(AppInfo::finance);
    auto* finance = home.findChild<FinancePage*>();
    ASSERT_NE(finance, nullptr);
    moneyTourSnap(window, "01-accounts");
    finance->setTab(FinancePage::operationsTab);
    moneyTourSnap(window, "02-to-pay-and-receive");
    // Item views take mouse events on their viewport, and the click goes to the middle of the
    // first operation's header to open it.
    QTest::mouseClick(finance->operationsList()->viewport(), Qt::LeftButton, {},
                      finance->operationHeaderRect(0).center());
    moneyTourSnap(window, "02b-operation-opened");
    finance->setTab(FinancePage::statementTab);
    moneyTourSnap(window, "03-statement");

    // Set before editAccount for the reason given at onShown. The callback also has to close the
    // dialog: if editAccount waits for it, the tour could not go on otherwise.
    onShown([](QDialog& dialog) {
        moneyTourSnap(dialog, "04-account-editor");
        dialog.reject();
    });
    finance->editAccount(std::nullopt);
    onShown([](QDialog& dialog) {
        moneyTourSnap(dialog, "05-transfer");
        dialog.reject();
    });
    finance->transfer();

    // The bank's Shift-JIS file, then the e-wallet's UTF-16 file in Japanese.
    onShown([&home](QDialog& dialog) {
        auto* page = dialog.findChild<CsvImportPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(idle(*page));
        moneyTourSnap(dialog, "06-import-start");
        importFile(home, *page, TOLVEK_SOURCE_DIR "/tests/app/books_ui/data/bank_statement_sjis.csv", "Banco Azul",
                   "07-bank", 2);
        // The import is left after two confirmations, so the next dialog has a stored one to
        // resume.
        moneyTourClick(*page, "import-back");
    });
    finance->openImport();
    // The next watcher takes any visible dialog, so this one must be gone first or it would be
    // picked up again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return [] { for (QWidget* w : QApplication::topLevelWidgets()) if (qobject_cast<QDialog*>(w) && w->isVisible()) return false; return true; }(); }, 10000));
    onShown([&home](QDialog& dialog) {
        auto* page = dialog.findChild<CsvImportPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(idle(*page));
        moneyTourSnap(dialog, "08-import-stored");
        moneyTourClick(*page, "import-resume");
        ASSERT_TRUE(idle(*page));
        moneyTourSnap(dialog, "09-import-resumed");
        // Confirms line after line until the summary offers "csv-review-open-another". The limit
        // of 30 keeps a review that makes no progress from looping for ever, and a missing confirm
        // button ends the loop too. In both cases the click on "csv-review-open-another" below
        // reports the failure.
        for (int i = 0; i < 30 && !page->findChild<QAbstractButton*>("csv-review-open-another"); ++i) {
            auto* review = page->findChild<CsvReviewView*>();
            auto* confirm = review ? review->findChild<QAbstractButton*>("csv-review-confirm") : nullptr;
            if (!confirm) break;
            QTest::mouseClick(confirm, Qt::LeftButton);
            ASSERT_TRUE(idle(*page));
        }
        moneyTourSnap(dialog, "10-import-summary");
        moneyTourClick(*page, "csv-review-open-another");
        ASSERT_TRUE(idle(*page));
        // The language changes while the dialog is open; the events are drained so that the page
        // can settle before importFile looks up its widgets. The account is still found as
        // "PayPay", a stored name and not a translated text.
        AppLanguage::select("ja");
        drainEvents();
        importFile(home, *page, TOLVEK_SOURCE_DIR "/tests/app/books_ui/data/wallet_statement_utf16.csv", "PayPay",
                   "11-wallet", 1);
        moneyTourClick(*page, "import-back");
    });
    finance->openImport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return [] { for (QWidget* w : QApplication::topLevelWidgets()) if (qobject_cast<QDialog*>(w) && w->isVisible()) return false; return true; }(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.busy(); }, 10000));
    // Looked up again, as the page found before the imports may have been replaced since.
    finance = home.findChild<FinancePage*>();
    ASSERT_NE(finance, nullptr);
    finance->setTab(FinancePage::statementTab);
    moneyTourSnap(window, "12-statement-ja");

    home.openCatalog();
    moneyTourSnap(window, "13-categories-ja");
    AppLanguage::select("pt");
    moneyTourSnap(window, "14-categories");

    home.chooseSection(1);
    auto* history = home.findChild<HistoryView*>();
    ASSERT_NE(history, nullptr);
    moneyTourSnap(window, "15-history");
    // The iterator found here points into the home's own books. Nothing between the search and
    // editEntry runs the event loop, so the books cannot be reloaded in that gap; keep it so.
    const auto& entries = home.books().entries;
    const auto sale = std::find_if(entries.begin(), entries.end(),
                                   [](const Entry& e) { return e.description == "Venda de carro usado"; });
    ASSERT_NE(sale, entries.end());
    onShown([](QDialog& dialog) {
        moneyTourSnap(dialog, "16-edit-entry");
        dialog.reject();
    });
    history->editEntry(*sale);
}

} // namespace
} // namespace app
