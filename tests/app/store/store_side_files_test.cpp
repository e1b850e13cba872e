// The files the store keeps beside the records (the sync journals, the lock,
// the device links, the generations of vehicle operations, the temporaries
// of replacements) held to the records' rules: never a link followed, never
// a special file waited on, always durable, cleaned after a crash only where
// provably the store's own, and never a record written that cannot be read.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <csignal>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/i18n/refusal.h"
#include "app/store/ledger.h"
#include "app/store/plain_files.h"
#include "app/store/record_transaction.h"
#include "app/store/sync_state.h"
#include "app/store/transaction_ahead.h"
#include "core/civil_time.h"
#include "core/errors.h"
#include "core/text.h"
#include "ledger_test_support.h"

namespace {

using app::Ledger;
using namespace ledger_test;

const std::string kStoreSideFilesLink = hexId('7');

std::string entryText(const std::string& description) {
    return core::compactJson(entryRecord(description, 1000, true, "2026-03-01T03:00:00.000Z"));
}

app::Entry expense(std::string description) {
    app::Entry entry;
    entry.description = std::move(description);
    entry.amount = 5;
    entry.date = core::DateTime::parse("2026-03-02T03:00:00.000Z");
    return entry;
}

// Runs the action in a child process and tells how it ended: its exit code,
// or nothing when it was still running after the limit (it is then killed).
// A call that blocks for good cannot hang the test this way.
template <class F>
std::optional<int> inChild(F&& action, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 0;
        try {
            code = action();
        } catch (...) {
            code = 100;
        }
        ::_exit(code);
    }
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return std::nullopt;
        }
        ::usleep(10'000);
    }
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::optional<int>(-1);
}

std::string osReasonOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const core::FileSystemException& e) {
        return e.osError();
    }
    return "(done)";
}

class StoreSideFiles : public ::testing::Test {
protected:
    void SetUp() override {
        writeText(root() / entryName('a'), entryText("own"));
        writeText(outside() / "victim.txt", "the user's own file\n");
    }
    fs::path root() const { return temp_.path() / "data"; }
    fs::path outside() const { return temp_.path() / "outside"; }
    Ledger ledger() const { return Ledger(root()); }
    std::string victim() const { return readText(outside() / "victim.txt"); }

private:
    TempFolder temp_;
};

const std::string kStateJournal = ".sync-state.json.journal";
const std::string kAckJournal =
    "enviados-unificados-" + core::wifiFingerprint("enviados-unificados-" + kStoreSideFilesLink).substr(0, 32) + ".json.journal";

void confirmOne(const Ledger& ledger) {
    ledger.sync().confirmSyncRecord(kStoreSideFilesLink, entryName('a'), hexId('b') + hexId('c'));
}

void removeJournals(const fs::path& root) {
    for (const std::string& name : {kStateJournal, kAckJournal}) fs::remove(root / name);
}

// A link under a journal's name is refused for reading and for writing: the
// file it points at is never truncated or written with sync lines.
TEST_F(StoreSideFiles, ASyncJournalThatIsALinkIsRefusedAndItsTargetUntouched) {
    for (const std::string& journal : {kStateJournal, kAckJournal}) {
        SCOPED_TRACE(journal);
        fs::create_symlink(outside() / "victim.txt", root() / journal);
        EXPECT_EQ(osReasonOf([&] { ledger().sync().nextSyncRecords(kStoreSideFilesLink, {}, 10); }), "is a link");
        if (journal == kAckJournal) {
            EXPECT_EQ(osReasonOf([&] { confirmOne(ledger()); }), "is a link");
        }
        EXPECT_EQ(victim(), "the user's own file\n");
        removeJournals(root());
    }
    // Without the links everything works again.
    EXPECT_EQ(ledger().sync().nextSyncRecords(kStoreSideFilesLink, {}, 10).size(), 1u);
}

// A named pipe under a journal's name is refused at once: nothing waits for
// its other end while holding the folder's lock, so the other writers go on.
TEST_F(StoreSideFiles, ASyncJournalThatIsAPipeIsRefusedWithoutBlockingTheFolder) {
    auto refusedAsSpecial = [](const std::function<void()>& call) {
        return [call] {
            try {
                call();
            } catch (const core::FileSystemException& e) {
                return e.osError() == "not a regular file" ? 0 : 1;
            }
            return 2;
        };
    };
    for (const std::string& journal : {kStateJournal, kAckJournal}) {
        SCOPED_TRACE(journal);
        ASSERT_EQ(::mkfifo((root() / journal).c_str(), 0644), 0);
        // The offers write the state's journal and only look at the
        // acknowledgements' (a pipe is empty to a look); confirming writes
        // the acknowledgements'. Each call ends at once either way.
        const bool state = journal == kStateJournal;
        EXPECT_EQ(inChild(refusedAsSpecial([&] { ledger().sync().nextSyncRecords(kStoreSideFilesLink, {}, 10); })),
                  std::optional<int>(state ? 0 : 2));
        EXPECT_EQ(inChild(refusedAsSpecial([&] { confirmOne(ledger()); })), std::optional<int>(state ? 2 : 0));
        const auto writer = inChild([&] {
            ledger().addEntry(expense("after"));
            return 0;
        });
        EXPECT_EQ(writer, std::optional<int>(0));
        removeJournals(root());
    }
}

