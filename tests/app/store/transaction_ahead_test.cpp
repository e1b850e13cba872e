// Transactions over large sets: the work folder kept for the next one, and
// a next transaction that starts from that folder exactly as from the data,
// whatever changed in between.

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/store/asset_repository.h"
#include "app/store/contact.h"
#include "app/store/discarded_folders.h"
#include "app/store/fixed_asset.h"
#include "app/store/ledger.h"
#include "app/store/record_transaction.h"
#include "app/store/transaction_ahead.h"
#include "app/store/transaction_folder.h"
#include "app/store/transaction_folder_name.h"
#include "core/errors.h"
#include "core/text.h"
#include "ledger_test_support.h"

namespace {

using app::Ledger;
using app::RecordTransaction;
using namespace ledger_test;
namespace ahead = app::transaction_ahead;
namespace discarded = app::discarded_folders;

// The instant is fixed, so two texts differ only by description and amount, and the same arguments
// give the same text.
std::string entryTextTransactionAhead(const std::string& description, std::int64_t amount) {
    return core::compactJson(entryRecord(description, amount, true, "2026-03-01T03:00:00.000Z"));
}

// Gives each test its own folder with three entries of amount 100. The threshold belongs to the
// process and not to the folder, so it is saved here and put back in TearDown; a test may change
// it freely in between.
class TransactionAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Work still running in the background from an earlier test must end before the threshold
        // is read and changed beneath it.
        ahead::waitIdle();
        before_ = ahead::threshold();
        ahead::setThreshold(1); // every set counts as large here
        for (char digit : {'1', '2', '3'}) writeText(root() / entryName(digit), entryTextTransactionAhead(std::string(1, digit), 100));
    }
    void TearDown() override {
        // The wait comes first: background work may still be using the folder, which temp_ gives
        // up only after TearDown, and the threshold this test set.
        ahead::waitIdle();
        ahead::setThreshold(before_);
    }

    const fs::path& root() const { return temp_.path(); }
    // A new Ledger on each call, so active() asks for the data's directory anew and never answers
    // from before a commit.
    Ledger ledger() const { return Ledger(root()); }
    fs::path active() const { return ledger().directory(); }

    // Inside the data's section, as a writer beside the transaction.
    void inData(const std::function<void(const fs::path& active)>& change) const {
        // The directory is asked for inside the exclusive section, so the change goes to the
        // folder that is the data's at that moment.
        const app::RecordFolder folder(root());
        folder.exclusive([&] { change(folder.directory()); });
    }

    // A full reading of the data, keyed by name. The tests take it as the truth that a
    // transaction's starting records are held against.
    std::map<std::string, std::string> records() const {
        std::map<std::string, std::string> found;
        for (const auto& [name, text] : ledger().backupRecords()) found.emplace(name, text);
        return found;
    }

    static std::map<std::string, std::string> startingOf(const RecordTransaction& transaction) {
        const app::RecordSet starting = transaction.startingRecords();
        return {starting.begin(), starting.end()};
    }

    // Runs one whole transaction. The folder for the next one may still be in preparation when
    // this returns, so callers that count folders or take the spare call ahead::waitIdle() first.
    void commitAmount(char digit, std::int64_t amount) const {
        RecordTransaction transaction(root());
        transaction.put(entryName(digit), entryTextTransactionAhead(std::string(1, digit), amount));
        transaction.commit();
    }

    // As the process ends with a spare held: its index is written beside
    // its links and the folder let go. Answers the folder.
    fs::path endOfProcess() const {
        // Adopting takes the spare from this process, so a later transaction has to find the
        // folder on disk, as a new process would.
        std::optional<ahead::StartingWork> spare = ahead::adoptSpare(root(), active());
        EXPECT_TRUE(spare.has_value());
        // The failed expectation does not stop the helper; the empty path keeps the missing spare
        // from being dereferenced.
        if (!spare) return {};
        ahead::leaveForNextStart(*spare);
        return spare->folder;
    }

    std::size_t countNamed(std::string_view prefix) const {
        std::size_t count = 0;
        // Looks only at the direct children of the root and adds 1 for each matching name, whether
        // a file or a folder.
        for (const auto& item : fs::directory_iterator(root())) count += core::startsWith(item.path().filename().string(), prefix);
        return count;
    }

private:
    TempFolder temp_;
    std::size_t before_ = 0;
};

