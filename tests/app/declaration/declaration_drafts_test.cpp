/*
 * Follows a yearly declaration draft through its protected local file, the previous copy of that
 * file, and a mirror in the ledger that another device may replace. A page gets the fiscal vault
 * ready, opens the draft and only then saves it. Opening chooses between the local draft and the
 * mirror; saving writes the pending file, the previous copy if there is one to keep, the mirror
 * and then the final file. The cases vary the mirror, the extra password, the backend and the
 * moment a save is killed, and check which draft comes back.
 */
#include <algorithm>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "app/declaration/declaration_drafts.h"
#include "app/store/backup_archive.h"
#include "app/store/fiscal_envelope.h"
#include "app/store/vehicles.h"
#include "app/vehicles/vehicle_ledger.h"
#include "core/civil_time.h"
#include "core/errors.h"
#include "vault_fixture.h"

namespace {

using namespace vault_test;
using app::DeclarationDrafts;

class DraftsTest : public VaultTest {
protected:
    // Each call gives a new object with nothing loaded over the same ledger and access, which
    // stands for a page closed and opened again.
    DeclarationDrafts drafts() { return DeclarationDrafts(ledger_, 2026, access_); }
    fs::path file() const { return app::fiscalDraftFile(ledger_, 2026); }
    std::optional<core::Json> mirror() { return ledger_.readDeclarationMirror(2026); }

    // A page's life: the vault step, then the opening.
    DeclarationDrafts::Opened openAsThePageDoes(DeclarationDrafts& drafts, std::optional<std::string> password = {}) {
        // An absent password stands for a user who gives none. If the vault then stays closed, the
        // helper throws, so a test stops here and not at a later comparison.
        const bool open = access_.ensureFiscalVault(drafts.contextId(), drafts.storedText(), [&] { return password; });
        if (!open) throw std::runtime_error("locked");
        return drafts.open();
    }

