// The asset editor, the use history and the exchange relief, each field
// given the values a user may type or paste: nothing throws out of a
// handler, and each dialog either takes what it can read or stays open
// saying why.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include <QWidget>

#include "app/assets/ui/asset_editor.h"
#include "app/assets/ui/asset_relief_dialog.h"
#include "app/assets/ui/asset_use_history_dialog.h"
#include "app/i18n/app_language.h"
#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"
#include "core/crypto.h"
#include "support/hostile_input.h"
#include "support/qt_app.h"

namespace app {
namespace {

namespace fs = std::filesystem;

TEST(HostileInput, TheAssetEditorAndTheUseHistoryTakeOrRefuseEveryValue) {
    qtApp();
    AppLanguage::select("pt");
    const fs::path root = fs::temp_directory_path() / ("asset-hostile-" + core::newRandomId());
    fs::create_directories(root);
    {
        Ledger ledger{root};
        auto parent = std::make_unique<QWidget>();
        HostileLog log;
        hostilePass("asset editor", [&] {
            AssetEditorInputs inputs;
            inputs.ledger = &ledger;
            inputs.year = 2026;
            inputs.onSave = [](const FixedAsset&, bool) {};
            openAssetEditor(parent.get(), std::move(inputs));
        }, log);
        hostilePass("use history", [&] { editAssetUseHistory(parent.get(), {}); }, log);
        const FixedAsset land = FixedAsset::fromJson(core::Json{
            {"id", "bem-" + std::string(32, 'a') + ".json"}, {"name", "Terreno"}, {"kind", "land"}, {"cost", 10'000'000},
            {"purchaseDate", "2018-04-01"}, {"useDate", "2018-04-01"}, {"life", 1}, {"method", "none"},
            {"confirmed", true}});
        ledger.saveAsset(land);
        std::optional<Ledger> open{ledger};
        BackgroundRunner runner{open, [](std::function<void()> shown) { shown(); }, {}};
        hostilePass("exchange relief", [&] {
            showAssetRelief(parent.get(), {land}, {}, {}, runner, land);
            finishWorkers();
        }, log);
        log.print();
        EXPECT_EQ(log.fields.size(), 3u);
        EXPECT_EQ(log.failedEvents, 0);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

} // namespace
} // namespace app
