// The journey's key screens on a real X server (tools/x_session.sh) as a
// user with a dark desktop and a display scaled by 2 meets them: every text,
// field, list cell and icon reads against what the screen shows behind it,
// and every window stands inside the work area. Each screen's picture is
// kept under the build's "journey/screens" folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/books/ui/finance_page.h"
#include "app/declaration/ui/etax_declaration_page.h"
#include "app/forms/ui/graphic_viewer.h"
#include "app/home/ui/accounting_app.h"
#include "app/i18n/app_language.h"
#include "app/shell/tax_office_field.h"
#include "app/store/ledger.h"
#include "app/vehicles/ui/vehicles_page.h"
#include "app/vehicles/vehicle_ledger.h"
#include "drawn_contrast.h"
#include "support/data_root.h"
#include "support/money_records.h"
#include "support/qt_app.h"

namespace {

namespace fs = std::filesystem;

// Measured in device-independent pixels with the desktop's panels taken off, the same units as the
// widget frames compared with it: at a scale of 2, a screen 2560 pixels wide gives at most 1280
// here.
QRect workArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// A desktop's dark palette whose own pairs read (light text on dark grounds,
// a selection dark enough for its light text).
QPalette darkDesktopPalette() {
    QPalette dark;
    const QColor window(0x20, 0x23, 0x26), base(0x14, 0x16, 0x18), button(0x29, 0x2c, 0x30), text(0xfc, 0xfc, 0xfc);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, QColor(0x1d, 0x1f, 0x22));
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, button);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::BrightText, Qt::white);
    dark.setColor(QPalette::Light, QColor(0x40, 0x44, 0x48));
    dark.setColor(QPalette::Midlight, QColor(0x33, 0x37, 0x3b));
    dark.setColor(QPalette::Mid, QColor(0x2a, 0x2d, 0x31));
    dark.setColor(QPalette::Dark, QColor(0x10, 0x11, 0x12));
    dark.setColor(QPalette::Shadow, Qt::black);
    dark.setColor(QPalette::Highlight, QColor(0x1e, 0x5a, 0x8c));
    dark.setColor(QPalette::HighlightedText, text);
    dark.setColor(QPalette::Link, QColor(0x4d, 0xb0, 0xf5));
    dark.setColor(QPalette::LinkVisited, QColor(0xc3, 0x8b, 0xe0));
    dark.setColor(QPalette::ToolTipBase, button);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, QColor(0xa1, 0xa9, 0xb1));
    // Without a group, setColor fills the active, inactive and disabled groups alike, so the
    // disabled greys must come last; set earlier, they would be overwritten by the light text
    // colour.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(0x6e, 0x71, 0x73));
    return dark;
}

// Lets the window manager frame and place what was opened and the screen
// show what was painted: nothing tells when both are done.
void letTheScreenSettle() {
    drainEvents();
    // qWait keeps the event loop running, so the window manager's answers are handled as they
    // arrive; a plain sleep would leave them queued.
    QTest::qWait(250);
    drainEvents();
}

// Every text and icon under root reads on the screen, and every window
// stands inside the work area.
void expectReadable(QWidget& root, const std::string& screen) {
    // Put on every failure below, so a failed look says which of a test's screens it was.
    SCOPED_TRACE(screen);
    letTheScreenSettle();
    // One picture serves both the saved file and the measuring, so a reported contrast can be
    // looked up in the very pixels it came from. It must follow the settling, or a half-painted
    // window would be measured.
    const QImage shot = test::screenPicture();
    const fs::path folder = fs::path(JOURNEY_SHOTS) / "screens";
    fs::create_directories(folder);
    shot.save(QString::fromStdString((folder / (screen + ".png")).string()));
    const std::vector<test::DrawnInk> inks = test::drawnInks(root, shot);
    // An unpainted screen may give no inks at all, and the loop below would then pass without
    // having judged anything.
    EXPECT_GE(inks.size(), 3U) << "nothing to read was found";
    for (const test::DrawnInk& ink : inks) {
        // Each ink brings its own least contrast. The failure is not fatal, so one run lists every
        // unreadable item of the screen.
        if (ink.contrast < ink.least)
            ADD_FAILURE() << screen << ": " << ink.what << " reads " << ink.contrast << ":1 of " << ink.least;
    }
    // Goes through the whole application's windows, not just root, so a dialog that sticks out
    // also fails the look at the page beneath it.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Qt::Popup contains the Window bit that other top-level types carry too, so the masked
        // flags are compared with the whole value; a plain nonzero test would skip ordinary
        // windows as well.
        if (!window->isVisible() || window->graphicsProxyWidget() || (window->windowFlags() & Qt::Popup) == Qt::Popup ||
            window->windowType() == Qt::ToolTip)
            continue;
        // The frame counts the title bar and borders added by the window manager, which geometry()
        // leaves out. A frame that just touches the work area's edge still passes.
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(workArea().contains(frame))
            << screen << ": " << window->metaObject()->className() << " \"" << window->windowTitle().toStdString()
            << "\" frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
            << " in a work area of " << workArea().width() << "x" << workArea().height();
    }
}