    static std::string json(const core::Json& value) { return core::compactJson(value); }
};

TEST_F(DraftsTest, ASavedDraftIsProtectedMirroredAndOpensAgain) {
    DeclarationDrafts first = drafts();
    EXPECT_EQ(json(openAsThePageDoes(first).draft), "{}");
    EXPECT_FALSE(fs::exists(file())); // first use writes nothing
    first.persist(draftNamed("Ana"));
    // The second save is what creates a previous copy; the first finds no file to keep.
    first.persist(draftNamed("Bia"));
    EXPECT_EQ(json(*mirror()), json(draftNamed("Bia")));
    EXPECT_EQ(readText(file()).find("Bia"), std::string::npos);
    EXPECT_TRUE(fs::exists(app::previousFile(file())));

    DeclarationDrafts again = drafts();
    const DeclarationDrafts::Opened opened = openAsThePageDoes(again);
    EXPECT_EQ(json(opened.draft), json(draftNamed("Bia")));
    // The mirror holds what this device saved last, so the opening has nothing to take over or to
    // report.
    EXPECT_FALSE(opened.adoptedMirror);
    EXPECT_FALSE(opened.notice);
}

TEST_F(DraftsTest, NoSaveWithoutALoadedDraftAndNeverAnEmptyOneOverAStoredOne) {
    DeclarationDrafts page = drafts();
    EXPECT_THROW(page.persist(draftNamed("Ana")), core::StateError);
    openAsThePageDoes(page);
    page.persist(draftNamed("Ana"));
    const std::string stored = readText(file());

    // "Bloquear rascunho" and then a protection change.
    page.forget();
    // After forget() the draft no longer counts as loaded, and the flag for a protection change
    // gives no way past that rule.
    EXPECT_THROW(page.persist(core::Json::object(), true), core::StateError);
    openAsThePageDoes(page);
    // Loaded again, but an empty draft over a stored one is still refused. The two checks below
    // show that neither the file nor the mirror was touched before the error.
    EXPECT_THROW(page.persist(core::Json::object()), core::StateError);
    EXPECT_EQ(readText(file()), stored);
    EXPECT_EQ(json(*mirror()), json(draftNamed("Ana")));
    // A protection change keeps the draft as it is.
    EXPECT_THROW(page.persist(draftNamed("Other"), true), core::StateError);
}

TEST_F(DraftsTest, TheMirrorIsWrittenOnlyOnceTheNewTextIsVerified) {
    // A backend that refuses to protect, and one whose text does not open again.
    const std::vector<std::string> scripts = {
        "cat >/dev/null; printf '{\"ok\":false,\"error\":\"no\"}'; exit 2",
        "read line; case \"$line\" in *protect_state*\\\"state\\\"*) printf '{\"ok\":true,\"result\":{\"protected\":\"x\"}}';; "
        "*) printf '{\"ok\":true,\"result\":{\"state\":{\"other\":1}}}';; esac"};
    // The first script swallows its input and exits with 2. The second answers a protect request
    // carrying a state as if it had worked, but returns {"other":1} for other requests, so the
    // text read back differs from the draft that was saved.
    for (const std::string& script : scripts) {
        // Year 2027 has no draft file here, so the mirror is the one stored copy when each pass
        // begins.
        fs::remove(ledger_.file("declaracao-2027.json"));
        ledger_.saveDeclarationMirror(2027, draftNamed("Ana"));
        app::EtaxAccess refusing(vault_, scriptBackend("refusing", script));
        DeclarationDrafts broken(ledger_, 2027, refusing);
        // Taking the mirror over fails too: the page still opens, on its own draft.
        EXPECT_TRUE(broken.open().notice);
        // The save has to fail before it reaches the mirror. Written first, the mirror would lose
        // "Ana" to a draft whose protected file was never verified.
        EXPECT_THROW(broken.persist(draftNamed("Bia")), core::StateError);
        EXPECT_EQ(json(*ledger_.readDeclarationMirror(2027)), json(draftNamed("Ana")));
        EXPECT_FALSE(fs::exists(app::fiscalDraftFile(ledger_, 2027)));
        // A leftover pending file would matter: while the final file is missing, an opening takes
        // the pending copy as the draft.
        EXPECT_FALSE(fs::exists(app::pendingFile(app::fiscalDraftFile(ledger_, 2027))));
    }
}

TEST_F(DraftsTest, AReceivedMirrorReplacesTheDraftAndKeepsTheReplacedOne) {
    DeclarationDrafts page = drafts();
    openAsThePageDoes(page);
    page.persist(draftNamed("Ana"));
    const std::string replaced = readText(file());
    ledger_.saveDeclarationMirror(2026, draftNamed("From the phone"));

    DeclarationDrafts again = drafts();
    const DeclarationDrafts::Opened opened = openAsThePageDoes(again);
    EXPECT_TRUE(opened.adoptedMirror);
    EXPECT_EQ(json(opened.draft), json(draftNamed("From the phone")));
    // Compared byte for byte: the replaced draft is kept as it was stored, not protected anew.
    EXPECT_EQ(readText(app::previousFile(file())), replaced);
}

TEST_F(DraftsTest, AMirrorThatCannotBeSavedLeavesTheLocalDraftAndSaysSoOnce) {
    DeclarationDrafts page = drafts();
    openAsThePageDoes(page);
    page.persist(draftNamed("Ana"));
    ledger_.saveDeclarationMirror(2026, draftNamed("From the phone"));

    // This time the backend opens but refuses to protect.
    app::EtaxAccess refusing(vault_, scriptBackend("opens-only", "read line; case \"$line\" in *unprotect_state*) exec "
                                                                 + std::string(ETAX_BACKEND_PROGRAM) +
                                                                 " <<EOF\n$line\nEOF\n;; *) exit 1;; esac"));
    // The script passes unprotect requests to the real backend program and exits with 1 on the
    // rest, so the local draft can be read while the mirror cannot be saved under protection.
    for (int opening = 0; opening < 2; ++opening) {
        DeclarationDrafts again(ledger_, 2026, refusing);
        const DeclarationDrafts::Opened opened = again.open();
        EXPECT_EQ(json(opened.draft), json(draftNamed("Ana")));
        EXPECT_FALSE(opened.adoptedMirror);
        // The second pass uses a new DeclarationDrafts and meets the same mirror, so the knowledge
        // that the user was already told must outlive the object that told it.
        EXPECT_EQ(opened.notice.has_value(), opening == 0);
        // Failing to take the mirror over still leaves the page with a loaded draft.
        EXPECT_TRUE(again.loaded());
    }
}

// A mirror damaged on its way from another device is the opening's to
// report; the next save replaces it instead of failing on it.
TEST_F(DraftsTest, ADamagedMirrorNeverStopsASave) {
    DeclarationDrafts page = drafts();
    openAsThePageDoes(page);
    page.persist(draftNamed("Ana"));
    // One text is cut short, one is an array in place of an object, and one parses but carries an
    // array as its draft.
    for (const char* damaged : {"{\"draft\":", "[1,2]", "{\"draft\":[],\"savedAt\":\"x\"}"}) {
        SCOPED_TRACE(damaged);
        writeText(ledger_.file("declaracao-2026.json"), damaged);
        DeclarationDrafts again = drafts();
        EXPECT_EQ(json(openAsThePageDoes(again).draft), json(draftNamed("Ana")));
        again.persist(draftNamed("Bia"));
        EXPECT_EQ(json(*mirror()), json(draftNamed("Bia")));
        // Puts "Ana" back, because the next pass damages the mirror again and expects that draft
        // from the local file.
        again.persist(draftNamed("Ana"));
    }
}

TEST_F(DraftsTest, UnderTheExtraPasswordNothingPlainLeavesAndAPlainMirrorNeverWins) {
    DeclarationDrafts page = drafts();
    openAsThePageDoes(page);
    page.persist(draftNamed("Ana"));
    // The password goes on: the unchanged draft is saved again.
    vault_.hold("senha");
    vault_.setExtraPasswordOn(true);
    // The draft is handed back exactly as loaded: with the flag set, persist() refuses one that
    // differs.
    page.persist(page.draft(), true);
    EXPECT_TRUE(app::FiscalPasswordEnvelope::recognizes(readText(file())));
    // The previous copy has to be sealed as well, or the text saved before the password went on
    // would stay beside the sealed file.
    EXPECT_TRUE(app::FiscalPasswordEnvelope::recognizes(readText(app::previousFile(file()))));
    ASSERT_TRUE(app::isSealedMirror(*mirror()));
    EXPECT_EQ(json(app::openSealedMirror(*mirror(), "senha", 2026)), json(draftNamed("Ana")));

    // A plain draft arriving by sync does not replace it.
    ledger_.saveDeclarationMirror(2026, draftNamed("Plain intruder"));
    // Once locked, the vault depends on the password that the callback gives at the next opening.
    vault_.lock();
    DeclarationDrafts again = drafts();
    const DeclarationDrafts::Opened opened = openAsThePageDoes(again, "senha");
    EXPECT_EQ(json(opened.draft), json(draftNamed("Ana")));
    EXPECT_TRUE(opened.notice);
}

// Only a draft that was received and not taken is told about: a mirror
// that cannot be read or opened here received nothing.
TEST_F(DraftsTest, NothingIsToldWhenNoDraftWasReceived) {
    DeclarationDrafts page = drafts();
    openAsThePageDoes(page);
    page.persist(draftNamed("Ana"));
    // The first mirror is well formed but sealed with "pw", which this test never supplies; the
    // second is cut short.
    const std::vector<std::string> mirrors = {
        core::compactJson(core::Json{{"draft", app::sealMirror(draftNamed("Sealed elsewhere"), "pw", 2026)},
                                     {"savedAt", "2026-12-01T00:00:00Z"}}),
        "{\"draft\":"};
    for (const std::string& stored : mirrors) {
        SCOPED_TRACE(stored.substr(0, 40));
        writeText(ledger_.file("declaracao-2026.json"), stored);
        DeclarationDrafts again = drafts();
        const DeclarationDrafts::Opened opened = openAsThePageDoes(again);
        EXPECT_EQ(json(opened.draft), json(draftNamed("Ana")));
        EXPECT_FALSE(opened.notice);
        EXPECT_EQ(readText(ledger_.file("declaracao-2026.json")), stored) << "a sealed mirror is never replaced by a plain one";
    }
}

// Once the extra password is on, no plain copy of the draft stays in the
// data folder: not the root's older mirror after a restore, nor the plain
// recovery backup's, at the change of protection and at a later opening.
TEST_F(DraftsTest, UnderTheExtraPasswordNoPlainCopyStaysInTheDataFolder) {
    // A distinctive name, so that finding its bytes in a file means the draft lies there in the
    // open.
    const std::string typed = "Quintanilha-Ã";
    // Walks the whole data folder, subfolders included, and returns relative paths, so a failed
    // comparison names the files concerned.
    const auto plainCopies = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(base() / "data")) {
            if (entry.is_regular_file() && readText(entry.path()).find(typed) != std::string::npos)
                found.push_back(entry.path().lexically_relative(base() / "data").string());
        }
        return found;
    };
    // The two orders test different cleaners. Restored first, the plain copies are already there
    // when the protection changes, and persist() must clear them; restored later, they arrive
    // under the password, and the next opening must.
    for (const bool restoreFirst : {true, false}) {
        SCOPED_TRACE(restoreFirst ? "restored, then the password on" : "the password on, then an old backup restored");
        fs::remove_all(base() / "data");
        fs::create_directories(base() / "data");
        // The data folder is new but the vault lives on, so the held password, the switch and what
        // it keeps for this draft's context are reset by hand. Otherwise the second order would
        // start from the first one's state.
        vault_.lock();
        vault_.setExtraPasswordOn(false);
        vault_.forgetSealed(drafts().contextId());
        DeclarationDrafts page = drafts();
        openAsThePageDoes(page);
        page.persist(draftNamed(typed));
        // Taken while the extra password is off, so a later restore brings back a plain mirror.
        const app::RecordSet plainBackup = ledger_.backupRecords();
        // A restore from a backup file without a password: the data as it was
        // is kept as the plain recovery backup, the earlier records stay.
        const auto restore = [&] {
            // Read when the restore runs, so it matches the state being replaced: a plain mirror
            // in the first order, a sealed one in the second.
            const app::RecordSet current = ledger_.backupRecords();
            app::RestoreOptions options;
            options.recoveryBytes = app::BackupArchive(core::DateTime::nowUtc(), current).encrypt("");
            ledger_.restoreRecords(plainBackup, current, options);
        };
        if (restoreFirst) restore();
        vault_.hold("senha");
        vault_.setExtraPasswordOn(true);
        page.persist(page.draft(), true);
        if (restoreFirst) {
            EXPECT_EQ(plainCopies(), std::vector<std::string>{});
        } else {
            restore();
            DeclarationDrafts again = drafts();
            // This opening does the clearing, and must still return the draft. No password is
            // passed because the vault still holds "senha".
            EXPECT_EQ(json(openAsThePageDoes(again).draft), json(draftNamed(typed)));
            EXPECT_EQ(plainCopies(), std::vector<std::string>{});
        }
        // Deleting the mirror would also satisfy the search for plain copies, so it is checked
        // that a sealed one remains and opens.
        EXPECT_EQ(json(app::openSealedMirror(*mirror(), "senha", 2026)), json(draftNamed(typed)));
    }
}

