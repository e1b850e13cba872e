/*
 * Drives the home screen as a user would, through window sizes, clicks and menu actions, and
 * checks the page, highlight, notices and figures that follow. A test that needs the screen makes
 * a temporary data root, builds the home after it and calls open, which waits for loading and can
 * save a business. Changes to the books go through home.run with a refresh callback, followed by a
 * wait on books(), because the result arrives later through the event loop. Page checks read the
 * current widget of the stacked layout, and menu checks emit aboutToShow before reading the
 * actions. The icon test stands apart and compares rendered images without a home.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>
#include <QThreadPool>

#include "app/i18n/app_language.h"
#include "app/books/ui/activity_catalog_view.h"
#include "app/books/ui/finance_page.h"
#include "app/home/ui/accounting_app.h"
#include "app/home/ui/dashboard_view.h"
#include "app/home/ui/entry_form.h"
#include "app/home/ui/home_frame.h"
#include "app/reports/ui/reports_workspace.h"
#include "app/shell/ui/program_icons.h"
#include "core/crypto.h"
#include "core/json.h"
#include "platform/engine/messenger.h"
#include "support/data_root.h"
#include "support/mnemonic_checks.h"
#include "support/qt_app.h"

namespace fs = std::filesystem;

namespace {

// Declared before the home in each test that uses one, so C++ destroys it after the home, and the
// screen never outlives its data root.
class HomeFrameDataRoot : public TempDataRoot {
public:
    HomeFrameDataRoot() : TempDataRoot("home-frame") {}
};

// Opens the home screen, with a business record when asked.
void open(app::AccountingHome& home, bool withBusiness) {
    // A failing ASSERT returns only from this helper, not from the test, so callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE to stop there as well. It may run twice on one home: the second
    // call finds it shown and loaded, and can then add the business.
    home.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.loading(); }, 10000));
    ASSERT_TRUE(home.ledger());
    if (!withBusiness) return;
    // A true result from run only means the action was taken on. The business reaches books()
    // after the refresh callback has done its work, hence the separate wait below.
    ASSERT_TRUE(home.run([](app::Ledger& ledger) { ledger.saveBusiness({"Oficina Sakura", std::nullopt}); }, "x",
                         [&home] { home.refreshAccounting(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.books().business.has_value(); }, 10000));
}

// Gives null when the home page's layout is not a stacked layout or holds no page. Callers that
// read objectName directly rely on a page being current.
QWidget* shownPage(app::AccountingHome& home) {
    auto* stack = qobject_cast<QStackedLayout*>(home.frame().homePage()->layout());
    return stack ? stack->currentWidget() : nullptr;
}

// Emitting the signal by hand lets its receivers bring the actions up to date without opening a
// popup. The list keeps the menu's order, which lets a test compare positions with indexOf.
QStringList menuTexts(app::AccountingHome& home) {
    emit home.frame().menu()->aboutToShow();
    QStringList texts;
    for (QAction* action : home.frame().menu()->actions()) texts << ::test::drawnText(action->text());
    return texts;
}

// Matches the text as drawn, not the raw action text, and gives null when no item matches, which
// tests use to prove an item's presence. Each call emits aboutToShow again, so look an action up
// right before using it rather than keeping the pointer.
QAction* menuAction(app::AccountingHome& home, const QString& text) {
    emit home.frame().menu()->aboutToShow();
    for (QAction* action : home.frame().menu()->actions()) {
        if (::test::drawnText(action->text()) == text) return action;
    }
    return nullptr;
}

} // namespace

TEST(HomeFrame, MenuOffersTheKeptSyncVersionsOnceTheirCountIsRead) {
    // The application object must exist before the first widget is built, and the language is
    // chosen before the home so that the Portuguese texts compared below apply from the start.
    qtApp();
    app::AppLanguage::select("pt");
    HomeFrameDataRoot root;
    // The kept record is stored as a string of JSON inside the outer JSON, so its quotes are
    // escaped a second time when the file is written.
    const std::string kept = R"({"description":"Versão antiga","amount":10,"isIncome":false,"date":"2026-01-01T00:00:00.000Z"})";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the home is built and can read it.
    std::ofstream(root.folder() / ".sync-conflicts.json")
        << core::compactJson(core::Json{{"k1", {{"id", "lancamento-" + std::string(32, 'a') + ".json"},
                                                {"contents", kept},
                                                {"date", "2026-01-01T00:00:00.000Z"},
                                                {"origin", "remote"},
                                                {"platform", "android"}}}});
    app::AccountingHome home;
    ASSERT_NO_FATAL_FAILURE(open(home, false));
    const QString entry = QString::fromUtf8("Versões preservadas durante a sincronização");
    // The item can appear after loading has ended, so the whole menu is read again on each poll
    // instead of once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuTexts(home).contains(entry); }, 10000));
    // The leading 1 in the text is the single record, k1, written to the file above.
    EXPECT_EQ(menuAction(home, entry)->toolTip(),
              QString::fromUtf8("1 versões guardadas. Você pode consultar e recuperar uma alteração."));
}

TEST(HomeFrame, LayoutFollowsTheWidthOnlyWithABusiness) {
    qtApp();
    app::AppLanguage::select("pt");
    HomeFrameDataRoot root;
    app::AccountingHome home;
    ASSERT_NO_FATAL_FAILURE(open(home, false));
    // 1600 is far above the 900 at which the layout turns wide, so a narrow result here can only
    // come from the missing business.
    home.resize(1600, 900);
    QCoreApplication::processEvents();
    // The two bars are told apart by child order alone: the first found is the top one, the second
    // the bottom one. Another navigation placed before them would shift both indexes.
    auto* top = home.findChildren<app::HomeNavigation*>().at(0);
    auto* bottom = home.findChildren<app::HomeNavigation*>().at(1);
    EXPECT_FALSE(home.frame().wide());
    EXPECT_FALSE(top->isVisible());
    EXPECT_FALSE(bottom->isVisible());
    EXPECT_FALSE(home.findChild<QWidget*>("home-profile-settings")->isVisible());
    EXPECT_EQ(shownPage(home)->objectName(), "home-profile-page");

    // The same home now gains its business. The bar pointers taken earlier are used again below,
    // so the screen must keep those widgets and not rebuild them.
    ASSERT_NO_FATAL_FAILURE(open(home, true));
    EXPECT_TRUE(home.findChild<QWidget*>("home-profile-settings")->isVisible());
    auto* dashboard = home.findChild<app::DashboardView*>();
    struct Case { int width; bool wide; };
    // Steps across the boundary in both directions: 899 is narrow, 900 is already wide, and the
    // return to 899 shows that the change is undone. Exactly one bar is visible at each width, and
    // the dashboard agrees with the frame.
    for (const Case c : {Case{899, false}, Case{900, true}, Case{899, false}}) {
        SCOPED_TRACE(c.width);
        home.resize(c.width, 900);
        QCoreApplication::processEvents();
        EXPECT_EQ(home.frame().wide(), c.wide);
        EXPECT_EQ(top->isVisible(), c.wide);
        EXPECT_EQ(bottom->isVisible(), !c.wide);
        EXPECT_EQ(dashboard->wide(), c.wide);
        EXPECT_EQ(shownPage(home)->objectName(), "home-section-page-0");
    }
}

TEST(HomeFrame, NavigationSwitchesSectionsAndClosesPages) {
    qtApp();
    app::AppLanguage::select("pt");
    HomeFrameDataRoot root;
    app::AccountingHome home;
    ASSERT_NO_FATAL_FAILURE(open(home, true));
    // At 800 the layout is narrow, so the bottom bar is the visible one and can take the clicks.
    home.resize(800, 900);
    QCoreApplication::processEvents();
    auto* bottom = home.findChildren<app::HomeNavigation*>().at(1);

    // The selection is a copy. The search text takes effect only once setSelection hands it back
    // to the session.
    app::HomeSelection selection = home.selection();
    selection.directorySearch = "sakura";
    home.session().setSelection(selection);
    QTest::mouseClick(bottom->destination(0), Qt::LeftButton); // the section already shown
    EXPECT_EQ(home.selection().directorySearch, "sakura");
    // Moving to another section clears the search, while the click on the current section above
    // left "sakura" in place.
    QTest::mouseClick(bottom->destination(2), Qt::LeftButton);
    EXPECT_EQ(home.selection().section, 2);
    EXPECT_EQ(home.selection().directorySearch, "");
    EXPECT_EQ(shownPage(home)->objectName(), "home-section-page-2");
    // The contact list takes the page's height, not a small box of its own.
    QCoreApplication::processEvents();
    EXPECT_GT(shownPage(home)->findChild<QWidget*>("directory-list")->height(), 400);

    // A page over the section: the back button closes it, a navigation choice too.
    home.showInfo(app::AppInfo::privacy);
    EXPECT_NE(shownPage(home)->objectName(), "home-section-page-2");
    auto* back = home.findChild<QAbstractButton*>("home-back");
    ASSERT_TRUE(back->isVisible());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_FALSE(home.infoPage());
    EXPECT_FALSE(back->isVisible());
    // The company page lies over section 2. Choosing destination 3 must both close it and change
    // the section, with no press of the back button in between.
    home.editCompany();
    EXPECT_EQ(shownPage(home)->objectName(), "home-profile-page");
    QTest::mouseClick(bottom->destination(3), Qt::LeftButton);
    EXPECT_FALSE(home.companyPageOpen());
    EXPECT_EQ(shownPage(home)->objectName(), "home-section-page-3");

    // While an action runs, choices are ignored.
    std::atomic<bool> release{false};
    // The action spins until release is set further down on this thread, so it has to run on
    // another one, and the flag is atomic because both use it. The checks in between are EXPECT,
    // not ASSERT: an early return would leave the action spinning on a flag that no longer exists.
    ASSERT_TRUE(home.run([&](app::Ledger&) { while (!release) std::this_thread::yield(); }, "x"));
    QTest::mouseClick(bottom->destination(1), Qt::LeftButton);
    // The section stays at 3, the one chosen before the action began, so the click on destination
    // 1 was dropped and not queued.
    EXPECT_EQ(home.selection().section, 3);
    EXPECT_FALSE(home.findChild<QWidget*>("home-menu")->isEnabled());
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.busy(); }, 5000));
    EXPECT_TRUE(home.findChild<QWidget*>("home-menu")->isEnabled());
}

// Every navigation choice works whatever page is open, the vehicles page
// too, and the highlight names the page shown: a workspace page its own
// destination, a page no destination names none at all.
TEST(HomeFrame, NavigationLeavesEveryPageAndNamesThePageShown) {
    qtApp();
    app::AppLanguage::select("pt");
    HomeFrameDataRoot root;
    app::AccountingHome home;
    ASSERT_NO_FATAL_FAILURE(open(home, true));
    home.resize(1280, 900);
    QCoreApplication::processEvents();
    ASSERT_TRUE(home.frame().wide());
    auto* top = home.findChildren<app::HomeNavigation*>().at(0);
    // Destinations 0 to 3 are the sections and 4 to 6 the workspace links, so a non-null 6 shows
    // that the full row is there.
    ASSERT_NE(top->destination(6), nullptr) << "the wide navigation has the workspace links";
    EXPECT_EQ(::test::drawnText(top->destination(4)->text()), "Tabelas");
    EXPECT_EQ(::test::drawnText(top->destination(6)->text()), QString::fromUtf8("確定申告"));

    // From the vehicles page, a destination and a menu choice each lead away.
    home.openVehicles();
    ASSERT_NE(home.vehiclesPage(), nullptr);
    // A selected value of -1 means that nothing is highlighted.
    EXPECT_EQ(top->selected(), -1);
    QTest::mouseClick(top->destination(1), Qt::LeftButton);
    EXPECT_EQ(home.vehiclesPage(), nullptr);
    EXPECT_EQ(home.selection().section, 1);
    EXPECT_EQ(shownPage(home)->objectName(), "home-section-page-1");
    EXPECT_EQ(top->selected(), 1);
    // Opened a second time because the click above already closed it; this time the menu has to
    // lead away.
    home.openVehicles();
    ASSERT_NE(home.vehiclesPage(), nullptr);
    menuAction(home, "Contas e pagamentos")->trigger();
    EXPECT_EQ(home.vehiclesPage(), nullptr);
    EXPECT_NE(qobject_cast<app::FinancePage*>(shownPage(home)), nullptr);
    EXPECT_EQ(top->selected(), -1) << "no destination names the accounts page";
    // Goes from one page without a destination straight to another, and the highlight must stay
    // empty through the change.
    menuAction(home, "Bens e depreciação")->trigger();
    EXPECT_EQ(top->selected(), -1);

    // A workspace link opens its page (once the cash list is made) and is the one highlighted.
    QTest::mouseClick(top->destination(6), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.workspaceWidget() != nullptr; }, 10000));
    EXPECT_EQ(shownPage(home), home.workspaceWidget());
    EXPECT_EQ(top->selected(), 6);
    // The highlight follows the page and not the way it was reached: a menu choice moves it from 6
    // to 4 just as a click on the link would.
    menuAction(home, "Tabelas de cálculos")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->selected() == 4; }, 10000));
    QTest::mouseClick(top->destination(0), Qt::LeftButton);
    EXPECT_EQ(home.workspaceWidget(), nullptr);
    EXPECT_EQ(top->selected(), 0);
}

// The destinations show the program's own icons: the suppliers' section the
// same storefront as the directory's rows.
TEST(HomeFrame, NavigationIconsAreTheProgramsIcons) {
    qtApp();
    app::HomeNavigation navigation;
    app::HomeNavigation wide(true);
    // The workspace links show each page's own drawn icon.
    const app::WorkspacePage links[] = {app::WorkspacePage::tables, app::WorkspacePage::reports,
                                        app::WorkspacePage::declaration};
    for (int page = 0; page < 3; ++page) {
        // QIcon has no comparison by content, so both sides are rendered at 24 by 24 and compared
        // as images. Size and colour must be the same on both sides, or equal icons would differ.
        const QImage shown = wide.destination(4 + page)->icon().pixmap(QSize(24, 24)).toImage();
        EXPECT_EQ(shown,
                  app::WorkspaceIcon(links[page]).icon(QColor(0x16, 0x3E, 0x63)).pixmap(QSize(24, 24)).toImage());
    }
    const app::ProgramIcon icons[] = {app::ProgramIcon::dashboard, app::ProgramIcon::receipt,
                                      app::ProgramIcon::storefront, app::ProgramIcon::client};
    for (int section = 0; section < 4; ++section) {
        SCOPED_TRACE(section);
        const QImage shown = navigation.destination(section)->icon().pixmap(QSize(24, 24)).toImage();
        const QImage own = app::programIcon(icons[section], QColor(0x16, 0x3E, 0x63)).pixmap(QSize(24, 24)).toImage();
        EXPECT_EQ(shown, own);
    }
}

TEST(HomeFrame, MenuShowsThePagesThatExist) {
    qtApp();
    app::AppLanguage::select("pt");
    HomeFrameDataRoot root;
    app::AccountingHome home;
    ASSERT_NO_FATAL_FAILURE(open(home, true));
    const QStringList texts = menuTexts(home);
    for (const char* shown : {"Manual ilustrado", "Categorias", "Contas e pagamentos", "Roteiro da contabilidade",
                              "Backup e restauração", "Como usar", "白色申告", "青色申告", "Sobre o Tolvek",
                             "Termos de uso", "Prévia de celular", "Bens e depreciação", "Dados fiscais do ano",
                             "Relatórios", "Vincular aparelhos", "Sincronizar Agora", "Salvar diagnóstico (.log)"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown;
    }
    // indexOf gives -1 for a missing text, which would pass as the smaller side. The order checks
    // therefore depend on the loop above having found each item.
    EXPECT_LT(texts.indexOf("Categorias"), texts.indexOf("Contas e pagamentos"));
    EXPECT_LT(texts.indexOf("Contas e pagamentos"), texts.indexOf("Roteiro da contabilidade"));
    EXPECT_LT(texts.indexOf(QString::fromUtf8("Dados fiscais do ano")), texts.indexOf(QString::fromUtf8("Relatórios")));
    EXPECT_LT(texts.indexOf(QString::fromUtf8("Relatórios")), texts.indexOf("Roteiro da contabilidade"));
    // Pages not part of this screen yet have no item.
    for (const char* hidden : {"Versões preservadas durante a sincronização"}) {
        EXPECT_FALSE(texts.contains(QString::fromUtf8(hidden))) << hidden;
    }
    QAction* guide = menuAction(home, "Roteiro da contabilidade");
    ASSERT_NE(guide, nullptr);
    guide->trigger();
    EXPECT_EQ(home.infoPage(), app::AppInfo::accountingGuide);
    EXPECT_EQ(home.selection().section, 0); // the section is kept under the page

    // One page at a time: the catalogue closes the guide, the accounts screen
    // closes the catalogue, and the back button closes it.
    menuAction(home, "Categorias")->trigger();
    EXPECT_TRUE(home.catalogOpen());
    EXPECT_FALSE(home.infoPage().has_value());
    EXPECT_NE(home.findChild<app::ActivityCatalog*>(), nullptr);
    menuAction(home, "Contas e pagamentos")->trigger();
    EXPECT_FALSE(home.catalogOpen());
    EXPECT_EQ(home.infoPage(), app::AppInfo::finance);
    // A widget released with deleteLater remains a child until its deferred delete is handled.
    // Sending those events now lets the lookup below tell a removed catalogue from a merely hidden
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(home.findChild<app::ActivityCatalog*>(), nullptr);
    EXPECT_NE(home.findChild<app::FinancePage*>(), nullptr);
    home.closePage();
    EXPECT_FALSE(home.pages().any());
}

TEST(HomeFrame, MenuWithoutBusinessHasNoCatalogue) {
    qtApp();
    app::AppLanguage::select("pt");
    HomeFrameDataRoot root;
    app::AccountingHome home;
    ASSERT_NO_FATAL_FAILURE(open(home, false));
    // Without a business the categories item is left out, but the accounts item stays, so the menu
    // is reduced and not emptied.
    const QStringList texts = menuTexts(home);
    EXPECT_FALSE(texts.contains("Categorias"));
    EXPECT_TRUE(texts.contains("Contas e pagamentos"));
}

TEST(HomeFrame, PhonePreviewFollowsTheHostsAnswer) {
    qtApp();
    app::AppLanguage::select("pt");
    HomeFrameDataRoot root;
    app::AccountingHome home;
    ASSERT_NO_FATAL_FAILURE(open(home, true));

    // No messenger has been set yet, so the request fails at once: the notice is there on the next
    // lines with no wait, and the preview stays off.
    home.frame().preview().togglePhonePreview(); // no host channel at all
    EXPECT_FALSE(home.frame().preview().shown());
    EXPECT_EQ(home.lastNotice(), "Não foi possível ajustar a janela.");

    engine::BinaryMessenger messenger;
    // Plays the host on the same messenger the home is given below, so the channel name must match
    // the one the home calls.
    engine::MethodChannel host(messenger, "app_quorrelantiva/window");
    std::vector<engine::MethodCall> calls;
    engine::MethodChannel::Result pending;
    // Keeps the reply instead of answering, which lets the test look at the screen while the
    // request is open. There is one slot, so each call must be answered before the next one is
    // made.
    host.setMethodCallHandler([&](const engine::MethodCall& call, engine::MethodChannel::Result result) {
        calls.push_back(call);
        pending = std::move(result);
    });
    home.setMessenger(&messenger);

    home.frame().preview().togglePhonePreview();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "preview");
    // The argument is the wanted state: true enters the phone size, and false, in the second call,
    // returns to the PC size.
    EXPECT_EQ(calls[0].arguments, true);
    EXPECT_TRUE(home.busy()); // until the host answers
    EXPECT_FALSE(home.frame().preview().shown());
    // The handler's reply runs the home's continuation directly, so busy and shown have changed by
    // the next line without a wait.
    pending(engine::MethodReply::success());
    EXPECT_FALSE(home.busy());
    EXPECT_TRUE(home.frame().preview().shown());
    EXPECT_NE(menuAction(home, "Voltar ao tamanho de PC"), nullptr);

    menuAction(home, "Voltar ao tamanho de PC")->trigger();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].arguments, false);
    // A refused return leaves the preview as it was: still shown, with the menu still offering the
    // way back.
    pending(engine::MethodReply::error("window"));
    EXPECT_TRUE(home.frame().preview().shown());
    EXPECT_EQ(home.lastNotice(), "Não foi possível ajustar a janela.");
    EXPECT_NE(menuAction(home, "Voltar ao tamanho de PC"), nullptr);
}

TEST(HomeFrame, BackupReminderOnlyWithRecordsBesidesTheBusiness) {
    qtApp();
    app::AppLanguage::select("pt");
    HomeFrameDataRoot root;
    app::AccountingHome home;
    ASSERT_NO_FATAL_FAILURE(open(home, true));
    auto* card = home.findChild<QWidget*>("home-backup-reminder");
    ASSERT_NE(card, nullptr);
    // The business saved by open does not count as something to back up, so the card stays hidden
    // until an entry exists.
    EXPECT_FALSE(card->isVisible());

    app::Entry entry;
    entry.description = "Troca de óleo";
    entry.amount = 5'000;
    entry.isIncome = true;
    entry.date = core::DateTime::nowLocal();
    // The entry is captured by value, so the action works on its own copy, apart from the test's
    // local variable.
    ASSERT_TRUE(home.run([entry](app::Ledger& ledger) { ledger.addEntry(entry); }, "x",
                         [&home] { home.refreshAccounting(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.books().entries.empty(); }, 10000));
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(home.findChild<QLabel*>("home-backup-line")->text(), "Nenhum backup feito");
    EXPECT_TRUE(home.findChild<QWidget*>("home-backup-now")->isVisible());
}

TEST(HomeFrame, DashboardFollowsTheBooksAndTheChosenMonth) {
    qtApp();
    app::AppLanguage::select("pt");
    HomeFrameDataRoot root;
    app::AccountingHome home;
    ASSERT_NO_FATAL_FAILURE(open(home, true));
    const core::DateTime now = core::DateTime::nowLocal();
    app::Entry entry;
    entry.description = "Venda";
    entry.amount = 70'000;
    entry.isIncome = true;
    // Day 1 exists in each month, and noon keeps the date clear of the midnight edges, so the
    // entry falls in the current month whatever day the test runs.
    entry.date = core::DateTime::local(now.year(), now.month(), 1, 12);
    ASSERT_TRUE(home.run([entry](app::Ledger& ledger) { ledger.addEntry(entry); }, "x",
                         [&home] { home.refreshAccounting(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.books().entries.empty(); }, 10000));
    auto* dashboard = home.findChild<app::DashboardView*>();
    EXPECT_EQ(dashboard->overview().income, 70'000);
    // Months count from 1 and the yearly list from 0, so a March entry is found at index 2.
    EXPECT_EQ(dashboard->annual().income[static_cast<std::size_t>(now.month() - 1)], 70'000);

    // Picks a month that is never the current one: December, or November when the test runs in
    // December.
    const int other = now.month() == 12 ? 11 : 12;
    dashboard->monthList()->setCurrentIndex(other - 1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // signal is sent by hand to complete the choice.
    emit dashboard->monthList()->activated(other - 1);
    EXPECT_EQ(home.selection().selectedMonth, other);
    EXPECT_EQ(dashboard->overview().income, 0);
    // Income belongs to one month, but the balance carries forward. Run in March, the choice is
    // December and the balance still holds 70,000; run in December, the choice is November, before
    // the sale, and it is 0.
    EXPECT_EQ(dashboard->overview().balance, other > now.month() ? 70'000 : 0);
}

TEST(HomeFrame, EntryFormOpensTheCatalogueAndTheAccounts) {
    qtApp();
    app::AppLanguage::select("pt");
    HomeFrameDataRoot root;
    app::AccountingHome home;
    ASSERT_NO_FATAL_FAILURE(open(home, true));
    auto* form = home.findChild<app::EntryForm*>();
    ASSERT_NE(form, nullptr);
    // The entry for registering a new activity is looked up in the income list, so the form is
    // switched to income first.
    QTest::mouseClick(form->findChild<QPushButton*>("entry-type-income"), Qt::LeftButton);
    auto* activity = form->findChild<QComboBox*>("entry-activity");
    ASSERT_NE(activity, nullptr);
    const int create = activity->findData(QStringLiteral("__new_income__"));
    ASSERT_EQ(create, 0) << "registering a new activity is the income list's first item";
    // Read before the special item is chosen. That item is a command and not an activity, so after
    // it opens the catalogue the form must be back on this value.
    const QString before = activity->currentData().toString();
    activity->setCurrentIndex(create);
    emit activity->activated(create);
    ASSERT_TRUE(home.catalogOpen());
    auto* catalog = home.findChild<app::ActivityCatalog*>();
    ASSERT_NE(catalog, nullptr);
    EXPECT_TRUE(catalog->income()) << "the catalogue opens on the form's side";
    EXPECT_EQ(activity->currentData().toString(), before) << "the form's choice stays";

    // Closes the catalogue first, so the accounts page below is opened by the form's button from a
    // screen with no page over it.
    home.closePage();
    auto* manage = form->findChild<QPushButton*>("entry-manage-accounts");
    ASSERT_NE(manage, nullptr);
    EXPECT_EQ(::test::drawnText(manage->text()), "Gerenciar contas, transferências e parcelas");
    QTest::mouseClick(manage, Qt::LeftButton);
    EXPECT_EQ(home.infoPage(), app::AppInfo::finance);
}
