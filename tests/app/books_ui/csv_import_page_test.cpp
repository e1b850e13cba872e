/*
 * Drives the CSV import page from choosing a file through column mapping and line-by-line review
 * to pause, resume and discard, with a store in a temporary folder. A typical test sets
 * chosenFile, clicks a named button, calls settle until page and runner are idle, and then looks
 * at the page's state, its widgets and the stored progress file. The fixture's ledger and the
 * runner's store work on the same folder, so a test can prepare or inspect what the page reads and
 * writes. Where timing matters, hand-moved timers and a HeldStore keep a save or a read pending
 * for as long as the test needs.
 */
#include "app/books/ui/csv_import_page.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/books/ui/csv_review_view.h"
#include "app/store/ledger.h"
#include "app/store/record_folder.h"
#include "app/store/ui/page_context.h"
#include "support/data_root.h"
#include "support/held_store.h"
#include "support/manual_timers.h"
#include "support/money_records.h"
#include "support/qt_app.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// A full record name made from one repeated character, so a test can name an account by a single
// digit such as 'a' or 'b'.
std::string accountId(char digit) { return "conta-" + std::string(32, digit) + ".json"; }

// Each test gets its own folder with one bank account in it. The members are declared in the order
// they depend on each other, so the runner is destroyed before the store it works on, and the
// store before the folder. The pages hold pointers into the fixture and must not outlive it.
class ImportPage : public ::testing::Test {
protected:
    TempDataRoot root{"import-page"};
    Ledger ledger{root.folder()};
    // The home's runner over the same folder; the page does its disk work there.
    std::optional<Ledger> store{ledger};
    // There is no home screen here to read the books again, so the refresh reports itself as shown
    // at once and the runner can finish.
    BackgroundRunner runner{store, [](std::function<void()> shown) { shown(); }, {}};
    // Takes the place of the file dialog: it returns chosenFile, where an empty string means that
    // the user cancelled, and counts its calls so a test can prove that no dialog was asked for.
    PageServices services{fs::path(TOLVEK_BINARY_DIR) / "tests" / "assets", [this](QWidget*) {
                              ++chooserCalls;
                              return chosenFile;
                          }};
    PageContext context() { return {&store, &runner, {}, &services}; }
    // The same with the page's delays on a clock the test moves.
    ManualTimers timers;
    PageContext manualContext() { return {&store, &runner, {}, &services, &timers}; }
    QString chosenFile;
    int chooserCalls = 0;
    // Counts the page's calls to say that the books have changed.
    int changes = 0;
    // Does nothing by default instead of being empty, because calling an empty std::function
    // throws. The page reaches it through a lambda, so a test may replace it at a later time.
    std::function<void()> onCreateAccount = [] {};

    void SetUp() override {
        qtApp();
        addAccount('a', "Banco Azul", AccountKind::bank);
    }

    void addAccount(char digit, const std::string& name, AccountKind kind, bool archived = false) {
        MoneyAccount account = accountOf(accountId(digit), name, kind, 0, core::DateTime::local(2025, 1, 1));
        account.archived = archived;
        ledger.saveAccount(account);
    }

    // Returns a page whose first read of the books is done. Tests that hold the store, or bring
    // their own runner, build the page themselves, since this wait would not suit them.
    std::unique_ptr<CsvImportPage> openPage(std::optional<PageContext> with = std::nullopt) {
        auto page = std::make_unique<CsvImportPage>(
            with ? *with : context(), Usage::commercial, [this] { ++changes; }, [this] { onCreateAccount(); });
        page->resize(900, 700);
        page->show();
        settle(*page);
        return page;
    }

    // Until the page's action and any quiet save of the progress are done.
    void settle(const CsvImportPage& page) {
        // Events already posted are delivered first, because they may start the very work that is
        // waited for below.
        QCoreApplication::processEvents();
        // Both are checked because a quiet save keeps the runner busy while the page is free. The
        // long limit leaves room for the test with 30000 lines, and a timeout returns from this
        // helper only.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.busy() && !runner.busy(); }, 30000));
    }

