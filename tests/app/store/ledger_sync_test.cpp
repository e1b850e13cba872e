// The store's side of the exchange between two linked devices: versions,
// offers, acknowledgements, receiving, merging and preserved versions, with
// two real data folders passing records to each other.
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/i18n/refusal.h"
#include "app/store/contact.h"
#include "app/store/ledger.h"
#include "core/errors.h"
#include "ledger_test_support.h"

namespace {

using namespace ledger_test;
using app::Ledger;
using app::SyncLink;
using core::Json;

// A link key in the accepted form, 32 lower-case hex digits. Both devices use the same key for
// both directions.
const std::string kLink(32, 'c');
const std::string kLedgerSyncEntry = "lancamento-" + std::string(32, '1') + ".json";

// Builds the exact text of an expense of 1000, so tests can compare stored files as strings.
// Fields in extra are added last and replace a default of the same name.
std::string entry(const std::string& description, std::int64_t revision, Json extra = Json::object()) {
    Json record = {{"description", description}, {"amount", 1000}, {"isIncome", false},
                   {"date", "2026-01-04T15:00:00.000Z"}, {"wifiRevision", revision}};
    for (auto& item : extra.items()) record[item.key()] = item.value();
    return core::compactJson(record);
}

// One side of the exchange. The folder is declared before the ledger because members are built in
// that order and the ledger needs its path. put and get go straight to the files, past the store,
// so an edit made with put is one the store has to discover by itself.
struct Device {
    TempFolder folder{fastTemporaryBase()};
    Ledger ledger{folder.path()};
    void put(const std::string& name, const std::string& text) const { writeText(folder.path() / name, text); }
    std::string get(const std::string& name) const { return readText(folder.path() / name); }
};

// The file of a link is named by a digest of its key, never by the key.
std::string linkFileName(const std::string& prefix, const std::string& link) {
    // The prefix is part of the digested text, so the sent and the received file of one link carry
    // different digests. The first 32 of the 64 digits are used.
    return prefix + core::wifiFingerprint(prefix + link).substr(0, 32) + ".json";
}

// Sends everything `from` has not had acknowledged to `to`; the count sent.
int deliver(const Device& from, const Device& to) {
    int sent = 0;
    // Each round receives first and confirms afterwards. The confirmation carries the fingerprint
    // of the whole envelope; without it the same record would be offered again and the loop would
    // run into its limit.
    while (auto offer = from.ledger.sync().nextSyncRecord(kLink)) {
        to.ledger.sync().receiveSyncRecord(kLink, offer->name, offer->envelope, "android");
        from.ledger.sync().confirmSyncRecord(kLink, offer->name, core::wifiFingerprint(offer->envelope));
        // ADD_FAILURE does not leave the function, so the next line ends the loop. A count of 100
        // still passes; the 101st record fails the test.
        if (++sent > 100) ADD_FAILURE() << "the exchange does not settle";
        if (sent > 100) break;
    }
    return sent;
}

// Passes records in both directions until a whole round sends nothing. One round is seldom enough,
// since a merge or rewrite on the receiver is itself a new version that has to travel back; more
// than five rounds count as a failure.
void settle(const Device& a, const Device& b) {
    for (int round = 0; round < 5; ++round) {
        if (deliver(a, b) + deliver(b, a) == 0) return;
    }
    ADD_FAILURE() << "the devices do not settle";
}

// Returns the message of a Refusal, or "accepted" if nothing was thrown, so a missing refusal
// shows up as a plain text mismatch. An exception of another type passes through and fails the
// test.
std::string refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const app::Refusal& e) {
        return e.message();
    }
    return "accepted";
}

// Follows one record through several versions to show what is offered and which ancestors its
// envelope names. The language setting and the acknowledgement file lie in the same folder but are
// not offered.
TEST(LedgerSyncOffers, OnlyChangedRecordsTravelAndOnlyRecords) {
    Device a;
    a.put(kLedgerSyncEntry, entry("Venda", 1));
    a.put("empresa.json", R"({"name":"Loja","usage":"commercial"})");
    a.put(".language.json", R"({"code":"pt"})");
    a.put("enviados-unificados-" + std::string(32, 'd') + ".json", "{}");
    std::vector<std::string> offered;
    while (auto offer = a.ledger.sync().nextSyncRecord(kLink)) {
        offered.push_back(offer->name);
        a.ledger.sync().confirmSyncRecord(kLink, offer->name, core::wifiFingerprint(offer->envelope));
    }
    // Offers come in name order, so "empresa" goes before "lancamento" although it was written
    // second.
    EXPECT_EQ(offered, (std::vector<std::string>{"empresa.json", kLedgerSyncEntry}));

    // New versions are first written to the journal. Folding moves them into .sync-state.json,
    // which is read directly here.
    a.ledger.sync().foldSyncJournals();
    const Json first = readJson(a.folder.path() / ".sync-state.json")[kLedgerSyncEntry];
    a.put(kLedgerSyncEntry, "{ \"description\" : \"Venda\", \"amount\":1000,\"isIncome\":false,"
                  "\"date\":\"2026-01-04T15:00:00.000Z\",\"wifiRevision\":1 }");
    EXPECT_FALSE(a.ledger.sync().nextSyncRecord(kLink)) << "whitespace alone is no new version";

    a.put(kLedgerSyncEntry, entry("Venda editada", 2));
    const auto again = a.ledger.sync().nextSyncRecord(kLink);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name, kLedgerSyncEntry);
    const Json envelope = core::parseObject(again->envelope);
    // The envelope carries the record as one string, so the receiver gets its exact bytes and not
    // a re-serialised object.
    EXPECT_EQ(envelope["contents"], entry("Venda editada", 2));
    EXPECT_EQ(envelope["parents"][0], first["hash"]);

    // Back to the first content: a new version that still knows every ancestor.
    a.put(kLedgerSyncEntry, entry("Venda", 1));
    // The edited version was offered but never confirmed, and it is still an ancestor: offering a
    // record is enough to enter its version in the history. Parents are listed newest first.
    const Json back = core::parseObject(a.ledger.sync().nextSyncRecord(kLink)->envelope);
    EXPECT_EQ(back["parents"][0], core::wifiFingerprint(entry("Venda editada", 2)));
    EXPECT_EQ(back["parents"][1], first["hash"]);
    // This is the revision of the envelope, which goes on rising although the record's own
    // wifiRevision went back from 2 to 1.
    EXPECT_GT(back["revision"].get<std::int64_t>(), first["revision"].get<std::int64_t>());
}