// Runs check in the next modal window once it is shown and active; check
// closes it. The watch is the caller's, to delete if no window came.
// With a name, the next modal window of that name; never the one open, after.
QTimer* inNextWindow(std::function<void(QWidget&)> check, bool& ran, const QString& name = {},
                     QWidget* after = nullptr) {
    // A modal window run with exec() holds its caller until it closes, so code after the opening
    // call could not reach it. The timer ticks inside that nested event loop and gets to the
    // window while it is open.
    auto* timer = new QTimer;
    timer->setInterval(20);
    // ran is held by reference and must outlive the timer. after is only compared, never
    // dereferenced.
    QObject::connect(timer, &QTimer::timeout, [timer, check = std::move(check), &ran, name, after] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !window->isVisible() || window == after || (!name.isEmpty() && window->objectName() != name))
            return;
        // Stopped before the wait below, which runs events: another tick, 20 ms on, would enter
        // check a second time. The deletion is deferred because this code runs inside the timer's
        // own signal.
        timer->stop();
        timer->deleteLater();
        (void)QTest::qWaitForWindowActive(window, 3000);
        // Set before check runs, so it tells that the window came, not that check got to its end;
        // a fatal assertion in check leaves it true.
        ran = true;
        check(*window);
    });
    timer->start();
    return timer;
}

// Each test gets its own data root, seeded with a business, one account and two entries, and then
// the program's window over those records. A test arms a watch with inNext, opens a window, and
// waits until the watch ran and no modal window is left. A fatal failure in SetUp skips the test's
// body, but TearDown still runs, so it has to cope with a window_ that was never made.
class DarkScaledScreens : public ::testing::Test {
protected:
    // Set once, before the first test builds a widget, and left in place for all the tests of this
    // fixture.
    static void SetUpTestSuite() { QApplication::setPalette(darkDesktopPalette()); }

    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run through tools/x_session.sh";
        ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
        app::AppLanguage::loadTables(TOLVEK_SOURCE_DIR "/assets");
        app::AppLanguage::select("pt");
        {
            // The inner block ends this Ledger before the window is built, so the records are
            // already written when the program first reads them.
            app::Ledger ledger = app::Ledger::open();
            ledger.saveBusiness(app::Business{"Oficina Sato", std::nullopt, app::Usage::commercial});
            ledger.saveAccount(app::accountOf(app::idOf("conta", 1), "Banco Azul", app::AccountKind::bank, 120000,
                                              core::DateTime::local(2026, 1, 1)));
            ledger.addEntry(app::entryOf(1, "Venda de pecas", 48000, true, core::DateTime::local(2026, 3, 4),
                                         app::idOf("conta", 1)));
            ledger.addEntry(app::entryOf(2, "Aluguel da oficina", 65000, false, core::DateTime::local(2026, 3, 10),
                                         app::idOf("conta", 1)));
        }
        window_ = std::make_unique<app::AccountingApp>();
        // resize() leaves the frame out, so 60 is kept back for it: a work area 800 high gives a
        // window of 740, one 1000 high gives 900. The width is fixed, so the work area must be
        // wider than 1120, which is 2240 device pixels at this scale.
        window_->resize(1120, std::min(900, workArea().height() - 60));
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get(), 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !home().loading() && !home().busy(); }, 20000));
        // Chosen again once the home has loaded, so the screens are judged in Portuguese whatever
        // language the start left selected.
        app::AppLanguage::select("pt");
        home().setAssetsPath(TOLVEK_PROGRAM_DATA "/assets");
        // Answers the import's file question with a fixed statement, so no file dialog opens that
        // the test would have to drive.
        home().pageServices().chooseImportFile = [](QWidget*) {
            return QStringLiteral(TOLVEK_SOURCE_DIR "/tests/app/books_ui/data/bank_statement_sjis.csv");
        };
    }
    void TearDown() override {
        // A watch that fired has deleted itself and its QPointer is null, which delete ignores.
        // One still ticking refers to a local of the finished test, so it goes before the window
        // is taken down.
        for (const QPointer<QTimer>& watch : watches_) delete watch.data();
        window_.reset();
    }

    // Call it before the action that opens the window, since that action may not return until the
    // window is closed.
    void inNext(std::function<void(QWidget&)> check, bool& ran, const QString& name = {}, QWidget* after = nullptr) {
        watches_.emplace_back(inNextWindow(std::move(check), ran, name, after));
    }

    app::AccountingHome& home() { return *window_->home(); }
    // A fatal assertion in a helper leaves only the helper: after a timeout the failure is
    // recorded, but the calling test goes on.
    void settle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !home().busy(); }, 20000)); }

    // Declared first, so it is made before SetUp opens the ledger and destroyed after window_.
    TempDataRoot root_{"dark-screens"};
    std::unique_ptr<app::AccountingApp> window_;
    std::vector<QPointer<QTimer>> watches_;
};