    template <class W>
    static W* find(const QWidget& page, const char* name) {
        // Hidden widgets are found too, and a name that does not exist gives null, so callers
        // either check the pointer or count on the widget being there.
        return page.findChild<W*>(name);
    }
    static void click(CsvImportPage& page, const char* name) {
        QPushButton* button = find<QPushButton>(page, name);
        ASSERT_NE(button, nullptr) << name;
        // Qt ignores click() on a disabled button, so without this check a test would carry on as
        // if the action had run. Tests that expect a click to have no effect call click() on the
        // button themselves.
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }
    static QString text(const QWidget& page, const char* name) {
        const QLabel* label = find<QLabel>(page, name);
        // A missing label and a hidden one both read as empty, so comparing "import-error" with
        // QString() means that no error is shown.
        return label != nullptr && label->isVisible() ? label->text() : QString();
    }
    // The size of the first card title shown, 0 without one.
    static double cardTitleSize(const QWidget& page) {
        QCoreApplication::processEvents();
        for (QLabel* label : page.findChildren<QLabel*>()) {
            if (label->property("importCardTitle").toBool() && label->isVisible()) return label->font().pointSizeF();
        }
        // No title has size 0, so a caller can tell a missing card from a real size before
        // comparing two of them.
        return 0.0;
    }
    static QString mapped(const QWidget& page, const std::string& key) {
        const QComboBox* choice = find<QComboBox>(page, ("import-column-" + key).c_str());
        // Three answers are possible: "(none)" when the page has no such choice, an empty string
        // when the choice exists but no column is picked, and otherwise the header as it stands in
        // the file.
        return choice == nullptr ? QString("(none)") : choice->currentData().toString();
    }

    // Returns with the file decoded. For a file the page accepts, its source and progress are then
    // on disk, and several tests delete the progress file next to see who writes it again.
    void choose(CsvImportPage& page, const QString& fixture) {
        chosenFile = QString(TOLVEK_TEST_DATA) + "/" + fixture;
        click(page, "import-choose");
        settle(page);
    }

    fs::path progressFile() const { return root.folder() / ".import-commercial-progress.json"; }
    // Read from the file itself, so the tests see what reached the disk and not what the page
    // remembers. A missing file is not provided for, so callers make sure it has been written.
    core::Json storedProgress() const { return core::parseObject(app::RecordFolder::readText(progressFile())); }
};

TEST_F(ImportPage, ShiftJisBankFileIsMappedReviewedPausedAndResumed) {
    {
        auto page = openPage();
        // The back arrow stands apart from the title beside it.
        EXPECT_GE(find<QWidget>(*page, "import-title")->geometry().left() -
                      find<QWidget>(*page, "import-back")->geometry().right(),
                  8);
        // The steps of choose() are written out because the busy state has to be seen between the
        // click and settle.
        chosenFile = QString(TOLVEK_TEST_DATA) + "/bank_statement_sjis.csv";
        click(*page, "import-choose");
        EXPECT_TRUE(page->busy()) << "the file is decoded off the UI thread";
        EXPECT_TRUE(find<QWidget>(*page, "import-progress")->isVisible());
        settle(*page);
        EXPECT_EQ(text(*page, "import-error"), QString());
        EXPECT_EQ(text(*page, "import-file-info"), "bank_statement_sjis.csv · 4 linhas");
        EXPECT_EQ(mapped(*page, "date"), "取引日");
        EXPECT_EQ(mapped(*page, "description"), "摘要");
        EXPECT_EQ(mapped(*page, "out"), "お支払金額");
        EXPECT_EQ(mapped(*page, "in"), "お預り金額");
        // The entry shows the field's name and the header together, while its data, which mapped()
        // reads, is the bare header.
        EXPECT_EQ(find<QComboBox>(*page, "import-column-date")->currentText(), "Data / 取引日");
        EXPECT_TRUE(find<QLineEdit>(*page, "import-year")->isVisible());

        click(*page, "import-start");
        settle(*page);
        ASSERT_TRUE(page->state().rows.has_value());
        ASSERT_EQ(page->state().rows->size(), 4U);
        EXPECT_EQ(page->state().rows->at(0).description, "ｺﾝﾋﾞﾆ ﾐﾗｲ");
        EXPECT_EQ(page->state().rows->at(1).amount, 250000);
        EXPECT_TRUE(page->findChild<CsvReviewView*>()->isVisible());
        EXPECT_FALSE(find<QWidget>(*page, "import-choose")->isVisible());
        // Starting the review also stores the mapping on the account, not just in the progress of
        // this import.
        EXPECT_EQ(ledger.readFinance().account(accountId('a'))->csvColumns, page->state().columns);

        const double cardTitle = cardTitleSize(*page);
        ASSERT_GT(cardTitle, 0.0);
        click(*page, "import-zoom");
        const double zoomedCardTitle = cardTitleSize(*page);
        EXPECT_GT(zoomedCardTitle, cardTitle);

        // The view's signal is sent directly, so this covers what the page does with a
        // confirmation and not the button that asks for one.
        emit page->findChild<CsvReviewView*>()->confirmRequested();
        EXPECT_TRUE(page->busy()) << "the line is written and the books read off the UI thread";
        EXPECT_FALSE(find<QWidget>(*page, "import-zoom")->isEnabled()) << "no zoom while busy";
        EXPECT_EQ(page->state().index, 0) << "the shown import changes once the write has succeeded";
        settle(*page);
        EXPECT_EQ(text(*page, "import-error"), QString());
        EXPECT_EQ(page->state().index, 1);
        EXPECT_EQ(changes, 1) << "the books are read again after a confirmed line";
        EXPECT_EQ(cardTitleSize(*page), zoomedCardTitle) << "the next line's cards keep the scale";

        QSignalSpy finished(page.get(), &CsvImportPage::finished);
        // The arrow is a QToolButton, which the click helper does not look for. The page saves
        // before it reports finished, hence the wait on the signal before the progress file is
        // read.
        find<QToolButton>(*page, "import-back")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));
        EXPECT_TRUE(page->state().leaving);
        EXPECT_EQ(storedProgress()["reviewing"], true);
        EXPECT_EQ(storedProgress()["index"], 1);
    }

    // A new page over the same folder has only the stored files to go by, as after a restart of
    // the program.
    auto page = openPage();
    EXPECT_TRUE(find<QWidget>(*page, "import-resume")->isVisible());
    EXPECT_EQ(text(*page, "import-stored-file"), "bank_statement_sjis.csv");
    // The stored index counts from 0 and the button from 1: one line was confirmed, index is 1,
    // and the text offers item 2 of 4.
    EXPECT_EQ(find<QPushButton>(*page, "import-resume")->text(), "Retomar importação — próximo item: 2 de 4");
    const int calls = chooserCalls;
    // Clicked without the helper, which would insist on the button being enabled. What matters
    // here is that the chooser's count stays the same.
    find<QPushButton>(*page, "import-choose")->click();
    settle(*page);
    EXPECT_EQ(chooserCalls, calls) << "no file dialog while an import waits";

    click(*page, "import-resume");
    settle(*page);
    EXPECT_EQ(text(*page, "import-error"), QString());
    // Resuming moves the stored import into the page's own state, so it is no longer offered.
    EXPECT_FALSE(page->state().storedImport.has_value());
    EXPECT_FALSE(find<QWidget>(*page, "import-resume")->isVisible());
    ASSERT_NE(page->state().row(), nullptr);
    // The row at index 1, the one after the line confirmed before the pause, so that line is not
    // offered twice.
    EXPECT_EQ(page->state().row()->description, "給与　株式会社南風");
    EXPECT_TRUE(page->findChild<CsvReviewView*>()->isVisible());
}