TEST(LedgerSyncOffers, HistoryKeepsAtMost128Parents) {
    Device a;
    // 131 different contents give the last version 130 ancestors, two more than are kept. No
    // confirmation is needed, because each offer records the version it finds.
    for (int i = 0; i < 131; ++i) {
        a.put(kLedgerSyncEntry, entry("v" + std::to_string(i), i));
        ASSERT_TRUE(a.ledger.sync().nextSyncRecord(kLink));
    }
    a.ledger.sync().foldSyncJournals();
    EXPECT_EQ(readJson(a.folder.path() / ".sync-state.json")[kLedgerSyncEntry]["parents"].size(), 128u);
}

// Acknowledgements and versions are journal lines beside their files: a
// folder copied with them (as after a crash) reads both, a torn last line is
// left out and written over, and folding leaves the plain files alone.
TEST(LedgerSyncOffers, JournalsAreReadBackTornLinesIgnoredAndFoldedIntoTheFiles) {
    Device a;
    a.put(kLedgerSyncEntry, entry("Venda", 1));
    a.put("empresa.json", R"({"name":"Loja","usage":"commercial"})");
    std::vector<std::string> fingerprints;
    while (auto offer = a.ledger.sync().nextSyncRecord(kLink)) {
        // Kept in the order offered, so index 0 belongs to empresa.json and index 1 to the entry.
        // The checks after folding rely on this.
        fingerprints.push_back(core::wifiFingerprint(offer->envelope));
        a.ledger.sync().confirmSyncRecord(kLink, offer->name, fingerprints.back());
    }
    const std::string acks = linkFileName("enviados-unificados-", kLink);
    ASSERT_EQ(fingerprints.size(), 2u);
    EXPECT_TRUE(fs::exists(a.folder.path() / (acks + ".journal")));
    EXPECT_TRUE(fs::exists(a.folder.path() / ".sync-state.json.journal"));

    Device b;
    for (const std::string& name : {kLedgerSyncEntry, std::string("empresa.json"), std::string(".sync-state.json"),
                                    std::string(".sync-state.json.journal"), acks + ".journal"}) {
        // Some of these files may not exist yet, since the plain file appears only with folding.
        // What exists is copied, which gives the second folder the same state.
        if (fs::exists(a.folder.path() / name)) b.put(name, a.get(name));
    }
    // Cuts a valid line in the middle. The bracket, the 48-character name and the punctuation take
    // 53 characters, so the cut at 60 leaves seven of the 64 digits, with no closing quote and no
    // line end.
    const std::string torn = core::compactJson(Json::array({kLedgerSyncEntry, std::string(64, 'e')})).substr(0, 60);
    b.put(acks + ".journal", b.get(acks + ".journal") + torn);
    // The torn line names the entry with another fingerprint. If it were taken into account, the
    // entry would count as not acknowledged and be offered again.
    EXPECT_FALSE(b.ledger.sync().nextSyncRecord(kLink)) << "the journal's acknowledgements count";

    b.put(kLedgerSyncEntry, entry("Venda editada", 2));
    const auto edited = b.ledger.sync().nextSyncRecord(kLink);
    ASSERT_TRUE(edited);
    b.ledger.sync().confirmSyncRecord(kLink, kLedgerSyncEntry, core::wifiFingerprint(edited->envelope));
    // The next confirmation has to remove the torn tail before it appends. Otherwise the new line
    // would be joined to the fragment and both would be unreadable.
    const std::string journal = b.get(acks + ".journal");
    EXPECT_EQ(journal.find(torn), std::string::npos);
    EXPECT_EQ(journal.back(), '\n');
    EXPECT_FALSE(b.ledger.sync().nextSyncRecord(kLink));

    b.ledger.sync().foldSyncJournals();
    EXPECT_FALSE(fs::exists(b.folder.path() / (acks + ".journal")));
    EXPECT_FALSE(fs::exists(b.folder.path() / ".sync-state.json.journal"));
    const Json folded = readJson(b.folder.path() / acks);
    EXPECT_EQ(folded["empresa.json"], fingerprints[0]);
    EXPECT_EQ(folded[kLedgerSyncEntry], core::wifiFingerprint(edited->envelope));
    // The two files hold different fingerprints: the version state that of the record's text, the
    // acknowledgement file that of the whole envelope.
    EXPECT_EQ(readJson(b.folder.path() / ".sync-state.json")[kLedgerSyncEntry]["hash"],
              core::wifiFingerprint(entry("Venda editada", 2)));
    EXPECT_FALSE(b.ledger.sync().nextSyncRecord(kLink));
}