// Pages are switched inside the one home window, and every switch is settled before the look so
// that no picture catches a page still loading. The numbers go into the picture names, as in
// "home-section-0".
TEST_F(DarkScaledScreens, TheHomeItsSectionsAndTheFinancePageRead) {
    for (const int section : {0, 1, 2, 3}) {
        home().chooseSection(section);
        settle();
        expectReadable(home(), "home-section-" + std::to_string(section));
    }
    home().showInfo(app::AppInfo::finance);
    auto* finance = home().findChild<app::FinancePage*>();
    ASSERT_NE(finance, nullptr);
    for (const int tab : {app::FinancePage::accountsTab, app::FinancePage::operationsTab, app::FinancePage::statementTab}) {
        finance->setTab(tab);
        settle();
        expectReadable(home(), "finance-" + std::to_string(tab));
    }
}

TEST_F(DarkScaledScreens, TheImportAndItsReviewRead) {
    home().showInfo(app::AppInfo::finance);
    auto* finance = home().findChild<app::FinancePage*>();
    ASSERT_NE(finance, nullptr);
    settle();
    bool ran = false;
    inNext(
        [&](QWidget& window) {
            // Left through its back arrow however the look went.
            const std::shared_ptr<void> leave(nullptr, [&window](void*) {
                // A shared_ptr made from nullptr with a deleter still calls it when it goes out of
                // scope. The back arrow is therefore pressed on every way out, including a failed
                // ASSERT; otherwise the modal window would stay open and block the rest of the
                // test.
                if (auto* back = window.findChild<QToolButton*>("import-back")) back->click();
            });
            expectReadable(window, "import");
            auto* choose = window.findChild<QPushButton*>("import-choose");
            ASSERT_NE(choose, nullptr);
            choose->click();
            // Looked up afresh on every poll, because the button may be missing, hidden or
            // disabled until the chosen file has been read.
            QPushButton* start = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (start = window.findChild<QPushButton*>("import-start")) &&
                                                     start->isVisible() && start->isEnabled(); }, 20000));
            expectReadable(window, "import-mapping");
            start->click();
            ASSERT_TRUE(QTest::qWaitFor([&] {
                auto* confirm = window.findChild<QPushButton*>("csv-review-confirm");
                return confirm && confirm->isVisible();
            }, 20000));
            expectReadable(window, "import-review");
        },
        ran);
    auto* import = finance->findChild<QPushButton*>("finance-import");
    ASSERT_NE(import, nullptr);
    // The page reads its accounts first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return import->isVisible() && import->isEnabled() && !finance->busy(); }, 20000));
    import->click();
    // ran alone turns true as soon as the window appears; the second condition waits until it is
    // closed again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran && !QApplication::activeModalWidget(); }, 30000));
}

