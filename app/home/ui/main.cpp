// The application library's entry: the host loads "app.so" and calls it
// with the engine and the command-line arguments (which the application
// does not read).
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>

#include "app/reports/ui/mirror_pdf.h"
#include "app/shell/app_info.h"
#include "app/i18n/app_language.h"
#include "app/shell/tax_office_field.h"
#include "app/shell/ui/event_failures.h"
#include "app/shell/ui/log_categories.h"
#include "app/home/ui/accounting_app.h"
#include "core/log.h"
#include "platform/engine/engine.h"

namespace {

// Platform facilities register one after the other, each in its own guard:
// a failure is reported and the others still register.
void registerPlatformFacilities() {
    const std::pair<const char*, std::function<void()>> facilities[] = {
        {"file_selector", [] {}},   // Qt file dialogs, in-process
        {"image_picker", [] {}},    // Qt image reader, in-process
        {"package_info", [] {}},    // version from the build
        {"path_provider", [] {}},   // Qt standard paths
        {"url_launcher", [] {}},    // QDesktopServices
    };
    for (const auto& [name, registration] : facilities) {
        try {
            registration();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: registration failed: %s\n", name, e.what());
        }
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) QWidget* tolvek_app_main(engine::Engine* engine,
                                                                           const std::vector<std::string>*) {
    app::routeCoreLogToQt();
    app::showEventFailures(QCoreApplication::instance());
    registerPlatformFacilities();
    // A data file that cannot be read leaves out only what it holds: the
    // program starts on the rest and says which files failed.
    // The translation tables are read while the rest starts: Portuguese,
    // the language until the data folder's is known, needs none of them.
    std::shared_future<std::vector<std::string>> unreadableTables;
    std::vector<std::string> unreadable;
    if (engine) {
        const std::filesystem::path& assets = engine->project().assetsPath;
        unreadableTables = app::AppLanguage::loadTablesInBackground(assets);
        try {
            app::loadTaxOffices(assets);
        } catch (const std::exception&) {
            core::logCaught("tolvek.shell", "reading the tax office list");
            unreadable.push_back("tax_offices/offices.json");
        }
        app::setReportAssetsFolder(assets);
        for (std::string& file : app::loadAppInfoPages(assets)) unreadable.push_back(std::move(file));
    }
    auto* root = new app::AccountingApp();
    if (engine) {
        root->setMessenger(&engine->messenger());
        root->home()->setAssetsPath(engine->project().assetsPath);
    }
    root->home()->session().opening().setUnreadableFiles([unreadableTables, unreadable = std::move(unreadable)] {
        std::vector<std::string> files;
        if (unreadableTables.valid()) {
            for (const std::string& file : unreadableTables.get()) files.push_back("i18n/" + file);
        }
        files.insert(files.end(), unreadable.begin(), unreadable.end());
        return files;
    });
    return root;
}