// A confirmation needs a 64-digit fingerprint and the name of a record. A refused one must leave
// no file behind, neither under the digest name nor under the name made from the key itself.
TEST(LedgerSyncOffers, BadConfirmationsAndKeysAreRefused) {
    Device a;
    a.put(kLedgerSyncEntry, entry("Venda", 1));
    EXPECT_EQ(refusal([&] { a.ledger.sync().confirmSyncRecord(kLink, kLedgerSyncEntry, std::string(63, 'a')); }),
              "Confirmação inválida.");
    EXPECT_EQ(refusal([&] { a.ledger.sync().confirmSyncRecord(kLink, ".language.json", std::string(64, 'a')); }),
              "Confirmação inválida.");
    EXPECT_FALSE(fs::exists(a.folder.path() / linkFileName("enviados-unificados-", kLink)));
    EXPECT_FALSE(fs::exists(a.folder.path() / ("enviados-unificados-" + kLink + ".json")));
    // A malformed key is an ArgumentError and not a Refusal, so the refusal helper would not catch
    // it.
    EXPECT_THROW(a.ledger.sync().nextSyncRecord("ABC"), core::ArgumentError);
}

// Returns just the permission bits. The struct starts zeroed, so a failed stat fails the test and
// yields 0 instead of stray memory. stat follows links, so for a link this is the mode of its
// target.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return static_cast<unsigned>(info.st_mode & 0777);
}

// The link key is a secret: no file name shows it, and the files that hold
// what the links did, like the folder made for the books, are the owner's.
TEST(LedgerSyncFiles, NoFileNameHoldsALinkKeyAndTheSyncFilesAreTheOwnersAlone) {
    TempFolder base{fastTemporaryBase()};
    // This folder does not exist yet. The store has to create it, and so chooses its mode.
    const fs::path made = base.path() / "novo";
    const Ledger fresh(made);
    fresh.sync().confirmSyncRecord(kLink, kLedgerSyncEntry, std::string(64, 'e'));
    EXPECT_EQ(modeOf(made), 0700u);

    Device a;
    Device b;
    a.put(kLedgerSyncEntry, entry("Venda", 1));
    b.put("empresa.json", R"({"name":"Loja","usage":"commercial"})");
    settle(a, b);
    // The first pass looks at the files as the exchange left them, journals included. Both ledgers
    // are folded at the end of the pass, so the second one checks the plain files that folding
    // wrote.
    for (bool folded : {false, true}) {
        std::set<std::string> kinds;
        for (const Device* device : {&a, &b}) {
            for (const fs::directory_entry& item : fs::directory_iterator(device->folder.path())) {
                const std::string name = item.path().filename().string();
                EXPECT_EQ(name.find(kLink), std::string::npos) << name;
                for (const char* kind : {"enviados-unificados-", "enviados-wifi-", ".sync-state"}) {
                    // rfind with position 0 matches only at the start of the name. Journals share
                    // the prefix of their file and are therefore checked too.
                    if (name.rfind(kind, 0) != 0) continue;
                    kinds.insert(kind);
                    EXPECT_EQ(modeOf(item.path()), 0600u) << name << (folded ? " folded" : "");
                }
            }
        }
        // Guards the loop itself: if one kind of file were missing, its mode check would never run
        // and the test would pass without having tested it.
        EXPECT_EQ(kinds.size(), 3u) << "versions and both kinds of acknowledgement";
        a.ledger.sync().foldSyncJournals();
        b.ledger.sync().foldSyncJournals();
    }
}