TEST_F(DraftsTest, ADraftSealedOnALinkedDeviceOpensHereWithTheSamePassword) {
    // Only the mirror exists, with no local file, so the sealed text can come from nowhere else.
    ledger_.saveDeclarationMirror(2026, app::sealMirror(draftNamed("Sealed elsewhere"), "pw", 2026));
    DeclarationDrafts page = drafts();
    int asked = 0;
    ASSERT_TRUE(access_.ensureFiscalVault(page.contextId(), page.storedText(), [&] {
        ++asked;
        return std::optional<std::string>("pw");
    }));
    // One question has to be enough: open() takes no callback and must find the vault ready.
    EXPECT_EQ(asked, 1);
    const DeclarationDrafts::Opened opened = page.open();
    EXPECT_TRUE(opened.adoptedMirror);
    EXPECT_EQ(json(opened.draft), json(draftNamed("Sealed elsewhere")));
    // Kept sealed here too: the file and the mirror.
    EXPECT_TRUE(app::FiscalPasswordEnvelope::recognizes(readText(file())));
    EXPECT_TRUE(app::isSealedMirror(*mirror()));
}

TEST_F(DraftsTest, AKilledSaveLeavesTheOldOrTheNewDraftNeverNone) {
    // Where the save is cut: after each step of the commit, and between the
    // mirror and the final rename.
    enum Cut { afterPending, afterPrevious, afterMirror, afterRename };
    for (const Cut cut : {afterPending, afterPrevious, afterMirror, afterRename}) {
        for (const bool firstSave : {true, false}) {
            if (firstSave && cut == afterPrevious) continue; // a first save has no previous copy
            SCOPED_TRACE(std::to_string(cut) + (firstSave ? " first" : " later"));
            std::error_code ignored;
            // All four files go before each pass. A pending file left by a killed save would
            // otherwise be taken as the draft when the next first save opens its page.
            for (const fs::path& path : {file(), app::pendingFile(file()), app::previousFile(file()),
                                         ledger_.file("declaracao-2026.json")}) {
                fs::remove(path, ignored);
            }
            DeclarationDrafts page = drafts();
            openAsThePageDoes(page);
            if (!firstSave) page.persist(draftNamed("Old"));

            // The save runs in a child because SIGKILL ends a process at once, with no destructor
            // or catch block to tidy up. The child has its own copy of the loaded page, and the
            // parent survives to look at the files.
            const pid_t child = ::fork();
            if (child == 0) {
                app::CommitHooks hooks;
                hooks.afterStep = [cut](app::CommitStep reached) {
                    if ((cut == afterPending && reached == app::CommitStep::pendingWritten) ||
                        (cut == afterPrevious && reached == app::CommitStep::previousWritten) ||
                        (cut == afterRename && reached == app::CommitStep::replaced)) {
                        ::raise(SIGKILL);
                    }
                };
                // Writing the mirror is not among the steps matched above, so this cut uses the
                // hook that runs after the mirror and before the final rename.
                hooks.beforeReplace = [cut] {
                    if (cut == afterMirror) ::raise(SIGKILL);
                };
                // The child must not return into the test runner. Exceptions are swallowed, and
                // _exit leaves without running the exit handlers inherited from the parent.
                try {
                    page.persist(draftNamed("New"), false, hooks);
                } catch (...) {
                }
                ::_exit(3);
            }
            ASSERT_GT(child, 0);
            int status = 0;
            ::waitpid(child, &status, 0);
            // A child that ended normally never reached its cut, and the pass would prove nothing.
            ASSERT_TRUE(WIFSIGNALED(status));

            DeclarationDrafts reopened = drafts();
            const std::string seen = json(openAsThePageDoes(reopened).draft);
            // A first save's pending copy stands in for the missing file; a
            // later one counts once its mirror is written (the opening takes
            // the mirror over) or the file replaced.
            const bool newExpected = firstSave || cut == afterMirror || cut == afterRename;
            // Cut after the pending write, a later save still shows "Old", since the file and the
            // mirror both hold it, while a first save shows "New" from the pending copy alone.
            EXPECT_EQ(seen, json(draftNamed(newExpected ? "New" : "Old")));
            // The opening must also bring the mirror into line. A first save cut after the pending
            // write had not written one yet, but it has to exist by now.
            EXPECT_EQ(json(*mirror()), seen);
        }
    }
}