TEST_F(ImportPage, Utf16WalletFileHidesTheColumnsItCannotHaveAndTheYear) {
    auto page = openPage();
    choose(*page, "wallet_statement_utf16.csv");
    EXPECT_EQ(text(*page, "import-error"), QString());
    EXPECT_EQ(text(*page, "import-file-info"), "wallet_statement_utf16.csv · 3 linhas");
    EXPECT_EQ(mapped(*page, "date"), "Date & Time");
    EXPECT_EQ(mapped(*page, "description"), "Business Name");
    EXPECT_EQ(mapped(*page, "out"), "Amount Outgoing (Yen)");
    // The two checks after this one expect "(none)", meaning the choice does not exist at all,
    // which differs from a choice left without a column.
    EXPECT_EQ(mapped(*page, "amount"), "(none)");
    EXPECT_EQ(mapped(*page, "status"), "(none)");
    EXPECT_FALSE(find<QLineEdit>(*page, "import-year")->isVisible());

    QComboBox* date = find<QComboBox>(*page, "import-column-date");
    // setCurrentIndex does not send activated, which Qt keeps for the user's own choice, so the
    // signal is sent by hand. Entry 0 stands for no column and its data is empty.
    date->setCurrentIndex(0);
    emit date->activated(0);
    EXPECT_EQ(mapped(*page, "date"), "");
    click(*page, "import-start");
    settle(*page);
    // With the date column taken away the review must not start, and the page says which columns
    // it needs.
    EXPECT_EQ(text(*page, "import-error"), "Escolha as colunas de data, descrição e valores.");

    const QFont before = find<QWidget>(*page, "import-file-info")->font();
    const double titleBefore = find<QWidget>(*page, "import-title")->font().pointSizeF();
    click(*page, "import-zoom");
    EXPECT_GT(find<QWidget>(*page, "import-file-info")->font().pointSizeF(), before.pointSizeF());
    EXPECT_GT(find<QWidget>(*page, "import-title")->font().pointSizeF(), titleBefore) << "the title bar too";
    EXPECT_GT(find<QWidget>(*page, "import-zoom")->font().pointSizeF(), before.pointSizeF());
    // The zoom goes round in three steps: the first click above enlarged the texts, and the third
    // brings them back to the size they had at the start.
    click(*page, "import-zoom");
    click(*page, "import-zoom");
    EXPECT_EQ(find<QWidget>(*page, "import-file-info")->font().pointSizeF(), before.pointSizeF());
}