// A data folder left open to others by an older version becomes the
// owner's alone when the program opens it: the folders 0700, the key and
// state files 0600. Records keep their mode, and a link among the state
// names is not followed.
TEST(LedgerSyncFiles, AnOpenedDataFolderIsTightenedToItsOwner) {
    TempFolder base{fastTemporaryBase()};
    const fs::path root = base.path() / "RezivoZerazozu";
    // A generation folder inside the root. It shows that tightening reaches the state files one
    // level down and not just those beside the root's records.
    const fs::path generation = root / (".restore-" + std::string(32, '7'));
    fs::create_directories(generation);
    const std::string digest = core::wifiFingerprint("enviados-wifi-" + kLink).substr(0, 32);
    const std::vector<fs::path> secret = {
        root / "vinculos-unificados.json",
        root / ".sync-mesh.json",
        root / ".sync-state.json",
        root / ".sync-state.json.journal",
        root / ".sync-conflicts.json",
        root / ("enviados-unificados-" + kLink + ".json"),
        root / ("enviados-wifi-" + digest + ".json.journal"),
        root / "vinculo-wifi.json",
        generation / ".sync-state.json",
        generation / ("enviados-unificados-" + digest + ".json"),
    };
    const std::vector<fs::path> kept = {root / kLedgerSyncEntry, root / "empresa.json", generation / kLedgerSyncEntry};
    for (const fs::path& path : secret) writeText(path, "{}");
    for (const fs::path& path : kept) writeText(path, entry("Venda", 1));
    const fs::path outside = base.path() / "outside.json";
    writeText(outside, "{}");
    // The link has the name of a state file but points outside the data folder. Changing its mode
    // by path would change the target, which is what the last check looks for.
    fs::create_symlink(outside, root / ("enviados-wifi-" + std::string(32, '9') + ".json"));
    // Modes are set explicitly after writing, so the starting point does not depend on the umask
    // of the process running the test.
    for (const fs::path& path : secret) fs::permissions(path, fs::perms(0644));
    for (const fs::path& path : kept) fs::permissions(path, fs::perms(0644));
    fs::permissions(outside, fs::perms(0644));
    fs::permissions(generation, fs::perms(0755));
    fs::permissions(root, fs::perms(0755));

    const char* before = std::getenv("LOCALAPPDATA");
    // Copies the text, because the pointer from getenv may become invalid once setenv changes the
    // same variable.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("LOCALAPPDATA", base.path().c_str(), 1);
    {
        const Ledger opened = Ledger::open();
        EXPECT_EQ(opened.root(), root);
    }
    // Puts the variable back before the checks, for the tests that run later in this process. A
    // variable that was not set is removed again, which is not the same as setting it to an empty
    // text.
    if (saved) setenv("LOCALAPPDATA", saved->c_str(), 1);
    else unsetenv("LOCALAPPDATA");

    EXPECT_EQ(modeOf(root), 0700u);
    EXPECT_EQ(modeOf(generation), 0700u);
    for (const fs::path& path : secret) EXPECT_EQ(modeOf(path), 0600u) << path.filename();
    for (const fs::path& path : kept) EXPECT_EQ(modeOf(path), 0644u) << path.filename();
    EXPECT_EQ(modeOf(outside), 0644u) << "reached only through a link";
}

// A folder of an earlier version names the acknowledgement files by the
// key: they are moved on opening, and every acknowledgement they hold is
// kept, also beside what the new name already holds.
TEST(LedgerSyncFiles, AcknowledgementsUnderTheOldNamesAreMovedAndKept) {
    struct Case {
        const char* label;
        std::string prefix;
        bool newNameHoldsSome;
    };
    const std::vector<Case> cases = {
        {"sent, only the old name", "enviados-unificados-", false},
        {"sent, both names", "enviados-unificados-", true},
        {"received, both names", "enviados-wifi-", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Device a;
        a.put(kLedgerSyncEntry, entry("Venda", 1));
        a.put("empresa.json", R"({"name":"Loja","usage":"commercial"})");
        std::map<std::string, std::string> known;
        // Asks for up to ten offers without confirming them. This only serves to learn the
        // envelope fingerprints, which are then written into files under the old name.
        for (const app::SyncOffer& offer : a.ledger.sync().nextSyncRecords(kLink, {}, 10)) {
            known[offer.name] = core::wifiFingerprint(offer.envelope);
        }
        ASSERT_EQ(known.size(), 2u);
        const std::string old = c.prefix + kLink + ".json";
        const std::string moved = linkFileName(c.prefix, kLink);
        // One acknowledgement goes into the old plain file and the other into its journal, so a
        // move that took only one of the two files would lose a record.
        a.put(old, core::compactJson(Json{{kLedgerSyncEntry, known[kLedgerSyncEntry]}}));
        const std::string line = core::compactJson(Json::array({"empresa.json", known["empresa.json"]})) + "\n";
        a.put(old + ".journal", line);
        if (c.newNameHoldsSome) {
            // An acknowledgement of an unrelated record under the new name. It has to survive the
            // move, so the old contents must be merged in and not simply renamed over it.
            a.put(moved, core::compactJson(Json{{"contato-" + std::string(32, '5') + ".json", std::string(64, 'f')}}));
        }

        const std::vector<app::SyncOffer> offered = a.ledger.sync().nextSyncRecords(kLink, {}, 10);
        // Only this prefix decides what is still to be sent. In the "enviados-wifi-" case the
        // offers are left unchecked.
        if (c.prefix == "enviados-unificados-") {
            EXPECT_TRUE(offered.empty()) << "both stay acknowledged";
        }
        Device b;
        b.put("lancamento-" + std::string(32, '2') + ".json", entry("Outra", 1));
        EXPECT_EQ(deliver(b, a), 1); // what a received is written too
        EXPECT_FALSE(fs::exists(a.folder.path() / old));
        EXPECT_FALSE(fs::exists(a.folder.path() / (old + ".journal")));
        // Acknowledgements may still be in the journal under the new name. Folding brings them
        // into the one file read next.
        a.ledger.sync().foldSyncJournals();
        const Json stored = readJson(a.folder.path() / moved);
        // value with an empty default turns a missing acknowledgement into a failed comparison,
        // not an exception that would end the remaining cases.
        EXPECT_EQ(stored.value(kLedgerSyncEntry, ""), known[kLedgerSyncEntry]);
        EXPECT_EQ(stored.value("empresa.json", ""), known["empresa.json"]);
        if (c.newNameHoldsSome) {
            EXPECT_TRUE(stored.contains("contato-" + std::string(32, '5') + ".json"));
        }
        EXPECT_EQ(modeOf(a.folder.path() / moved), 0600u);
    }
}

TEST(LedgerSyncOffers, SkippedRecordsLetTheNextOneGoUntilTheyChange) {
    Device a;
    const std::string second = "lancamento-" + std::string(32, '2') + ".json";
    a.put(kLedgerSyncEntry, entry("Recusado", 1));
    a.put(second, entry("Depois", 1));
    const auto refused = a.ledger.sync().nextSyncRecord(kLink);
    const std::string refusedPrint = core::wifiFingerprint(refused->envelope);
    // Skips by name and fingerprint together. The edited record has the same name but another
    // fingerprint, so it is offered again, ahead of the second one because of name order.
    auto skip = [&](const std::string& name, const std::string& print) { return name == kLedgerSyncEntry && print == refusedPrint; };
    EXPECT_EQ(a.ledger.sync().nextSyncRecord(kLink, skip)->name, second);
    a.put(kLedgerSyncEntry, entry("Recusado corrigido", 2));
    EXPECT_EQ(a.ledger.sync().nextSyncRecord(kLink, skip)->name, kLedgerSyncEntry);
}

// One record file that is no record ("{oops", "[]") holds up none of the
// others: it is left out and named until it is mended.
TEST(LedgerSyncOffers, UnreadableRecordFilesAreLeftOutAndNamed) {
    Device a;
    const std::string broken = "lancamento-" + std::string(32, '0') + ".json";
    // Valid JSON but not an object, so this covers a file that parses and is still no record. The
    // other file does not parse at all.
    const std::string list = "bem-" + std::string(32, '0') + ".json";
    a.put(broken, "{oops");
    a.put(list, "[]");
    a.put(kLedgerSyncEntry, entry("Venda", 1));
    std::vector<std::string> left;
    const auto offers = a.ledger.sync().nextSyncRecords(kLink, {}, 10, &left);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].name, kLedgerSyncEntry);
    EXPECT_EQ(left, (std::vector<std::string>{list, broken}));
    // The same vector is passed again and must end up with the same two names, so the call
    // replaces its contents and does not append to them.
    EXPECT_EQ(a.ledger.sync().nextSyncRecords(kLink, {}, 10, &left).size(), 1u) << "said again, still left out";
    EXPECT_EQ(left, (std::vector<std::string>{list, broken}));

    a.ledger.sync().confirmSyncRecord(kLink, kLedgerSyncEntry, core::wifiFingerprint(offers[0].envelope));
    a.put(broken, entry("Consertado", 2));
    // The entry was confirmed and the mended file is readable, so it is the only offer left. The
    // list file was not touched and is still named.
    const auto mended = a.ledger.sync().nextSyncRecords(kLink, {}, 10, &left);
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_EQ(mended[0].name, broken);
    EXPECT_EQ(left, std::vector<std::string>{list});
}

