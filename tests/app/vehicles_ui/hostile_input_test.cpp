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
#include "app/vehicles/vehicle_ledger.h"
#include "core/crypto.h"
#include "support/hostile_input.h"
#include "support/qt_app.h"

namespace {

namespace fs = std::filesystem;

TEST(HostileInput, TheVehicleFormTakesOrRefusesEveryValue) {
    qtApp();
    app::AppLanguage::select("pt");
    const fs::path root = fs::temp_directory_path() / ("vehicle-hostile-" + core::newRandomId());
    fs::create_directories(root);
    {
        app::Ledger ledger{root};
        std::optional<app::Ledger> open{ledger};
        app::BackgroundRunner runner{open, [](std::function<void()> shown) { shown(); }, {}};
        QWidget window;
        HostileLog log;
        hostilePass("vehicle form", [&] {
            app::showVehicleForm(&window, ledger, runner, ledger.readFinance(), std::nullopt);
            finishWorkers();
        }, log);
        // A car in stock, bought in March, for the forms of its operations.
        app::Vehicle car;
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
        app::VehicleLedger(ledger).saveVehicleOperations({purchase}, {}, {car});
        for (const char* kind : {"cost", "sale", "service", "disposal"}) {
            hostilePass(std::string("vehicle ") + kind, [&] {
                app::showVehicleOperationForm(&window, runner, car, kind, ledger.readFinance(), ledger.readEntries());
                finishWorkers();
            }, log);
        }
        log.print();
        EXPECT_EQ(log.fields.size(), 5u);
        EXPECT_EQ(log.failedEvents, 0);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

} // namespace