// A bank file with an unsigned amount and its direction column comes in as
// the bank wrote it, with no choice to make: the bank's description, its
// deposits in, its withdrawals out.
TEST_F(ImportPage, ABankFilesDirectionColumnIsChosenAndRead) {
    auto page = openPage();
    choose(*page, "bank_direction_column_sjis.csv");
    EXPECT_EQ(text(*page, "import-error"), QString());
    EXPECT_EQ(mapped(*page, "description"), "摘要");
    EXPECT_EQ(mapped(*page, "amount"), "金額");
    EXPECT_EQ(mapped(*page, "type"), "入払区分");
    click(*page, "import-start");
    settle(*page);
    EXPECT_EQ(text(*page, "import-error"), QString());
    ASSERT_TRUE(page->state().rows.has_value());
    ASSERT_EQ(page->state().rows->size(), 3U);
    // The amounts carry no sign, so the direction can come only from the column mapped as "type":
    // the first line is a deposit, the other two are withdrawals.
    EXPECT_TRUE(page->state().rows->at(0).isIncome);
    EXPECT_FALSE(page->state().rows->at(1).isIncome);
    EXPECT_FALSE(page->state().rows->at(2).isIncome);
    EXPECT_EQ(page->state().rows->at(2).description, "ﾃﾞﾝｷﾀﾞｲ");
}

// A card statement's columns are chosen by hand; once its amount column is,
// every use goes out and the refund comes in.
TEST_F(ImportPage, ACardStatementsAmountColumnIsReadTheCardsWay) {
    auto page = openPage();
    choose(*page, "card_statement_utf8_bom.csv");
    EXPECT_EQ(text(*page, "import-error"), QString());
    // Picks a column as a user would. The choice is found by name on each call, and mapped() finds
    // it again after settling, so the check is made on the widget the page shows by then.
    const auto pick = [&](const std::string& key, const QString& header) {
        QComboBox* choice = find<QComboBox>(*page, ("import-column-" + key).c_str());
        ASSERT_NE(choice, nullptr) << key;
        // findData compares the bare header and gives -1 when the file has no such column, which
        // the next line turns into a failure naming the header.
        const int index = choice->findData(header);
        ASSERT_GE(index, 0) << header.toStdString();
        choice->setCurrentIndex(index);
        emit choice->activated(index);
        settle(*page);
        EXPECT_EQ(mapped(*page, key), header);
    };
    pick("date", "利用日");
    pick("description", "利用店名・商品名");
    pick("amount", "利用金額");
    click(*page, "import-start");
    settle(*page);
    EXPECT_EQ(text(*page, "import-error"), QString());
    ASSERT_TRUE(page->state().rows.has_value());
    ASSERT_EQ(page->state().rows->size(), 3U);
    EXPECT_FALSE(page->state().rows->at(0).isIncome);
    EXPECT_EQ(page->state().rows->at(0).amount, 3980);
    EXPECT_FALSE(page->state().rows->at(1).isIncome);
    // The refund keeps a positive amount, 1200, and is told apart by isIncome alone.
    EXPECT_TRUE(page->state().rows->at(2).isIncome);
    EXPECT_EQ(page->state().rows->at(2).amount, 1200);
}

