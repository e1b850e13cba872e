/*
 * Checks the rules around a backup file: its suggested name, the write that leaves a single file,
 * the size limit on reading, the password messages and the record counts. The tests that touch the
 * disk each make a folder of their own and go through saveBackupFile and readBackupFile; the
 * others pass values and compare the result. The expected messages are Portuguese and no test here
 * selects a language, so they rest on the language in force when the tests run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/i18n/refusal.h"
#include "app/store/backup_page_rules.h"
#include "app/store/backup_save_native.h"
#include "core/crypto.h"
#include "core/errors.h"

namespace fs = std::filesystem;

namespace {

// Owns a folder for the length of one test. The destructor removes it with all it holds, also when
// a failed assertion or an exception ends the test early, and the random id keeps tests running at
// the same time apart.
class BackupPageTempFolder {
public:
    BackupPageTempFolder() : path_(fs::temp_directory_path() / ("backup-rules-" + core::newRandomId())) {
        fs::create_directories(path_);
    }
    ~BackupPageTempFolder() {
        // With the error code a failed removal is ignored. The throwing overload would end the
        // whole test run, since an exception cannot leave a destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Counts direct children only, files and folders alike; what lies inside a subfolder is not
// counted.
std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

} // namespace

TEST(BackupPageRules, SuggestedNameIsTheUtcInstantWithoutFractions) {
    // The 123 milliseconds are dropped, and the colons of the time become hyphens, since Windows
    // refuses colons in file names.
    EXPECT_EQ(app::backupFileName(core::DateTime::utc(2026, 3, 1, 9, 15, 30, 123)),
              "Tolvek-Revavade-2026-03-01T09-15-30Z.rovezidurera");
    // A local instant is named by its UTC time (Tokyo is 9 hours ahead).
    EXPECT_EQ(app::backupFileName(core::DateTime::local(2026, 3, 1, 9, 0, 0)),
              "Tolvek-Revavade-2026-03-01T00-00-00Z.rovezidurera");
}

TEST(BackupPageRules, WritingLeavesOnlyTheChosenFile) {
    BackupPageTempFolder folder;
    const fs::path target = folder.path() / "copia.rovezidurera";
    // The name given second differs from the target's own, so a count of one also shows that
    // nothing stays in the folder under that name.
    app::saveBackupFile(target, "Tolvek-Revavade-x.rovezidurera", core::Bytes{1, 2, 3});
    EXPECT_EQ(entriesIn(folder.path()), 1u);
    EXPECT_EQ(app::readBackupFile(target), (core::Bytes{1, 2, 3}));

    // A target that cannot be replaced (a non-empty folder) fails and leaves
    // no temporary folder behind.
    const fs::path blocked = folder.path() / "pasta";
    fs::create_directories(blocked / "dentro");
    EXPECT_ANY_THROW(app::saveBackupFile(blocked, "b.rovezidurera", core::Bytes{4}));
    // The two are the file saved first and the blocked folder itself.
    EXPECT_EQ(entriesIn(folder.path()), 2u);
}

TEST(BackupPageRules, AFileAboveTheLimitIsRefusedBeforeReading) {
    BackupPageTempFolder folder;
    const fs::path big = folder.path() / "grande.rovezidurera";
    { std::ofstream(big, std::ios::binary) << "x"; }
    // Stretches the one-byte file to a single byte past the limit without the test having to build
    // that content in memory.
    fs::resize_file(big, app::BackupArchive::maxFileBytes + 1);
    try {
        // Must throw: FAIL ends the test if it returns, and an exception of another type passes
        // the catch and fails the test too.
        app::readBackupFile(big);
        FAIL() << "no refusal";
    } catch (const app::Refusal& e) {
        EXPECT_EQ(e.message(), "O backup ultrapassa 64 MB.");
    }
    // The limit is inclusive: a file of exactly maxFileBytes is read whole.
    fs::resize_file(big, app::BackupArchive::maxFileBytes);
    EXPECT_EQ(app::readBackupFile(big).size(), app::BackupArchive::maxFileBytes);
    EXPECT_THROW(app::readBackupFile(folder.path() / "nada"), core::FileSystemException);
}

TEST(BackupPageRules, PasswordChecks) {
    struct Case {
        bool creating;
        std::string password;
        std::optional<std::string> problem;
    };
    // The minimum length holds only when creating is true, so "12345" is refused there and
    // accepted otherwise, while an empty password is refused both ways. Length is counted in code
    // points: five emoji are 20 bytes and still too short.
    const std::vector<Case> cases{
        {true, "", "Informe a senha."},
        {false, "", "Informe a senha."},
        {true, "12345", "Use pelo menos 6 caracteres."},
        {false, "12345", std::nullopt},
        {true, "123456", std::nullopt},
        // Six code points outside the BMP (twelve UTF-16 units, 24 bytes).
        {true, "😀😀😀😀😀😀", std::nullopt},
        {true, "😀😀😀😀😀", "Use pelo menos 6 caracteres."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(app::backupPasswordProblem(c.creating, c.password), c.problem);
    }
    EXPECT_EQ(app::backupRepeatProblem("segredo", "segredo"), std::nullopt);
    EXPECT_EQ(app::backupRepeatProblem("segredo", "Segredo"), "As senhas não são iguais.");
}

TEST(BackupPageRules, CountsIncludeDeletedRecordsByName) {
    const app::RecordSet records{{"lancamento-a.json", "{\"wifiDeleted\":true}"},
                                 {"lancamento-b.json", "{}"},
                                 {"contato-c.json", "{}"},
                                 {"atividade-local-d.json", "{}"},
                                 {"empresa.json", "{}"}};
    const app::BackupCounts counts = app::backupCounts(records);
    // The record marked wifiDeleted counts like the other, giving 2, because the name decides and
    // not the content. The company record falls in none of the three counts.
    EXPECT_EQ(counts.entries, 2u);
    EXPECT_EQ(counts.contacts, 1u);
    EXPECT_EQ(counts.activities, 1u);
}