TEST_F(DraftsTest, ASealedDraftStillOpensAfterAVehiclePurchase) {
    vault_.hold("pw");
    vault_.setExtraPasswordOn(true);
    DeclarationDrafts page = drafts();
    openAsThePageDoes(page);
    page.persist(draftNamed("Ana"));

    app::Vehicle vehicle;
    vehicle.id = "veiculo-" + std::string(32, 'a') + ".json";
    vehicle.name = "Prius";
    vehicle.purpose = app::VehiclePurpose::resale;
    app::Entry purchase;
    // The id is derived from the vehicle's id and the kind of operation, and the check below finds
    // the stored entry by it.
    purchase.id = app::VehicleLedger::vehicleOperationId(vehicle.id, "purchase");
    purchase.description = "purchase • Prius";
    purchase.amount = 500000;
    purchase.date = core::DateTime::local(2026, 3, 1, 10);
    purchase.usage = app::Usage::commercial;
    purchase.vehicleId = vehicle.id;
    purchase.vehicleKind = "purchase";
    purchase.vehicleStockCost = true;
    purchase.category = "仕入金額";
    purchase.activityId = "vehicle-purchase";
    app::VehicleLedger(ledger_).saveVehicleOperations({purchase}, {}, {vehicle});
    const auto stored = ledger_.readEntries();
    // Makes sure the purchase really reached the ledger; without it the reopening below would show
    // nothing about its effect on the draft.
    ASSERT_TRUE(std::any_of(stored.begin(), stored.end(), [&](const app::Entry& e) { return e.id == purchase.id; }));

    // Locked so that the draft has to be unsealed again with the password given, after the ledger
    // has changed.
    vault_.lock();
    DeclarationDrafts reopened = drafts();
    EXPECT_EQ(json(openAsThePageDoes(reopened, "pw").draft), json(draftNamed("Ana")));
}

} // namespace