TEST_F(ImportPage, CancelledOrTooLargeFileLeavesThePageAsItWas) {
    const fs::path large = root.path() / "grande.csv";
    { std::ofstream(large, std::ios::binary) << "x"; }
    // 10 MB is 10 x 1024 x 1024 = 10485760 bytes, so this is the smallest size that must be
    // refused. Growing a one-byte file saves writing that much data, and the stream above is
    // closed by then.
    fs::resize_file(large, 10'485'761);
    auto page = openPage();
    struct Case {
        const char* name;
        QString file;
        QString error;
    };
    const std::vector<Case> cases = {
        {"cancelled", QString(), QString()},
        {"one byte over 10 MB", QString::fromStdString(large.string()), "Escolha um arquivo de até 10 MB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chosenFile = c.file;
        click(*page, "import-choose");
        settle(*page);
        EXPECT_EQ(text(*page, "import-error"), c.error);
        // Neither case may leave a decoded table in the page or a session in the store, because a
        // later page would offer to resume it.
        EXPECT_FALSE(page->state().table.has_value());
        EXPECT_FALSE(ledger.readImportSession().has_value());
    }
}

TEST_F(ImportPage, RegisteringAnAccountChoosesTheNewOne) {
    // The new account is written straight to the folder while the callback runs, so the page can
    // only learn of it by reading the accounts again afterwards.
    onCreateAccount = [this] { addAccount('b', "Carteira PayPay", AccountKind::digital); };
    auto page = openPage();
    EXPECT_EQ(find<QComboBox>(*page, "import-account")->currentText(), "Banco Azul");
    click(*page, "import-create-account");
    settle(*page);
    EXPECT_EQ(find<QComboBox>(*page, "import-account")->currentText(), "Carteira PayPay");
    // The shown name and the id kept for the import must change together, since the lines are
    // booked under the id.
    EXPECT_EQ(page->state().accountId, accountId('b'));
}

// An import under review whose account went away can neither be resumed
// nor finished; the card lets the user drop it so new imports can start.
TEST_F(ImportPage, StoredReviewWithAnUnavailableAccountCanBeDiscarded) {
    {
        // This page leaves a stored review behind when the block ends, and the account is archived
        // only after that, so the next page meets an account that was valid when the import began.
        auto page = openPage();
        choose(*page, "bank_statement_sjis.csv");
        click(*page, "import-start");
        settle(*page);
    }
    MoneyAccount account = *ledger.readFinance().account(accountId('a'));
    account.archived = true;
    ledger.saveAccount(account);

    auto page = openPage();
    click(*page, "import-resume");
    settle(*page);
    // Only the start of the message is compared; the rest of the wording is free to change.
    EXPECT_TRUE(text(*page, "import-error").startsWith("A conta Banco Azul desta importação está indisponível."));
    EXPECT_TRUE(find<QWidget>(*page, "import-resume")->isVisible());

    // Must be called before the click that opens the question: that click does not return while
    // the dialog is up, and the timer fires inside the dialog's own event loop.
    const auto answer = [](const char* button) {
        QTimer::singleShot(50, [button] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QPushButton*>(button)->click();
        });
    };
    answer("dialog-cancel");
    click(*page, "import-discard");
    // Cancelling the question keeps both the stored session and the card that offers it.
    EXPECT_TRUE(ledger.readImportSession().has_value());
    EXPECT_TRUE(find<QWidget>(*page, "import-resume")->isVisible());

    answer("dialog-confirm");
    click(*page, "import-discard");
    settle(*page);
    EXPECT_FALSE(ledger.readImportSession().has_value());
    EXPECT_FALSE(fs::exists(progressFile()));
    EXPECT_FALSE(find<QWidget>(*page, "import-resume")->isVisible());
    EXPECT_TRUE(find<QWidget>(*page, "import-choose")->isVisible());
}

// Opened while the runner is still busy (here with a write the closing page
// of another window handed over), the page waits for it and still finds the
// stored import instead of offering a new one.
TEST_F(ImportPage, APageOpenedWhileTheRunnerIsBusyStillFindsTheStoredImport) {
    {
        auto page = openPage();
        choose(*page, "bank_statement_sjis.csv");
        click(*page, "import-start");
        settle(*page);
    }
    // Holds the data folder, so the write handed over next cannot finish and the runner is certain
    // to be busy when the page opens.
    auto other = std::make_unique<HeldStore>(root.folder());
    runner.hand("a slow write", [](Ledger& held) { (void)held.readImportSession(); });
    ASSERT_TRUE(runner.busy());
    // Built without openPage, which would wait for a runner that cannot become idle before the
    // store is released.
    auto page = std::make_unique<CsvImportPage>(context(), Usage::commercial, [] {}, [] {});
    page->show();
    // The page's first read queues behind the handed write, which waits on the store.
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->waitedOn(); }, 5000));
    other->release();
    settle(*page);
    EXPECT_TRUE(find<QWidget>(*page, "import-resume")->isVisible());
    EXPECT_FALSE(find<QWidget>(*page, "import-choose")->isVisible());
}

// A resume that fails while rebuilding the lines takes nothing over, so
// closing the page afterwards cannot replace the stored review.
TEST_F(ImportPage, FailedResumeLeavesTheStoredReviewAsItWas) {
    {
        auto page = openPage();
        choose(*page, "bank_statement_sjis.csv");
        click(*page, "import-start");
        settle(*page);
    }
    const fs::path sourceFile = root.folder() / ".import-commercial-source.json";
    core::Json source = core::parseObject(app::RecordFolder::readText(sourceFile));
    source["rows"][2][0] = "amanhã";
    ledger.saveImportSource(source);
    // Taken after the source was changed and before the page opens, so a difference at the end can
    // come only from the page.
    const std::string before = app::RecordFolder::readText(progressFile());
    {
        auto page = openPage();
        click(*page, "import-resume");
        settle(*page);
        EXPECT_TRUE(text(*page, "import-error").startsWith("Linha 4:"));
        EXPECT_TRUE(find<QWidget>(*page, "import-resume")->isVisible());
        // Leaving the program normally saves the progress at once, and so does closing the page at
        // the end of this block. After a failed resume neither may write the page's empty state
        // over the stored review.
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    }
    EXPECT_EQ(app::RecordFolder::readText(progressFile()), before);
}

