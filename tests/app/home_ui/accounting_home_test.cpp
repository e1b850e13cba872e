/*
 * Drives the home widget over a data folder of the test's own and checks what it shows while data
 * is opened, changed, read again and reported on. Each test creates the application object and the
 * data root before the home, because the home opens the data without being asked. Openings,
 * actions and reads finish later through the event loop, so the tests wait for loading or busy to
 * end before they look at books, notices or fields. The refresh generation tells which read of the
 * books may still be applied, and a held builder lets a test decide how long the workspace's cash
 * list takes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/home/ui/accounting_app.h"
#include "app/home/ui/directory_view.h"
#include "app/reports/report_entries.h"
#include "app/reports/ui/reports_workspace.h"
#include "app/store/ledger.h"
#include "core/civil_time.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "support/mnemonic_checks.h"
#include "support/data_root.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace fs = std::filesystem;

namespace {

// A LOCALAPPDATA of its own for each test.
class DataRoot : public TempDataRoot {
public:
    DataRoot() : TempDataRoot("home-ui") {}
};

// Runs the event loop while waiting, which the result of the opening needs in order to arrive, and
// gives false after ten seconds. Loading also ends when the opening fails, so callers check
// ledger() separately.
bool waitLoaded(app::AccountingHome& home) {
    return QTest::qWaitFor([&] { return !home.loading(); }, 10000);
}

} // namespace

TEST(AccountingHome, ABrokenRecordShowsTheCodeAndOffersARetry) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    const std::string broken = "lancamento-" + core::newRandomId() + ".json";
    std::ofstream(root.folder() / broken) << "{\"description\":";
    app::AccountingHome home;
    home.show();
    ASSERT_TRUE(waitLoaded(home));
    EXPECT_FALSE(home.ledger());
    EXPECT_EQ(home.lastNotice().toStdString(),
              "Não foi possível abrir os dados deste aparelho. (INIT-records-FormatException)\n"
              "Lançamento inválido. Arquivo: " + broken);
    auto* retry = home.findChild<QPushButton*>("home-retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isVisible());
    EXPECT_EQ(::test::drawnText(retry->text()), "Tentar abrir os dados novamente");

    // Mend the folder and retry: the data opens.
    for (const auto& file : fs::directory_iterator(root.folder())) fs::remove(file.path());
    QTest::mouseClick(retry, Qt::LeftButton);
    // True straight after the click, before the event loop runs again: the retry marks the home as
    // loading at once and not when the work begins.
    EXPECT_TRUE(home.loading());
    ASSERT_TRUE(waitLoaded(home));
    EXPECT_TRUE(home.ledger());
    EXPECT_FALSE(retry->isVisible());
}

TEST(AccountingHome, TheOpeningNamesTheProgramFilesLeftOutOnceTheyAreKnown) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    app::AccountingHome home;
    int asked = 0;
    // Set after the home exists but before the event loop runs, so it is in place when the opening
    // reports its end.
    home.session().opening().setUnreadableFiles([&asked] {
        ++asked;
        return std::vector<std::string>{"i18n/ja/bad.json", "tax_offices/offices.json"};
    });
    ASSERT_TRUE(waitLoaded(home));
    ASSERT_TRUE(home.ledger());
    EXPECT_EQ(asked, 1) << "asked once the data has opened";
    EXPECT_EQ(home.lastNotice(), "Alguns arquivos do programa não puderam ser lidos e ficaram de fora: "
                                 "i18n/ja/bad.json, tax_offices/offices.json. O restante funciona normalmente.");
}

TEST(AccountingHome, OnlyTheLatestRefreshApplies) {
    qtApp();
    DataRoot root;
    app::AccountingHome home;
    ASSERT_TRUE(waitLoaded(home));
    ASSERT_TRUE(home.ledger());
    // Starts two real reads to obtain two generations. The event loop does not run from here to
    // the end of the test, so their own results cannot arrive and disturb the books applied by
    // hand.
    home.refreshAccounting();
    const auto first = home.session().refreshGeneration();
    home.refreshAccounting();
    const auto second = home.session().refreshGeneration();
    app::HomeBooks older;
    older.contacts.push_back({"Antigo", true, std::nullopt});
    app::HomeBooks newer;
    newer.contacts.push_back({"Novo", true, std::nullopt});
    // The order is reversed on purpose: the newer generation is accepted, and the older one,
    // arriving after it, is refused and leaves the newer books in place.
    EXPECT_TRUE(home.session().applyRefresh(second, newer));
    EXPECT_FALSE(home.session().applyRefresh(first, older)); // the older read arrives last
    EXPECT_EQ(home.books().contacts.front().name, "Novo");
}

TEST(AccountingHome, OneActionAtATimeAndRefusalsShowTheirMessage) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    app::AccountingHome home;
    ASSERT_TRUE(waitLoaded(home));
    // Holds the first action inside its worker until the test lets go, so that the home is
    // certainly busy when the second is tried. Both variables are atomic because two threads use
    // them.
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    EXPECT_TRUE(home.run([&](app::Ledger&) {
        ++ran;
        while (!release) std::this_thread::yield();
        // A Refusal carries a message meant for the user, which is shown translated in place of
        // the fallback text.
        throw app::Refusal("Lançamento excluído.");
    }, "Falhou."));
    EXPECT_TRUE(home.busy());
    // The second action is turned away, not queued: the count is still 1 after the first has
    // ended.
    EXPECT_FALSE(home.run([&](app::Ledger&) { ++ran; }, "Falhou."));
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.busy(); }, 5000));
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(home.lastNotice(), QString::fromStdString(app::tr("Lançamento excluído.")));

    // Other exceptions show the fallback text given to run(); their own text, "disk" here, does
    // not reach the notice.
    EXPECT_TRUE(home.run([](app::Ledger&) { throw std::runtime_error("disk"); }, "Não foi possível concluir."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.busy(); }, 5000));
    EXPECT_EQ(home.lastNotice(), "Não foi possível concluir.");
}

// The buttons come back only once the books the action changed are shown:
// an action started earlier would work on rows about to change.
TEST(AccountingHome, BusyLastsUntilTheChangedBooksAreShown) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    app::AccountingHome home;
    ASSERT_TRUE(waitLoaded(home));
    // Takes the number of contacts at each moment busy ends. The expected single 1 means that busy
    // ended once and that the new contact was already in the books; a 0 would mean the old books
    // were still shown.
    std::vector<std::size_t> contactsWhenFree;
    QObject::connect(&home.session(), &app::HomeSession::busyChanged, [&](bool busy) {
        if (!busy) contactsWhenFree.push_back(home.books().contacts.size());
    });
    bool succeeded = false;
    ASSERT_TRUE(home.run([](app::Ledger& ledger) { ledger.addContact({"Oficina Sul", true, std::nullopt}); },
                         "Falhou.", [&] {
                             // The success callback runs before the changed books are shown, so
                             // the home still counts as busy inside it.
                             succeeded = true;
                             EXPECT_TRUE(home.busy());
                         }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.busy(); }, 5000));
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(contactsWhenFree, (std::vector<std::size_t>{1})) << "busy ended on the books read before the change";
}

TEST(AccountingHome, ARenamedContactIsFollowedByTheEntryForm) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    app::Ledger(root.folder()).addContact({"Ana", false, std::nullopt});
    // With no business stored the home would start on the profile, as the tests below show, and
    // not on the entry form this one types into.
    app::Ledger(root.folder()).saveBusiness({"Oficina Sol", std::nullopt, app::Usage::commercial});
    app::AccountingHome home;
    home.resize(1200, 900);
    home.show();
    ASSERT_TRUE(waitLoaded(home));
    app::AppLanguage::select("pt"); // the opening follows the system's language
    auto* name = home.findChild<QLineEdit*>("entry-contact");
    ASSERT_NE(name, nullptr);
    name->setFocus();
    // The leading space and the small letter differ from the stored "Ana". The rename must still
    // recognise the typed name and replace it.
    QTest::keyClicks(name, " ana");

    home.chooseSection(2);
    app::DirectoryView* suppliers = nullptr;
    // Customers and suppliers have a directory view each; the contact was stored with the flag
    // false, which puts it among the suppliers.
    for (auto* view : home.findChildren<app::DirectoryView*>()) {
        if (!view->customers()) suppliers = view;
    }
    ASSERT_NE(suppliers, nullptr);
    auto* list = suppliers->findChild<QListView*>("directory-list");
    // The click below is aimed at row 0, so the list has to be visible and filled first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && list->model()->rowCount() == 1; }, 5000));
    // The click opens a modal dialog with an event loop of its own and does not return until that
    // dialog closes. The timer is therefore started beforehand and does the typing from inside
    // that loop, checking every 20 ms and stopping at the first dialog it finds.
    auto* timer = new QTimer(&home);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        timer->stop();
        auto* field = dialog->findChild<QLineEdit*>("contact-name");
        ASSERT_NE(field, nullptr);
        field->selectAll();
        QTest::keyClicks(field, "Ana Paula");
        QTest::keyClick(field, Qt::Key_Return);
    });
    timer->start();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // The row's rectangle is in the viewport's coordinates, so the click goes to the viewport and
    // not to the list. The button is found by its place within the row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, app::DirectoryView::editButtonRect(row).center());
    // Waits for the notice as well as for the end of busy, since busy alone is also false before
    // the action has started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.busy() && !home.lastNotice().isEmpty(); }, 10000));
    EXPECT_EQ(home.lastNotice(), "Nome atualizado. Os lançamentos foram preservados.");
    EXPECT_EQ(name->text(), "Ana Paula");
}

TEST(AccountingHome, SavingTheProfileReturnsToTheFirstView) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    app::AccountingHome home;
    home.resize(1200, 900);
    home.show();
    ASSERT_TRUE(waitLoaded(home));
    app::AppLanguage::select("pt"); // the opening follows the system's language
    auto* description = home.findChild<QLineEdit*>("entry-description");
    ASSERT_NE(description, nullptr);
    // Typed before any profile exists, so that the first save has something to clear from the
    // form.
    QTest::keyClicks(description, "Conta de luz");
    app::HomeSelection selection = home.selection();
    selection.section = 1;
    home.session().setSelection(selection);

    // Fills in and saves the profile through the visible widgets. More than one field or button
    // can carry the same object name, so the visible one is chosen. A failed ASSERT in here leaves
    // the lambda but not the test. On the second call a business is already stored, so the wait
    // then rests on busy alone.
    const auto saveProfile = [&](const QString& name) {
        QLineEdit* field = nullptr;
        for (auto* candidate : home.findChildren<QLineEdit*>("business-name")) {
            if (candidate->isVisible()) field = candidate;
        }
        ASSERT_NE(field, nullptr) << "the profile is shown";
        field->selectAll();
        QTest::keyClicks(field, name);
        QPushButton* save = nullptr;
        for (auto* candidate : home.findChildren<QPushButton*>("save-business-only")) {
            if (candidate->isVisible()) save = candidate;
        }
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !home.busy() && home.books().business; }, 10000));
    };

    saveProfile("Oficina Sol"); // the first start shows the profile
    EXPECT_EQ(home.lastNotice(), "Perfil salvo neste aparelho.");
    EXPECT_EQ(home.selection().section, 0);
    EXPECT_FALSE(home.pages().any());
    EXPECT_TRUE(description->text().isEmpty()) << "the first save starts the entry form afresh";

    QTest::keyClicks(description, "Aluguel");
    selection = home.selection();
    // Moves away from the first section and opens the company page over it, so that the save has
    // both to undo.
    selection.section = 3;
    home.session().setSelection(selection);
    home.editCompany();
    ASSERT_TRUE(home.companyPageOpen());
    saveProfile("Oficina Sol Nascente");
    EXPECT_EQ(home.selection().section, 0);
    EXPECT_FALSE(home.companyPageOpen());
    EXPECT_EQ(description->text(), "Aluguel") << "a later save keeps the form";
}

TEST(AccountingHome, SavingTheProfileToFillFiscalDataOpensTheDeclarationPage) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    app::AccountingHome home;
    home.resize(1200, 900);
    home.show();
    ASSERT_TRUE(waitLoaded(home));
    app::AppLanguage::select("pt");
    QLineEdit* field = nullptr;
    for (auto* candidate : home.findChildren<QLineEdit*>("business-name")) {
        if (candidate->isVisible()) field = candidate;
    }
    ASSERT_NE(field, nullptr) << "the first start shows the profile";
    QTest::keyClicks(field, "Oficina Sol");
    QPushButton* fill = nullptr;
    for (auto* candidate : home.findChildren<QPushButton*>("save-and-fill-fiscal")) {
        if (candidate->isVisible()) fill = candidate;
    }
    ASSERT_NE(fill, nullptr);
    // The declaration page opens over the home once the profile is saved.
    bool declarationShown = false;
    // Registered before the click, because the handler has to act while the dialog is open. It
    // recognises the declaration page by its object name and closes it at once so that the home
    // can go on.
    onNextDialog([&](QDialog& dialog) {
        declarationShown = dialog.findChild<QWidget*>("declaration-page") != nullptr;
        dialog.reject();
    });
    QTest::mouseClick(fill, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return declarationShown; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.busy() && home.books().business; }, 10000));
    EXPECT_EQ(home.books().business->name, "Oficina Sol");
}

TEST(AccountingHome, ClosingTheDeclarationPageReadsTheBooksAgainOnlyWhenTheStoreChanged) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    // A second ledger on the same folder: it writes behind the home's back and supplies the change
    // mark that the home's books are compared with.
    app::Ledger store(root.folder());
    store.saveBusiness(app::Business{"Oficina Sol"});
    app::AccountingHome home;
    home.resize(1200, 900);
    home.show();
    ASSERT_TRUE(waitLoaded(home));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.busy() && home.books().business; }, 10000));
    // The first start writes files of its own (the sync state among them)
    // after the books were read: the home reads them again, so that only
    // the page can move the store's mark from here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(root.folder() / ".sync-mesh.json"); }, 10000));
    // Reads again until the books carry the store's present mark, because a file written during
    // one read leaves that read behind. Each round waits for its own callback, and ten rounds
    // bound the loop; the check after it reports a store that has not settled.
    for (int round = 0; round < 10 && home.books().mark != store.changeMark(); ++round) {
        bool read = false;
        home.refreshAccounting([&read] { read = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return read; }, 10000));
    }
    ASSERT_EQ(home.books().mark, store.changeMark());
    const int year = core::DateTime::nowLocal().year();
    // The unchanged case comes first, as it leaves the books and the store with equal marks. The
    // added entry stays in the store, so the other order would spoil the start of the second case.
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "an entry added meanwhile" : "nothing changed");
        bool pageShown = false;
        onNextDialog([&](QDialog& dialog) {
            pageShown = dialog.findChild<QWidget*>("declaration-page") != nullptr;
            // Added while the page is open, before it is closed, as an edit made on the page would
            // be.
            if (changed) store.addEntry(app::test::bookEntry(true, 700, "売上（収入）金額", year));
            dialog.reject();
        });
        const auto before = home.session().refreshGeneration();
        // Returns once the page has closed, so the generation can be compared without waiting.
        // Without a change it must stay equal; with one it rises by exactly 1, meaning a single
        // new read.
        home.openDeclaration(2026);
        ASSERT_TRUE(pageShown);
        EXPECT_EQ(home.session().refreshGeneration(), before + (changed ? 1 : 0));
    }
    // The last read has only been started at that point; this waits for it to land and shows that
    // it brought the new entry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.books().entries.size() == 1; }, 10000));
}

TEST(AccountingHome, EveryTextCanBeSelectedAndTheToolkitSpeaksTheChosenLanguage) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    app::Ledger(root.folder()).saveBusiness({"Oficina Sol", std::nullopt, app::Usage::commercial});
    app::AccountingApp window;
    window.resize(1200, 900);
    window.show();
    app::AccountingHome& home = *window.home();
    ASSERT_TRUE(waitLoaded(home));
    // Handles pending events first so that the page just chosen is really shown, then checks the
    // visible labels that have text. It returns their number so that callers can demand a minimum;
    // an empty page would otherwise pass without a check.
    const auto shownLabels = [&] {
        QCoreApplication::processEvents();
        int labels = 0;
        for (QLabel* label : home.findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty()) continue;
            ++labels;
            EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse) << label->text().toStdString();
        }
        return labels;
    };
    EXPECT_GT(shownLabels(), 3) << "the dashboard";
    home.chooseSection(3);
    EXPECT_GT(shownLabels(), 0) << "the directory";
    home.editCompany();
    EXPECT_GT(shownLabels(), 3) << "the profile";
    home.showInfo(app::AppInfo::backup);
    EXPECT_GE(shownLabels(), 3) << "the Backup page";

    app::AppLanguage::select("ja");
    // The toolkit's default locale follows the language a little later, through the event loop, so
    // it has to be waited for. Month names come from that locale.
    ASSERT_TRUE(QTest::qWaitFor([] { return QLocale().language() == QLocale::Japanese; }, 2000));
    EXPECT_EQ(QLocale().monthName(1), QString::fromUtf8("1月"));
    // The language and the default locale belong to the whole process, so Portuguese is put back
    // for the tests that follow.
    app::AppLanguage::select("pt");
    ASSERT_TRUE(QTest::qWaitFor([] { return QLocale().name() == "pt_BR"; }, 2000));
}

TEST(AccountingHome, TheOpenWorkspaceFollowsARereadOfTheBooks) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    auto store = app::Ledger::open();
    store.saveBusiness(app::Business{"Oficina Sol"});
    app::AccountingHome home;
    home.show();
    ASSERT_TRUE(waitLoaded(home));
    home.showWorkspace(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.workspaceWidget(); }, 10000));
    auto* workspace = qobject_cast<app::ReportsWorkspace*>(home.workspaceWidget());
    ASSERT_NE(workspace, nullptr);
    workspace->waitForFigures();
    // No entry lies three years back, so the year is not offered at first. findData gives -1 for a
    // value the box lacks, hence the comparison with 0.
    const int earlier = core::DateTime::nowLocal().year() - 3;
    EXPECT_LT(workspace->yearChoice()->findData(earlier), 0);

    // Another page adds an entry and the home reads the books again.
    store.addEntry(app::test::bookEntry(true, 500, "売上（収入）金額", earlier));
    const auto before = home.session().refreshGeneration();
    home.refreshAccounting();
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.books().entries.size() == 1; }, 10000));
    ASSERT_GT(home.session().refreshGeneration(), before);
    // The same pointer shows that the open page took in the new books and was not replaced by
    // another one.
    ASSERT_EQ(home.workspaceWidget(), workspace) << "the same page, kept open";
    workspace->waitForFigures();
    EXPECT_GE(workspace->yearChoice()->findData(earlier), 0);
}

namespace {

// A cash-list builder that records where it ran and holds its first build
// until released.
struct HeldCashBuilder {
    std::atomic<int> builds{0};
    std::atomic<bool> release{false};
    std::atomic<bool> onUiThread{false};

    app::CommercialCash::Builder builder() {
        // The returned function keeps a pointer to this object, so the object must live until the
        // last build has ended. The members are atomic because workers change them while the test
        // reads them.
        return [this](const app::FinanceBook& finance) {
            // Set once and never cleared, so a single build on the UI thread is enough to fail the
            // check at the end of a test.
            if (QThread::currentThread() == qApp->thread()) onUiThread = true;
            // The increment yields the old count, so exactly one call sees 0 and waits. Later
            // builds run straight through even while the first is held.
            if (builds++ == 0) {
                while (!release) std::this_thread::yield();
            }
            return app::commercialCashEntries(finance);
        };
    }
};

// Produces the report for one year and gives the number of its entries. The figures are worked out
// in the background, so it waits for them; 0 can also mean that there is no report.
std::size_t reportedCash(app::ReportsWorkspace& workspace, int year) {
    workspace.generate(app::ReportFilter{year});
    workspace.waitForFigures();
    return workspace.report() ? workspace.report()->size() : 0;
}

} // namespace

TEST(AccountingHome, TheWorkspaceOpensOnceItsCashListIsBuiltOffTheUiThreadAndKeepsIt) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    const int year = core::DateTime::nowLocal().year();
    {
        // The store lives in this block alone, so it is gone before the home opens the same
        // folder.
        auto store = app::Ledger::open();
        store.saveBusiness(app::Business{"Oficina Sol"});
        store.addEntry(app::test::bookEntry(true, 500, "売上（収入）金額", year));
        // A personal expense in the same year: it is in the books, but must not count in the
        // commercial cash report.
        app::Entry private_ = app::test::bookEntry(false, 70, std::nullopt, year);
        private_.usage = app::Usage::personal;
        store.addEntry(private_);
    }
    app::AccountingHome home;
    home.show();
    ASSERT_TRUE(waitLoaded(home));
    HeldCashBuilder held;
    // Put in place after the books are loaded and before the workspace is first asked for, so that
    // the first list is built through it.
    home.session().commercialCash().setBuilder(held.builder());

    home.showWorkspace(1);
    EXPECT_EQ(home.workspaceWidget(), nullptr) << "the page waits for the list";
    EXPECT_TRUE(home.busy());
    home.showWorkspace(0); // a click meanwhile changes only the page
    drainEvents();
    // A second build would start on another worker, and nothing can be
    // waited on for a build that must not start: it is given a moment.
    QTest::qWait(50);
    EXPECT_EQ(held.builds, 1);
    held.release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.workspaceWidget(); }, 10000));
    EXPECT_FALSE(home.busy());
    EXPECT_FALSE(held.onUiThread);
    auto* workspace = qobject_cast<app::ReportsWorkspace*>(home.workspaceWidget());
    ASSERT_NE(workspace, nullptr);
    // The later click decides: page 0, the tables, is shown and not page 1, which started the
    // build.
    EXPECT_EQ(workspace->page(), app::WorkspacePage::tables);
    EXPECT_EQ(reportedCash(*workspace, year), 1u) << "the commercial cash entry alone";

    // Opening it again, or another page of it, over the same books builds nothing.
    home.chooseSection(1);
    home.showWorkspace(1);
    // Checked without waiting, because a list that is already built lets the workspace open within
    // the call.
    ASSERT_NE(home.workspaceWidget(), nullptr) << "opened at once";
    EXPECT_EQ(held.builds, 1);
}

TEST(AccountingHome, ARefreshLandingWhileTheCashListIsBuiltWins) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    const int year = core::DateTime::nowLocal().year();
    auto store = app::Ledger::open();
    store.saveBusiness(app::Business{"Oficina Sol"});
    store.addEntry(app::test::bookEntry(true, 500, "売上（収入）金額", year));
    app::AccountingHome home;
    home.show();
    ASSERT_TRUE(waitLoaded(home));
    HeldCashBuilder held;
    home.session().commercialCash().setBuilder(held.builder());
    home.showWorkspace(1);
    // Makes sure the first build has begun with the old books. If the refresh came earlier, there
    // would be no stale list to test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.builds == 1; }, 10000));

    // The books change and are read again while the first list is still being built.
    store.addEntry(app::test::bookEntry(false, 200, "仕入金額", year));
    home.refreshAccounting();
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.books().entries.size() == 2; }, 10000));
    // Let go only after the newer books are in place, so the held build ends late with a list of
    // the single earlier entry.
    held.release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.workspaceWidget() && !home.busy(); }, 10000));
    auto* workspace = qobject_cast<app::ReportsWorkspace*>(home.workspaceWidget());
    ASSERT_NE(workspace, nullptr);
    // Two stands for the sale of 500 and the purchase of 200; the list from the first books would
    // give 1.
    EXPECT_EQ(reportedCash(*workspace, year), 2u) << "the list of the books read last";
    // Lets the remaining background work end, so that the second check is made after the late list
    // has come in and not before.
    finishWorkers();
    EXPECT_EQ(reportedCash(*workspace, year), 2u) << "the stale list arrived and was dropped";
    EXPECT_FALSE(held.onUiThread);
}
