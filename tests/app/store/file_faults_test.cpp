// A disk that fills or fails at any one call of a record write or a restore:
// the caller is told why, the books open as they were (or, once the new
// files were renamed into place, whole as they became), and no temporary or
// unfinished generation is left behind.

#include <cstring>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "app/store/backup_repository.h"
#include "app/store/crash_leftovers.h"
#include "app/store/ledger.h"
#include "app/store/record_folder.h"
#include "core/errors.h"
#include "core/text.h"
#include "ledger_test_support.h"
#include "support/failing_file_system.h"

namespace {

using namespace ledger_test;
using tests::DiskFault;
using tests::FailingFileSystem;
using tests::FileFault;

// Keyed by name, so two record sets compare equal whatever order they list their records in.
std::map<std::string, std::string> asMap(const app::RecordSet& records) { return {records.begin(), records.end()}; }

// Temporaries and generation folders anywhere under the root, but the active one.
std::vector<std::string> leftovers(const fs::path& root) {
    // After a restore the active folder can itself be a ".restore-" one, so it has to be known
    // before the walk to avoid being reported as a leftover.
    const fs::path active = app::RecordFolder(root).directory();
    std::vector<std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const std::string name = item.path().filename().string();
        if (item.is_directory() && core::startsWith(name, ".restore-") && item.path() != active) found.push_back(name);
        if (app::isReplacementTemporary(name) || core::endsWith(name, ".tmp")) found.push_back(name);
    }
    return found;
}

// What the caller is told: the system's reason for the failed call.
std::string reasonFor(DiskFault fault) { return std::strerror(fault == DiskFault::ioError ? EIO : ENOSPC); }

// Only a FileSystemException carrying the system's own reason and a path passes. Another exception
// type leaves this function and fails the test. A missing exception is recorded without stopping,
// so the caller's checks of the disk still run.
void expectRefused(const std::function<void()>& run, DiskFault fault) {
    try {
        run();
        ADD_FAILURE() << "the failure was reported as success";
    } catch (const core::FileSystemException& e) {
        EXPECT_EQ(e.osError(), reasonFor(fault)) << e.what();
        EXPECT_FALSE(e.path().empty());
    }
}

// Writes straight to the disk and not through a FailingFileSystem, so the calls counted and struck
// later belong to the operation under test alone.
void fillBooks(const fs::path& root) {
    writeText(root / "empresa.json", R"({"name":"Loja Sol","usage":"commercial","logo":null})");
    writeText(root / entryName('1'), core::compactJson(entryRecord("Venda", 5000, true, "2026-01-04")));
    writeText(root / entryName('2'), core::compactJson(entryRecord("Compra", 700, false, "2026-01-05")));
}

TEST(FileFaults, ARecordWriteThatFailsLeavesTheRecordWholeAndNoTemporary) {
    const core::Json changed = entryRecord("Venda corrigida", 5100, true, "2026-01-04");
    const auto write = [&](const fs::path& root, app::FileSystem& files) {
        app::RecordFolder(root, files).write(entryName('1'), changed);
    };
    // Given no fault, this one only counts the calls of a run that succeeds. forEachFault then
    // takes its rows from those counts, so the clean run must do the same work as the failing
    // ones.
    FailingFileSystem counted;
    {
        TempFolder temp;
        fillBooks(temp.path());
        write(temp.path(), counted);
    }
    // Without a counted rename, the rows would not reach the case where the new record is already
    // in place.
    ASSERT_GT(counted.calls(tests::FileCall::rename), 0);

    const std::size_t rows = tests::forEachFault(counted, [&](const FileFault& fault) {
        SCOPED_TRACE(tests::describe(fault));
        // Each row starts from new books, so what one fault leaves behind cannot hide or cause a
        // failure in the next.
        TempFolder temp;
        fillBooks(temp.path());
        const std::string before = readText(temp.path() / entryName('1'));
        FailingFileSystem files(fault);
        expectRefused([&] { write(temp.path(), files); }, fault.fault);
        // Shows that the planned fault was really met, and the refusal did not come from something
        // else.
        EXPECT_TRUE(files.struck());
        // Before the rename the old record stands; after it the new one, whole.
        const std::string now = readText(temp.path() / entryName('1'));
        // A fault struck after the rename is still reported to the caller, yet the file then holds
        // the new text. A refused write therefore does not prove that the old record remains.
        EXPECT_EQ(now, files.renamed() > 0 ? core::compactJson(changed) : before);
        // Opened without the failing file system, as a later start would be. The count is 2 either
        // way, since the write replaces entry 1 and adds none.
        EXPECT_EQ(app::Ledger(temp.path()).readEntries().size(), 2u);
        EXPECT_EQ(leftovers(temp.path()), std::vector<std::string>{});
    });
    RecordProperty("fault_rows", static_cast<int>(rows));
}

TEST(FileFaults, ARestoreThatFailsLeavesTheBooksOpeningWholeAndNoGeneration) {
    // Shares only empresa.json with the books filled in before, and with another company name
    // there. A mix of old and new records would thus match neither set.
    const app::RecordSet records = {
        {"empresa.json", R"({"name":"Loja Lua","usage":"commercial","logo":null})"},
        {entryName('3'), core::compactJson(entryRecord("Restaurado", 9, true, "2026-02-01"))},
        {entryName('4'), core::compactJson(entryRecord("Outro", 8, false, "2026-02-02"))},
    };
    const core::Bytes recovery = {'o', 'l', 'd'};
    // Only the restore itself goes through the failing file system. The current records passed as
    // the second argument are read by a Ledger that is not given it.
    const auto restore = [&](const fs::path& root, app::FileSystem& files) {
        const app::RecordFolder folder(root, files);
        app::RestoreOptions options;
        options.recoveryBytes = recovery;
        app::BackupRepository(folder).restoreRecords(records, app::Ledger(root).backupRecords(), options);
    };
    FailingFileSystem counted;
    {
        TempFolder temp;
        fillBooks(temp.path());
        restore(temp.path(), counted);
        // The clean run must restore exactly these records; otherwise the rows below would compare
        // against a result the restore never gives.
        ASSERT_EQ(asMap(app::Ledger(temp.path()).backupRecords()), asMap(records));
    }

    const std::size_t rows = tests::forEachFault(counted, [&](const FileFault& fault) {
        SCOPED_TRACE(tests::describe(fault));
        TempFolder temp;
        fillBooks(temp.path());
        const auto before = asMap(app::Ledger(temp.path()).backupRecords());
        FailingFileSystem files(fault);
        expectRefused([&] { restore(temp.path(), files); }, fault.fault);
        EXPECT_TRUE(files.struck());
        // The books open, as they were or wholly restored.
        const auto now = asMap(app::Ledger(temp.path()).backupRecords());
        // Either outcome is accepted, because the fault may strike before or after the restored
        // records become active. Anything that is not the old set must equal the restored one in
        // full.
        if (now != before) {
            EXPECT_EQ(now, asMap(records));
        }
        const fs::path kept = temp.path() / ".pre-restore.rovezidurera";
        // Depending on where the fault struck, the recovery file may not exist yet. If it does, it
        // must hold all three bytes given in recovery, not a part of them.
        if (fs::exists(kept)) {
            EXPECT_EQ(readText(kept), "old");
        }
        EXPECT_EQ(leftovers(temp.path()), std::vector<std::string>{});
    });
    RecordProperty("fault_rows", static_cast<int>(rows));
}

} // namespace