TEST_F(ImportPage, BurstOfEditsIsSavedOnce350msAfterTheLast) {
    using std::chrono::milliseconds;
    // The page's delays run on the hand-moved clock, so 349 and 350 ms can be told apart without
    // depending on the machine's speed.
    auto page = openPage(manualContext());
    choose(*page, "bank_statement_sjis.csv");
    ASSERT_TRUE(fs::exists(progressFile())) << "choosing keeps the file and the progress";
    // With the file gone, its return is the sign of a new save. The same step is repeated before
    // each further check.
    fs::remove(progressFile());
    QLineEdit* year = find<QLineEdit>(*page, "import-year");
    year->setText("2024");
    timers.advance(milliseconds(200));
    year->setText("2025");
    timers.advance(milliseconds(200));
    year->setText("2023");
    // The edits fall at 0, 200 and 400 ms, and the clock now stands at 749. A delay counted from
    // the first edit would have run out at 350, one counted from the last needs one more
    // millisecond.
    timers.advance(milliseconds(349));
    settle(*page);
    EXPECT_FALSE(fs::exists(progressFile())) << "each edit restarts the 350 ms";
    timers.advance(milliseconds(1));
    // The timer only starts the save; the writing happens on the worker, so the file appears a
    // little later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(progressFile()); }, 5000));
    settle(*page);
    EXPECT_EQ(storedProgress()["year"], "2023");
    fs::remove(progressFile());
    timers.advance(milliseconds(1000));
    settle(*page);
    EXPECT_FALSE(fs::exists(progressFile())) << "the burst is written once";

    year->setText("2022");
    // Becoming inactive must save without the clock moving, since the program may not get another
    // chance.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(page->busy()) << "the save leaves the page as it is";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(progressFile()); }, 5000));
    settle(*page);
    EXPECT_EQ(storedProgress()["year"], "2022");
    fs::remove(progressFile());
    // Well past 350 ms: if the edit's own timer were still running, it would write the file a
    // second time.
    timers.advance(milliseconds(1000));
    settle(*page);
    EXPECT_FALSE(fs::exists(progressFile())) << "and the pending save was cancelled";
    page.reset();
    // settle needs a page and this one is gone, so only the runner is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runner.busy(); }, 5000));
    EXPECT_TRUE(fs::exists(progressFile())) << "closing the page saves once more";
}

TEST_F(ImportPage, TheLastSaveOnCloseIsLeftToTheRunnerWhichFinishesItAsItGoes) {
    auto page = openPage();
    choose(*page, "bank_statement_sjis.csv");
    fs::remove(progressFile());
    {
        // Keeps the store held until the end of the block, so the save handed over by the closing
        // page can start but not finish.
        HeldStore other(root.folder());
        find<QLineEdit>(*page, "import-year")->setText("2021");
        page.reset();
        EXPECT_TRUE(runner.busy()) << "the closing page does not wait for the store";
        // The worker has reached the held store, so the missing file below means a waiting save
        // and not one that has yet to begin.
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.waitedOn(); }, 5000));
        EXPECT_FALSE(fs::exists(progressFile()));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runner.busy(); }, 5000));
    EXPECT_EQ(storedProgress()["year"], "2021");

    // At the program's end the runner goes right after the page: it still writes.
    auto ending = std::make_unique<BackgroundRunner>(store, nullptr, nullptr);
    // This page needs the runner that is about to end. The helpers' settle watches the fixture's
    // runner, so the waits on this one are written out.
    page = std::make_unique<CsvImportPage>(PageContext{&store, ending.get(), {}, &services}, Usage::commercial, [] {}, [] {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && !ending->busy(); }, 5000));
    chosenFile = QString(TOLVEK_TEST_DATA) + "/bank_statement_sjis.csv";
    click(*page, "import-choose");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->busy() && !ending->busy(); }, 5000));
    find<QLineEdit>(*page, "import-year")->setText("2020");
    auto other = std::make_unique<HeldStore>(root.folder());
    // Released once the last save waits on the store, while the page and
    // the runner are going.
    std::thread releasing = other->releaseOnceWaitedOn();
    // The order matters: closing the page hands its last save to the runner, and the runner's
    // destruction has to finish that save. The store is released from another thread because this
    // one may be blocked meanwhile.
    page.reset();
    ending.reset();
    // Joined before the thread object and the held store go out of scope; destroying a thread that
    // can still be joined ends the program.
    releasing.join();
    EXPECT_EQ(storedProgress()["year"], "2020");
}

