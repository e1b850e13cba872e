/*
 * Drives the vehicle forms, the vehicles page and its dialogs as a user would, over a real store
 * in a temporary folder, and then compares the screen with what the store holds. Dialogs block
 * their caller, so a test first registers its answer with onNextDialog and only then opens the
 * dialog. Writes pass through a BackgroundRunner: the tests wait until it is free, then for the
 * page to reload, before they look at the card or the list. HeldStore makes the store wait, which
 * lets a test look at the screen in the middle of a read or save. ManualTimers moves the clock of
 * the page's poll by hand. The last test needs neither page nor store and checks how a picture
 * file becomes an attachment.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QFileDialog>
#include <QGraphicsView>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QToolButton>

#include "app/i18n/app_language.h"
#include "app/shell/ui/document_save_native.h"
#include "app/shell/ui/link_text_view.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "app/shell/ui/table_viewport.h"
#include "app/store/ledger.h"
#include "app/store/record_folder.h"
#include "app/store/ui/page_context.h"
#include "app/shell/ui/program_icons.h"
#include "app/vehicles/ui/vehicle_forms.h"
#include "app/vehicles/ui/vehicle_lifecycle_ui.h"
#include "app/vehicles/ui/vehicles_page.h"
#include "app/shell/ui/focus_keeper.h"
#include "app/shell/ui/desktop_zoom.h"
#include "app/vehicles/vehicle_account.h"
#include "app/vehicles/vehicle_ledger.h"
#include "app/vehicles/vehicle_lifecycle.h"
#include "core/crypto.h"
#include "support/mnemonic_checks.h"
#include "support/dialogs.h"
#include "support/layout_misfits.h"
#include "support/held_store.h"
#include "support/manual_timers.h"
#include "support/qt_app.h"
#include "support/typing.h"

namespace {

namespace fs = std::filesystem;
using app::Entry;
using app::Vehicle;
using app::VehiclePurpose;

// The application exists before any widget of a fixture.
struct WithApp {
    WithApp() { qtApp(); }
};

// Gives each test a store, a runner and a window of its own. WithApp is a base class because bases
// are built before members: window_ is a QWidget, and Qt needs the application object before any
// widget.
class VehicleScreens : public ::testing::Test, private WithApp {
protected:
    VehicleScreens() : root_(fs::temp_directory_path() / ("vehicle-ui-" + core::newRandomId())) {
        qtApp();
        app::AppLanguage::select("pt");
    }
    // The error_code form matters here: an exception leaving a destructor would end the whole test
    // program.
    ~VehicleScreens() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path root_;
    // Members are built in the order they are declared. The ledger needs root_, book and open need
    // the ledger, and the runner needs open, so these lines cannot change places.
    app::Ledger ledger{root_};
    app::VehicleLedger book{ledger};
    std::optional<app::Ledger> open{ledger};
    // The home's re-reads of the books after an action: one per save.
    int refreshes = 0;
    // Reports the books as shown at once, so an action ends without a home window, and counts the
    // call. Tests that need to see or delay this step build a runner of their own.
    app::BackgroundRunner runner{open,
                                 [this](std::function<void()> shown) {
                                     ++refreshes;
                                     shown();
                                 },
                                 {}};
    // The page's poll runs on a clock the test moves, so it never reads in
    // the middle of a case unasked.
    ManualTimers timers;
    // The context points at the fixture's store, runner and clock, so a page made from it must not
    // outlive the test that made it.
    app::PageContext context() { return {&open, &runner, {}, nullptr, &timers}; }
    // Held by a smart pointer because one test destroys the window halfway. The plain pointer
    // below is only a copy and must not be used after window_ is reset.
    std::unique_ptr<QWidget> window_ = std::make_unique<QWidget>();
    QWidget* window = window_.get();

    // A car for resale with a recorded purchase of 1,000,000 that counts as stock cost. The id is
    // fixed, so a second call writes the same record again; emptyCar uses another id, and both can
    // stand in one store.
    Vehicle stockCar(std::string name = "Prius 2019") {
        Vehicle car;
        car.id = "veiculo-" + std::string(32, 'a') + ".json";
        car.name = std::move(name);
        car.purpose = VehiclePurpose::resale;
        Entry purchase;
        purchase.id = app::VehicleLedger::vehicleOperationId(car.id, "purchase");
        purchase.description = "Compra • " + car.name;
        purchase.amount = 1'000'000;
        purchase.date = core::DateTime::local(2026, 3, 1, 10);
        purchase.vehicleId = car.id;
        purchase.vehicleKind = "purchase";
        purchase.vehicleStockCost = true;
        purchase.category = "仕入金額";
        book.saveVehicleOperations({purchase}, {}, {car});
        return car;
    }
    // Sets a field at once, without key events, by the suffix of its object name. A failed ASSERT
    // returns only from this helper, so the test goes on with the field unset.
    static void type(QWidget& form, const char* key, const QString& text) {
        auto* field = form.findChild<QLineEdit*>(QString("vehicle-field-") + key);
        ASSERT_NE(field, nullptr) << key;
        field->setText(text);
    }
    // An empty result means that no error is shown. It asks isHidden and not isVisible, so the
    // answer depends on the label itself and not on whether the dialog around it is on screen.
    static QString errorOf(QWidget& form) {
        auto* error = form.findChild<QLabel*>("vehicle-form-error");
        return error && !error->isHidden() ? error->text() : QString();
    }
    // A click on a disabled button does nothing, so a form that is locked during a save ignores
    // this call.
    static void save(QWidget& form) { form.findChild<QPushButton*>("vehicle-form-save")->click(); }
    // The rows of the vehicle list as a screen reader reads them.
    static QStringList spokenRows(const QWidget& page) {
        QStringList rows;
        const auto* list = page.findChild<QListView*>("vehicles-list");
        // While a card is open the list is not visible. That gives no rows, just as a missing list
        // does.
        if (!list || !list->isVisible()) return rows;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            rows << list->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
        return rows;
    }
};

TEST_F(VehicleScreens, SaleWithATradeInThroughTheForm) {
    const Vehicle car = stockCar();
    QString refusal;
    // The trade-in is worth more than the sale at first: 1,600,000 against 1,500,000. The form
    // must refuse this and stay open, so that the same dialog can be corrected and saved.
    onNextDialog([&](QDialog& dialog) {
        type(dialog, "amount", "1500000");
        dialog.findChild<QCheckBox*>("vehicle-trade-in")->setChecked(true);
        type(dialog, "tradeName", "Fit 2015");
        type(dialog, "tradeValue", "1600000");
        save(dialog);
        refusal = errorOf(dialog);
        type(dialog, "tradeValue", "400000");
        type(dialog, "contact", "Tanaka");
        save(dialog);
    });
    EXPECT_TRUE(app::showVehicleOperationForm(window, runner, car, "sale", ledger.readFinance(), ledger.readEntries()));
    EXPECT_EQ(refusal, "Confira valor, troca, entrada e vencimentos.");
    const std::vector<Vehicle> vehicles = book.readVehicles();
    ASSERT_EQ(vehicles.size(), 2u);
    // The order in which the store returns the vehicles is not assumed; the car taken in trade is
    // the one whose id is not the sold car's.
    const Vehicle& taken = vehicles[0].id == car.id ? vehicles[1] : vehicles[0];
    EXPECT_EQ(taken.name, "Fit 2015");
    EXPECT_EQ(taken.source, "Recebido em troca");
    const std::vector<Entry> entries = ledger.readEntries();
    const app::VehicleAccount sold(car, entries), bought(taken, entries);
    ASSERT_EQ(sold.sales().size(), 1u);
    // What the buyer still pays in money is 1,500,000 less the 400,000 of the trade-in.
    EXPECT_EQ(sold.sales()[0].accountAmount, 1'100'000);
    ASSERT_EQ(bought.purchases().size(), 1u);
    EXPECT_EQ(bought.purchases()[0].amount, 400'000);
    // The car was paid for with the trade, so its purchase has a value of 400,000 but moves
    // nothing in an account. The shared tradeGroup below ties the two operations together.
    EXPECT_EQ(bought.purchases()[0].accountAmount, 0);
    EXPECT_EQ(bought.purchases()[0].tradeGroup, sold.sales()[0].tradeGroup);
    EXPECT_EQ(bought.purchases()[0].contact, "Tanaka");
}

TEST_F(VehicleScreens, ALongVehicleNameLeavesRoomInTheDescription) {
    const Vehicle car = stockCar(std::string(120, 'N'));
    onNextDialog([&](QDialog& dialog) {
        auto* description = dialog.findChild<QLineEdit*>("vehicle-field-description");
        description->setText(QString(200, 'd'));
        // The stored description joins this text to the vehicle's name with " • ", and the whole
        // may have 160 characters. With a name of 120 and a separator of 3, 37 are left, so the
        // 200 set above are cut.
        EXPECT_EQ(description->text().size(), 160 - 3 - 120);
        type(dialog, "amount", "5000");
        save(dialog);
        EXPECT_EQ(errorOf(dialog), QString());
    });
    EXPECT_TRUE(app::showVehicleOperationForm(window, runner, car, "cost", ledger.readFinance(), ledger.readEntries()));
    const app::VehicleAccount account(car, ledger.readEntries());
    // The purchase made by stockCar and the new cost.
    ASSERT_EQ(account.entries().size(), 2u);
    EXPECT_EQ(account.costs(), 5000);
    EXPECT_TRUE(account.entries().back().vehicleStockCost) << "a cost of a vehicle in stock starts capitalised";
}

TEST_F(VehicleScreens, ASaveWhileAnotherActionHoldsTheRunnerFollowsIt) {
    const Vehicle car = stockCar();
    // Takes the runner as another action would and keeps it until end() is called.
    std::shared_ptr<app::RunnerTask> other = runner.start(nullptr, "x");
    ASSERT_TRUE(other);
    bool waited = false;
    onNextDialog([&](QDialog& dialog) {
        type(dialog, "amount", "5000");
        save(dialog);
        finishWorkers(); // whatever could run meanwhile has run
        // Still waiting means three things at once: the dialog is open, it shows no error, and the
        // store holds only the purchase.
        waited = dialog.isVisible() && errorOf(dialog).isEmpty() &&
                 app::VehicleAccount(car, ledger.readEntries()).entries().size() == 1;
        // Frees the runner, so the waiting save can run and the form can close.
        other->end();
    });
    EXPECT_TRUE(app::showVehicleOperationForm(window, runner, car, "cost", ledger.readFinance(), ledger.readEntries()));
    EXPECT_TRUE(waited) << "the save waits, nothing is lost";
    EXPECT_EQ(app::VehicleAccount(car, ledger.readEntries()).entries().size(), 2u);
}

TEST_F(VehicleScreens, PurposeChangeNeedsTheConfirmedValue) {
    const Vehicle car = stockCar();
    QString first;
    onNextDialog([&](QDialog& dialog) {
        auto* choice = dialog.findChild<QComboBox*>("vehicle-purpose-choice");
        ASSERT_EQ(choice->count(), 3); // none, business, personal
        // The choice is found by its data and not by its label or position, which depend on the
        // language and the order of the list.
        choice->setCurrentIndex(choice->findData("personal"));
        type(dialog, "value", "700000");
        save(dialog);
        // The value is filled in, but the box that confirms it is not ticked: that alone must keep
        // the form open with this message.
        first = errorOf(dialog);
        dialog.findChild<QCheckBox*>("vehicle-purpose-confirmed")->setChecked(true);
        save(dialog);
    });
    EXPECT_TRUE(app::showVehiclePurposeChange(window, ledger, runner, car));
    EXPECT_EQ(first, "Informe e confirme o valor fiscal.");
    EXPECT_EQ(book.readVehicles().front().purpose, VehiclePurpose::personal);
}

TEST_F(VehicleScreens, NewVehicleWithItsPurchase) {
    std::optional<std::string> saved;
    QString missingName;
    onNextDialog([&](QDialog& dialog) {
        // A price without a name: the save is refused and the keyboard must go to the missing
        // field.
        type(dialog, "price", "900000");
        save(dialog);
        missingName = dialog.findChild<QLineEdit*>("vehicle-field-name")->hasFocus() ? "focused" : "not focused";
        type(dialog, "name", "Corolla");
        type(dialog, "mileage", "123456");
        save(dialog);
    });
    // Without a vehicle the form makes a new one. It returns the id under which it was saved, or
    // nothing if it was cancelled.
    saved = app::showVehicleForm(window, ledger, runner, ledger.readFinance(), std::nullopt);
    ASSERT_TRUE(saved.has_value());
    const std::vector<Vehicle> vehicles = book.readVehicles();
    ASSERT_EQ(vehicles.size(), 1u);
    EXPECT_EQ(vehicles[0].id, *saved);
    EXPECT_EQ(vehicles[0].mileage, 123456);
    // The price typed in the form became a purchase operation of the new vehicle.
    EXPECT_EQ(app::VehicleAccount(vehicles[0], ledger.readEntries()).purchase(), 900'000);
}

TEST_F(VehicleScreens, AnEmptyRequiredFieldIsScrolledIntoView) {
    bool scrollable = false;
    bool shown = false;
    onNextDialog([&](QDialog& dialog) {
        auto* scroll = dialog.findChild<QScrollArea*>("vehicle-form-scroll");
        auto* name = dialog.findChild<QLineEdit*>("vehicle-field-name");
        QScrollBar* bar = scroll->verticalScrollBar();
        // A scroll bar with a range of 0 has nothing to scroll. The name would then be in view
        // from the start and the test would prove nothing.
        scrollable = bar->maximum() > 0;
        // Moves the view to the end of the form, so the empty name has to be brought back by the
        // save.
        bar->setValue(bar->maximum());
        type(dialog, "price", "900000");
        save(dialog);
        // Maps the field into the coordinates of the visible area and asks for the whole
        // rectangle, so a name that is cut at the edge does not count.
        const auto inView = [&] {
            const QRect field(name->mapTo(scroll->viewport(), QPoint(0, 0)), name->size());
            return scroll->viewport()->rect().contains(field);
        };
        // Runs events until the field is in view, since the scrolling need not be finished when
        // the click returns.
        shown = QTest::qWaitFor(inView) && name->hasFocus();
        dialog.reject();
    });
    app::showVehicleForm(window, ledger, runner, ledger.readFinance(), std::nullopt);
    EXPECT_TRUE(scrollable) << "the form must be taller than its view for this test";
    EXPECT_TRUE(shown);
}

TEST_F(VehicleScreens, GuideLinksAndSheetButtons) {
    const Vehicle car = stockCar();
    app::VehiclesPage page(context(), {});
    page.waitForReload();
    // The add button carries the program's plus, not a typed one.
    const auto* add = page.findChild<QPushButton*>("vehicles-add");
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->text().contains('+'));
    // Compares the drawn pixels, since two icons of the same picture need not be the same object.
    EXPECT_EQ(add->icon().pixmap(QSize(24, 24)).toImage(),
              app::programIcon(app::ProgramIcon::add).pixmap(QSize(24, 24)).toImage());
    page.select(car.id);
    EXPECT_NE(page.findChild<QPushButton*>("vehicle-pdf-save"), nullptr);
    EXPECT_NE(page.findChild<QPushButton*>("vehicle-pdf-print"), nullptr);
    QStringList links;
    onNextDialog([&](QDialog& dialog) {
        for (auto* link : dialog.findChildren<app::LinkText*>()) links << link->plainText();
        dialog.reject();
    });
    page.findChild<QToolButton*>("vehicles-guide")->click();
    // Stops here on a wrong count, because the lines below index the list.
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links[0].toStdString(), app::AppLanguage::siteUrl("/veiculos/manual/"));
    EXPECT_EQ(links[1], "https://www.nta.go.jp/taxes/shiraberu/taxanswer/shotoku/2200.htm");
    EXPECT_EQ(links[2], "https://www.nta.go.jp/taxes/shiraberu/taxanswer/shotoku/2210.htm");
}

TEST_F(VehicleScreens, PageListsSearchesAndOpensACard) {
    stockCar();
    app::VehiclesPage page(context(), [] {});
    page.waitForReload();
    ASSERT_EQ(page.listed().size(), 1u);
    EXPECT_LT(page.minimumSizeHint().width(), 700) << "the page fits the program's fixed-width window";
    page.setSearch("prius");
    EXPECT_EQ(page.listed().size(), 1u);
    // The car is a Prius 2019, so a search for another year must find nothing.
    page.setSearch("2020");
    EXPECT_TRUE(page.listed().empty());
    page.setSearch("");
    page.setFilter("sold");
    EXPECT_TRUE(page.listed().empty());
    page.setFilter("stock");
    // Selecting the car opens its card. The filter was first moved from sold, which lists nothing,
    // to stock, which holds this car.
    page.select(page.vehicles().front().id);
    EXPECT_NE(page.findChild<QPushButton*>("vehicle-op-sale"), nullptr);
    // The purchase is already recorded, and the card of this car offers its sale but not another
    // purchase.
    EXPECT_EQ(page.findChild<QPushButton*>("vehicle-op-purchase"), nullptr);
    EXPECT_NE(page.findChild<QWidget*>("vehicle-figures"), nullptr);
    // An operation saved from the card rebuilds the card it was started from.
    onNextDialog([&](QDialog& dialog) {
        type(dialog, "amount", "7000");
        save(dialog);
    });
    page.findChild<QPushButton*>("vehicle-op-cost")->click();
    // Lets what the save left in the event queue run before the test waits for the page to read
    // again.
    QCoreApplication::processEvents();
    page.waitForReload();
    EXPECT_EQ(page.findChildren<QWidget*>("vehicle-operation").size(), 2);
    // A page that is already open must take the new language by itself, so the title is read
    // without building another page.
    app::AppLanguage::select("ja");
    page.waitForReload();
    EXPECT_EQ(page.findChild<QLabel*>("vehicles-title")->text(), "車両・在庫台帳");
    app::AppLanguage::select("pt");
}


// The page drawn in the window's zoom view, as the program shows it: the
// control with the keyboard goes with the list when a card opens, and with
// the card when the list comes back; the new view's first control takes it.
TEST_F(VehicleScreens, TheKeyboardStaysOnThePageWhenACardOpensAndCloses) {
    stockCar();
    QWidget frame;
    frame.resize(900, 700);
    auto* page = new app::VehiclesPage(context(), [] {});
    auto* zoom = new app::DesktopZoom(page, &frame);
    zoom->resize(900, 700);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    page->waitForReload();
    // The focus moves through events, so this waits up to 3 seconds. The control must also be
    // visible: focus left on the hidden list or on a card that is gone counts as lost.
    const auto keyboardOnThePage = [&] {
        return QTest::qWaitFor([&] {
            QWidget* control = app::focusedControl();
            return control && control->isVisible() && page->isAncestorOf(control);
        }, 3000);
    };
    for (const char* step : {"card", "list"}) {
        SCOPED_TRACE(step);
        // Only the first letter of the step is compared: "card" starts from the list, and "list"
        // starts from the card's back button.
        auto* opener = page->findChild<QWidget*>(*step == 'c' ? "vehicles-list" : "vehicle-back");
        ASSERT_NE(opener, nullptr);
        // The control that opens the other view must hold the focus first, for it is the one that
        // disappears and could take the keyboard with it.
        app::giveFocus(opener, Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app::focusedControl() == opener; }, 3000));
        if (*step == 'c') page->select(page->vehicles().front().id);
        else page->select(std::nullopt);
        EXPECT_TRUE(keyboardOnThePage()) << "the keyboard rests on nothing";
    }
}

// The stock shown counts only the vehicles the books hold a record of: an
// operation left by a vehicle whose record is gone (deleted, or not yet
// received from another device) is valued nowhere, as in the statements.
TEST_F(VehicleScreens, TheStockLeavesOutAnOperationOfAVehicleWithoutItsRecord) {
    stockCar();
    Vehicle gone;
    gone.id = "veiculo-" + std::string(32, 'b') + ".json";
    gone.name = "Corolla";
    gone.purpose = VehiclePurpose::resale;
    Entry purchase;
    purchase.id = app::VehicleLedger::vehicleOperationId(gone.id, "purchase");
    purchase.description = "Compra • Corolla";
    purchase.amount = 500'000;
    purchase.date = core::DateTime::local(2026, 3, 2, 10);
    purchase.vehicleId = gone.id;
    purchase.vehicleKind = "purchase";
    purchase.vehicleStockCost = true;
    purchase.category = "仕入金額";
    book.saveVehicleOperations({purchase}, {}, {gone});
    // The car and its purchase were stored together; removing only the car's file leaves the
    // purchase of 500,000 without a vehicle.
    fs::remove(ledger.file(gone.id));

    app::VehiclesPage page(context(), [] {});
    page.waitForReload();
    auto* year = page.findChild<QComboBox*>("vehicles-year");
    ASSERT_TRUE(year);
    year->setCurrentIndex(year->findData(2026));
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand.
    emit year->activated(year->currentIndex());
    QCoreApplication::processEvents();
    auto* stock = page.findChild<QLabel*>("vehicles-stock");
    ASSERT_TRUE(stock);
    // Only the car that has its record counts: 1,000,000, not 1,500,000 with the purchase left
    // behind.
    EXPECT_EQ(stock->text().toStdString(), "Estoque das fichas em 31/12/2026: ¥ 1.000.000");
}

TEST_F(VehicleScreens, AFailedSaveOfAStoredVehicleKeepsItsPurposeLocked) {
    const Vehicle car = stockCar();
    bool lockedBefore = false, lockedAfter = false, editable = false;
    QString error;
    onNextDialog([&](QDialog& dialog) {
        auto* purpose = dialog.findChild<QComboBox*>("vehicle-purpose");
        ASSERT_NE(purpose, nullptr);
        // The purpose of a stored vehicle is locked from the start, and the form must tell this
        // lock from the one it sets during a save.
        lockedBefore = !purpose->isEnabled();
        // The record's file turns into a folder: the store cannot replace it.
        const fs::path file = ledger.file(car.id);
        fs::remove(file);
        // The entry inside matters: an empty folder could be removed as easily as a file, while
        // this one stays in the way of the write.
        fs::create_directories(file / "held");
        type(dialog, "name", "Prius 2020");
        save(dialog);
        // Records a failure without leaving the handler. Returning here would skip reject() below,
        // and the open dialog would keep its caller waiting.
        if (!QTest::qWaitFor([&] { return !errorOf(dialog).isEmpty(); }, 5000)) ADD_FAILURE() << "no failure shown";
        error = errorOf(dialog);
        lockedAfter = !purpose->isEnabled();
        editable = dialog.findChild<QLineEdit*>("vehicle-field-name")->isEnabled();
        dialog.reject();
    });
    app::showVehicleForm(window, ledger, runner, ledger.readFinance(), car);
    EXPECT_TRUE(lockedBefore);
    EXPECT_FALSE(error.isEmpty()) << "the save must have failed for this test";
    EXPECT_TRUE(lockedAfter) << "a control the form keeps locked stays locked";
    EXPECT_TRUE(editable) << "the others are given back";
}

TEST_F(VehicleScreens, TheStockSwitchHidesWithItsExplanation) {
    Vehicle mine;
    mine.id = "veiculo-" + std::string(32, 'c') + ".json";
    mine.name = "Hiace";
    mine.purpose = VehiclePurpose::personal;
    book.saveVehicle(mine);
    const QString explanation = "Ative para custo de aquisição/preparação diretamente atribuível ao veículo não "
                                "vendido. Desative para despesa do período.";
    // Both start at the value that fails, so a dialog that never opens cannot pass the test.
    bool switchHidden = false, explanationShown = true;
    onNextDialog([&](QDialog& dialog) {
        switchHidden = !dialog.findChild<QCheckBox*>("vehicle-stock-cost")->isVisible();
        explanationShown = false;
        // The explanation is found by its text among all the labels, and only a visible one
        // counts. Leaving it on screen without its switch would explain something the user cannot
        // see.
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->text() == explanation && label->isVisible()) explanationShown = true;
        }
        dialog.reject();
    });
    app::showVehicleOperationForm(window, runner, mine, "cost", ledger.readFinance(), ledger.readEntries());
    EXPECT_TRUE(switchHidden) << "a vehicle not for resale has no stock cost";
    EXPECT_FALSE(explanationShown);
}

TEST_F(VehicleScreens, AmountFieldsTakeThePastedAndInputMethodForms) {
    const Vehicle car = stockCar();
    struct Case {
        const char* name;
        bool pasted;
        QString input;
        QString shown;
        std::int64_t stored;
    };
    // Points and commas are both taken as grouping marks when pasted, the yen sign is dropped, and
    // the full-width digits of an input method become plain ones.
    const std::vector<Case> cases = {
        {"pasted with points", true, "1.500.000", "1.500.000", 1'500'000},
        {"pasted with the yen sign", true, QString::fromUtf8("¥ 12,345,678"), "12,345,678", 12'345'678},
        {"typed through an input method", false, QString::fromUtf8("１２３"), "123", 123},
    };
    std::int64_t total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown, cents;
        onNextDialog([&](QDialog& dialog) {
            auto* amount = dialog.findChild<QLineEdit*>("vehicle-field-amount");
            // Two digits after a comma are read as cents, which yen do not have. The form must
            // refuse the value with its reason, not round it or store 150,050.
            pasteInto(amount, "1.500,50");
            save(dialog);
            cents = errorOf(dialog);
            if (c.pasted) {
                pasteInto(amount, c.input);
            } else {
                commitThroughInputMethod(amount, c.input);
            }
            shown = amount->text();
            save(dialog);
        });
        EXPECT_TRUE(app::showVehicleOperationForm(window, runner, car, "cost", ledger.readFinance(),
                                                  ledger.readEntries()));
        EXPECT_EQ(cents.toStdString(), "Valores em ienes não têm centavos: informe só o valor inteiro (ex.: 1.500).");
        EXPECT_EQ(shown, c.shown);
        // Each case adds one more cost to the same car, so the sum grows: 1,500,000, then
        // 13,845,678, then 13,845,801.
        total += c.stored;
        EXPECT_EQ(app::VehicleAccount(car, ledger.readEntries()).costs(), total);
    }
}

// A long list shows every vehicle once, by name, as the rows its screen
// reader reads; the keyboard walks it and opens a card; a search shows only
// its own matches.
TEST_F(VehicleScreens, ALongListShowsEveryVehicleByNameAndTheKeyboardOpensOne) {
    constexpr int count = 60;
    // Saved from the last name to the first, so a list in the order of saving would come out
    // reversed and fail.
    for (int i = count - 1; i >= 0; --i) {
        Vehicle car;
        // 32 hexadecimal digits and the closing zero that snprintf writes.
        char id[33];
        std::snprintf(id, sizeof id, "%032x", i + 1);
        car.id = std::string("veiculo-") + id + ".json";
        // Counting from 100 gives every name three digits, so the order by text is also the order
        // by number, from 100 to 159.
        car.name = "Carro " + std::to_string(100 + i);
        car.chassis = "CH-" + std::to_string(i);
        car.purpose = VehiclePurpose::resale;
        book.saveVehicle(car);
    }
    app::VehiclesPage page(context(), [] {});
    page.resize(640, 480);
    page.show();
    page.waitForReload();
    QStringList expected;
    for (int i = 0; i < count; ++i) expected << QString("Carro %1, CH-%2, Veículo da loja • destinado à venda • Funcionando").arg(100 + i).arg(i);
    EXPECT_EQ(spokenRows(page), expected);

    // The title stays in place while the list scrolls under it.
    auto* list = page.findChild<QListView*>("vehicles-list");
    ASSERT_NE(list, nullptr);
    auto* title = page.findChild<QLabel*>("vehicles-title");
    const QPoint titleAt = title->mapTo(&page, QPoint());
    list->setFocus();
    // The list must be longer than its view for the scroll position to leave 0; sixty cars in a
    // window 480 high are.
    QTest::keyClick(list, Qt::Key_End);
    QCoreApplication::processEvents();
    EXPECT_GT(list->verticalScrollBar()->value(), 0) << "the list scrolled";
    EXPECT_EQ(title->mapTo(&page, QPoint()), titleAt);
    EXPECT_TRUE(title->isVisible());
    QTest::keyClick(list, Qt::Key_Home);
    // From the first row one step down is the second, Carro 101, and Return must open exactly that
    // card.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents();
    auto* name = page.findChild<QLabel*>("vehicle-name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Carro 101");
    page.findChild<QPushButton*>("vehicle-back")->click();
    QCoreApplication::processEvents();

    auto* search = page.findChild<QLineEdit*>("vehicles-search");
    ASSERT_NE(search, nullptr);
    // Typed in lower case although the names begin with a capital: the search ignores case. "carro
    // 12" fits the names from 120 to 129, so ten rows remain.
    QTest::keyClicks(search, "carro 12");
    page.waitForReload();
    QStringList matches;
    // The chassis numbers count from 0 and the names from 100, hence the difference.
    for (int i = 120; i < 130; ++i) matches << QString("Carro %1, CH-%2, Veículo da loja • destinado à venda • Funcionando").arg(i).arg(i - 100);
    EXPECT_EQ(spokenRows(page), matches);
    EXPECT_EQ(page.listed().size(), 10u);
}

TEST_F(VehicleScreens, TheSearchKeepsItsFieldAndCaret) {
    stockCar();
    app::VehiclesPage page(context(), [] {});
    page.show();
    page.waitForReload();
    EXPECT_NE(page.findChild<app::ScrollToTopList*>(), nullptr) << "the page is the toolkit's back-to-top list";
    auto* search = page.findChild<QLineEdit*>("vehicles-search");
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QTest::keyClicks(search, "pris");
    // Two steps back from the end of "pris" put the caret between r and i. The X then gives
    // "prXis" with the caret at 3; a field rebuilt or refilled on a key would move the caret to
    // another place.
    QTest::keyClick(search, Qt::Key_Left);
    QTest::keyClick(search, Qt::Key_Left);
    QTest::keyClicks(search, "X");
    QCoreApplication::processEvents();
    EXPECT_EQ(page.findChild<QLineEdit*>("vehicles-search"), search) << "the field is not rebuilt on a key";
    EXPECT_EQ(search->text(), "prXis");
    EXPECT_EQ(search->cursorPosition(), 3);
    EXPECT_TRUE(page.listed().empty());
    search->selectAll();
    // With everything selected, the first key replaces the old text, so the search ends as "prius"
    // and finds the car again.
    QTest::keyClicks(search, "prius");
    QCoreApplication::processEvents();
    EXPECT_EQ(spokenRows(page).size(), 1);
}

} // namespace

namespace {

// A plain picture of the given size as PNG bytes.
std::string pngOf(int width, int height) {
    // RGB32 has no transparency, so the picture is a plain opaque one.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return std::string(png.begin(), png.end());
}

// A PNG attachment named as one.
app::VehicleAttachment greenPicture(int width, int height) {
    const std::string png = pngOf(width, height);
    // The picture takes the form a stored attachment has, with its bytes as base64 text, so the
    // tests start from the same data as a record read back.
    return app::VehicleAttachment::fromJson(core::Json{
        {"name", "foto.png"}, {"mime", "image/png"}, {"data", core::base64Encode(core::Bytes(png.begin(), png.end()))}});
}

// Adds what the tests of the page's own buttons need: a second car that can be deleted, and a way
// to answer a question and wait for its action.
class VehiclePageActions : public VehicleScreens {
protected:
    // Without operations, unlike stockCar. The store refuses to delete a vehicle that still has
    // some, so the tests delete this one.
    Vehicle emptyCar() {
        Vehicle car;
        car.id = "veiculo-" + std::string(32, 'b') + ".json";
        car.name = "Fit 2015";
        car.purpose = VehiclePurpose::resale;
        book.saveVehicle(car);
        return car;
    }
    // Confirms the question the button asks and waits for the runner.
    void confirm(app::VehiclesPage& page, const char* button) {
        // The answer is registered before the click, because the question blocks inside it.
        onNextDialog([](QDialog& dialog) { dialog.findChild<QPushButton*>("vehicles-confirm")->click(); });
        page.findChild<QAbstractButton*>(button)->click();
        // The runner must still be busy when the click returns: that is what shows the action was
        // handed over and not carried out inside the click.
        EXPECT_TRUE(runner.busy()) << button;
        ASSERT_TRUE(QTest::qWaitFor([this] { return !runner.busy(); }, 5000)) << button;
        // The card follows the books brought up to the action.
        page.waitForReload();
    }
};

TEST_F(VehiclePageActions, ConfirmedActionsStoreOnTheRunnerAndShowTheListReadAgain) {
    const Vehicle car = stockCar();
    // The change is stored before the page is built, so the card has something to undo when it is
    // opened.
    app::VehicleLifecycle(ledger).changeVehiclePurpose(car, VehiclePurpose::personal, core::DateTime::nowLocal(),
                                                       700'000, "uso");
    const Vehicle fit = emptyCar();
    app::VehiclesPage page(context(), {});
    page.waitForReload();
    page.select(car.id);

    // A refusal of the store shows its text, and nothing changes.
    QString refusal;
    // Two dialogs follow each other: the question, and then the box with the refusal. The answer
    // to the second is registered before the first is confirmed, so the box cannot appear
    // unattended.
    onNextDialog([&](QDialog& dialog) {
        onNextDialog([&](QDialog& box) {
            refusal = static_cast<QMessageBox&>(box).text();
            box.accept();
        }, &dialog);
        dialog.findChild<QPushButton*>("vehicles-confirm")->click();
    });
    page.findChild<QPushButton*>("vehicle-delete")->click();
    // A free runner alone is not enough, since the text of the refusal must also have been read
    // from its box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runner.busy() && !refusal.isEmpty(); }, 5000));
    EXPECT_EQ(refusal, "A ficha tem operações no Histórico. Exclua as operações antes de remover a ficha.");
    EXPECT_EQ(book.readVehicles().size(), 2u);

    confirm(page, "vehicle-undo");
    EXPECT_EQ(book.readVehicles().front().purpose, VehiclePurpose::resale);
    EXPECT_EQ(page.findChild<QPushButton*>("vehicle-undo"), nullptr) << "the card shows the record as stored";

    // Counted before the deletion, so the check asks for exactly one row less, whatever the undo
    // left on the card.
    const auto operations = page.findChildren<QWidget*>("vehicle-operation").size();
    confirm(page, "vehicle-operation-delete");
    EXPECT_EQ(page.findChildren<QWidget*>("vehicle-operation").size(), operations - 1);

    // Fit has no operations, so the same button that was refused for the first car works here.
    page.select(fit.id);
    confirm(page, "vehicle-delete");
    ASSERT_EQ(page.vehicles().size(), 1u);
    EXPECT_EQ(page.vehicles().front().id, car.id);
    EXPECT_EQ(book.readVehicles().size(), 1u);
}

TEST_F(VehiclePageActions, WithTheStoreHeldThePageTurnsAndASecondClickDoesNothing) {
    stockCar();
    const Vehicle fit = emptyCar();
    app::VehiclesPage page(context(), {});
    page.waitForReload();
    page.select(fit.id);
    // While this object exists the store makes others wait, so the deletion started below cannot
    // finish.
    auto held = std::make_unique<HeldStore>(root_);
    onNextDialog([](QDialog& dialog) { dialog.findChild<QPushButton*>("vehicles-confirm")->click(); });
    page.findChild<QPushButton*>("vehicle-delete")->click();
    bool turned = false;
    // A timer of 0 fires only when the event loop runs. If the click kept the interface waiting
    // for the store, the timer would stay silent.
    QTimer::singleShot(0, &page, [&turned] { turned = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, 5000));
    EXPECT_TRUE(runner.busy());
    // Any question asked, at once or queued, is counted and closed.
    int asked = 0;
    QTimer watch;
    watch.setInterval(10);
    // Looks for an open dialog every 10 ms instead of using onNextDialog, because here the right
    // result is that none comes. A question that did come would be closed, so the test could still
    // end.
    QObject::connect(&watch, &QTimer::timeout, [&asked] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++asked;
            dialog->reject();
        }
    });
    watch.start();
    page.findChild<QPushButton*>("vehicle-delete")->click();
    drainEvents();
    watch.stop();
    EXPECT_EQ(asked, 0) << "a click while busy asks nothing";
    // The store is let go only after the second click was tried; now the first deletion can finish
    // and exactly one car is left.
    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runner.busy(); }, 5000));
    // The card follows the books brought up to the deletion.
    page.waitForReload();
    EXPECT_EQ(page.vehicles().size(), 1u);
    EXPECT_EQ(book.readVehicles().size(), 1u);
}

TEST_F(VehiclePageActions, TheAssetEditorReadsAndStoresOnTheRunner) {
    const Vehicle car = stockCar();
    app::VehiclesPage page(context(), {});
    page.waitForReload();
    page.select(car.id);

    // Business use goes through the asset editor, which stores on the runner.
    bool edited = false;
    // The purpose form opens the asset editor on top of itself, so the editor's answer is
    // registered inside the form's, before the save that opens it.
    onNextDialog([&](QDialog& purpose) {
        auto* choice = purpose.findChild<QComboBox*>("vehicle-purpose-choice");
        choice->setCurrentIndex(choice->findData("business"));
        onNextDialog([&](QDialog& editor) {
            edited = true;
            editor.findChild<QPushButton*>("asset-save")->click();
        }, &purpose);
        save(purpose);
    });
    page.findChild<QPushButton*>("vehicle-purpose")->click();
    // Checked first: if the editor did not open, the purpose and the asset below would fail
    // without saying why.
    ASSERT_TRUE(edited);
    QCoreApplication::processEvents();
    page.waitForReload();
    ASSERT_EQ(book.readVehicles().front().purpose, VehiclePurpose::business);
    EXPECT_EQ(ledger.readAssets().size(), 1u);
    ASSERT_NE(page.findChild<QPushButton*>("vehicle-asset"), nullptr);

    // The editor opens once the books are read on the worker; meanwhile the
    // page turns and a second click opens nothing.
    auto held = std::make_unique<HeldStore>(root_);
    bool turned = false;
    int editors = 0;
    // The click is made from the event loop, which must keep turning so that the second timer can
    // fire and look at the page in between.
    QTimer::singleShot(0, &page, [&] { page.findChild<QPushButton*>("vehicle-asset")->click(); });
    QTimer::singleShot(100, &page, [&] {
        // After 100 ms the read still waits on the held store: the runner is busy and no editor is
        // on the screen yet.
        turned = runner.busy() && QApplication::activeModalWidget() == nullptr;
        onNextDialog([&](QDialog& editor) {
            ++editors;
            editor.reject();
        });
        // The second click comes before the store is let go, while the first is still pending.
        // Both together must lead to one editor.
        page.findChild<QPushButton*>("vehicle-asset")->click();
        held.reset();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return editors == 1 && !runner.busy(); }, 5000));
    EXPECT_TRUE(turned);
    // Lets all remaining work run, then counts again, so an editor opened late by the second click
    // would be noticed.
    finishWorkers();
    EXPECT_EQ(editors, 1);
}

// The asset editor opens on books read on the runner. The click that asks
// returns at once; when the screen that asked goes while the read still
// waits on the store, nothing opens afterwards and nothing is stored.
TEST_F(VehiclePageActions, TheScreenThatAskedForTheAssetEditorMayGoWhileItsBooksAreRead) {
    Vehicle business;
    business.id = "veiculo-" + std::string(32, 'c') + ".json";
    business.name = "Hiace 2020";
    business.purpose = VehiclePurpose::business;
    book.saveVehicle(business);
    struct Case {
        const char* name;
        // Starts the read by a click; the form's case answers its dialog
        // inside the dialog's own turn, so it also makes the screen go.
        std::function<void(const std::function<void()>& click, const std::function<void()>& goes)> run;
    };
    // Also tells the two cases apart: it holds the page in the first and is empty again in the
    // second, where the form on the fixture's window is the screen. The form's case must stay
    // last, because it destroys that window.
    std::unique_ptr<app::VehiclesPage> page;
    const std::vector<Case> cases = {
        {"the vehicles page goes",
         [&](const auto& click, const auto& goes) {
             page = std::make_unique<app::VehiclesPage>(context(), std::function<void()>{});
             page->waitForReload();
             page->select(business.id);
             click();
             goes();
         }},
        {"the new vehicle's form goes",
         [&](const auto& click, const auto& goes) {
             onNextDialog([&](QDialog& dialog) {
                 type(dialog, "name", "Caravan 2021");
                 auto* purpose = dialog.findChild<QComboBox*>("vehicle-purpose");
                 // With business as its purpose, a new vehicle needs the asset editor, so saving
                 // this form starts the same read of the books as the card's button.
                 purpose->setCurrentIndex(purpose->findData(int(VehiclePurpose::business)));
                 click();
                 goes();
             });
             // The form went with its window before anything was stored, so there is no id to
             // return.
             EXPECT_FALSE(app::showVehicleForm(window, ledger, runner, ledger.readFinance(), std::nullopt).has_value());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t vehiclesBefore = book.readVehicles().size();
        std::unique_ptr<HeldStore> held;
        // Every editor that opens is counted and closed.
        int editors = 0;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&editors] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The form itself is a modal dialog too, so an editor is recognised by its own save
            // button and the form is left alone.
            if (dialog && dialog->findChild<QPushButton*>("asset-save")) {
                ++editors;
                dialog->reject();
            }
        });
        watch.start();
        bool returned = false;
        bool nested = false;
        const auto click = [&] {
            held = std::make_unique<HeldStore>(root_);
            // A wait inside the click would run this turn before the click
            // returned (the store is let go then, so the test goes on).
            QTimer::singleShot(0, [&] {
                // Reaching this turn after the click has returned is the expected course. If it
                // comes earlier, the click is running an event loop of its own and nested records
                // that.
                if (returned) return;
                nested = true;
                held.reset();
            });
            QWidget* screen = page ? static_cast<QWidget*>(page.get()) : QApplication::activeModalWidget();
            auto* button = screen->findChild<QPushButton*>(page ? "vehicle-asset" : "vehicle-form-save");
            ASSERT_NE(button, nullptr);
            button->click();
            returned = true;
        };
        const auto goes = [&] {
            EXPECT_FALSE(nested) << "the click returns while the books are read";
            EXPECT_TRUE(runner.busy());
            if (held) {
                // Makes sure the read has really reached the store. Otherwise the screen could go
                // before the read began, and the case to be tested would not arise.
                EXPECT_TRUE(QTest::qWaitFor([&] { return held->waitedOn(); }, 5000)) << "the read waits on the store";
            }
            if (page) page.reset();
            else window_.reset();
        };
        c.run(click, goes);
        // The read can finish only now, after its screen is gone; what it does with its result is
        // what the checks below look at.
        held.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !runner.busy(); }, 5000));
        // An editor queued by the finished read would open in these turns, while the watch is
        // still counting.
        drainEvents();
        watch.stop();
        EXPECT_EQ(editors, 0) << "no editor opens for a screen gone";
        EXPECT_EQ(book.readVehicles().size(), vehiclesBefore);
        EXPECT_TRUE(ledger.readAssets().empty());
        returned = false;
    }
}

TEST_F(VehiclePageActions, FormSavesWaitOnTheRunnerAndTheCardShowsWhatWasStored) {
    const Vehicle car = stockCar();
    app::VehiclesPage page(context(), {});
    page.waitForReload();
    page.select(car.id);
    struct Case {
        const char* button;
        std::function<void(QDialog&)> fill;
        std::function<bool()> shown;
    };
    // The cases run one after the other on the same car and the same page. The cost makes the
    // second operation after the purchase, and the change of purpose comes last.
    const std::vector<Case> cases = {
        {"vehicle-edit", [](QDialog& dialog) { type(dialog, "name", "Prius Touring"); },
         [&] { return page.findChild<QLabel*>("vehicle-name")->text() == "Prius Touring"; }},
        {"vehicle-op-cost", [](QDialog& dialog) { type(dialog, "amount", "7000"); },
         [&] { return page.findChildren<QWidget*>("vehicle-operation").size() == 2; }},
        {"vehicle-purpose",
         [](QDialog& dialog) {
             auto* choice = dialog.findChild<QComboBox*>("vehicle-purpose-choice");
             choice->setCurrentIndex(choice->findData("personal"));
             type(dialog, "value", "700000");
             dialog.findChild<QCheckBox*>("vehicle-purpose-confirmed")->setChecked(true);
         },
         [&] { return page.vehicles().size() == 1 && page.vehicles().front().purpose == VehiclePurpose::personal; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The counter runs on through all the cases, so each one compares with its own starting
        // point.
        const int before = refreshes;
        bool waited = false;
        bool refusedClose = false;
        onNextDialog([&](QDialog& dialog) {
            c.fill(dialog);
            auto* save = dialog.findChild<QPushButton*>("vehicle-form-save");
            // Made before the click and gone at the end of this handler: the save waits during the
            // checks and goes on as soon as they are done.
            HeldStore held(root_);
            save->click();
            // The store waits; the dialog turns, locked, and keeps what was typed.
            const bool blocked = QTest::qWaitFor([&held] { return held.waitedOn(); }, 5000);
            waited = blocked && dialog.isVisible() && !save->isEnabled() && ::test::drawnText(save->text()) == "Salvando…" && runner.busy();
            // The button is disabled now and click() would do nothing, so the signal is sent
            // directly. This is the harder case, a second request that does reach the form.
            emit save->clicked();
            refusedClose = !dialog.close();
        });
        page.findChild<QPushButton*>(c.button)->click();
        EXPECT_TRUE(waited);
        EXPECT_TRUE(refusedClose) << "a save on its way cannot be cancelled";
        // One save brings one refresh of the books; two would mean that the second request was
        // stored as well.
        EXPECT_EQ(refreshes, before + 1) << "a second click stores nothing more";
        page.waitForReload();
        EXPECT_TRUE(c.shown());
    }
}

// The card's undo and its two deletions name what they wrote: the books are
// brought up to those records, never read whole, and the card then shows them.
TEST_F(VehiclePageActions, TheCardsUndoAndDeletionsBringTheBooksUpToWhatTheyWrote) {
    const Vehicle car = stockCar();
    app::VehicleLifecycle(ledger).changeVehiclePurpose(car, VehiclePurpose::personal, core::DateTime::nowLocal(),
                                                       700'000, "uso");
    const Vehicle fit = emptyCar();
    std::vector<std::set<std::string>> patches;
    int wholeReads = 0;
    // This runner gets both ways of bringing the books up to date. One reads them whole and is
    // only counted; the other receives the records written, whose names are kept for each action.
    app::BackgroundRunner patching{open,
                                   [&](std::function<void()> shown) {
                                       ++wholeReads;
                                       shown();
                                   },
                                   [&](app::BackgroundRunner::Written written, std::function<void()> shown) {
                                       std::set<std::string> names;
                                       for (const auto& [name, text] : written.records) names.insert(name);
                                       patches.push_back(std::move(names));
                                       shown();
                                   },
                                   {}};
    app::PageContext context = this->context();
    // The page must act on this runner and not on the fixture's, which has no callback for single
    // records.
    context.runner = &patching;
    app::VehiclesPage page(context, {});
    page.waitForReload();
    // Does what confirm does, but waits for this test's runner; confirm looks at the fixture's,
    // which stays idle here.
    const auto act = [&](const char* button) {
        onNextDialog([](QDialog& dialog) { dialog.findChild<QPushButton*>("vehicles-confirm")->click(); });
        page.findChild<QAbstractButton*>(button)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !patching.busy(); }, 5000)) << button;
        page.waitForReload();
    };
    page.select(car.id);
    act("vehicle-undo");
    EXPECT_EQ(page.findChild<QPushButton*>("vehicle-undo"), nullptr) << "the card shows the record as stored";
    act("vehicle-operation-delete");
    // The purchase was the car's only operation, so none may be left on the card.
    EXPECT_TRUE(page.findChildren<QWidget*>("vehicle-operation").empty());
    page.select(fit.id);
    act("vehicle-delete");
    ASSERT_EQ(page.vehicles().size(), 1u);
    EXPECT_EQ(page.vehicles().front().id, car.id);

    EXPECT_EQ(wholeReads, 0) << "the books were read whole";
    ASSERT_EQ(patches.size(), 3u);
    EXPECT_TRUE(patches[0].count(car.id)) << "the undo names the car";
    EXPECT_TRUE(patches[1].count(app::VehicleLedger::vehicleOperationId(car.id, "purchase"))) << "the deleted purchase";
    // Compared as a whole set: deleting a car without operations writes its own record and no
    // other.
    EXPECT_EQ(patches[2], std::set<std::string>{fit.id}) << "the deleted car";
}

// The save's dialog closes as soon as the store has answered: the user does
// not wait for the home's books to take the write. The runner stays busy
// meanwhile, and the card shows the save once those books are shown.
TEST_F(VehiclePageActions, TheFormClosesAsTheSaveReturnsAndTheCardFollowsTheBooks) {
    const Vehicle car = stockCar();
    std::vector<std::function<void()>> waiting;
    std::optional<app::RecordSet> patched;
    // The callback keeps shown instead of calling it, as a home that is slow to take the write
    // would. Until shown is called the runner stays busy.
    app::BackgroundRunner held{open, [](std::function<void()> shown) { shown(); },
                               [&](app::BackgroundRunner::Written written, std::function<void()> shown) {
                                   patched = std::move(written.records);
                                   waiting.push_back(std::move(shown));
                               },
                               {}};
    const auto release = [&] {
        // The list is emptied before its callbacks run, so one that leads to another write can add
        // to it without disturbing this loop.
        for (auto& shown : std::exchange(waiting, {})) shown();
    };
    app::PageContext context = this->context();
    context.runner = &held;
    app::VehiclesPage page(context, {});
    page.show();
    page.waitForReload();
    page.select(car.id);
    bool closedFirst = false;
    onNextDialog([&](QDialog& dialog) {
        type(dialog, "amount", "7000");
        save(dialog);
        // Both must hold together: the dialog is closed and the runner is still busy. Closing
        // after the books were taken would show the runner free.
        closedFirst = QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000) && held.busy();
        // Without that, the dialog waits for the books: they are let go.
        if (!closedFirst) release();
    });
    page.findChild<QPushButton*>("vehicle-op-cost")->click();
    EXPECT_TRUE(closedFirst) << "the dialog waited for the home's books";
    ASSERT_TRUE(patched.has_value()) << "the save named what it wrote";
    // Still only the purchase: the cost is stored, but the card does not run ahead of the home's
    // books.
    EXPECT_EQ(page.findChildren<QWidget*>("vehicle-operation").size(), 1) << "the card waits for the books";
    release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held.busy(); }, 5000));
    page.waitForReload();
    const auto rows = page.findChildren<QWidget*>("vehicle-operation");
    ASSERT_EQ(rows.size(), 2);
    QStringList figures;
    for (const QLabel* label : page.findChild<QFrame*>("vehicle-figures")->findChildren<QLabel*>()) figures << label->text();
    EXPECT_TRUE(figures.contains("Outros gastos: ¥ 7.000")) << figures.join(" | ").toStdString();
}

TEST_F(VehiclePageActions, ThePollNeverOverlapsNorLooksBusyAndOneReadBeforeAnActionIsDropped) {
    stockCar();
    const Vehicle fit = emptyCar();
    app::VehiclesPage page(context(), {});
    page.waitForReload();
    // Counts from here on, so the first reading of the page is not part of the sum.
    QSignalSpy reloads(&page, &app::VehiclesPage::reloaded);
    auto held = std::make_unique<HeldStore>(root_);
    // The first of three requests. The read it starts is kept waiting by the store, so the two
    // calls to reload arrive while it is under way.
    page.changed();
    QCoreApplication::processEvents();
    page.reload();
    page.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->waitedOn(); }, 5000)) << "the poll's read waits on the store";
    // A poll that took the runner would lock the page's buttons every few seconds.
    EXPECT_FALSE(runner.busy()) << "a poll leaves the runner free";
    EXPECT_EQ(reloads.count(), 0);
    held.reset();
    page.waitForReload();
    finishWorkers(); // a read asked twice would have reported by now
    EXPECT_EQ(reloads.count(), 1) << "one read for the three asks";
    EXPECT_EQ(page.vehicles().size(), 2u);

    // A poll on its way when an action is shown does not bring back what it read.
    page.select(fit.id);
    // Now the poll has started before the deletion and may still have read the deleted car. When
    // it ends, its list must not replace the one that follows the action.
    held = std::make_unique<HeldStore>(root_);
    page.changed();
    QCoreApplication::processEvents();
    onNextDialog([](QDialog& dialog) { dialog.findChild<QPushButton*>("vehicles-confirm")->click(); });
    page.findChild<QPushButton*>("vehicle-delete")->click();
    EXPECT_TRUE(runner.busy()) << "the action could start while the poll waits";
    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runner.busy(); }, 5000));
    page.waitForReload();
    finishWorkers();
    // Checked after all workers have ended, so a late result of the poll would show here as a
    // second car.
    EXPECT_EQ(page.vehicles().size(), 1u);
}

TEST_F(VehiclePageActions, EveryThreeSecondsThePollShowsWhatChangedElsewhere) {
    using std::chrono::milliseconds;
    stockCar();
    app::VehiclesPage page(context(), {});
    page.waitForReload();
    ASSERT_EQ(page.vehicles().size(), 1u);
    QSignalSpy reloads(&page, &app::VehiclesPage::reloaded);
    // Written straight to the store, without the page or the runner, so only the poll can find it.
    emptyCar(); // saved by another window
    // One millisecond short of the interval. The workers are then finished, so a read started too
    // early would have been reported.
    timers.advance(milliseconds(2999));
    finishWorkers();
    EXPECT_EQ(reloads.count(), 0) << "nothing is read before the 3 s";
    EXPECT_EQ(page.vehicles().size(), 1u);
    timers.advance(milliseconds(1));
    page.waitForReload();
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(page.vehicles().size(), 2u) << "the poll shows the vehicle saved elsewhere";
    EXPECT_FALSE(runner.busy()) << "and never looked busy";
    // A second full interval shows that the timer goes on after it has fired once.
    timers.advance(milliseconds(3000));
    page.waitForReload();
    EXPECT_EQ(reloads.count(), 2) << "it keeps polling";
    EXPECT_EQ(page.vehicles().size(), 2u);
}

// The home's books, brought up to an operation made here, are of the
// store's mark: the page shows their cars without reading the store again.
// Books of another mark are not taken.
TEST_F(VehiclePageActions, ThePageShowsTheHomesCarsWhenTheyAreOfTheStoresMark) {
    stockCar();
    struct Case {
        const char* what;
        bool current;
        QString shown;
    };
    const std::vector<Case> cases{{"of the store's mark", true, "Prius (the home's)"},
                                  {"of an older mark", false, "Prius 2019"}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        std::vector<Vehicle> held = book.readVehicles();
        // Changed only in this copy and not in the store, so the name on the screen tells which of
        // the two the page has used.
        held.front().name = "Prius (the home's)";
        app::PageContext context = this->context();
        const std::string mark = row.current ? ledger.changeMark() : std::string("an older mark");
        const auto shared = std::make_shared<const std::vector<Vehicle>>(held);
        // The mark and the list are captured by value, so the callback stays valid for as long as
        // the page keeps it. A mark equal to the store's says that nothing was written since these
        // books were read.
        context.knownFinance = [mark, shared] { return std::optional(app::MarkedFinance{mark, app::FinanceBook(), shared}); };
        app::VehiclesPage page(context, {});
        page.show();
        page.waitForReload();
        // Without chassis or plate the row reads on without a pause.
        EXPECT_EQ(spokenRows(page), QStringList{row.shown + ", Veículo da loja • destinado à venda • Funcionando"});
    }
}

TEST_F(VehiclePageActions, ThePollReadsTheRecordsOnlyOnceTheStoreChanged) {
    using std::chrono::milliseconds;
    stockCar();
    app::VehiclesPage page(context(), {});
    page.waitForReload();
    ASSERT_EQ(page.vehicles().size(), 1u);
    // A reading hands the page a list made while the old one was still held,
    // so a list kept at the same place was not read again.
    const app::Vehicle* shown = page.vehicles().data();
    timers.advance(milliseconds(3000));
    page.waitForReload();
    EXPECT_EQ(page.vehicles().data(), shown) << "nothing changed, nothing was read";

    // Writes something that has nothing to do with vehicles: the poll looks at the mark of the
    // store as a whole, not at single records.
    ledger.saveLanguage("pt"); // any write of the store
    timers.advance(milliseconds(3000));
    page.waitForReload();
    EXPECT_NE(page.vehicles().data(), shown) << "the store changed: the records were read again";
    EXPECT_EQ(page.vehicles().size(), 1u);

    // While an action holds the runner, the books it changed are on their
    // way: the poll leaves the records alone until it has ended.
    shown = page.vehicles().data();
    std::shared_ptr<app::RunnerTask> action = runner.start(nullptr, "x");
    ASSERT_TRUE(action);
    ledger.saveLanguage("ja");
    timers.advance(milliseconds(3000));
    page.waitForReload();
    // A read started in spite of the action would have ended by now and replaced the list.
    finishWorkers();
    EXPECT_EQ(page.vehicles().data(), shown) << "read while an action ran";
    action->end();
    // The tick skipped during the action must not lose the change: the mark still differs, so the
    // following one reads the records.
    timers.advance(milliseconds(3000));
    page.waitForReload();
    EXPECT_NE(page.vehicles().data(), shown) << "the next tick reads what changed";
}

TEST_F(VehiclePageActions, AnImageAttachmentOpensInTheZoomingViewer) {
    Vehicle car = stockCar();
    // At its own size the picture is 600 wide and fits the window of 1120. Doubled it is 1200 wide
    // and no longer does.
    car.attachments.push_back(greenPicture(600, 300));
    book.saveVehicle(car);
    app::VehiclesPage page(context(), {});
    // A desktop window: the viewer takes its full width.
    page.resize(1120, 800);
    page.waitForReload();
    page.select(car.id);

    bool fitsAtFirst = false, overflowsZoomed = false;
    onNextDialog([&](QDialog& dialog) {
        auto* viewer = dialog.findChild<app::TableViewport*>();
        ASSERT_NE(viewer, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->isVisible(); }, 2000));
        fitsAtFirst = !viewer->overflows();
        // Zooms to twice the size about the upper left corner of the viewer.
        viewer->zoomAround(2.0, {0, 0});
        overflowsZoomed = viewer->zoom() == 2.0 && viewer->overflows();
        dialog.reject();
    });
    page.findChild<QWidget*>("vehicle-attachment")->findChild<QPushButton*>()->click();
    EXPECT_TRUE(fitsAtFirst);
    EXPECT_TRUE(overflowsZoomed);
}

// On a desktop the picture zooms by Ctrl + wheel about the pointer and by
// Ctrl + plus / minus / 0, and a drag or the arrows move it.
TEST_F(VehiclePageActions, APictureZoomsByTheWheelAndKeysAndMovesByADrag) {
    Vehicle car = stockCar();
    car.attachments.push_back(greenPicture(1200, 800));
    book.saveVehicle(car);
    app::VehiclesPage page(context(), {});
    page.waitForReload();
    page.select(car.id);

    onNextDialog([&](QDialog& dialog) {
        auto* viewer = dialog.findChild<app::TableViewport*>();
        auto* area = dialog.findChild<QScrollArea*>("vehicle-attachment-view");
        ASSERT_TRUE(viewer && area);
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->isVisible(); }, 2000));
        auto* view = viewer->findChild<QGraphicsView*>();
        ASSERT_NE(view, nullptr);
        // In a QGraphicsView the wheel and the mouse act on the viewport, so the events are sent
        // there and the positions are in its coordinates.
        QWidget* surface = view->viewport();
        const auto wheel = [&](QPoint at, int turn, Qt::KeyboardModifiers modifiers) {
            // A turn of 120 is one notch of an ordinary wheel. The event is built by hand because
            // the modifiers have to be part of it.
            QWheelEvent event(at, surface->mapToGlobal(at), QPoint(), QPoint(0, turn), Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(surface, &event);
            QCoreApplication::processEvents();
        };
        const QPoint at(300, 100);
        // The same point in the viewer's coordinates. At zoom 1 it is also the place in the
        // picture; at 1.25 and a focal point of 300 the offset must become 75, since (75 + 300) /
        // 1.25 is 300 again.
        const double focalX = surface->mapTo(viewer, at).x();
        wheel(at, 120, Qt::NoModifier);
        EXPECT_DOUBLE_EQ(viewer->zoom(), 1.0) << "a plain wheel only scrolls";
        wheel(at, 120, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(viewer->zoom(), 1.25);
        // The point of the picture under the pointer stays under it.
        EXPECT_NEAR((viewer->horizontalOffset() + focalX) / 1.25, focalX, 1.0);
        wheel(at, -120, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(viewer->zoom(), 1.0);

        view->setFocus();
        // Each step multiplies or divides by 1.25: 1.25, then 1.5625, then back to 1.25, and 0
        // returns to 1. The equals key counts as plus because on many keyboards plus is its
        // shifted sign.
        struct Key {
            int key;
            Qt::KeyboardModifiers modifiers;
            double zoom;
        } const keys[] = {
            {Qt::Key_Plus, Qt::ControlModifier, 1.25},
            {Qt::Key_Equal, Qt::ControlModifier, 1.5625},
            {Qt::Key_Minus, Qt::ControlModifier, 1.25},
            {Qt::Key_0, Qt::ControlModifier, 1.0},
        };
        for (const Key& k : keys) {
            QTest::keyClick(view, Qt::Key(k.key), k.modifiers);
            QCoreApplication::processEvents();
            EXPECT_DOUBLE_EQ(viewer->zoom(), k.zoom) << QKeySequence(k.key | int(k.modifiers)).toString().toStdString();
        }

        // A drag to the upper left shows more of the lower right.
        QScrollBar* vertical = area->verticalScrollBar();
        // The picture moves sideways in the viewer but up and down in the scroll area around it,
        // so the two positions come from different objects.
        const int left = viewer->horizontalOffset(), top = vertical->value();
        // The pointer goes 100 to the left and 50 up, so the offsets grow by the same amounts, as
        // if the picture were held by the pointer.
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(400, 300));
        QTest::mouseMove(surface, QPoint(300, 250));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(300, 250));
        EXPECT_EQ(viewer->horizontalOffset(), left + 100);
        EXPECT_EQ(vertical->value(), top + 50);
        EXPECT_DOUBLE_EQ(viewer->zoom(), 1.0) << "a drag never zooms";
        QTest::keyClick(view, Qt::Key_Left);
        // One arrow step is 40: from left + 100 back to left + 60.
        EXPECT_EQ(viewer->horizontalOffset(), left + 60) << "an arrow moves the picture back";
        dialog.reject();
    });
    page.findChild<QWidget*>("vehicle-attachment")->findChild<QPushButton*>()->click();
}

// In a phone's window each dialog of the page opens inside the window, its
// texts whole.
TEST_F(VehiclePageActions, AtAPhonesWidthEachDialogOpensInsideTheWindow) {
    Vehicle car = stockCar();
    car.attachments.push_back(greenPicture(1200, 800));
    book.saveVehicle(car);
    for (const char* language : {"pt", "ja"}) {
        // Texts differ in length between the languages, so a dialog that fits in one may be too
        // wide or cut in the other.
        app::AppLanguage::select(language);
        app::VehiclesPage page(context(), {});
        page.resize(430, 720);
        page.show();
        page.waitForReload();
        struct Case {
            const char* name;
            std::function<QAbstractButton*()> opener;
        } const cases[] = {
            {"the vehicle form", [&] { return page.findChild<QAbstractButton*>("vehicles-add"); }},
            {"the guide", [&] { return page.findChild<QAbstractButton*>("vehicles-guide"); }},
            {"the picture",
             [&]() -> QAbstractButton* {
                 // The attachment is shown only on the car's card, so the card is opened first.
                 // The other two buttons belong to the page itself.
                 page.select(car.id);
                 QWidget* row = page.findChild<QWidget*>("vehicle-attachment");
                 return row ? row->findChild<QAbstractButton*>() : nullptr;
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.name);
            QRect shown;
            std::vector<std::string> cut;
            onNextDialog([&](QDialog& dialog) {
                // Lets the dialog finish its layout, so the size and the cut texts are those the
                // user sees.
                QCoreApplication::processEvents();
                shown = dialog.frameGeometry();
                cut = misfits(dialog);
                dialog.reject();
            });
            QAbstractButton* opener = c.opener();
            ASSERT_NE(opener, nullptr);
            opener->click();
            if (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
            EXPECT_LE(shown.width(), page.width()) << "opened " << shown.width() << " wide";
            EXPECT_LE(shown.height(), page.height()) << "opened " << shown.height() << " tall";
            for (const std::string& misfit : cut) ADD_FAILURE() << misfit;
        }
    }
    // The language belongs to the whole process and would otherwise stay Japanese after this test.
    app::AppLanguage::select("pt");
}

// Pictures the store takes but no decoder reads, or of an extreme shape:
// the window opens, says what it cannot show instead of an empty viewer,
// zooms what it shows and closes with Return or Escape, and nothing throws
// out of a handler.
TEST_F(VehiclePageActions, TheAttachmentViewerOpensEveryPictureTheStoreTakes) {
    struct Case {
        const char* name;
        const char* mime;
        std::string bytes;
        bool decodable;
    };
    // The eight bytes that begin every PNG file. Followed only by zeros they give a file that
    // looks like a PNG by its start but holds no picture.
    const std::string header = "\x89PNG\r\n\x1a\n";
    const std::vector<Case> cases = {
        {"a PNG header over nothing", "image/png", header + std::string(64, '\0'), false},
        {"a JPEG start and no picture", "image/jpeg", std::string("\xFF\xD8\xFF\xE0", 4) + "not a picture", false},
        {"one pixel", "image/png", pngOf(1, 1), true},
        {"a strip four thousand wide", "image/png", pngOf(4000, 1), true},
    };
    int failed = 0;
    // An exception that leaves an event handler does not reach the test's own checks; the
    // application reports it with this signal, and it is counted here.
    const QMetaObject::Connection watch = QObject::connect(
        static_cast<engine::GuardedApplication*>(&qtApp()), &engine::GuardedApplication::eventFailed, &qtApp(),
        [&failed](QObject*) { ++failed; });
    Vehicle car = stockCar();
    for (const Case& c : cases) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(std::string(c.name) + (key == Qt::Key_Return ? " Return" : " Escape"));
            // Replaces the list and does not add to it, so the card has one attachment and the
            // first one found is the case's own.
            car.attachments = {app::VehicleAttachment::fromJson(core::Json{
                {"name", "foto"}, {"mime", c.mime}, {"data", core::base64Encode(core::Bytes(c.bytes.begin(), c.bytes.end()))}})};
            book.saveVehicle(car);
            app::VehiclesPage page(context(), {});
            page.waitForReload();
            page.select(car.id);
            bool met = false, closed = false;
            QString said;
            onNextDialog([&](QDialog& dialog) {
                met = true;
                // The zooming viewer holds a picture, never an empty one.
                auto* viewer = dialog.findChild<app::TableViewport*>();
                // The viewer must exist exactly when the picture can be decoded; otherwise the
                // message checked below takes its place.
                EXPECT_EQ(viewer != nullptr, c.decodable);
                if (viewer) {
                    EXPECT_NO_THROW(viewer->zoomAround(2.0, {0, 0}));
                    EXPECT_NO_THROW(viewer->zoomAround(0.5, {0, 0}));
                }
                for (const QLabel* label : dialog.findChildren<QLabel*>()) said += label->text() + "\n";
                // A key pressed by a user goes to the control that has the focus; the dialog gets
                // it only when none has.
                QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, key);
                closed = !dialog.isVisible();
                // Closes the viewer if the key did not, so a failure is reported and the test does
                // not hang on the open dialog.
                if (!closed) dialog.reject();
            });
            auto* row = page.findChild<QWidget*>("vehicle-attachment");
            ASSERT_NE(row, nullptr);
            EXPECT_NO_THROW(row->findChild<QPushButton*>()->click());
            EXPECT_TRUE(met);
            EXPECT_TRUE(closed) << "the viewer stayed open";
            EXPECT_EQ(said.contains("Não foi possível mostrar a imagem."), !c.decodable) << said.toStdString();
        }
    }
    QObject::disconnect(watch);
    EXPECT_EQ(failed, 0) << "exceptions left event handlers";
}

TEST_F(VehiclePageActions, TheSheetAndAttachmentFilesAreWrittenOnTheRunner) {
    Vehicle car = stockCar();
    const std::string pdf = "%PDF-1.4 nota";
    car.attachments.push_back(app::VehicleAttachment::fromJson(core::Json{
        {"name", "nota.pdf"}, {"mime", "application/pdf"}, {"data", core::base64Encode(core::Bytes(pdf.begin(), pdf.end()))}}));
    book.saveVehicle(car);
    app::VehiclesPage page(context(), {});
    page.waitForReload();
    page.select(car.id);
    fs::create_directories(root_);
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };

    int asked = 0;
    // Stands in for the system's dialog: it counts how often it is asked and answers with a path
    // in the test's folder.
    app::setSaveLocationChooser([&](const std::string&, const std::vector<app::FileTypeGroup>&) {
        ++asked;
        return std::optional<fs::path>(root_ / "copia.pdf");
    });
    QToolButton* copy = nullptr;
    // The row has more than one button; the loop ends with the last QToolButton, which is the one
    // that saves a copy.
    for (auto* button : page.findChild<QWidget*>("vehicle-attachment")->findChildren<QToolButton*>()) copy = button;
    ASSERT_NE(copy, nullptr);
    copy->click();
    EXPECT_TRUE(runner.busy());
    // The runner is busy with the first copy, so this click must not even ask for a place.
    copy->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runner.busy(); }, 5000));
    // The chooser is shared by the whole process and refers to variables of this test, so it must
    // be removed before they are gone.
    app::setSaveLocationChooser({});
    EXPECT_EQ(asked, 1) << "a click while the runner is busy does nothing";
    EXPECT_EQ(read(root_ / "copia.pdf"), pdf);

    QString notice;
    onNextDialog([&](QDialog& chooser) {
        auto& files = static_cast<QFileDialog&>(chooser);
        files.selectFile(QString::fromStdString((root_ / "ficha.pdf").string()));
        // The box with the result comes after the chooser has closed; its answer is registered
        // before the chooser is accepted.
        onNextDialog([&](QDialog& box) {
            notice = static_cast<QMessageBox&>(box).text();
            box.accept();
        }, &chooser);
        chooser.accept();
    });
    page.findChild<QPushButton*>("vehicle-pdf-save")->click();
    EXPECT_TRUE(runner.busy()) << "the sheet is built on the runner";
    // The sheet has to be built as well as written, so it gets more time than the other actions.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runner.busy() && !notice.isEmpty(); }, 20000));
    EXPECT_EQ(notice, "PDF salvo.");
    // The signature of a PDF file is enough here; what the sheet says is not read back.
    EXPECT_EQ(read(root_ / "ficha.pdf").substr(0, 5), "%PDF-");
}

} // namespace

// A picture keeps its kind by what it holds, not by its name: a PNG named
// .jpg (or without an ending) stays a PNG with its transparency.
TEST(VehicleAttachments, APngKeepsItsKindWhateverItsName) {
    qtApp();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vehicle-pictures-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(folder);
    QImage clear(40, 30, QImage::Format_ARGB32);
    // An alpha of 90 out of 255: the picture is partly transparent, which a JPEG could not keep.
    clear.fill(QColor(10, 120, 200, 90));
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(QColor(200, 120, 10));
    struct Case {
        const char* file;
        const QImage* picture;
        const char* format;
        const char* mime;
    };
    // Each file name disagrees with its content or at least does not help: a PNG named .jpg, one
    // without an ending, one in capitals, and a JPEG named .png.
    const Case cases[] = {
        {"foto.jpg", &clear, "PNG", "image/png"},
        {"foto", &clear, "PNG", "image/png"},
        {"foto.PNG", &clear, "PNG", "image/png"},
        {"foto.png", &photo, "JPG", "image/jpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = QString::fromStdString((folder / c.file).string());
        // The format is given explicitly, since Qt would otherwise choose it from the ending of
        // the file name.
        ASSERT_TRUE(c.picture->save(path, c.format));
        const app::VehicleAttachment kept = app::attachmentOf(path, true, {});
        EXPECT_EQ(kept.mime, c.mime);
        const core::Bytes bytes = kept.bytes();
        // Decodes the stored bytes again, so the check is about the picture itself and not only
        // about the kind noted beside it.
        const QImage back = QImage::fromData(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        ASSERT_FALSE(back.isNull());
        // The JPEG case has no transparency to compare, so its pixel is not checked.
        if (std::string(c.mime) == "image/png") {
            EXPECT_EQ(qAlpha(back.pixel(5, 5)), 90) << "the transparency was lost";
        }
        std::filesystem::remove(folder / c.file);
    }
    std::filesystem::remove_all(folder);
}