TEST_F(DarkScaledScreens, TheAssetsTheirEditorTheVehiclesAndTheReportsRead) {
    home().showInfo(app::AppInfo::assets);
    settle();
    expectReadable(home(), "assets");
    bool ran = false;
    inNext(
        [&](QWidget& window) {
            expectReadable(window, "asset-editor");
            // Closes the editor so that the wait below can see no modal window left.
            window.close();
        },
        ran);
    home().findChild<QPushButton*>("assets-add")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran && !QApplication::activeModalWidget(); }, 20000));
    home().closePage();

    // A car in stock, bought in March.
    app::Vehicle car;
    // The id is "veiculo-", 32 letters and ".json". The purchase below takes its own id from it
    // and names the car through vehicleId, so the id must be set first.
    car.id = "veiculo-" + std::string(32, 'a') + ".json";
    car.name = "Prius 2019";
    car.purpose = app::VehiclePurpose::resale;
    app::Entry purchase;
    purchase.id = app::VehicleLedger::vehicleOperationId(car.id, "purchase");
    purchase.description = "Compra • " + car.name;
    purchase.amount = 1'000'000;
    purchase.date = core::DateTime::local(2026, 3, 1, 10);
    purchase.vehicleId = car.id;
    purchase.vehicleKind = "purchase";
    purchase.vehicleStockCost = true;
    purchase.category = "仕入金額";
    {
        // Written in one call and before openVehicles(), so the page finds the car together with
        // its purchase on its first read.
        app::Ledger ledger = app::Ledger::open();
        app::VehicleLedger(ledger).saveVehicleOperations({purchase}, {}, {car});
    }
    home().openVehicles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return home().vehiclesPage() != nullptr; }, 20000));
    auto* vehicles = qobject_cast<app::VehiclesPage*>(home().vehiclesPage());
    ASSERT_NE(vehicles, nullptr);
    vehicles->waitForReload();
    // The reload being over does not show that the car was found; exactly one vehicle does, as
    // this data root held none before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vehicles->vehicles().size() == 1; }, 20000));
    settle();
    expectReadable(home(), "vehicles");
    vehicles->select(car.id);
    settle();
    // The card's back arrow on show is the sign that the card has replaced the list; without this
    // wait the list could be pictured twice.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* back = home().findChild<QWidget*>("vehicle-back");
        return back && back->isVisible();
    }, 20000));
    expectReadable(home(), "vehicle-card");
    home().closePage();

    for (const int page : {0, 1, 2}) {
        home().showWorkspace(page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return home().workspaceWidget() != nullptr; }, 20000));
        settle();
        expectReadable(home(), "workspace-" + std::to_string(page));
        // Each workspace is closed before the next is opened, so the wait for a non-null widget
        // cannot be met by the previous one.
        home().closePage();
    }
    for (const auto& [info, name] : {std::pair{app::AppInfo::filingWhite, "prepare-white"},
                                    std::pair{app::AppInfo::filingBlue, "prepare-blue"},
                                    std::pair{app::AppInfo::fiscalDetails, "fiscal-details"}}) {
        home().showInfo(info);
        settle();
        expectReadable(home(), name);
        home().closePage();
    }
}

// The declaration page over the books, once it has read them.
TEST_F(DarkScaledScreens, TheDeclarationPageReads) {
    app::loadTaxOffices(TOLVEK_SOURCE_DIR "/assets");
    bool ran = false;
    inNext(
        [&](QWidget& window) {
            const std::shared_ptr<void> leave(nullptr, [&window](void*) {
                if (auto* back = window.findChild<QToolButton*>("declaration-back")) back->click();
            });
            auto* page = window.findChild<app::EtaxDeclarationPage*>();
            ASSERT_NE(page, nullptr);
            bool settled = false;
            page->whenSettled([&settled] { settled = true; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return settled; }, 30000));
            expectReadable(window, "declaration");
            // A deduction asked for before the taxpayer's data: the questionnaire
            // of the missing data over the page.
            bool edited = false;
            // The declaration window is itself the active modal window at this moment, so it is
            // passed as after; without that the first tick would take it for the editor.
            inNext(
                [&](QWidget& editor) {
                    expectReadable(editor, "declaration-missing-data");
                    static_cast<QDialog&>(editor).reject();
                },
                edited, {}, &window);
            page->editDeduction("medical");
            // Waits until the declaration window is the active modal one again, which means the
            // questionnaire is gone, before leave presses the back arrow.
            EXPECT_TRUE(QTest::qWaitFor([&] { return edited && QApplication::activeModalWidget() == &window; }, 20000));
        },
        ran);
    home().openDeclaration(2026);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran && !QApplication::activeModalWidget(); }, 30000));
}

// The form pages' viewer over the program's window, its pages stand-in
// white sheets with one amount on each.
TEST_F(DarkScaledScreens, TheFormPagesViewerReads) {
    // Gives the same picture for whatever path is asked, so the page files named below need not
    // exist. At 113 by 160 it keeps the proportions of the 1132 by 1600 pages at about a tenth of
    // their size.
    const app::AssetBytes whiteSheets = [](std::string_view) {
        QImage image(113, 160, QImage::Format_RGB32);
        image.fill(Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    std::vector<app::FiscalGraphicPage> pages;
    for (int page = 1; page <= 2; ++page) {
        app::FiscalGraphicPage sheet{"第" + std::to_string(page) + "表", "assets/etax/2026/r/p.png", 1132, 1600, {}};
        sheet.texts.push_back({"1,000", 100, 100, 200, 25, 18, true});
        pages.push_back(sheet);
    }
    // The viewer lives on the stack with window_ as its parent. It is destroyed when the test
    // returns, before TearDown deletes the parent, so the parent never deletes it.
    app::GraphicFormsViewer viewer(pages, {}, false, whiteSheets, window_.get());
    // show() returns at once, unlike exec(), so this screen needs no watch.
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.loadingImage() && !viewer.busy(); }, 20000));
    expectReadable(viewer, "form-pages-viewer");
    viewer.close();
    finishWorkers();
}

} // namespace

int main(int argc, char** argv) {
    // Palettes, screens and widgets need the application object, so it is made before any test
    // runs and lasts until all are done. Qt takes its own arguments out of argv first, and
    // GoogleTest then reads the rest.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