TEST_F(ImportPage, ClosingTheWindowPausesInsteadOfClosing) {
    QWidget window;
    // The window owns the page, which therefore needs no deletion here and stays valid after the
    // window has closed.
    auto* page = new CsvImportPage(context(), Usage::commercial, [] {}, [] {}, &window);
    window.show();
    settle(*page);
    choose(*page, "bank_statement_sjis.csv");
    fs::remove(progressFile());
    QSignalSpy finished(page, &CsvImportPage::finished);
    // The page steps in when its window is asked to close: the first attempt is refused and starts
    // the pause, whose save ends with finished.
    EXPECT_FALSE(window.close());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));
    EXPECT_TRUE(page->state().leaving);
    EXPECT_TRUE(fs::exists(progressFile()));
    EXPECT_TRUE(window.close()) << "once leaving, the window may close";
}

TEST_F(ImportPage, OpenedAsADialogItClosesThroughThePause) {
    bool refused = false;
    bool stuck = false;
    // Set up before open(), which returns only when the dialog has closed. The timer therefore
    // runs inside the dialog's event loop.
    QTimer::singleShot(300, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        // The books are read on the runner first; a close while busy is only refused.
        auto* page = dialog->findChild<CsvImportPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([page] { return !page->busy(); }, 5000));
        // The refused close starts the pause, and the pause then closes the dialog by itself,
        // which lets open() return.
        refused = !dialog->close();
    });
    QTimer::singleShot(10000, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            stuck = true;
            dialog->reject();
        }
    });
    CsvImportPage::open(nullptr, context(), Usage::commercial, [] {}, [] {});
    EXPECT_TRUE(refused) << "a close attempt runs the pause instead";
    EXPECT_FALSE(stuck);
}

TEST_F(ImportPage, TheStoreIsReadAndWrittenOffTheUiThread) {
    std::unique_ptr<CsvImportPage> page;
    {
        // Another program holds the data folder: the books wait, the screen turns.
        HeldStore other(root.folder());
        page = std::make_unique<CsvImportPage>(manualContext(), Usage::commercial, [] {}, [] {});
        page->show();
        bool turned = false;
        // A timer of 0 ms fires as soon as the event loop turns, so it shows that the UI thread is
        // not the one waiting for the held store.
        QTimer::singleShot(0, page.get(), [&turned] { turned = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.waitedOn(); }, 5000));
        EXPECT_TRUE(page->busy());
        // The accounts come from the books, which cannot be read yet, so the list is still empty.
        EXPECT_EQ(find<QComboBox>(*page, "import-account")->count(), 0);
        // Clicked without the helper, since the button may be disabled while the page is busy.
        find<QPushButton>(*page, "import-choose")->click();
        EXPECT_EQ(chooserCalls, 0) << "a click while busy does nothing";
    }
    settle(*page);
    EXPECT_EQ(find<QComboBox>(*page, "import-account")->currentText(), "Banco Azul") << "the books read are shown";

    choose(*page, "bank_statement_sjis.csv");
    fs::remove(progressFile());
    {
        // The delayed save of an edit waits on the worker without making the page busy.
        HeldStore other(root.folder());
        find<QLineEdit>(*page, "import-year")->setText("2024");
        // Exactly the delay of the quiet save, so the save starts now and gets as far as the held
        // store.
        timers.advance(std::chrono::milliseconds(350));
        ASSERT_TRUE(QTest::qWaitFor([&] { return runner.busy(); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return other.waitedOn(); }, 5000));
        EXPECT_FALSE(page->busy());
        EXPECT_TRUE(find<QLineEdit>(*page, "import-year")->isEnabled());
        EXPECT_FALSE(fs::exists(progressFile()));
        // A click meanwhile is kept for when the save is done, once.
        click(*page, "import-start");
        // The second click must not queue a second start: the page keeps one request and runs it
        // when the save is done.
        click(*page, "import-start");
        EXPECT_FALSE(page->state().rows.has_value());
    }
    settle(*page);
    ASSERT_TRUE(fs::exists(progressFile()));
    ASSERT_TRUE(page->state().rows.has_value()) << "the review started after the save";
    EXPECT_EQ(page->state().rows->size(), 4U);
    // Both the edit and the start must be in the file, so the start that came later did not lose
    // the year typed before it.
    EXPECT_EQ(storedProgress()["year"], "2024");
    EXPECT_EQ(storedProgress()["reviewing"], true);
}

