// The vehicle form, each field given the values a user may type or paste:
// nothing throws out of a handler, and the form either saves what it can
// read or stays open saying why.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <QWidget>

#include "app/i18n/app_language.h"
#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"
#include "app/vehicles/ui/vehicle_forms.h"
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
        log.print();
        EXPECT_EQ(log.fields.size(), 1u);
        EXPECT_EQ(log.failedEvents, 0);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

} // namespace