TEST_F(TransactionAheadTest, TheNextTransactionStartsFromThePreparedFolderAsFromTheData) {
    commitAmount('1', 200);
    ahead::waitIdle();
    ASSERT_EQ(countNamed(".vehicle-transaction-"), 1u); // the folder prepared for the next one

    // Changes beside the transactions: each must show in the next start.
    inData([&](const fs::path& data) {
        // One record replaced, one added and one removed, so the next start must hold 1 at 200, 2
        // at 22 and 7 at 7, with 3 gone.
        app::RecordFolder::replaceFile(data, entryName('2'), entryTextTransactionAhead("two elsewhere", 22));
        app::RecordFolder::replaceFile(data, entryName('7'), entryTextTransactionAhead("seven", 7));
        fs::remove(data / entryName('3'));
    });
    {
        RecordTransaction transaction(root());
        EXPECT_EQ(startingOf(transaction), records());
        // The work folder holds the data's records and nothing else.
        std::set<std::string> work = fileNames(transaction.workFolder());
        // The lock file lies in the work folder beside the records but is not one of them, so it
        // is taken out before the names are compared.
        work.erase(app::kTransactionRunningLock);
        EXPECT_EQ(work, (std::set<std::string>{entryName('1'), entryName('2'), entryName('7')}));
        // Changes a record that reached the work folder only through the other writer, so the
        // commit is tried on a followed change too.
        transaction.put(entryName('7'), entryTextTransactionAhead("seven", 70));
        transaction.commit();
    }
    EXPECT_EQ(readJson(active() / entryName('7'))["amount"], 70);
    EXPECT_EQ(readJson(active() / entryName('2'))["amount"], 22);
    EXPECT_EQ(readJson(active() / entryName('1'))["amount"], 200);
    EXPECT_FALSE(fs::exists(active() / entryName('3')));

    // The commits land in the data itself, and each leaves its work folder,
    // the data's own files again, to the next one.
    commitAmount('1', 300);
    // A second commit in a row, so that it starts from the folder the first one left behind.
    commitAmount('1', 400);
    ahead::waitIdle();
    EXPECT_EQ(countNamed(".restore-"), 0u);
    EXPECT_EQ(countNamed(".vehicle-transaction-"), 1u);
    {
        RecordTransaction transaction(root());
        EXPECT_EQ(startingOf(transaction), records());
        for (const auto& [name, text] : records()) {
            // Equivalent paths name the very same file, not an equal copy. A work folder that had
            // fallen back to copying records would pass the comparison above and fail here.
            EXPECT_TRUE(fs::equivalent(transaction.workFolder() / name, active() / name)) << name;
        }
    }
    // Entries 1, 2 and 7 remain.
    EXPECT_EQ(ledger().readEntries().size(), 3u);
}

// In each row the data changes while a transaction is open, so its commit must throw, leave the
// data as the other writer made it, and pass none of its own changes to the next transaction.
TEST_F(TransactionAheadTest, ARefusedTransactionLeavesNothingOfItsWorkToTheNext) {
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
    };
    // The first row touches entry 1, which the work never writes: a commit is refused for any of
    // these changes since its start, not only for a clash over the same record.
    const std::vector<Case> cases{
        {"a record the work left alone",
         [&] { inData([&](const fs::path& data) { app::RecordFolder::replaceFile(data, entryName('1'), entryTextTransactionAhead("x", 7)); }); }},
        {"the record the work changed",
         [&] { inData([&](const fs::path& data) { app::RecordFolder::replaceFile(data, entryName('2'), entryTextTransactionAhead("y", 8)); }); }},
        {"a record added", [&] { ledger().saveBusiness({"Oficina", std::nullopt, app::Usage::commercial}); }},
    };
    // Writes the same text SetUp wrote for entry 3, so the records stay as they were and only the
    // prepared folder is gained.
    commitAmount('3', 100); // a prepared folder to start from
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        ahead::waitIdle();
        const fs::path before = active();
        {
            RecordTransaction transaction(root());
            transaction.put(entryName('2'), entryTextTransactionAhead("two, changed", 200));
            // Entry 9 exists nowhere in the data, so finding it in the next work folder would show
            // that refused work had leaked.
            transaction.put(entryName('9'), entryTextTransactionAhead("nine", 900));
            row.meanwhile();
            // Taken after the other writer's change and before the commit, so the comparison
            // proves that the refusal keeps that change as well.
            const std::map<std::string, std::string> data = snapshot(before);
            EXPECT_ANY_THROW(transaction.commit());
            EXPECT_EQ(active(), before);
            EXPECT_EQ(snapshot(before), data);
        }
        // Opened only after the refused transaction has gone out of scope, when its folder can be
        // handed on.
        RecordTransaction next(root());
        EXPECT_EQ(startingOf(next), records());
        EXPECT_FALSE(fs::exists(next.workFolder() / entryName('9')));
    }
    // Three refused and three uncommitted transactions later there is still a single folder; they
    // do not pile up.
    EXPECT_EQ(countNamed(".vehicle-transaction-"), 1u);
}