TEST_F(ImportPage, LargestFileIsDecodedAndMappedOffTheUiThread) {
    const fs::path big = root.path() / "grande.csv";
    {
        std::ofstream out(big, std::ios::binary);
        out << "日付,摘要,出金,入金\n";
        // Days run from 1 to 28 and are padded below 10: i = 0 writes "2026/01/01,Loja 0,1," and i
        // = 9 writes day 10 without a zero. The last column stays empty, so each line is a
        // withdrawal.
        for (int i = 0; i < 30000; ++i) out << "2026/01/" << (i % 28 < 9 ? "0" : "") << (i % 28 + 1) << ",Loja " << i << "," << (i + 1) << ",\n";
    }
    auto page = openPage();
    chosenFile = QString::fromStdString(big.string());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Only turns of the event loop while the page is busy are counted. Work done on the UI
        // thread would hold the loop up and leave the count near 0.
        if (page->busy()) ++ticks;
    });
    ticker.start(0);
    click(*page, "import-choose");
    settle(*page);
    EXPECT_EQ(text(*page, "import-file-info"), "grande.csv · 30000 linhas");
    click(*page, "import-start");
    settle(*page);
    ticker.stop();
    ASSERT_TRUE(page->state().rows.has_value());
    EXPECT_EQ(page->state().rows->size(), 30000U);
    EXPECT_GT(ticks, 2) << "the event loop kept running while the file was worked on";
}

} // namespace
} // namespace app

namespace app {
namespace {

// The names of the controls Tab visits from the one focused, count steps.
QStringList tabWalk(QWidget& window, int count) {
    // Sends Tab to whatever has the focus, or to the window when nothing has, and notes the name
    // of the control reached. "(nothing)" in the list shows where the focus was lost.
    QStringList names;
    for (int i = 0; i < count; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        names << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString("(nothing)"));
    }
    return names;
}

TEST_F(ImportPage, TabFollowsTheMappingAsItReadsFromTheFileToTheStart) {
    auto page = openPage();
    page->activateWindow();
    // Qt reports a focus widget only for the active window, so the walk has to wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    choose(*page, "bank_statement_sjis.csv");
    find<QPushButton>(*page, "import-choose")->setFocus(Qt::TabFocusReason);
    QStringList expected;
    for (QComboBox* choice : page->findChildren<QComboBox*>()) {
        // The prefix leaves out other combo boxes such as the account's, and hidden choices are
        // skipped because Tab does not stop on them.
        if (choice->objectName().startsWith("import-column-") && choice->isVisible()) expected << choice->objectName();
    }
    ASSERT_GE(expected.size(), 4);
    // The column choices stand between the file and the year, in the order shown.
    std::sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
        // findChildren gives the order in the object tree, not on the screen, so the names are
        // sorted by their height within the page.
        return find<QWidget>(*page, a.toUtf8().constData())->mapTo(page.get(), QPoint()).y() <
               find<QWidget>(*page, b.toUtf8().constData())->mapTo(page.get(), QPoint()).y();
    });
    expected << "import-year" << "import-start";
    EXPECT_EQ(tabWalk(*page, int(expected.size())), expected);
}

TEST_F(ImportPage, TheKeyboardStaysOnTheReviewFromOneSavedLineToTheNext) {
    auto page = openPage();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    choose(*page, "bank_statement_sjis.csv");
    click(*page, "import-start");
    settle(*page);
    ASSERT_EQ(page->state().index, 0);
    find<QPushButton>(*page, "csv-review-confirm")->setFocus(Qt::TabFocusReason);
    // One key a line: each saved line leaves the keyboard on the next one's button.
    for (int line = 1; line <= 2; ++line) {
        // The key goes to whatever has the focus, without looking the button up again, so the
        // second round works only if the first left the focus in place.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle(*page);
        ASSERT_EQ(page->state().index, line);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "line " << line;
        EXPECT_EQ(focus->objectName(), "csv-review-confirm") << "line " << line;
    }
}

// The last saved line leaves the keyboard on the summary that follows,
// where the next file can be opened, not on nothing.
TEST_F(ImportPage, AfterTheLastLineTheKeyboardIsOnTheSummary) {
    auto page = openPage();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    choose(*page, "bank_statement_sjis.csv");
    click(*page, "import-start");
    settle(*page);
    find<QPushButton>(*page, "csv-review-confirm")->setFocus(Qt::TabFocusReason);
    // Goes on until the confirm button is gone, which happens after the file's four lines. The
    // limit of 10 ends the loop if a line cannot be saved.
    for (int line = 0; line < 10 && page->findChild<QPushButton*>("csv-review-confirm"); ++line) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle(*page);
    }
    // Makes sure the loop ended on the summary and not on its limit before the focus is judged.
    ASSERT_NE(page->findChild<QWidget*>("csv-review-counters"), nullptr) << "the summary is not shown";
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), "csv-review-open-another");
}

} // namespace
} // namespace app
