// Multi-record transactions on a work folder: what the commit takes, what
// makes it refuse, and what the opening sweeps away after a crash.

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/store/ledger.h"
#include "app/store/record_intent.h"
#include "app/store/record_transaction.h"
#include "core/errors.h"
#include "ledger_test_support.h"

namespace {

using app::Ledger;
using app::RecordTransaction;
using namespace ledger_test;

// The other fields are fixed, so the same arguments give the same text and a test can compare a
// stored file with it byte for byte.
std::string entryTextRecordTransaction(const std::string& description, std::int64_t amount) {
    return core::compactJson(entryRecord(description, amount, true, "2026-03-01T03:00:00.000Z"));
}

// GoogleTest builds a new fixture for each test, so every one starts from three entries of amount
// 100 and a sync state in a temporary folder of its own.
class RecordTransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (char digit : {'1', '2', '3'}) writeText(root() / entryName(digit), entryTextRecordTransaction(std::string(1, digit), 100));
        writeText(root() / ".sync-state.json", R"({"peers":[]})");
    }

    const fs::path& root() const { return temp_.path(); }
    Ledger ledger() const { return Ledger(root()); }
    // Asked of the ledger each time instead of assumed to be the root, so a commit that switched
    // folders would show.
    fs::path active() const { return ledger().directory(); }

    // Looks only at the start of the name, so a folder with any ending after the prefix counts.
    std::vector<fs::path> transactionFolders() const {
        std::vector<fs::path> found;
        for (const auto& item : fs::directory_iterator(root())) {
            if (item.path().filename().string().rfind(".vehicle-transaction-", 0) == 0) found.push_back(item.path());
        }
        return found;
    }

private:
    TempFolder temp_;
};

