// The store's change mark and the folder's changes since a cursor: what the
// polls of changes made elsewhere compare, and what sync offers from,
// instead of reading every record.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/store/finance.h"
#include "app/store/ledger.h"
#include "app/store/record_folder.h"
#include "app/store/record_folder_changes.h"
#include "app/store/transaction_folder.h"
#include "core/crypto.h"
#include "core/json.h"
#include "ledger_test_support.h"

namespace {

using app::Entry;
using app::Ledger;
using app::RecordFolder;
using namespace ledger_test;

// Runs the work in a child process and waits for it to end well.
void inAnotherProcess(const std::function<void()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 0;
        try {
            work();
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

Entry sampleEntry(const std::string& description) {
    Entry entry;
    entry.description = description;
    entry.amount = 1000;
    entry.isIncome = true;
    entry.date = core::DateTime::utc(2026, 3, 1, 3);
    return entry;
}

TEST(ChangeMark, ReadsLeaveItAndEveryKindOfWriteMovesIt) {
    const TempFolder folder(fastTemporaryBase());
    Ledger ledger(folder.path());
    const Entry first = ledger.addEntry(sampleEntry("Primeira"));

    std::string mark = ledger.changeMark();
    ledger.readEntries();
    ledger.readFinance();
    const Ledger::RecordSet records = ledger.backupRecords();
    ledger.backupStatus();
    EXPECT_EQ(ledger.changeMark(), mark) << "reading changes nothing";
    // The vehicle book keeps a work folder of linked records beside them.
    const fs::path work = folder.path() / app::newTransactionFolderName();
    fs::create_directory(work);
    for (const auto& file : fs::directory_iterator(ledger.directory())) {
        if (file.is_regular_file()) fs::create_hard_link(file.path(), work / file.path().filename());
    }
    fs::remove_all(work);
    EXPECT_EQ(ledger.changeMark(), mark) << "a transaction's work folder is no change of the records";

    Ledger otherWindow(folder.path());
    const struct {
        const char* what;
        std::function<void()> write;
    } writes[] = {
        {"an entry added", [&] { ledger.addEntry(sampleEntry("Segunda")); }},
        {"an entry written through another ledger of the same folder",
         [&] { otherWindow.addEntry(sampleEntry("Terceira")); }},
        {"an entry deleted", [&] { ledger.deleteEntry(first.id); }},
        {"a new generation made active", [&] { ledger.restoreRecords(ledger.backupRecords(), ledger.backupRecords()); }},
    };
    for (const auto& write : writes) {
        write.write();
        const std::string after = ledger.changeMark();
        EXPECT_NE(after, mark) << write.what;
        mark = after;
    }
}

TEST(ChangeMark, AWriteOfAnotherProcessMovesIt) {
    const TempFolder folder(fastTemporaryBase());
    Ledger ledger(folder.path());
    ledger.addEntry(sampleEntry("Primeira"));
    // Back-dated, so that the other process's write cannot fall within the
    // same tick of the folder's clock.
    fs::last_write_time(ledger.directory(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    const std::string mark = ledger.changeMark();

    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 0;
        try {
            Ledger(folder.path()).addEntry(sampleEntry("De outro processo"));
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(ledger.changeMark(), mark);
}

// The sync keeps its own state beside the records (links, the mesh, what
// was sent on each link); none of it is the books, so a screen holding the
// books must not take a write of it for a change and read them all again.
TEST(ChangeMark, TheSyncsOwnStateLeavesIt) {
    const TempFolder folder(fastTemporaryBase());
    Ledger ledger(folder.path());
    ledger.addEntry(sampleEntry("Primeira"));
    const std::string link(32, 'c');
    const std::string mark = ledger.changeMark();
    const auto cursor = app::folder_changes::since(ledger.directory(), 0).cursor;

    const struct {
        const char* what;
        std::function<void()> write;
    } writes[] = {
        {"a link saved", [&] { ledger.sync().addSyncLink({{"link", link}, {"side", "a"}, {"usage", "commercial"}}); }},
        {"the mesh saved", [&] { ledger.sync().saveSyncMesh(core::Json{{"devices", core::Json::array()}}); }},
        {"a record acknowledged on the link", [&] {
             const auto offer = ledger.sync().nextSyncRecord(link);
             ASSERT_TRUE(offer.has_value());
             ledger.sync().confirmSyncRecord(link, offer->name, core::wifiFingerprint(offer->envelope));
         }},
        {"the sync journals folded", [&] { ledger.sync().foldSyncJournals(); }},
    };
    for (const auto& write : writes) {
        write.write();
        EXPECT_EQ(ledger.changeMark(), mark) << write.what;
    }
    const app::FolderChanges changes = app::folder_changes::since(ledger.directory(), cursor);
    EXPECT_FALSE(changes.everything);
    EXPECT_EQ(changes.names, std::vector<std::string>{}) << "no record changed";
    // The books still move it.
    ledger.addEntry(sampleEntry("Segunda"));
    EXPECT_NE(ledger.changeMark(), mark);
}

// Every start saves the mesh it read: the same mesh leaves its file alone.
TEST(ChangeMark, AnUnchangedMeshIsNotRewritten) {
    const TempFolder folder(fastTemporaryBase());
    Ledger ledger(folder.path());
    const core::Json mesh{{"devices", core::Json::array({core::Json{{"id", "a1"}, {"name", "Escritório"}}})}};
    ledger.sync().saveSyncMesh(mesh);
    const fs::path file = folder.path() / ".sync-mesh.json";
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    ledger.sync().saveSyncMesh(mesh);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(ledger.sync().readSyncMesh(), mesh);

    core::Json moved = mesh;
    moved["devices"].push_back(core::Json{{"id", "b2"}, {"name", "Casa"}});
    ledger.sync().saveSyncMesh(moved);
    EXPECT_EQ(ledger.sync().readSyncMesh(), moved) << "a changed mesh is still saved";
}

// What a reader of the changes is told: the records written since its
// cursor, by this process or another, never the lock file that readers open
// nor the temporaries a replacement goes through; "everything" at the first
// reading and for a cursor the journal cannot vouch for.
TEST(FolderChanges, NameTheFilesWrittenSinceTheCursor) {
    const TempFolder temp(fastTemporaryBase());
    fs::create_directories(temp.path());
    const RecordFolder folder(temp.path());
    const app::FolderChanges first = app::folder_changes::since(temp.path(), 0);
    EXPECT_TRUE(first.everything);

    folder.write(entryName('1'), core::Json{{"description", "um"}});
    inAnotherProcess([&] { RecordFolder(temp.path()).write(entryName('2'), core::Json{{"description", "dois"}}); });
    // Readers open the lock file too, here and elsewhere.
    folder.readRecords("lancamento-");
    inAnotherProcess([&] { RecordFolder(temp.path()).readRecords("lancamento-"); });
    const app::FolderChanges second = app::folder_changes::since(temp.path(), first.cursor);
    EXPECT_FALSE(second.everything);
    EXPECT_GT(second.cursor, first.cursor);
    EXPECT_EQ(sorted(second.names), (std::vector<std::string>{entryName('1'), entryName('2')}));

    const app::FolderChanges none = app::folder_changes::since(temp.path(), second.cursor);
    EXPECT_FALSE(none.everything);
    EXPECT_TRUE(none.names.empty());
    EXPECT_EQ(none.cursor, second.cursor);
    EXPECT_TRUE(app::folder_changes::since(temp.path(), second.cursor + 1000).everything) << "a cursor from elsewhere";
}

// Every folder a process reads is watched through one queue of the system:
// a process with more folders than the system gives queues to a user still
// learns what changed in each one instead of being told "everything".
TEST(FolderChanges, ManyFoldersOfOneProcessAreEachWatched) {
    const TempFolder temp(fastTemporaryBase());
    constexpr int kFolders = 1100; // above the usual limit of 1024 queues
    std::vector<std::uint64_t> cursors;
    std::vector<std::string> marks;
    for (int i = 0; i < kFolders; ++i) {
        const fs::path path = temp.path() / std::to_string(i);
        fs::create_directories(path);
        cursors.push_back(app::folder_changes::since(path, 0).cursor);
        marks.push_back(RecordFolder(path).changeMark());
    }
    const fs::path last = temp.path() / std::to_string(kFolders - 1);
    writeText(last / entryName('3'), R"({"description":"tres"})");
    const app::FolderChanges changes = app::folder_changes::since(last, cursors.back());
    EXPECT_FALSE(changes.everything);
    EXPECT_EQ(changes.names, std::vector<std::string>{entryName('3')});
    EXPECT_NE(RecordFolder(last).changeMark(), marks.back());
    const fs::path before = temp.path() / std::to_string(kFolders - 2);
    EXPECT_EQ(RecordFolder(before).changeMark(), marks[kFolders - 2]) << "a folder nobody wrote";
    EXPECT_TRUE(app::folder_changes::since(before, cursors[kFolders - 2]).names.empty());
}

// A folder removed and made again under its name is another folder: a mark
// or cursor taken of the first never vouches for the second, even when no
// section of this process wrote either, and the second's changes are named.
TEST(FolderChanges, AFolderMadeAgainUnderItsNameIsNotTakenForTheOld) {
    const TempFolder temp(fastTemporaryBase());
    const fs::path path = temp.path() / "dados";
    writeText(path / entryName('4'), R"({"description":"antes"})");
    const RecordFolder folder(path);
    const std::uint64_t cursor = app::folder_changes::since(path, 0).cursor;
    const std::string mark = folder.changeMark();

    fs::remove_all(path);
    writeText(path / entryName('4'), R"({"description":"depois"})");
    EXPECT_NE(folder.changeMark(), mark);
    const app::FolderChanges anew = app::folder_changes::since(path, cursor);
    EXPECT_TRUE(anew.everything);
    // The new folder is watched in its turn.
    writeText(path / entryName('5'), R"({"description":"mais"})");
    EXPECT_EQ(app::folder_changes::since(path, anew.cursor).names, std::vector<std::string>{entryName('5')});
}

} // namespace