// A record file that is a link is left out of the offers as the books and
// the backup leave it out, and named so the status can say which.
TEST_F(StoreSideFiles, ALinkedRecordIsSkippedBySyncAndNamed) {
    writeText(outside() / "entry.json", entryText("outside"));
    fs::create_symlink(outside() / "entry.json", root() / entryName('b'));
    std::vector<std::string> skipped;
    const std::vector<app::SyncOffer> offers = ledger().sync().nextSyncRecords(kStoreSideFilesLink, {}, 10, &skipped);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers.front().name, entryName('a'));
    EXPECT_EQ(skipped, std::vector<std::string>{entryName('b')});
    EXPECT_EQ(ledger().sync().nextSyncRecords(kStoreSideFilesLink, {}, 10).size(), 1u);
}

// The lock file is created only as a plain file in the folder: a dangling
// link under its name never creates its target outside.
TEST_F(StoreSideFiles, TheLockNeverCreatesOrOpensAFileThroughALink) {
    auto write = [&] { ledger().addEntry(expense("locked")); };
    fs::create_symlink(outside() / "created-through-the-lock", root() / "lancamentos.lock");
    EXPECT_EQ(osReasonOf(write), "is a link");
    EXPECT_FALSE(fs::exists(outside() / "created-through-the-lock"));

    fs::remove(root() / "lancamentos.lock");
    fs::create_symlink(outside() / "victim.txt", root() / "lancamentos.lock");
    EXPECT_EQ(osReasonOf(write), "is a link");
    EXPECT_EQ(victim(), "the user's own file\n");

    fs::remove(root() / "lancamentos.lock");
    ASSERT_EQ(::mkfifo((root() / "lancamentos.lock").c_str(), 0644), 0);
    EXPECT_EQ(inChild([&] { return osReasonOf(write) == "not a regular file" ? 0 : 1; }), std::optional<int>(0));
    EXPECT_EQ(ledger().readEntries().size(), 1u); // nothing was written meanwhile
}

// The device links go through the one durable replace: whole, readable by
// the owner alone, and no temporary left beside them.
TEST_F(StoreSideFiles, TheDeviceLinksAreReplacedWholeAndOwnerOnly) {
    app::SyncLink link = {{"link", kStoreSideFilesLink}, {"side", "a"}, {"usage", "commercial"}, {"profile", "Oficina"}};
    ledger().sync().addSyncLink(link);
    app::setLinkValue(link, "profile", "Oficina 2");
    ledger().sync().addSyncLink(link);
    const fs::path file = root() / "vinculos-unificados.json";
    ASSERT_TRUE(app::isPlainFile(file));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::vector<app::SyncLink> links = ledger().sync().readSyncLinks(true);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(app::linkValue(links.front(), "profile"), "Oficina 2");
    for (const auto& item : fs::directory_iterator(root())) {
        EXPECT_FALSE(core::endsWith(item.path().filename().string(), ".tmp")) << item.path();
    }
}

// Run in a process of its own under strace by the test below.
TEST(StoreSideFilesTraced, DISABLED_AddsADeviceLink) {
    const char* folder = std::getenv("TOLVEK_TRACED_FOLDER");
    ASSERT_NE(folder, nullptr);
    Ledger(folder).sync().addSyncLink({{"link", kStoreSideFilesLink}, {"side", "a"}, {"usage", "commercial"}});
}

// The device links are made durable as the records are: after the rename
// that puts the new file in place, its folder is flushed too, or a power
// cut can bring the old links back.
TEST_F(StoreSideFiles, TheDeviceLinksFolderIsFlushedAfterTheRename) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace here";
    fs::create_directories(root());
    const fs::path log = root().parent_path() / "trace.log";
    // The leak check of a sanitizer build cannot run under a tracer.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 TOLVEK_TRACED_FOLDER='" + root().string() + "' strace -f -y -qq -o '" + log.string() +
                                "' -e trace=rename,renameat,renameat2,fsync,fdatasync /proc/" +
                                std::to_string(::getpid()) +
                                "/exe --gtest_also_run_disabled_tests "
                                "--gtest_filter=StoreSideFilesTraced.DISABLED_AddsADeviceLink >/dev/null 2>&1";
    const int traced = std::system(command.c_str());
    if (traced != 0 && !fs::exists(log)) GTEST_SKIP() << "strace cannot trace here";
    ASSERT_EQ(traced, 0);
    const std::string trace = readText(log);
    const std::size_t renamed = trace.find("vinculos-unificados.json\") = 0");
    ASSERT_NE(renamed, std::string::npos) << trace;
    const std::string folderFlush = "<" + root().string() + ">)";
    EXPECT_NE(trace.find(folderFlush, renamed), std::string::npos) << trace;
}

