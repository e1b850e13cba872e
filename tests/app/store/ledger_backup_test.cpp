/*
 * Takes data folders through backup and restore and checks both the records and the files around
 * them. backupRecords yields pairs of name and text; BackupArchive turns them into bytes and back,
 * and restoreRecords writes them into a new .restore- folder, which .active-generation then names.
 * The caller hands restoreRecords the set it read earlier, and a difference from the present data
 * stops the restore. Most refusal tests take a snapshot first and compare it afterwards, to show
 * that nothing moved. Fingerprints, reading views, sync files and the pruning of old generations
 * are covered as well.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/store/backup_archive.h"
#include "app/store/contact.h"
#include "app/store/ledger.h"
#include "core/civil_time.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "ledger_test_support.h"
#include "support/user_refusals.h"

namespace {

using app::BackupArchive;
using app::Ledger;
using core::Json;
using namespace ledger_test;

// Puts the pairs in name order, so that two sets compare by content whatever order they were
// listed in.
std::map<std::string, std::string> asMap(const Ledger::RecordSet& records) {
    return {records.begin(), records.end()};
}

// Directory iteration has no fixed order, so callers either count the names or sort them before
// comparing.
std::vector<std::string> generations(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(root)) {
        const std::string name = item.path().filename().string();
        if (item.is_directory() && core::startsWith(name, ".restore-")) names.push_back(name);
    }
    return names;
}

// A small but varied data folder: business, entries (one deleted), a contact,
// an activity, a fiscal year and files that are not records.
void fillBooks(const fs::path& root) {
    writeText(root / "empresa.json", R"({"name":"Loja Sol","usage":"commercial","logo":null})");
    writeText(root / entryName('1'), core::compactJson(entryRecord("Venda \"grande\"", 5000, true,
                                                                   "2026-01-04T15:00:00.000Z")));
    // A deleted entry is still a record: it must travel in the backup even though readEntries
    // leaves it out.
    Json deleted = entryRecord("Compra", 700, false, "2026-01-05T15:00:00.000Z");
    deleted["wifiDeleted"] = true;
    writeText(root / entryName('2'), core::compactJson(deleted));
    writeText(root / app::contactIdentity("Ana", true), R"({"name":"Ana","isCustomer":true,"wifiRevision":1})");
    writeText(root / ("atividade-local-" + hexId('4') + ".json"),
              R"({"id":"local-)" + hexId('4') +
                  R"(","portuguese":"Aula","japanese":"授業","isIncome":true,"example":"x","usage":"commercial"})");
    writeText(root / "fiscal-2026.json", R"({"rent":120000})");
    // From here on nothing may enter the record set: a settings file starting with a dot, an id in
    // capital letters, a name ending in .tmp, and a directory that bears a record's name.
    writeText(root / ".language.json", R"({"language":"ja"})");
    writeText(root / ("lancamento-" + std::string(32, 'A') + ".json"), "{}");
    writeText(root / (entryName('9') + "." + hexId('0') + ".tmp"), "{}");
    fs::create_directories(root / entryName('8'));
}

class BackupStore : public ::testing::Test {
protected:
    TempFolder folder;
    Ledger ledger{folder.path()};
};

TEST_F(BackupStore, TheRecordSetHoldsEveryRecordFileAndNothingElse) {
    fillBooks(folder.path());
    const auto records = asMap(ledger.backupRecords());
    std::vector<std::string> names;
    for (const auto& [name, text] : records) names.push_back(name);
    // The map hands the names out sorted, which is why this list can be compared in a fixed order.
    // Both entries are expected, the deleted one included.
    EXPECT_EQ(names, (std::vector<std::string>{"atividade-local-" + hexId('4') + ".json", app::contactIdentity("Ana", true),
                                               "empresa.json", "fiscal-2026.json", entryName('1'), entryName('2')}));
    EXPECT_EQ(records.at("fiscal-2026.json"), R"({"rent":120000})");
}

TEST_F(BackupStore, StatusFollowsTheLastConfirmedBackup) {
    // With no backup confirmed yet, even an empty folder counts as changed, and there is no date.
    Ledger::BackupStatus status = ledger.backupStatus();
    EXPECT_FALSE(status.hasData);
    EXPECT_TRUE(status.changed);
    EXPECT_FALSE(status.date);

    // The last two arguments are 8 milliseconds and 9 microseconds, so the file must end in
    // .008009Z. A writer that stopped at milliseconds would lose the 9 and the date read back
    // would differ.
    const core::DateTime when = core::DateTime::utc(2026, 3, 4, 5, 6, 7, 8, 9);
    // The records passed here are the ones the backup covered. The status later compares the
    // folder with them, not with whatever is there when the date is saved.
    ledger.saveBackupDate(when, ledger.backupRecords());
    status = ledger.backupStatus();
    EXPECT_FALSE(status.changed);
    ASSERT_TRUE(status.date);
    EXPECT_EQ(*status.date, when);
    EXPECT_EQ(readText(folder.path() / ".last-backup"), "2026-03-04T05:06:07.008009Z");

    writeText(folder.path() / "empresa.json", R"({"name":"Loja"})");
    status = ledger.backupStatus();
    EXPECT_FALSE(status.hasData); // the business record alone is no data
    EXPECT_TRUE(status.changed);

    writeText(folder.path() / entryName('1'), core::compactJson(entryRecord("x", 1, true, "2026-01-01")));
    ledger.saveBackupDate(when, ledger.backupRecords());
    EXPECT_TRUE(ledger.backupStatus().hasData);
    EXPECT_FALSE(ledger.backupStatus().changed);

    // A date file that cannot be parsed reads as no date instead of raising an error.
    writeText(folder.path() / ".last-backup", "não é data");
    EXPECT_FALSE(ledger.readBackupDate());
}

TEST(RecordsFingerprint, IgnoresListingOrderAndSeesEveryCharacter) {
    // The names are deliberately out of order, so the expected hash below matches only if the
    // fingerprint sorts them itself.
    const Ledger::RecordSet a = {{"b.json", "{\"x\":1}"}, {"a.json", "{\"y\":\"\\u00e9\"}"}};
    const Ledger::RecordSet reversed = {a[1], a[0]};
    Ledger::RecordSet changed = a;
    changed[0].second = "{\"x\":2}";
    EXPECT_EQ(Ledger::recordsFingerprint(a), Ledger::recordsFingerprint(reversed));
    EXPECT_NE(Ledger::recordsFingerprint(a), Ledger::recordsFingerprint(changed));
    // The hash of the compact object with the names sorted.
    EXPECT_EQ(Ledger::recordsFingerprint(a),
              core::wifiFingerprint(R"({"a.json":"{\"y\":\"\\u00e9\"}","b.json":"{\"x\":1}"})"));
    EXPECT_EQ(Ledger::recordsFingerprint({}), core::wifiFingerprint("{}"));

    // Every character the JSON writer escapes, and the ones it leaves alone,
    // hash exactly as the writer writes them.
    std::string controls;
    // All 32 control characters from 0x00 to 0x1f, the zero byte included, so a text cut at the
    // first zero would be noticed.
    for (char c = 0; c < 0x20; ++c) controls += c;
    // The sixth text holds a backslash followed by the letters u0000, not a zero character, so its
    // backslash has to be escaped again. The last one puts its only escaped character after 5000
    // plain ones, at the very end of a long run.
    const std::string texts[] = {"", controls, "\"\\/", "\x7f", "ação 日本 😀", "a\nb\tc\\u0000d", std::string(5000, 'x') + "\""};
    for (const std::string& text : texts) {
        const Ledger::RecordSet records = {{"z.json", "{}"}, {"a\"b.json", text}};
        // Built by hand in sorted order although the set lists z.json first. One name contains a
        // quote, so names have to be escaped just like texts.
        const std::string document = "{" + core::compactJson(Json("a\"b.json")) + ":" + core::compactJson(Json(text)) +
                                     "," + core::compactJson(Json("z.json")) + ":" + core::compactJson(Json("{}")) + "}";
        EXPECT_EQ(Ledger::recordsFingerprint(records), core::wifiFingerprint(document)) << core::toHex(text);
    }
    // The byte 0xff cannot occur in UTF-8, so there is no JSON text to hash and the call has to
    // throw.
    EXPECT_THROW(Ledger::recordsFingerprint({{"a.json", "\xff"}}), core::FormatException);
}

TEST_F(BackupStore, AReadingViewAnswersFromOneListingTakenWhenItWasMade) {
    writeText(folder.path() / "empresa.json", R"({"name":"Loja Sol","usage":"commercial","logo":null})");
    writeText(folder.path() / entryName('1'), core::compactJson(entryRecord("Venda", 5000, true, "2026-01-04T15:00:00.000Z")));
    // The link's target is a valid entry under a name that is no record's. Only the link itself
    // can therefore be the reason why nothing is read through it.
    writeText(folder.path() / "outra-pasta.json", core::compactJson(entryRecord("Ligada", 9, true, "2026-01-05")));
    // A link under a record's name is never a record, for either reading.
    fs::create_symlink(folder.path() / "outra-pasta.json", folder.path() / entryName('2'));
    const auto entryIds = [](const std::vector<app::Entry>& entries) {
        std::set<std::string> ids;
        for (const app::Entry& entry : entries) ids.insert(entry.id);
        return ids;
    };
    const auto same = [](const Ledger::BackupStatus& a, const Ledger::BackupStatus& b) {
        return a.changed == b.changed && a.hasData == b.hasData && a.date == b.date;
    };

    // Compares the view with a direct reading in both states: first with no backup, when changed
    // is true, then with one just confirmed, when it is false.
    for (const bool backedUp : {false, true}) {
        if (backedUp) ledger.saveBackupDate(core::DateTime::utc(2026, 3, 4), ledger.backupRecords());
        const Ledger view = ledger.readingView();
        // Each reading goes through a new copy of the view, so a copy must give the same answers
        // as the ledger it was taken from.
        EXPECT_EQ(entryIds(Ledger(view).readEntries()), entryIds(ledger.readEntries()));
        EXPECT_EQ(entryIds(ledger.readEntries()), (std::set<std::string>{entryName('1')}));
        EXPECT_TRUE(same(Ledger(view).backupStatus(), ledger.backupStatus())) << backedUp;
        EXPECT_EQ(Ledger(view).backupStatus().changed, !backedUp);
    }

    // Written after the view was taken: the view keeps what it listed.
    Ledger view = ledger.readingView();
    writeText(folder.path() / entryName('3'), core::compactJson(entryRecord("Nova", 1, true, "2026-02-01")));
    // The view still counts one entry and sees no change since the backup, while the ledger itself
    // finds two entries and a change.
    EXPECT_EQ(view.readEntries().size(), 1u);
    EXPECT_TRUE(view.backupStatus().hasData);
    EXPECT_FALSE(view.backupStatus().changed);
    EXPECT_EQ(ledger.readEntries().size(), 2u);
    EXPECT_TRUE(ledger.backupStatus().changed);

    // A record that is not UTF-8 fails the status as a direct reading does.
    writeText(folder.path() / "fiscal-2026.json", "{\"rent\":\"\xff\"}");
    EXPECT_THROW(ledger.readingView().backupStatus(), core::FormatException);
    EXPECT_THROW(ledger.backupStatus(), core::FormatException);
}

// Backs the books of one folder up into a real file and restores that file
// into another folder, the way the Backup and Restore screen does.
void roundTrip(const std::string& password) {
    // The target starts with an entry of its own, which the restore must replace and the recovery
    // copy must keep.
    TempFolder source;
    TempFolder target;
    fillBooks(source.path());
    Ledger from(source.path());
    Ledger into(target.path());
    writeText(target.path() / entryName('7'), core::compactJson(entryRecord("Antigo", 1, true, "2025-01-01")));

    // The file lies beside the source folder, not in it, and has a random name so that parallel
    // runs do not collide.
    const fs::path file = source.path().parent_path() / ("backup-" + core::newRandomId() + ".rovezidurera");
    const Ledger::RecordSet records = from.backupRecords();
    {
        const core::Bytes bytes = BackupArchive(core::DateTime::nowUtc(), records).encrypt(password);
        writeText(file, core::toString(bytes));
    }
    const core::Bytes read = core::toBytes(readText(file));
    fs::remove(file);
    // An empty password means a file that opens without one, so both round trips can share this
    // code.
    EXPECT_EQ(BackupArchive::requiresPassword(read), !password.empty());

    // Long operations run on a worker thread.
    std::exception_ptr failure;
    // An exception leaving a std::thread would end the program. It is caught on the worker, kept,
    // and thrown again on the test's thread once join has returned, which also makes reading the
    // pointer free of a race.
    std::thread worker([&] {
        try {
            const BackupArchive archive = BackupArchive::decrypt(read, password);
            // Read once and used twice: as the content of the recovery copy and as the state the
            // restore expects to find. What is saved for recovery is thus exactly what gets
            // replaced.
            const Ledger::RecordSet current = into.backupRecords();
            Ledger::RestoreOptions options;
            options.recoveryBytes = BackupArchive(core::DateTime::nowUtc(), current).encrypt(password);
            into.restoreRecords(archive.records(), current, options);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker.join();
    if (failure) std::rethrow_exception(failure);

    // Equality also shows that the target's old entry is gone, since the restored set replaces the
    // records and is not merged with them.
    EXPECT_EQ(asMap(into.backupRecords()), asMap(records));
    ASSERT_EQ(generations(target.path()).size(), 1u);
    EXPECT_EQ(readText(target.path() / ".active-generation"), generations(target.path())[0]);
    // The same Ledger object follows the switch: its directory is now the new generation, not the
    // root.
    EXPECT_EQ(into.directory(), target.path() / generations(target.path())[0]);
    // The books hold two entries, but the deleted one is not read, so one remains.
    ASSERT_EQ(into.readEntries().size(), 1u);
    EXPECT_EQ(into.readEntries()[0].description, "Venda \"grande\"");

    // The recovery copy holds the data as it was before, under the same password.
    const BackupArchive recovery =
        BackupArchive::decrypt(core::toBytes(readText(into.recoveryBackup())), password);
    EXPECT_EQ(asMap(recovery.records()).count(entryName('7')), 1u);
}

TEST(BackupRoundTrip, PlainFile) { roundTrip(""); }
TEST(BackupRoundTrip, PasswordFile) { roundTrip("senha secreta"); }

TEST_F(BackupStore, RestoreRefusesWhenTheRecordsChangedSinceTheyWereRead) {
    fillBooks(folder.path());
    Ledger::RecordSet expected = ledger.backupRecords();
    const Ledger::RecordSet records = {{entryName('5'), core::compactJson(entryRecord("Novo", 9, true, "2026-02-01"))}};
    const auto before = snapshot(folder.path());

    struct Case {
        const char* label;
        Ledger::RecordSet expected;
    };
    Ledger::RecordSet missing = expected;
    missing.pop_back();
    Ledger::RecordSet edited = expected;
    // A trailing space leaves the JSON meaning the same, yet the restore must refuse, so records
    // are compared as text.
    edited[0].second += " ";
    Ledger::RecordSet extra = expected;
    extra.emplace_back(entryName('6'), "{}");
    for (const Case& c : std::vector<Case>{{"a file missing", missing}, {"a file edited", edited}, {"a file more", extra}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(refusalOrParseErrorOf([&] { ledger.restoreRecords(records, c.expected); }),
                  "Os dados mudaram durante a preparação. Tente restaurar novamente.");
        EXPECT_TRUE(generations(folder.path()).empty());
        EXPECT_EQ(snapshot(folder.path()), before);
    }

    // The same set in another order is no change.
    std::reverse(expected.begin(), expected.end());
    ledger.restoreRecords(records, expected);
    EXPECT_EQ(asMap(ledger.backupRecords()), asMap(records));
}

// A restore tells how far its writing is, from none to all before the
// switch; a cancel heard at any of those moments leaves the data as it was.
TEST_F(BackupStore, ARestoreMeasuresItsWritingAndACancelLeavesTheDataWhole) {
    fillBooks(folder.path());
    const Ledger::RecordSet current = ledger.backupRecords();
    Ledger::RecordSet records;
    for (int i = 0; i < 40; ++i) {
        // Turns i into two hex digits, low one first, to get 40 different names of 32 digits: i =
        // 35 gives 3 (35 % 16) and then 2 (35 / 16).
        const char digit = "0123456789abcdef"[i % 16];
        records.emplace_back("lancamento-" + std::string(30, 'b') + digit + "0123456789abcdef"[i / 16] + ".json",
                             core::compactJson(entryRecord("Item " + std::to_string(i), 100 + i, true, "2026-03-01")));
    }
    const auto before = snapshot(folder.path());
    struct Case {
        const char* label;
        std::size_t cancelAt; // the count at which the cancel is heard; past the end for none
    };
    // The cancel works only at a count that is really reported. With 40 records those are 0, 16,
    // 32 and 40, as the last check of this test shows; a value such as 10 would let the restore
    // run to its end.
    for (const Case& c : {Case{"before the first record", 0}, Case{"midway", 16}, Case{"with all written", 40}}) {
        SCOPED_TRACE(c.label);
        std::vector<std::size_t> told;
        Ledger::RestoreOptions options;
        options.progress = [&](std::size_t written, std::size_t total) {
            EXPECT_EQ(total, records.size());
            told.push_back(written);
            // Returning false is the cancel; the callback keeps returning true until the chosen
            // count comes up.
            return written != c.cancelAt;
        };
        EXPECT_EQ(refusalOrParseErrorOf([&] { ledger.restoreRecords(records, current, options); }),
                  "Restauração cancelada. Os dados atuais continuam como estavam.");
        // The cancelled count is the last one told, so no progress is reported after a cancel.
        // Even with all 40 written, the switch has not happened and the new folder must be gone
        // again.
        EXPECT_EQ(told.back(), c.cancelAt);
        EXPECT_TRUE(generations(folder.path()).empty());
        EXPECT_EQ(snapshot(folder.path()), before);
    }
    std::vector<std::size_t> told;
    Ledger::RestoreOptions options;
    options.progress = [&](std::size_t written, std::size_t) {
        told.push_back(written);
        return true;
    };
    ledger.restoreRecords(records, current, options);
    EXPECT_EQ(told, (std::vector<std::size_t>{0, 16, 32, 40}));
    EXPECT_EQ(asMap(ledger.backupRecords()), asMap(records));
}

TEST_F(BackupStore, AMalformedRecordRefusesTheRestoreWithNothingChanged) {
    fillBooks(folder.path());
    const Ledger::RecordSet current = ledger.backupRecords();
    const auto before = snapshot(folder.path());
    const std::string good = core::compactJson(entryRecord("Bom", 1, true, "2026-02-01"));
    Json unreadable = entryRecord("Ilegível", 1, true, "2026-02-01");
    unreadable["vehicleBasis"] = "muito"; // passes the record rules, fails the entry reader

    // Each refusal names the file it stands for; a reader's own failure keeps
    // its type for the diagnostics.
    struct Case {
        const char* label;
        Ledger::RecordSet records;
        std::string message;
        const char* type;
    };
    const std::vector<Case> cases = {
        {"a record the rules refuse", {{entryName('5'), good}, {entryName('6'), R"({"description":"x"})"}},
         "Lançamento inválido. Arquivo: " + entryName('6'), "FormatException"},
        {"a file that is no record", {{entryName('5'), good}, {"notas.txt", "{}"}},
         "Registro desconhecido no backup. Arquivo: notas.txt", "FormatException"},
        {"a record the readers refuse", {{entryName('5'), good}, {entryName('6'), core::compactJson(unreadable)}},
         "Lançamento inválido. Arquivo: " + entryName('6'), "TypeError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Caught by hand instead of through the refusal helper, because the type name has to be
        // checked along with the message. Any other exception type escapes and fails the test.
        try {
            ledger.restoreRecords(c.records, current);
            ADD_FAILURE() << "restored";
        } catch (const app::Refusal& refused) {
            EXPECT_EQ(refused.message(), c.message);
            EXPECT_STREQ(refused.typeName(), c.type);
        }
        EXPECT_TRUE(generations(folder.path()).empty());
        EXPECT_EQ(snapshot(folder.path()), before);
        EXPECT_EQ(ledger.directory(), folder.path());
    }
}

TEST_F(BackupStore, SyncStateTravelsOnlyWhenAsked) {
    // Two names with the same prefix: this one ends in a full hex id and must travel, while
    // enviados-outro-1.json does not and must stay behind even when sync state is kept.
    const std::string sent = "enviados-wifi-" + hexId('c') + ".json";
    writeText(folder.path() / ".sync-state.json", "{}");
    writeText(folder.path() / sent, "{}");
    writeText(folder.path() / "enviados-outro-1.json", "{}");
    // Their journals go with them.
    for (const std::string& name : {std::string(".sync-state.json"), sent, std::string("enviados-outro-1.json")}) {
        writeText(folder.path() / (name + ".journal"), "");
    }

    Ledger::RestoreOptions keep;
    keep.preserveSyncState = true;
    // There are no records in the folder, so an empty set matches the expected state and the
    // restore moves nothing but the sync files.
    ledger.restoreRecords({}, {}, keep);
    auto names = fileNames(ledger.directory());
    EXPECT_TRUE(names.count(".sync-state.json"));
    EXPECT_TRUE(names.count(sent));
    EXPECT_TRUE(names.count(".sync-state.json.journal"));
    EXPECT_TRUE(names.count(sent + ".journal"));
    EXPECT_FALSE(names.count("enviados-outro-1.json"));
    EXPECT_FALSE(names.count("enviados-outro-1.json.journal"));

    // This restore starts from the generation that holds the sync files, so their absence
    // afterwards is due to the option being off.
    ledger.restoreRecords({}, {});
    names = fileNames(ledger.directory());
    EXPECT_FALSE(names.count(".sync-state.json"));
    EXPECT_FALSE(names.count(sent));
}

TEST_F(BackupStore, VehicleTransactionsKeepTwoGenerations) {
    fillBooks(folder.path());
    Ledger::RestoreOptions vehicle;
    vehicle.vehicleOperation = true;
    vehicle.preserveSyncState = true;
    std::vector<std::string> made;
    for (int i = 0; i < 3; ++i) {
        const Ledger::RecordSet current = ledger.backupRecords();
        // Restores the records over themselves: the content stays the same, but each round still
        // makes a new generation, and those are what is counted here.
        ledger.restoreRecords(current, current, vehicle);
        made.push_back(ledger.directory().filename().string());
    }
    auto left = generations(folder.path());
    std::sort(left.begin(), left.end());
    std::vector<std::string> lastTwo = {made[1], made[2]};
    std::sort(lastTwo.begin(), lastTwo.end());
    EXPECT_EQ(left, lastTwo);
    // The marker names the generation that was active before the operation. The marker of the
    // second still names the first, although that one has been pruned.
    EXPECT_EQ(readText(folder.path() / made[2] / ".vehicle-operation"), made[1]);
    EXPECT_EQ(readText(folder.path() / made[1] / ".vehicle-operation"), made[0]);
    // The records that lay in the root before the first switch stay there.
    EXPECT_TRUE(fs::exists(folder.path() / entryName('1')));

    // A generation made by a restore from a file is never pruned.
    const Ledger::RecordSet current = ledger.backupRecords();
    ledger.restoreRecords(current, current);
    const std::string fromFile = ledger.directory().filename().string();
    ledger.restoreRecords(current, current, vehicle);
    ledger.restoreRecords(current, current, vehicle);
    // Two vehicle generations were left, the plain restore adds one and the two operations after
    // it add two more: 5, so nothing was pruned in this stretch.
    EXPECT_EQ(generations(folder.path()).size(), 5u);
    EXPECT_TRUE(fs::exists(folder.path() / fromFile));
}

} // namespace
