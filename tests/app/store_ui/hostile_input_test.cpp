// The backup page's password questions, each field given the values a user
// may type or paste, saved with Return and dismissed with Escape: nothing
// throws out of a handler, and a password the page cannot take keeps the
// question open with what was typed, saying why under its field.
#include <gtest/gtest.h>

#include <filesystem>

#include <QCheckBox>
#include <QTest>

#include "app/i18n/app_language.h"
#include "app/store/backup_archive.h"
#include "app/store/backup_save_native.h"
#include "app/store/ui/backup_page.h"
#include "core/civil_time.h"
#include "support/counting_runner.h"
#include "support/data_root.h"
#include "support/hostile_input.h"
#include "support/qt_app.h"

namespace {

namespace fs = std::filesystem;

TEST(HostileInput, TheBackupPasswordQuestionsTakeOrRefuseEveryValueAndKeepWhatWasTyped) {
    qtApp();
    app::AppLanguage::select("pt");
    TempDataRoot root{"backup-hostile"};
    const fs::path file = root.path() / "protegido.rovezidurera";
    app::saveBackupFile(file, "protegido.rovezidurera",
                        app::BackupArchive(core::DateTime::nowUtc(), {}).encrypt("correta1"));
    CountingRunner home;
    // The save chooser is cancelled: a password taken ends at the file.
    app::BackupPage page(home.context(), false,
                         {[](QWidget*, const QString&) { return QString(); },
                          [&](QWidget*) { return QString::fromStdString(file.string()); }});
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.busy(); }, 60000));
    HostileChecks checks{true, true, [](QDialog& dialog) {
                             if (auto* use = dialog.findChild<QCheckBox*>("backup-use-password")) use->setChecked(true);
                         }};
    const auto press = [&](const char* name) {
        return [&page, name] {
            page.findChild<QPushButton*>(name)->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !page.busy(); }, 60000));
        };
    };
    const TranslationTables tables;
    const auto pass = [&](const char* language) {
        app::AppLanguage::select(language);
        HostileLog log;
        hostilePass("backup password", press("backup-save"), log, checks);
        hostilePass("restore password", press("backup-restore"), log, checks);
        return log;
    };
    const HostileLog log = pass("pt");
    const HostileLog japanese = pass("ja");
    app::AppLanguage::select("pt");
    log.print();
    EXPECT_EQ(log.fields.at("backup password"), (std::set<std::string>{"backup-password", "backup-password-repeat"}));
    EXPECT_EQ(log.fields.at("restore password"), (std::set<std::string>{"backup-password"}));
    expectTranslated(log, japanese);
    EXPECT_EQ(log.dialogs, static_cast<int>(2 * hostileValues().size())) << "every question was met";
    EXPECT_FALSE(app::Ledger(root.folder()).readBackupDate()) << "no backup was written without its file";
    EXPECT_EQ(log.failedEvents + japanese.failedEvents, 0);
}

} // namespace
