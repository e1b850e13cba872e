// The intent journal of a multi-record commit: a writer killed at each step
// of the journal leaves, after the next section, either the data as it was,
// byte for byte, or the whole change; a commit moves the change marks that
// the polls and sync compare.

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/store/discarded_folders.h"
#include "app/store/ledger.h"
#include "app/store/record_folder_changes.h"
#include "app/store/record_intent.h"
#include "app/store/record_transaction.h"
#include "app/store/transaction_ahead.h"
#include "core/text.h"
#include "ledger_test_support.h"

namespace {

using app::Ledger;
using app::RecordTransaction;
using Step = app::record_intent::Step;
using namespace ledger_test;
namespace ahead = app::transaction_ahead;

std::string entryText(const std::string& description, std::int64_t amount) {
    return core::compactJson(entryRecord(description, amount, true, "2026-03-01T03:00:00.000Z"));
}

class RecordIntentTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (char digit : {'1', '2', '3'}) writeText(root() / entryName(digit), entryText(std::string(1, digit), 100));
        writeText(root() / ".sync-state.json", R"({"peers":[]})");
    }

    const fs::path& root() const { return temp_.path(); }
    Ledger ledger() const { return Ledger(root()); }

    // The change every case makes: one record rewritten, one added, one removed.
    static void change(RecordTransaction& transaction) {
        transaction.put(entryName('2'), entryText("two, changed", 200));
        transaction.put(entryName('4'), entryText("four", 400));
        fs::remove(transaction.workFolder() / entryName('3'));
    }

    std::map<std::string, std::string> changed(std::map<std::string, std::string> data) const {
        data[entryName('2')] = entryText("two, changed", 200);
        data[entryName('4')] = entryText("four", 400);
        data.erase(entryName('3'));
        return data;
    }

    // Everything in the root but the lock, the work folders and the folder lock.
    std::set<std::string> leftovers() const {
        std::set<std::string> names;
        for (const std::string& name : fileNames(root())) {
            if (core::endsWith(name, ".tmp") || name == app::record_intent::kIntentName) names.insert(name);
        }
        return names;
    }

    // A child commits the change and is killed (kill -9) right after the step.
    void commitKilledAt(Step step) const {
        const pid_t child = ::fork();
        if (child == 0) {
            RecordTransaction transaction(root());
            change(transaction);
            transaction.commit([step](Step reached) {
                if (reached == step) ::raise(SIGKILL);
            });
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

private:
    TempFolder temp_;
};

TEST_F(RecordIntentTest, AWriterKilledAtEachStepLeavesTheOldDataOrTheWholeChange) {
    const struct {
        Step step;
        bool changes;
        const char* what;
    } steps[] = {
        {Step::staged, false, "the new files staged beside their targets"},
        {Step::intended, true, "the intent written"},
        {Step::firstRenamed, true, "one rename made of two"},
        {Step::applied, true, "every rename and removal made"},
        {Step::finished, true, "the intent removed"},
    };
    for (const auto& row : steps) {
        SCOPED_TRACE(row.what);
        const std::map<std::string, std::string> before = snapshot(root());
        commitKilledAt(row.step);
        if (row.step == Step::firstRenamed) {
            // Half of it on the disk: what the recovery below completes.
            EXPECT_EQ(readJson(root() / entryName('2'))["amount"], 200);
            EXPECT_FALSE(fs::exists(root() / entryName('4')));
        }
        // The opening of the next start.
        ledger().removeCrashLeftovers();
        std::map<std::string, std::string> after = snapshot(root());
        after.erase("lancamentos.lock");
        std::map<std::string, std::string> expected = row.changes ? changed(before) : before;
        expected.erase("lancamentos.lock");
        EXPECT_EQ(after, expected);
        EXPECT_TRUE(leftovers().empty());
        // The killed writer's work folder goes in the background: done
        // before this row's folders are cleared by hand.
        app::discarded_folders::waitIdle();
        // Back to the start for the next row.
        for (const auto& [name, text] : before) {
            if (name != "lancamentos.lock") writeText(root() / name, text);
        }
        fs::remove(root() / entryName('4'));
        for (const auto& item : fs::directory_iterator(root())) {
            if (item.is_directory()) fs::remove_all(item.path());
        }
    }
}

TEST_F(RecordIntentTest, AnyNextSectionFinishesAnIntentLeftBehindOnce) {
    commitKilledAt(Step::firstRenamed);
    // Another writer of the books, without the opening's clean-up.
    ledger().saveBusiness({"Oficina", std::nullopt, app::Usage::commercial});
    EXPECT_FALSE(fs::exists(root() / app::record_intent::kIntentName));
    EXPECT_EQ(readJson(root() / entryName('4'))["amount"], 400);
    EXPECT_FALSE(fs::exists(root() / entryName('3')));
    EXPECT_EQ(readText(root() / ".sync-state.json"), R"({"peers":[]})");
    EXPECT_EQ(ledger().readEntries().size(), 3u);
    // Finished once: a second section changes nothing more.
    const std::map<std::string, std::string> done = snapshot(root());
    app::RecordFolder(root()).exclusive([] {});
    EXPECT_EQ(snapshot(root()), done);
}

TEST_F(RecordIntentTest, AnIntentThatIsNotForTheActiveFolderOrUnreadableIsDroppedWithItsTemporaries) {
    const std::map<std::string, std::string> data = snapshot(root());
    const std::string id = hexId('a');
    const std::string staged = entryName('2') + "." + id + ".tmp";
    const struct {
        const char* what;
        std::string intent;
    } cases[] = {
        {"another folder", R"({"id":")" + id + R"(","folder":".restore-)" + hexId('b') + R"(","put":[")" + entryName('2') +
                               R"("],"remove":[]})"},
        {"a path instead of a name", R"({"id":")" + id + R"(","folder":"","put":["../)" + entryName('2') +
                                         R"("],"remove":[]})"},
        {"cut in the middle", R"({"id":")" + id + R"(","folder":"","pu)"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        writeText(root() / staged, entryText("never intended", 9));
        writeText(root() / app::record_intent::kIntentName, row.intent);
        ledger().removeCrashLeftovers();
        EXPECT_TRUE(leftovers().empty());
        std::map<std::string, std::string> now = snapshot(root());
        now.erase("lancamentos.lock");
        std::map<std::string, std::string> expected = data;
        expected.erase("lancamentos.lock");
        EXPECT_EQ(now, expected);
    }
}

// Polls compare the store's change mark, and sync the folder's change
// notices: a commit through the journal moves both.
TEST_F(RecordIntentTest, ACommitMovesTheChangeMarkAndTheFolderChangeNotices) {
    for (std::size_t threshold : {std::size_t(1), std::size_t(1'000'000)}) {
        SCOPED_TRACE(threshold == 1 ? "large book" : "small book");
        ahead::waitIdle();
        const std::size_t before = ahead::threshold();
        ahead::setThreshold(threshold);
        const std::string mark = ledger().changeMark();
        const std::uint64_t cursor = app::folder_changes::since(root(), 0).cursor;
        {
            RecordTransaction transaction(root());
            transaction.put(entryName('1'), entryText("one, again", 100 + static_cast<std::int64_t>(threshold)));
            transaction.commit();
        }
        EXPECT_NE(ledger().changeMark(), mark);
        const auto changes = app::folder_changes::since(root(), cursor);
        EXPECT_GT(changes.cursor, cursor);
        EXPECT_TRUE(changes.everything || !changes.names.empty());
        ahead::waitIdle();
        ahead::setThreshold(before);
    }
}

} // namespace
