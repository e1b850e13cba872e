// The vehicle form and the forms of a vehicle's operations, each field given
// the values a user may type or paste: nothing throws out of a handler, and
// each form either saves what it can read or stays open saying why.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <QWidget>

#include "app/i18n/app_language.h"
#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"
#include "app/vehicles/ui/vehicle_forms.h"
#include "app/vehicles/ui/vehicles_page.h"
#include "app/vehicles/vehicle_ledger.h"
#include "core/crypto.h"
#include "support/hostile_input.h"
#include "support/manual_timers.h"
#include "support/qt_app.h"

namespace {

namespace fs = std::filesystem;

TEST(HostileInput, TheVehicleFormTakesOrRefusesEveryValue) {
    qtApp();
    app::AppLanguage::select("pt");
    // The random id gives each run a folder of its own, so records left by an earlier run cannot
    // change the result.
    const fs::path root = fs::temp_directory_path() / ("vehicle-hostile-" + core::newRandomId());
    fs::create_directories(root);
    {
        // The inner block ends the window, the runner and the ledger before the folder under them
        // is removed.
        app::Ledger ledger{root};
        std::optional<app::Ledger> open{ledger};
        // There is no home window here whose books must be read again, so the callback reports
        // them as shown at once.
        app::BackgroundRunner runner{open, [](std::function<void()> shown) { shown(); }, {}};
        QWidget window;
        HostileLog log;
        hostilePass("vehicle form", [&] {
            app::showVehicleForm(&window, ledger, runner, ledger.readFinance(), std::nullopt);
            // Lets the background work of a save end within its own pass, so a late failure is
            // logged under the form that caused it.
            finishWorkers();
        }, log);
        // A car in stock, bought in March, for the forms of its operations.
        app::Vehicle car;
        car.id = "veiculo-" + std::string(32, 'a') + ".json";
        car.name = "Prius 2019";
        car.purpose = app::VehiclePurpose::resale;
        app::Entry purchase;
        // The id is derived from the car and the kind of operation, so the purchase can be found
        // again without being searched for.
        purchase.id = app::VehicleLedger::vehicleOperationId(car.id, "purchase");
        purchase.description = "Compra • " + car.name;
        purchase.amount = 1'000'000;
        purchase.date = core::DateTime::local(2026, 3, 1, 10);
        purchase.vehicleId = car.id;
        purchase.vehicleKind = "purchase";
        purchase.vehicleStockCost = true;
        purchase.category = "仕入金額";
        // The purchase and its car go to the store in one call, so the forms below start from a
        // car that is already in stock.
        app::VehicleLedger(ledger).saveVehicleOperations({purchase}, {}, {car});
        for (const char* kind : {"cost", "sale", "service", "disposal"}) {
            hostilePass(std::string("vehicle ") + kind, [&] {
                app::showVehicleOperationForm(&window, runner, car, kind, ledger.readFinance(), ledger.readEntries());
                finishWorkers();
            }, log);
        }
        log.print();
        // One set of fields for the vehicle form and one for each of the four kinds of operation.
        // A form that did not open would leave its entry out.
        EXPECT_EQ(log.fields.size(), 5u);
        EXPECT_EQ(log.failedEvents, 0);
    }
    std::error_code ignored;
    // The error_code form does not throw, so a folder that cannot be removed does not fail the
    // test.
    fs::remove_all(root, ignored);
}

// The vehicles page: every value pasted into its search leaves the field
// as typed and the page listing; its guide and its delete question, met from
// the keyboard, close on Escape and delete nothing.
TEST(HostileInput, TheVehiclesPageSearchAndItsQuestionsTakeEveryValue) {
    qtApp();
    app::AppLanguage::select("pt");
    const fs::path root = fs::temp_directory_path() / ("vehicles-page-hostile-" + core::newRandomId());
    fs::create_directories(root);
    {
        app::Ledger ledger{root};
        std::optional<app::Ledger> open{ledger};
        app::BackgroundRunner runner{open, [](std::function<void()> shown) { shown(); }, {}};
        ManualTimers timers;
        app::Vehicle car;
        car.id = "veiculo-" + std::string(32, 'b') + ".json";
        car.name = "Corolla 2018";
        car.purpose = app::VehiclePurpose::resale;
        // Saved without any operation, so nothing but the Escape keeps this car from being deleted
        // further down.
        app::VehicleLedger(ledger).saveVehicle(car);
        app::VehiclesPage page({&open, &runner, {}, nullptr, &timers}, [] {});
        page.resize(1000, 800);
        page.show();
        // The page reads its vehicles in the background; until that reading ends it has nothing to
        // list.
        page.waitForReload();
        HostileLog log;
        auto* search = page.findChild<QLineEdit*>("vehicles-search");
        ASSERT_NE(search, nullptr);
        for (const QString& value : hostileValues()) {
            SCOPED_TRACE(value.left(20).toStdString());
            // The search belongs to the page and not to a dialog, so it is entered in the log by
            // hand. It is the single entry counted at the end; the guide and the delete question
            // add none.
            log.fields["vehicles search"].insert("vehicles-search");
            EXPECT_NO_THROW(pasteInto(search, value));
            // The field may alter a pasted value, so the text it shows right after the paste is
            // what must survive the reload, not the value itself.
            const QString typed = search->text();
            EXPECT_NO_THROW(page.waitForReload());
            // The same pointer means the same widget: a rebuilt field would lose the caret and the
            // focus while the user types.
            EXPECT_EQ(page.findChild<QLineEdit*>("vehicles-search"), search) << "the field is kept";
            EXPECT_EQ(search->text(), typed) << "what was typed stays";
        }
        // The last value would otherwise still filter the list when the car is selected below.
        pasteInto(search, QString());
        page.waitForReload();
        const HostileChecks keys{true, true, {}};
        hostilePass("vehicles guide", [&] { page.findChild<QAbstractButton*>("vehicles-guide")->click(); }, log, keys);
        page.select(car.id);
        hostilePass("vehicle delete", [&] { page.findChild<QAbstractButton*>("vehicle-delete")->click(); }, log, keys);
        finishWorkers();
        log.print();
        EXPECT_EQ(log.fields.size(), 1u);
        EXPECT_EQ(app::VehicleLedger(ledger).readVehicles().size(), 1u) << "Escape deletes nothing";
        // The guide and the delete question are each opened once for every value, hence twice the
        // number of values.
        EXPECT_EQ(log.dialogs, static_cast<int>(2 * hostileValues().size())) << "every question was met";
        EXPECT_EQ(log.failedEvents, 0);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

} // namespace