#ifdef __linux__
// A link with everything acknowledged is not looked over again while nothing
// in the folder changes: a record changed behind the folder's back (through
// a second name of the same file elsewhere) goes unseen until the folder
// itself changes, which then shows it.
TEST(LedgerSyncOffers, AnIdleLinkIsNotLookedOverAgainUntilTheFolderChanges) {
    Device a;
    TempFolder elsewhere{fastTemporaryBase()};
    std::filesystem::create_directories(elsewhere.path());
    a.put(kLedgerSyncEntry, entry("Venda", 1));
    while (auto offer = a.ledger.sync().nextSyncRecord(kLink)) {
        a.ledger.sync().confirmSyncRecord(kLink, offer->name, core::wifiFingerprint(offer->envelope));
    }
    EXPECT_FALSE(a.ledger.sync().nextSyncRecord(kLink));
    EXPECT_FALSE(a.ledger.sync().nextSyncRecord(kLink));

    // A second name for the same file, in another folder. Creating it adds no entry to the data
    // folder, so the link stays idle.
    std::filesystem::create_hard_link(a.folder.path() / kLedgerSyncEntry, elsewhere.path() / "same.json");
    EXPECT_FALSE(a.ledger.sync().nextSyncRecord(kLink));
    // This has to write into the existing file. Replacing it with a new one would break the shared
    // name and leave the record in the data folder as it was.
    writeText(elsewhere.path() / "same.json", entry("Venda editada", 2));
    EXPECT_FALSE(a.ledger.sync().nextSyncRecord(kLink)) << "idle: no pass over the records";

    // A new name in the folder ends the idle state. The next pass looks at all records and finds
    // the hidden edit together with the new file.
    a.put("empresa.json", R"({"name":"Loja","usage":"commercial"})");
    std::vector<std::string> offered;
    for (const auto& offer : a.ledger.sync().nextSyncRecords(kLink, {}, 10)) offered.push_back(offer.name);
    EXPECT_EQ(offered, (std::vector<std::string>{"empresa.json", kLedgerSyncEntry}));
    EXPECT_EQ(a.get(kLedgerSyncEntry), entry("Venda editada", 2));
}
#endif