TEST_F(RecordTransactionTest, TheCommitTakesTheChangesAndLeavesTheUntouchedFiles) {
    const fs::path before = active();
    struct stat untouched {};
    // Noted before the transaction starts, because equal text after the commit could not tell the
    // same file from a copy.
    ASSERT_EQ(::stat((before / entryName('1')).c_str(), &untouched), 0);
    {
        RecordTransaction transaction(root());
        // The sync state lies in the same folder but is not counted: only the three entries are
        // records.
        EXPECT_EQ(transaction.startingRecords().size(), 3u);
        transaction.put(entryName('2'), entryTextRecordTransaction("two, changed", 200));
        transaction.put(entryName('4'), entryTextRecordTransaction("four", 400));
        // A store operation on the work folder writes as on the data.
        Ledger(transaction.workFolder()).saveBusiness({"Oficina", std::nullopt, app::Usage::commercial});
        transaction.commit();
    }
    // The change lands in the active folder itself: no new generation.
    const fs::path after = active();
    EXPECT_EQ(after, before);
    // The exact set also catches a temporary left behind. The business file was never passed to
    // put: the commit found it in the work folder.
    EXPECT_EQ(fileNames(after), (std::set<std::string>{entryName('1'), entryName('2'), entryName('3'), entryName('4'),
                                                        "empresa.json", ".sync-state.json", "lancamentos.lock"}));
    EXPECT_EQ(readJson(after / entryName('2'))["amount"], 200);
    EXPECT_EQ(readJson(after / entryName('4'))["amount"], 400);
    EXPECT_EQ(readText(after / ".sync-state.json"), R"({"peers":[]})");
    // An untouched record is the very file it was, not a rewritten copy.
    struct stat now {};
    ASSERT_EQ(::stat((after / entryName('1')).c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, untouched.st_ino);
    EXPECT_EQ(readText(after / entryName('1')), entryTextRecordTransaction("1", 100));
    EXPECT_TRUE(transactionFolders().empty());
    EXPECT_FALSE(fs::exists(root() / app::record_intent::kIntentName));
    EXPECT_EQ(ledger().readEntries().size(), 4u);
}

// Each row changes record 2 in the work folder, then does one more thing that must make the commit
// throw. The rows share one folder and it is not reset, so what an earlier row wrote to the data
// is part of the next row's starting point.
TEST_F(RecordTransactionTest, RefusesWhenTheDataChangedMeanwhileOrAChangeIsNotARecord) {
    struct Case {
        const char* what;
        std::function<void(RecordTransaction&)> meanwhile;
    };
    const auto replaceInData = [this](char digit) {
        const app::RecordFolder folder(root());
        // Written under the folder's lock, as another writer of the store would do while the
        // transaction is open.
        folder.exclusive([&] { app::RecordFolder::replaceFile(active(), entryName(digit), entryTextRecordTransaction("elsewhere", 7)); });
    };
    const std::vector<Case> cases{
        {"a record the work left alone", [&](RecordTransaction&) { replaceInData('1'); }},
        {"the record the work changed", [&](RecordTransaction&) { replaceInData('2'); }},
        {"a record added", [&](RecordTransaction&) { ledger().saveBusiness({"X", std::nullopt, app::Usage::commercial}); }},
        {"a changed record that is not valid",
         [&](RecordTransaction& transaction) { transaction.put(entryName('3'), R"({"description":"no amount"})"); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        const fs::path before = active();
        {
            RecordTransaction transaction(root());
            transaction.put(entryName('2'), entryTextRecordTransaction("two, changed", 200));
            row.meanwhile(transaction);
            // Taken after the outside change, so the comparison below demands that the refused
            // commit keeps that change and adds nothing of its own.
            const std::map<std::string, std::string> data = snapshot(before);
            EXPECT_ANY_THROW(transaction.commit());
            EXPECT_EQ(active(), before);
            EXPECT_EQ(snapshot(before), data);
        }
        // Checked outside the inner block, once the transaction is destroyed: a refused commit
        // must not leave its work folder either.
        EXPECT_TRUE(transactionFolders().empty());
    }
}

// Sets or clears the flag that makes a file impossible to remove, even for
// the system's administrator; false where the file system has no such flag.
bool setImmutable(const fs::path& file, bool on) {
    // Opened for reading only, which is enough for these calls; a file already immutable could not
    // be opened for writing to clear the flag.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // The current flags are read first so that the others are kept, and when that read fails
    // nothing is set.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

TEST_F(RecordTransactionTest, ACommitStandsWhenTheCleanUpAfterItFails) {
    // The returned flag is worked out before the local transaction is destroyed, so the file is
    // already immutable when the destructor runs. The result tells whether the flag could be set.
    const auto commitAmount = [this](std::int64_t amount, bool stuck) {
        RecordTransaction transaction(root());
        transaction.put(entryName('1'), entryTextRecordTransaction("one", amount));
        transaction.put(entryName('7'), entryTextRecordTransaction("seven", amount));
        transaction.commit();
        // The work folder's removal after the commit fails.
        return stuck && setImmutable(transaction.workFolder() / entryName('7'), true);
    };
    EXPECT_NO_THROW(commitAmount(1, false));
    bool stuck = false;
    EXPECT_NO_THROW(stuck = commitAmount(2, true));
    // Setting the flag needs a file system that has it and a privilege that ordinary users lack;
    // without both there is no failed clean-up to test.
    if (!stuck) GTEST_SKIP() << "no immutable files here";
    EXPECT_EQ(transactionFolders().size(), 1u);
    // The record shares the stuck file: set free before it is replaced again.
    for (const fs::path& folder : transactionFolders()) setImmutable(folder / entryName('7'), false);
    // Amount 2 was committed although its work folder stayed, so this transaction starts from 2
    // and must end with 3 in both records and the old folder gone.
    EXPECT_NO_THROW(commitAmount(3, false)); // and a retry is no conflict
    EXPECT_EQ(readJson(active() / entryName('1'))["amount"], 3);
    EXPECT_EQ(readJson(active() / entryName('7'))["amount"], 3);
    EXPECT_TRUE(transactionFolders().empty());
}

TEST_F(RecordTransactionTest, TheOpeningRemovesTheFolderOfAKilledTransactionAndNothingElse) {
    const pid_t child = ::fork();
    if (child == 0) {
        // SIGKILL cannot be caught and runs no destructors, so the work folder stays on the disk
        // with record 5 in it, uncommitted.
        RecordTransaction transaction(root());
        transaction.put(entryName('5'), entryTextRecordTransaction("half done", 5));
        ::raise(SIGKILL);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Tells a death by the signal from a normal exit, which would mean the kill never happened.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(transactionFolders().size(), 1u);
    const fs::path killed = transactionFolders().front();

    // Not the store's, or not provably a leftover: they stay.
    const fs::path oddName = root() / ".vehicle-transaction-notours";
    writeText(oddName / "x.json", "{}");
    // The name has the form of a work folder, but the folder inside it is what must keep it from
    // being removed.
    const fs::path withFolder = root() / (".vehicle-transaction-" + hexId('f'));
    fs::create_directories(withFolder / "inside");
    const std::map<std::string, std::string> data = snapshot(active());
    RecordTransaction running(root()); // removes the killed one too; start again below
    // Puts the killed folder back under its old name, so that the clean-up below meets a leftover
    // and a running transaction side by side.
    writeText(killed / entryName('5'), entryTextRecordTransaction("half done", 5));

    ledger().removeCrashLeftovers();
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(oddName / "x.json"));
    EXPECT_TRUE(fs::exists(withFolder / "inside"));
    // The running transaction's folder has the same prefix as the killed one, yet must survive
    // with its copy of the data.
    EXPECT_TRUE(fs::exists(running.workFolder() / entryName('1')));
    EXPECT_EQ(snapshot(active()), data);
    running.put(entryName('6'), entryTextRecordTransaction("six", 6));
    running.commit();
    // The three starting entries and record 6 make four; record 5 of the killed transaction never
    // reached the data.
    EXPECT_EQ(ledger().readEntries().size(), 4u);
}

} // namespace