// The opening removes the temporaries of the store's own replacements and
// leaves every other "<name>.<hex>.tmp", which may be another program's.
TEST_F(StoreSideFiles, TheOpeningRemovesOnlyTheStoresOwnTemporaries) {
    const std::string tmp = "." + hexId('9') + ".tmp";
    const std::vector<std::string> ours = {entryName('b') + tmp, "empresa.json" + tmp, "fiscal-2026.json" + tmp,
                                           ".sync-state.json" + tmp, "vinculos-unificados.json" + tmp,
                                           "enviados-unificados-" + kStoreSideFilesLink + ".json" + tmp};
    const std::vector<std::string> theirs = {"relatorio.pdf" + tmp, "notas.txt" + tmp, "lancamento-1.json" + tmp};
    for (const std::string& name : ours) writeText(root() / name, "half");
    for (const std::string& name : theirs) writeText(root() / name, "the user's");
    ledger().removeCrashLeftovers();
    for (const std::string& name : ours) EXPECT_FALSE(fs::exists(root() / name)) << name;
    for (const std::string& name : theirs) EXPECT_EQ(readText(root() / name), "the user's") << name;
}

// Vehicle operations of earlier versions switched generations, and those
// killed right after their switch left the generation they replaced behind;
// the opening keeps the active one and the one it replaced, and prunes the
// rest with everything inside. Vehicle operations killed after their commit
// now leave no generation at all.
TEST_F(StoreSideFiles, TheOpeningPrunesTheGenerationsOfKilledVehicleOperations) {
    namespace ahead = app::transaction_ahead;
    ahead::waitIdle();
    const std::size_t threshold = ahead::threshold();
    ahead::setThreshold(1);
    // A chain left by killed operations of an earlier version.
    std::string previous;
    for (char digit : {'1', '2', '3', '4'}) {
        const std::string name = ".restore-" + hexId(digit);
        writeText(root() / name / entryName('c'), entryText(std::string("round ") + digit));
        for (const auto& item : fs::directory_iterator(root())) {
            if (item.is_regular_file() && core::startsWith(item.path().filename().string(), "lancamento-") &&
                item.path().filename() != entryName('c')) {
                fs::copy_file(item.path(), root() / name / item.path().filename());
            }
        }
        writeText(root() / name / ".vehicle-operation", previous);
        previous = name;
    }
    writeText(root() / ".active-generation", previous);
    for (int round = 0; round < 3; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            app::RecordTransaction transaction(root());
            transaction.put(entryName('c'), entryText("round " + std::to_string(round + 5)));
            transaction.commit();
            ::raise(SIGKILL);
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    ahead::setThreshold(threshold);
    auto generations = [&] {
        std::set<std::string> names;
        for (const auto& item : fs::directory_iterator(root())) {
            const std::string name = item.path().filename().string();
            if (app::RecordFolder::isGenerationName(name)) names.insert(name);
        }
        return names;
    };
    const std::string restored = ".restore-" + hexId('e'); // a restore's, not a vehicle operation's
    writeText(root() / restored / entryName('d'), entryText("restored earlier"));
    ASSERT_EQ(generations().size(), 5u) << "the commits made no generation of their own";
    const fs::path active = ledger().directory();
    ASSERT_EQ(active.filename().string(), previous);
    const std::string kept = readText(active / ".vehicle-operation");

    ledger().removeCrashLeftovers();
    EXPECT_EQ(generations(), (std::set<std::string>{active.filename().string(), kept, restored}));
    EXPECT_EQ(ledger().readEntries().size(), 2u);
    EXPECT_EQ(readJson(active / entryName('c')).at("description"), "round 7");
}

// What the reader would refuse is never written: a record larger than the
// largest the store reads back is refused before anything reaches the disk.
TEST_F(StoreSideFiles, ARecordTooLargeToReadBackIsRefusedOnWrite) {
    ledger().readEntries();
    ledger().readContacts(); // the lock and the contacts' marker exist before
    const auto before = snapshot(root());
    app::Entry entry = expense(std::string(app::recordFileLimit() + 1, 'x'));
    entry.contact = "Cliente novo"; // refused before the contact is added too
    try {
        ledger().addEntry(entry);
        ADD_FAILURE() << "an entry too large to read back was written";
    } catch (const app::Refusal& e) {
        EXPECT_TRUE(core::startsWith(e.message(), "O arquivo lancamento-")) << e.message();
    }
    EXPECT_EQ(snapshot(root()), before);
    EXPECT_EQ(ledger().readEntries().size(), 1u);
}

} // namespace