// Covers the file of links: it is created as an empty list on the first read, keeps one link per
// remote device, is private to its owner and takes over a link from the older single-link file.
TEST(LedgerSyncLinks, OneLinkPerDeviceLegacyMigrationAndPrivateFile) {
    Device a;
    EXPECT_TRUE(a.ledger.sync().readSyncLinks(true).empty());
    EXPECT_EQ(readText(a.folder.path() / "vinculos-unificados.json"), "[]");

    const SyncLink first = {{"link", std::string(32, '1')}, {"side", "a"}, {"usage", "commercial"},
                            {"profile", "Loja"}, {"remote", std::string(32, 'e')}};
    // Same remote, different key. Adding it has to replace the first link, since a device linked
    // anew would otherwise appear twice.
    SyncLink second = first;
    second[0].second = std::string(32, '2');
    a.ledger.sync().addSyncLink(first);
    a.ledger.sync().addSyncLink(second);
    const auto links = a.ledger.sync().readSyncLinks(true);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(app::linkValue(links[0], "link"), std::string(32, '2'));
    struct stat info {};
    ASSERT_EQ(::stat((a.folder.path() / "vinculos-unificados.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A link is an ordered list of pairs, so index 0 above is the key and index 1 is the side.
    // Here "c" stands where "a" or "b" is expected.
    SyncLink bad = first;
    bad[1].second = "c";
    EXPECT_EQ(refusal([&] { a.ledger.sync().addSyncLink(bad); }), "Vínculo inválido.");

    for (bool sideA : {true, false}) {
        Device legacy;
        // The older file holds only the key and the usage. The side comes from the argument of
        // readSyncLinks and the profile gets a default name.
        legacy.put("vinculo-wifi.json", R"({"link":")" + std::string(32, '3') + R"(","usage":"commercial"})");
        const auto migrated = legacy.ledger.sync().readSyncLinks(sideA);
        ASSERT_EQ(migrated.size(), 1u);
        EXPECT_EQ(app::linkValue(migrated[0], "side"), sideA ? "a" : "b");
        EXPECT_EQ(app::linkValue(migrated[0], "profile"), "Tolvek");
        // With the old file gone, a second read can succeed only if the first one stored the
        // migrated link.
        fs::remove(legacy.folder.path() / "vinculo-wifi.json");
        EXPECT_EQ(legacy.ledger.sync().readSyncLinks(sideA).size(), 1u) << "the unified file is read from then on";
    }
}

TEST(LedgerSyncReceive, FirstArrivalRepeatAndRefusals) {
    Device a;
    Device b;
    a.put(kLedgerSyncEntry, entry("Venda", 1));
    EXPECT_EQ(deliver(a, b), 1);
    EXPECT_EQ(b.get(kLedgerSyncEntry), entry("Venda", 1));
    // Not offered back to the device it came from; offered to another one,
    // from the receiver's own version history, which a takes as no change.
    EXPECT_FALSE(b.ledger.sync().nextSyncRecord(kLink));
    // Another link has no acknowledgements of its own, so the record that counts as known on the
    // first link is offered here.
    const auto offer = b.ledger.sync().nextSyncRecord(std::string(32, 'd'));
    ASSERT_TRUE(offer) << "the receiver's version history is its own";
    EXPECT_FALSE(a.ledger.sync().receiveSyncRecord(kLink, offer->name, offer->envelope, std::nullopt));

    const std::string contact = "contato-" + std::string(32, 'a') + ".json";
    Json parents = Json::array();
    // 129 parents are one over the limit of 128. Each is well formed by itself, so only their
    // number can cause the refusal.
    for (int i = 0; i < 129; ++i) parents.push_back(std::string(64, 'a'));
    auto envelope = [](const std::string& contents, const Json& history) {
        return core::compactJson(Json{{"contents", contents}, {"parents", history}, {"revision", 5}});
    };
    struct Case {
        const char* label;
        std::string name;
        std::string envelope;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"not a record", ".language.json", envelope("{}", Json::array()), "Registro inválido."},
        {"129 parents", kLedgerSyncEntry, envelope(entry("x", 1), parents), "Histórico de versão inválido."},
        {"upper-case parent", kLedgerSyncEntry, envelope(entry("x", 1), Json::array({std::string(64, 'A')})),
         "Histórico de versão inválido."},
        {"contact filed under another identity", contact,
         envelope(R"({"name":"Ana","isCustomer":true})", Json::array()), "Registro incompatível com o vínculo."},
        {"text revision", kLedgerSyncEntry, envelope(R"({"description":"x","amount":1,"isIncome":false,)"
                                           R"("date":"2026-01-04T15:00:00.000Z","wifiRevision":"2"})",
                                           Json::array()),
         "Versão do registro inválida."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(refusal([&] { b.ledger.sync().receiveSyncRecord(kLink, c.name, c.envelope, std::nullopt); }),
                  c.message);
    }
    // After all the refused envelopes the record must still have its first text, so a refusal may
    // not leave a partial write.
    EXPECT_EQ(b.get(kLedgerSyncEntry), entry("Venda", 1));
}

TEST(LedgerSyncReceive, SeparateEditsAreMergedAlikeAndBothVersionsKept) {
    struct Case {
        const char* label;
        std::string onA;
        std::string onB;
        std::string settled;
    };
    // The last column is the text both devices must end with. A deletion at revision 5 wins over
    // an edit at 9, and at equal revisions the entry "B" is the greater text. An empty category is
    // filled from the losing version, unless the winner lists it in clearedFields.
    const std::vector<Case> cases = {
        {"higher revision wins", entry("A", 5), entry("B", 7), entry("B", 7)},
        {"equal revisions: greater text", entry("A", 5), entry("B", 5), entry("B", 5)},
        {"deletion beats a later edit", entry("A", 5, {{"wifiDeleted", true}}), entry("B", 9), 
         entry("A", 5, {{"wifiDeleted", true}})},
        {"winner without category takes the loser's", entry("A", 5, {{"category", "消耗品費"}}), entry("B", 7),
         entry("B", 7, {{"category", "消耗品費"}})},
        {"a cleared category stays cleared", entry("A", 5, {{"category", "消耗品費"}}),
         entry("B", 7, {{"clearedFields", Json::array({"category"})}}),
         entry("B", 7, {{"clearedFields", Json::array({"category"})}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Device a;
        Device b;
        // Both devices first share this version. The two edits after it each descend from it but
        // not from each other, which is what makes them a conflict and not a plain update.
        a.put(kLedgerSyncEntry, entry("base", 1));
        settle(a, b);
        a.put(kLedgerSyncEntry, c.onA);
        b.put(kLedgerSyncEntry, c.onB);
        settle(a, b);
        EXPECT_EQ(a.get(kLedgerSyncEntry), c.settled);
        EXPECT_EQ(b.get(kLedgerSyncEntry), c.settled);
        // Kept where the separate versions met: on the first receiver.
        const auto kept = b.ledger.sync().readSyncConflicts();
        // The preserved versions come as a pair, local first and remote second, each with its text
        // from before the merge. The platform is the one that deliver passes along.
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[0].origin, "local");
        EXPECT_EQ(kept[0].contents, c.onB);
        EXPECT_EQ(kept[1].origin, "remote");
        EXPECT_EQ(kept[1].platform, "android");
        EXPECT_EQ(kept[1].contents, c.onA);
    }
}

TEST(LedgerSyncReceive, WholeRecordsSettleOnTheSameVersionIncludingAReturnToAnEarlierOne) {
    Device a;
    Device b;
    const std::string one = R"({"name":"Loja Um","usage":"commercial"})";
    const std::string two = R"({"name":"Loja Dois","usage":"commercial"})";
    a.put("empresa.json", one);
    settle(a, b);
    a.put("empresa.json", two);
    settle(a, b);
    EXPECT_EQ(b.get("empresa.json"), two);
    // The first text is already in the other device's history. It is accepted only because the new
    // envelope names the second version as its parent, and so counts as a later edit.
    a.put("empresa.json", one);
    settle(a, b);
    EXPECT_EQ(b.get("empresa.json"), one) << "the earlier content is the later edit";
    EXPECT_TRUE(b.ledger.sync().readSyncConflicts().empty());

    // Separate edits: both devices keep the same winner.
    a.put("empresa.json", R"({"name":"Loja A","usage":"commercial"})");
    b.put("empresa.json", R"({"name":"Loja B","usage":"commercial"})");
    settle(a, b);
    // Only agreement is checked, not which of the two names wins.
    EXPECT_EQ(a.get("empresa.json"), b.get("empresa.json"));
    EXPECT_EQ(b.ledger.sync().readSyncConflicts().size(), 2u);
}

TEST(LedgerSyncReceive, EntriesFollowARenamedContactAndLegacyMarkersDelete) {
    Device a;
    Device b;
    const std::string contact = app::contactIdentity("Ana", false);
    // The file is named after "Ana" while the contact in it is already called "Ana Souza". An
    // arriving entry that still says "Ana" is therefore rewritten to the present name.
    b.put(contact, R"({"name":"Ana Souza","isCustomer":false,"aliases":["ANA "],"wifiRevision":3})");
    b.put(".contatos-cadastrados", "1");
    a.put(".contatos-cadastrados", "1");
    a.put(kLedgerSyncEntry, entry("Compra", 1, {{"contact", "Ana"}}));
    deliver(a, b);
    const Json stored = readJson(b.folder.path() / kLedgerSyncEntry);
    EXPECT_EQ(stored["contact"], "Ana Souza");
    // Rewriting the contact is an edit by the receiver, so the revision has to rise above the 1
    // that was sent.
    EXPECT_GT(stored["wifiRevision"].get<std::int64_t>(), 1);

    Device sender;
    Device c;
    sender.put(kLedgerSyncEntry, entry("Compra", 1));
    // An empty marker named after the record. The arriving entry is stored as deleted because of
    // it, not as a live record.
    c.put("recebido-wifi-" + kLedgerSyncEntry, "");
    deliver(sender, c);
    EXPECT_EQ(readJson(c.folder.path() / kLedgerSyncEntry)["wifiDeleted"], true);
}

// A burst is taken as its records one after another would be: a later
// record reads what an earlier one of the same burst wrote, a refused one
// changes nothing and holds up none of the others.
TEST(LedgerSyncReceive, ABurstIsTakenRecordAfterRecordInOneWrite) {
    Device a;
    Device b;
    const std::string contact = app::contactIdentity("Ana Souza", false);
    a.put(".contatos-cadastrados", "1");
    b.put(".contatos-cadastrados", "1");
    a.put(contact, R"({"name":"Ana Souza","isCustomer":false,"aliases":["ANA "],"wifiRevision":3})");
    a.put(kLedgerSyncEntry, entry("Compra", 1, {{"contact", "Ana"}}));
    a.put("empresa.json", R"({"name":"Loja","usage":"commercial"})");
    const std::vector<app::SyncOffer> offers = a.ledger.sync().nextSyncRecords(kLink, {}, 10);
    ASSERT_EQ(offers.size(), 3u);
    std::vector<app::SyncIncoming> burst;
    for (const app::SyncOffer& offer : offers) burst.push_back({offer.name, offer.envelope});
    // Offers come in name order: contact, business, entry. With this one inserted at index 1 and
    // the additions below, the burst is contact, refused name, business, entry, the same entry
    // again, and the contact refused last. The receipt indexes further down depend on this order.
    burst.insert(burst.begin() + 1, app::SyncIncoming{".language.json", offers[0].envelope});
    burst.push_back(burst.back()); // sent again before its acknowledgement came
    // Refused only after meeting the local version as a conflict: no
    // preserved version stays behind.
    const std::string bia = app::contactIdentity("Bia", false);
    b.put(bia, R"({"name":"Bia","isCustomer":false,"wifiRevision":2})");
    // The text names "Carla" but is filed under the identity of "Bia", and it lists no parents
    // although a local version exists. It so meets that version as a conflict before the identity
    // check refuses it.
    burst.push_back({bia, core::compactJson(Json{{"contents", R"({"name":"Carla","isCustomer":false})"},
                                                 {"parents", Json::array()},
                                                 {"revision", 5}})});

    const std::vector<app::SyncReceipt> receipts = b.ledger.sync().receiveSyncRecords(kLink, burst, "android");
    // There is one receipt for each record, in the order of the burst. A failure is kept in its
    // receipt instead of being thrown, so the records after it are still taken.
    ASSERT_EQ(receipts.size(), burst.size());
    EXPECT_EQ(refusal([&] { std::rethrow_exception(receipts[1].failure); }), "Registro inválido.");
    EXPECT_EQ(refusal([&] { std::rethrow_exception(receipts[5].failure); }), "Registro incompatível com o vínculo.");
    EXPECT_TRUE(b.ledger.sync().readSyncConflicts().empty());
    for (std::size_t i : {0u, 2u, 3u, 4u}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(receipts[i].failure);
        // Index 4 is the repeated entry: it is accepted without an error but changes nothing.
        EXPECT_EQ(receipts[i].changed, i != 4u);
    }
    EXPECT_FALSE(fs::exists(b.folder.path() / ".language.json"));
    // The contact arrived in this same burst, so the entry can have the new name only if it was
    // read against what the burst had already taken.
    EXPECT_EQ(readJson(b.folder.path() / kLedgerSyncEntry)["contact"], "Ana Souza");
    EXPECT_EQ(b.get("empresa.json"), a.get("empresa.json"));

    // The version history was written with the burst: what comes back is
    // descent, not a conflict.
    for (const app::SyncOffer& offer : offers) {
        // The burst bypassed deliver, so the sender's confirmations are made by hand. Without them
        // settle would send the same envelopes once more.
        a.ledger.sync().confirmSyncRecord(kLink, offer.name, core::wifiFingerprint(offer.envelope));
    }
    settle(a, b);
    EXPECT_TRUE(a.ledger.sync().readSyncConflicts().empty());
    EXPECT_TRUE(b.ledger.sync().readSyncConflicts().empty());
    // The receiver rewrote the contact in the entry. Equal texts show that this change travelled
    // back and was taken by the sender.
    EXPECT_EQ(a.get(kLedgerSyncEntry), b.get(kLedgerSyncEntry));
}

TEST(LedgerSyncReceive, RecoveringAVersionMakesItTheNewestEditEverywhere) {
    Device a;
    Device b;
    a.put(kLedgerSyncEntry, entry("base", 1));
    settle(a, b);
    a.put(kLedgerSyncEntry, entry("A", 5));
    b.put(kLedgerSyncEntry, entry("B", 7));
    settle(a, b);
    const auto kept = b.ledger.sync().readSyncConflicts();
    ASSERT_EQ(kept.size(), 2u);
    // The first preserved version is the local one, "B" at revision 7, which had also won the
    // merge. Recovering it still has to count as a new edit.
    b.ledger.sync().recoverSyncVersion(kept[0].key);
    const Json recovered = readJson(b.folder.path() / kLedgerSyncEntry);
    EXPECT_EQ(recovered["description"], "B");
    // The revision must exceed 7, or the recovered text could not win over the version both
    // devices already hold.
    EXPECT_GT(recovered["wifiRevision"].get<std::int64_t>(), 7);
    const auto left = b.ledger.sync().readSyncConflicts();
    // The recovered version leaves the list, and the other one stays available under its own key.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].key, kept[1].key);
    settle(a, b);
    EXPECT_EQ(a.get(kLedgerSyncEntry), b.get(kLedgerSyncEntry));

    // The key has been used up, so a second recovery must fail, whatever the exception type, and
    // must leave the remaining version in the list.
    EXPECT_ANY_THROW(b.ledger.sync().recoverSyncVersion(kept[0].key));
    EXPECT_EQ(b.ledger.sync().readSyncConflicts().size(), 1u);
}

} // namespace