TEST_F(TransactionAheadTest, AFolderKeptByAKilledProcessGoesAtTheOpening) {
    const std::map<std::string, std::string> data = records();
    const pid_t child = ::fork();
    // SIGKILL cannot be caught, so no destructor or exit handler of the child runs after it. The
    // _exit behind it ensures the child can never go on into the parent's checks.
    if (child == 0) {
        // Refused, so its folder is kept for the next one; then killed.
        { RecordTransaction transaction(root()); }
        ::raise(SIGKILL);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Confirms that the child died by a signal and did not exit normally, which would have been
    // another case.
    ASSERT_TRUE(WIFSIGNALED(status));
    // The folder must be there first, or the count of 0 after the cleanup would prove nothing.
    ASSERT_EQ(countNamed(".vehicle-transaction-"), 1u);

    ledger().removeCrashLeftovers();
    EXPECT_EQ(countNamed(".vehicle-transaction-"), 0u);
    EXPECT_EQ(records(), data);
    commitAmount('1', 200); // and the next transaction starts afresh
    EXPECT_EQ(readJson(active() / entryName('1'))["amount"], 200);
}

// The program ends with a spare held: the next start takes that very folder
// up, with whatever changed in the data meanwhile, instead of linking and
// reading every record again.
TEST_F(TransactionAheadTest, TheNextStartTakesUpTheSpareTheLastOneLeftAsItEnded) {
    commitAmount('1', 200);
    ahead::waitIdle();
    const fs::path left = endOfProcess();
    ASSERT_TRUE(fs::exists(left / app::kSpareIndexName));

    // Another writer while the program was not running.
    inData([&](const fs::path& data) {
        // The same three kinds of change as in the first test, but made while the folder lies on
        // disk and no process holds it.
        app::RecordFolder::replaceFile(data, entryName('2'), entryTextTransactionAhead("two elsewhere", 22));
        app::RecordFolder::replaceFile(data, entryName('7'), entryTextTransactionAhead("seven", 7));
        fs::remove(data / entryName('3'));
    });
    ledger().removeCrashLeftovers(); // the next start's opening leaves it alone
    // Discarded folders are removed in the background, so the check waits; a folder thrown away by
    // mistake would otherwise still seem to be there.
    discarded::waitIdle();
    ASSERT_TRUE(fs::exists(left / app::kSpareIndexName));
    {
        RecordTransaction transaction(root());
        // The same path shows that the folder was taken up and not made anew, which equal records
        // alone could not tell.
        EXPECT_EQ(transaction.workFolder(), left);
        // The index must be gone while the folder is in use: it describes the folder as it was
        // left, and the work is about to change it.
        EXPECT_FALSE(fs::exists(left / app::kSpareIndexName));
        EXPECT_EQ(startingOf(transaction), records());
        std::set<std::string> work = fileNames(transaction.workFolder());
        work.erase(app::kTransactionRunningLock);
        EXPECT_EQ(work, (std::set<std::string>{entryName('1'), entryName('2'), entryName('7')}));
        transaction.put(entryName('7'), entryTextTransactionAhead("seven", 70));
        transaction.commit();
    }
    EXPECT_EQ(readJson(active() / entryName('7'))["amount"], 70);
    EXPECT_EQ(readJson(active() / entryName('2'))["amount"], 22);
    EXPECT_EQ(countNamed(".vehicle-transaction-"), 1u);
}

// Killed at any moment of a spare's life, or of a removal: the next start
// reads the books as they were, its first transaction starts from exactly
// the data, and nothing of the old folder stays behind.
TEST_F(TransactionAheadTest, AKillAtAnyMomentOfTheWorkFolderLosesNothingAndLeavesNothing) {
    struct Case {
        const char* what;
        std::function<void()> kill;
    };
    // Takes the spare with its running lock still held; each row decides how it is let go.
    const auto spareInUse = [&] {
        std::optional<ahead::StartingWork> spare = ahead::adoptSpare(root(), active());
        EXPECT_TRUE(spare.has_value());
        return spare;
    };
    // No process dies here. Each row builds by hand what a kill at that moment leaves on disk, and
    // the loop then runs the same opening and transaction over it.
    const std::vector<Case> cases{
        {"while a transaction used it", [&] { spareInUse()->running.release(); }},
        {"while its index was written", [&] {
             const fs::path left = endOfProcess();
             // The content is whole but lies under the .tmp name only, so there is no index under
             // the name the next start looks for.
             fs::rename(left / app::kSpareIndexName, left / (std::string(app::kSpareIndexName) + ".tmp"));
         }},
        {"with its index cut short", [&] {
             const fs::path left = endOfProcess();
             const std::string whole = readText(left / app::kSpareIndexName);
             writeText(left / app::kSpareIndexName, whole.substr(0, whole.size() / 2));
         }},
        {"after a change of its own, as it ended", [&] {
             std::optional<ahead::StartingWork> spare = spareInUse();
             // The folder now holds entry 2 at 5 while the data has 100, and an index is still
             // written for it. Trusting that index would bring in an amount nobody committed; the
             // check for 100 below catches it.
             app::RecordFolder::replaceFile(spare->folder, entryName('2'), entryTextTransactionAhead("not committed", 5));
             ahead::leaveForNextStart(*spare);
         }},
        {"once a restore made another folder the data's", [&] {
             const fs::path left = endOfProcess();
             const std::string whole = readText(left / app::kSpareIndexName);
             // Replaces only the first line, up to the line break, and keeps the rest, so the
             // index is well formed but belongs to another data folder.
             writeText(left / app::kSpareIndexName, "elsewhere" + whole.substr(whole.find('\n')));
         }},
        {"halfway through removing a discarded folder", [&] {
             std::optional<ahead::StartingWork> spare = spareInUse();
             spare->running.release();
             const fs::path gone = root() / (std::string(app::kDiscardedTransactionPrefix) + hexId('d'));
             fs::rename(spare->folder, gone);
             // One record is already gone from the discarded folder, so the cleanup has to finish
             // a removal that was only begun.
             fs::remove(gone / entryName('1'));
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Gives each row a fresh spare and also sets entry 1 back from the 300 the previous row
        // committed.
        commitAmount('1', 200); // a spare held
        ahead::waitIdle();
        row.kill();
        // Read after the kill and before the cleanup, so any loss caused by the opening itself
        // shows.
        const std::map<std::string, std::string> data = records();

        ledger().removeCrashLeftovers();
        discarded::waitIdle();
        EXPECT_EQ(records(), data);
        EXPECT_EQ(countNamed(std::string(app::kDiscardedTransactionPrefix)), 0u);
        {
            RecordTransaction transaction(root());
            EXPECT_EQ(startingOf(transaction), data);
            transaction.put(entryName('1'), entryTextTransactionAhead("1", 300));
            transaction.commit();
        }
        EXPECT_EQ(readJson(active() / entryName('1'))["amount"], 300);
        EXPECT_EQ(readJson(active() / entryName('2'))["amount"], 100);
        discarded::waitIdle();
        // This one is the folder kept after the commit just made; a second would be the killed one
        // left behind.
        EXPECT_EQ(countNamed(".vehicle-transaction-"), 1u);
        EXPECT_EQ(countNamed(std::string(app::kDiscardedTransactionPrefix)), 0u);
    }
}

// The lookups a transaction starts with name what a full reading of the data
// would find, whether the folder was kept (and followed by its journals) or
// made afresh, after commits, writers beside them and a refused commit.
TEST_F(TransactionAheadTest, TheIndexFindsWhatAFullReadingOfTheDataFinds) {
    const std::string v1 = "veiculo-" + hexId('a') + ".json";
    const std::string v2 = "veiculo-" + hexId('b') + ".json";
    const std::string movement = "movimento-" + hexId('c') + ".json";
    const std::string contact = "contato-" + hexId('d') + ".json";
    const std::string group = hexId('e');
    const std::string assetA = "bem-" + hexId('f') + ".json";
    const std::string assetB = "bem-" + hexId('9') + ".json";
    // An asset paid by those entries, as the asset book writes it.
    const auto assetPaying = [](const std::string& id, std::vector<std::string> payments) {
        app::FixedAsset asset;
        asset.id = id;
        asset.name = "Bem";
        asset.kind = "computer";
        asset.cost = 100;
        asset.purchaseDate = core::CivilDate{std::chrono::year{2026}, std::chrono::month{1}, std::chrono::day{5}};
        asset.useDate = asset.purchaseDate;
        asset.life = 4;
        asset.purchaseEntryIds = std::move(payments);
        return core::compactJson(asset.toJson());
    };
    // An empty group leaves the field out altogether, so the entry has no trade group instead of
    // one with an empty name.
    const auto withFields = [](const std::string& description, const std::string& vehicle, const std::string& group) {
        core::Json record = entryRecord(description, 100, true, "2026-03-01T03:00:00.000Z");
        record["vehicleId"] = vehicle;
        record["vehicleKind"] = "cost";
        record["vehicleStockCost"] = false;
        record["usage"] = "commercial";
        if (!group.empty()) record["tradeGroup"] = group;
        return core::compactJson(record);
    };
    using Lookups = std::map<std::string, std::vector<std::string>>;
    // The contact is asked for in capitals with spaces around, while the record has "aninha" among
    // its aliases, so the index must match names as sameContactName does.
    const auto lookups = [&](const app::RecordIndex& index) {
        return Lookups{{"v1", index.entriesOfVehicle(v1)},
                       {"v2", index.entriesOfVehicle(v2)},
                       {"group", index.entriesOfTradeGroup(group)},
                       {"movements", index.movementsOfEntry(entryName('1'))},
                       {"contacts", index.contactsNamed(" ANINHA ")},
                       {"assets", index.assetsPaidBy(entryName('1'))},
                       {"entries", index.names("lancamento-")}};
    };
    const auto reading = [&] {
        // Every key is there from the start, so a lookup that finds nothing compares as an empty
        // list. The records come sorted by name and the lists are compared in order, so the index
        // must answer in name order too.
        Lookups found{{"v1", {}}, {"v2", {}}, {"group", {}}, {"movements", {}}, {"contacts", {}}, {"assets", {}}, {"entries", {}}};
        for (const auto& [name, text] : records()) {
            const core::Json record = core::parseObject(text);
            const auto has = [&](const char* key, const std::string& value) { return core::stringAt(record, key) == value; };
            if (core::startsWith(name, "lancamento-")) {
                found["entries"].push_back(name);
                if (has("vehicleId", v1)) found["v1"].push_back(name);
                if (has("vehicleId", v2)) found["v2"].push_back(name);
                if (has("tradeGroup", group)) found["group"].push_back(name);
            }
            if (core::startsWith(name, "movimento-") && has("entryId", entryName('1'))) found["movements"].push_back(name);
            if (core::startsWith(name, "bem-")) {
                const core::Json paid = record.value("purchaseEntryIds", core::Json::array());
                if (std::find(paid.begin(), paid.end(), core::Json(entryName('1'))) != paid.end()) found["assets"].push_back(name);
            }
            if (core::startsWith(name, "contato-")) {
                bool named = app::sameContactName(core::stringAt(record, "name").value_or(""), " ANINHA ");
                for (const core::Json& alias : record.value("aliases", core::Json::array())) {
                    named = named || app::sameContactName(alias.get<std::string>(), " ANINHA ");
                }
                if (named) found["contacts"].push_back(name);
            }
        }
        return found;
    };
    const auto beside = [&](const std::string& name, const std::string& text) {
        inData([&](const fs::path& data) { app::RecordFolder::replaceFile(data, name, text); });
    };
    // No set reaches SIZE_MAX, so the first round makes each folder afresh; with 1 they are kept.
    // The second round goes on from the records the first one left.
    for (const std::size_t threshold : {SIZE_MAX, std::size_t{1}}) {
        SCOPED_TRACE(threshold == 1 ? "kept" : "made afresh");
        ahead::setThreshold(threshold);
        beside(movement, core::compactJson(core::Json{{"entryId", entryName('1')}, {"amount", 5}}));
        beside(contact, core::compactJson(core::Json{{"name", "Ana"}, {"aliases", {"x", "aninha"}}, {"isCustomer", true}}));
        beside(assetA, assetPaying(assetA, {entryName('1'), entryName('3')}));
        {
            RecordTransaction transaction(root());
            EXPECT_EQ(lookups(transaction.index()), reading());
            transaction.put(entryName('1'), withFields("one", v1, group));
            transaction.put(entryName('2'), withFields("two", v1, ""));
            transaction.commit();
        }
        beside(entryName('2'), withFields("two", v2, group));
        beside(entryName('4'), withFields("four", v1, ""));
        beside(assetA, assetPaying(assetA, {entryName('3')}));
        beside(assetB, assetPaying(assetB, {entryName('1')}));
        inData([&](const fs::path& data) { fs::remove(data / contact); });
        {
            RecordTransaction transaction(root());
            // In the first round v1 now has entries 1 and 4, v2 has 2, the group has 1 and 2, only
            // assetB is paid by entry 1, and the contact is gone.
            EXPECT_EQ(lookups(transaction.index()), reading());
            transaction.put(entryName('1'), withFields("one", v2, ""));
            // The text differs between rounds because the first leaves "three" in the data;
            // writing the same again would change nothing and give the commit no reason to be
            // refused.
            beside(entryName('3'), withFields(threshold == 1 ? "three, kept" : "three", v2, ""));
            EXPECT_ANY_THROW(transaction.commit());
        }
        {
            RecordTransaction transaction(root());
            // The refused work had moved entry 1 to v2; the lookups must still find it under v1.
            EXPECT_EQ(lookups(transaction.index()), reading());
            transaction.put(entryName('1'), withFields("one", v2, ""));
            // The two assets trade places: entry 1 was paying for assetB and now pays for assetA,
            // so the index must both drop a link and add one.
            transaction.put(assetA, assetPaying(assetA, {entryName('1')}));
            transaction.put(assetB, assetPaying(assetB, {entryName('2')}));
            transaction.commit();
        }
        RecordTransaction last(root());
        // By now v1 has only entry 4, v2 has 1, 2 and 3, the group has only 2, and assetA alone is
        // paid by entry 1.
        EXPECT_EQ(lookups(last.index()), reading());
        EXPECT_EQ(startingOf(last), records());
    }
}

// An asset saved into the work folder takes from a payment what the other
// assets leave of it, whether they came with the starting records or the
// work wrote them, and whether the work was kept or made afresh.
TEST_F(TransactionAheadTest, AnAssetSavedInTheWorkSeesEveryAssetSharingItsPayment) {
    // Each of the four combinations gets its own digit, and so its own payment and assets, since
    // what earlier rounds wrote stays in the same root.
    char digit = '4';
    for (const std::size_t threshold : {SIZE_MAX, std::size_t{1}}) {
        for (const bool writtenByTheWork : {false, true}) {
            SCOPED_TRACE(std::string(threshold == 1 ? "kept" : "made afresh") +
                         (writtenByTheWork ? ", written by the work" : ", in the data"));
            ahead::setThreshold(threshold);
            const std::string payment = entryName(digit);
            writeText(root() / payment, core::compactJson(entryRecord("Máquina", 600, false, "2026-01-10T03:00:00.000Z")));
            const auto assetOf = [&](const std::string& id, std::int64_t cost) {
                app::FixedAsset asset;
                asset.id = id;
                asset.name = "Máquina";
                asset.kind = "machine";
                asset.cost = cost;
                asset.purchaseDate = core::CivilDate{std::chrono::year{2026}, std::chrono::month{1}, std::chrono::day{10}};
                asset.useDate = asset.purchaseDate;
                asset.life = 10;
                asset.purchaseEntryIds = {payment};
                return asset;
            };
            const app::FixedAsset first = assetOf("bem-" + hexId(digit) + ".json", 400);
            // Saved before the transaction opens, so the asset comes in with the starting records.
            if (!writtenByTheWork) ledger().saveAsset(first);
            RecordTransaction transaction(root());
            const app::RecordFolder work(transaction.workFolder());
            const app::AssetRepository assets(work);
            // The repository asks the transaction which assets share a payment. When the work
            // itself wrote the first asset, the records it started with cannot name it, so the
            // answer must cover the work's own writes too.
            const auto links = [&](const std::string& entryId) { return transaction.assetsPaidBy(entryId); };
            if (writtenByTheWork) assets.saveAsset(first, false, links);
            const app::FixedAsset second = assetOf("bem-" + std::string(31, 'b') + digit + ".json", 300);
            assets.saveAsset(second, false, links);
            const core::Json saved = app::RecordFolder::readRecord(transaction.workFolder() / second.id);
            // The payment is 600 and the first asset takes 400, so the second, costing 300, gets
            // only the 200 left. A missing allocation reads as 0 and fails the check.
            EXPECT_EQ(saved.at("purchaseAllocations").value(payment, std::int64_t{0}), 200);
            ++digit;
        }
    }
}

} // namespace
