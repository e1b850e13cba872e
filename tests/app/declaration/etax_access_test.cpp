#include <cerrno>
#include <cstring>

#include "app/declaration/etax_access.h"
#include "app/i18n/refusal.h"
#include "app/store/fiscal_envelope.h"
#include "core/errors.h"
#include "support/failing_file_system.h"
#include "vault_fixture.h"

namespace {

using namespace vault_test;

constexpr const char* checkPassword = "Confira a senha e o arquivo. Os dados anteriores foram preservados.";

class EtaxAccessTest : public VaultTest {
protected:
    std::string context() const { return app::declarationContextId(ledger_, 2026); }

    core::Json protect(const core::Json& state) const {
        core::Json request = action("protect_state");
        request["context"] = context();
        request["state"] = state;
        return access_.callLocalBackend(request);
    }
    core::Json unprotect(const std::string& text) const {
        core::Json request = action("unprotect_state");
        request["context"] = context();
        request["protected"] = text;
        return access_.callLocalBackend(request);
    }
};

TEST_F(EtaxAccessTest, TheExtraPasswordSealsAndOpensTheBackendsText) {
    const core::Json draft = draftNamed("Ana");
    vault_.setExtraPasswordOn(true);
    vault_.hold("1");
    const core::Json sealed = protect(draft);
    ASSERT_EQ(sealed["ok"], true) << sealed.dump();
    const std::string text = sealed["result"]["protected"];
    ASSERT_TRUE(app::FiscalPasswordEnvelope::recognizes(text));
    EXPECT_EQ(core::compactJson(unprotect(text)["result"]["state"]), core::compactJson(draft));

    // Another password fails, and the vault forgets what it held.
    vault_.hold("2");
    const core::Json wrong = unprotect(text);
    EXPECT_EQ(wrong["ok"], false);
    EXPECT_EQ(wrong["error"], checkPassword);
    EXPECT_FALSE(vault_.password());
    EXPECT_TRUE(vault_.extraPasswordOn());
}

TEST_F(EtaxAccessTest, ALockedVaultRefusesSealingAndStaysLocked) {
    vault_.setExtraPasswordOn(true);
    const core::Json answer = protect(draftNamed("Ana"));
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["error"], checkPassword);
    EXPECT_FALSE(vault_.password());

    // A text that is no envelope never needs the password, whatever the flag says.
    vault_.setExtraPasswordOn(false);
    const std::string plain = protect(draftNamed("Ana"))["result"]["protected"];
    vault_.setExtraPasswordOn(true);
    EXPECT_EQ(unprotect(plain)["ok"], true);
}

TEST_F(EtaxAccessTest, ASavesCallsTakeTheDraftAsTextOnTheSameRoad) {
    const core::Json draft = draftNamed("Ana \"Souza\" 日本");
    const std::string draftText = core::compactJson(draft);
    const std::string otherText = core::compactJson(draftNamed("Bia"));
    for (const bool sealed : {false, true}) {
        SCOPED_TRACE(sealed);
        vault_.setExtraPasswordOn(sealed);
        vault_.hold("pw");
        const std::optional<std::string> text = access_.protectDraft(context(), draftText);
        ASSERT_TRUE(text);
        EXPECT_EQ(app::FiscalPasswordEnvelope::recognizes(*text), sealed);
        EXPECT_EQ(core::compactJson(unprotect(*text)["result"]["state"]), draftText);
        EXPECT_TRUE(access_.opensToDraft(context(), *text, draftText));
        EXPECT_FALSE(access_.opensToDraft(context(), *text, otherText));
        EXPECT_TRUE(vault_.password());
        // Another context: the backend refuses it, or the envelope does not
        // open, which forgets the password as every failure on the way does.
        EXPECT_FALSE(access_.opensToDraft(context() + "x", *text, draftText));
        EXPECT_EQ(vault_.password().has_value(), !sealed);
    }
    // A locked vault seals nothing and stays locked.
    vault_.lock();
    EXPECT_FALSE(access_.protectDraft(context(), draftText));
    EXPECT_FALSE(vault_.password());
}

TEST_F(EtaxAccessTest, AContextOfAnyCharactersTravelsAsItIs) {
    // A data folder's path may hold quotes, backslashes, tabs and accents:
    // each reaches the backend as the same context.
    const std::string draftText = core::compactJson(draftNamed("Ana"));
    for (const std::string& context : {context() + "/a \"b\"", context() + "/c\\d", context() + "/e\tf",
                                       context() + "/pasta ç 日本"}) {
        SCOPED_TRACE(context);
        const std::optional<std::string> text = access_.protectDraft(context, draftText);
        ASSERT_TRUE(text);
        EXPECT_TRUE(access_.opensToDraft(context, *text, draftText));
        EXPECT_FALSE(access_.opensToDraft(context + "x", *text, draftText));
    }
}

TEST_F(EtaxAccessTest, TheVerificationReadsAnAnswerWrittenAnotherWayAsAWhole) {
    vault_.setExtraPasswordOn(false);
    struct Case {
        const char* answer;
        bool opens;
    };
    for (const Case& item : {Case{R"({"ok":true,"result":{"state":{"a":[1,"x"]}}})", true},
                             Case{R"({ "result" : { "state" : { "a" : [ 1 , "\u0078" ] } } , "ok" : true })", true},
                             Case{R"({"ok":true,"result":{"state":{"a":[1,"y"]}}})", false},
                             Case{R"({"ok":false,"result":{"state":{"a":[1,"x"]}}})", false},
                             Case{R"({"ok":true,"result":{"state":{"a":[1,"x"]}}} trailing)", false}}) {
        SCOPED_TRACE(item.answer);
        const std::string script = std::string("cat >/dev/null; printf '%s' '") + item.answer + "'";
        const app::EtaxAccess access(vault_, scriptBackend("answer", script));
        EXPECT_EQ(access.opensToDraft(context(), "TDK1:x", R"({"a":[1,"x"]})"), item.opens);
    }
}

TEST_F(EtaxAccessTest, TheVaultStepFollowsTheStoredTextAndAsksOnlyWhenNeeded) {
    const std::string envelope = app::FiscalPasswordEnvelope::seal("x", "pw", context());
    int asked = 0;
    const auto answer = [&](std::optional<std::string> typed) {
        return [&asked, typed] {
            ++asked;
            return typed;
        };
    };
    // No draft yet: off, no question.
    EXPECT_TRUE(access_.ensureFiscalVault(context(), std::nullopt, answer("x")));
    EXPECT_FALSE(vault_.extraPasswordOn());
    EXPECT_EQ(asked, 0);
    // A sealed draft: on, and asked once; cancelling stores nothing.
    EXPECT_FALSE(access_.ensureFiscalVault(context(), envelope, answer(std::nullopt)));
    EXPECT_FALSE(vault_.password());
    EXPECT_TRUE(access_.ensureFiscalVault(context(), envelope, answer("pw")));
    EXPECT_EQ(vault_.password(), "pw");
    EXPECT_EQ(asked, 2);
    // Held from before: not asked again.
    EXPECT_TRUE(access_.ensureFiscalVault(context(), envelope, answer("other")));
    EXPECT_EQ(asked, 2);
    // A plain file of another year follows its own file.
    EXPECT_TRUE(access_.ensureFiscalVault(app::declarationContextId(ledger_, 2025), "TDK1:plain", answer("x")));
    EXPECT_FALSE(vault_.extraPasswordOn());
    // But this year's sealed draft swapped for a plain file is refused, and the flag stays.
    vault_.setExtraPasswordOn(true);
    EXPECT_THROW(access_.ensureFiscalVault(context(), "TDK1:plain", answer("x")), app::Refusal);
    EXPECT_TRUE(vault_.extraPasswordOn());
    // Its file removed: the next save is still sealed.
    EXPECT_TRUE(access_.ensureFiscalVault(context(), std::nullopt, answer("x")));
    EXPECT_TRUE(vault_.extraPasswordOn());
}

class CommitTest : public EtaxAccessTest {
protected:
    fs::path target() const { return app::fiscalDraftFile(ledger_, 2026); }
};

TEST_F(CommitTest, AFailedVerificationWritesNothing) {
    writeText(target(), "old");
    EXPECT_THROW(app::commitFiscalDraft(ledger_, target(), "new", [](const std::string&) { return false; }, std::nullopt),
                 core::StateError);
    EXPECT_THROW(app::commitFiscalDraft(
                     ledger_, target(), "new", [](const std::string& text) { return text == "new"; }, "other"),
                 core::StateError);
    EXPECT_EQ(readText(target()), "old");
    EXPECT_FALSE(fs::exists(app::pendingFile(target())));
    EXPECT_FALSE(fs::exists(app::previousFile(target())));
}

TEST_F(CommitTest, TheReplacedTextBecomesThePreviousCopy) {
    std::vector<std::string> verified;
    const auto verify = [&](const std::string& text) {
        verified.push_back(text);
        return true;
    };
    // A first commit has nothing to keep.
    app::commitFiscalDraft(ledger_, target(), "one", verify, std::nullopt);
    EXPECT_EQ(readText(target()), "one");
    EXPECT_FALSE(fs::exists(app::previousFile(target())));
    app::commitFiscalDraft(ledger_, target(), "two", verify, std::nullopt);
    EXPECT_EQ(readText(target()), "two");
    EXPECT_EQ(readText(app::previousFile(target())), "one");
    // A previous text equal to the new one is verified once and written to both.
    verified.clear();
    app::commitFiscalDraft(ledger_, target(), "three", verify, "three");
    EXPECT_EQ(verified, std::vector<std::string>{"three"});
    EXPECT_EQ(readText(app::previousFile(target())), "three");
    EXPECT_FALSE(fs::exists(app::pendingFile(target())));
    // The file and its previous copy may be one file by two names: the next
    // commit still keeps the replaced text, and no temporary is left behind.
    app::commitFiscalDraft(ledger_, target(), "four", verify, std::nullopt);
    EXPECT_EQ(readText(target()), "four");
    EXPECT_EQ(readText(app::previousFile(target())), "three");
    app::commitFiscalDraft(ledger_, target(), "five", verify, std::nullopt);
    EXPECT_EQ(readText(app::previousFile(target())), "four");
    for (const auto& item : fs::directory_iterator(ledger_.root()))
        EXPECT_EQ(item.path().string().find(".tmp"), std::string::npos) << item.path();
    // The files lie at the data folder's root, named for the year.
    EXPECT_EQ(target(), ledger_.root() / "declaracao-2026.dpapi");
    EXPECT_EQ(app::declarationContextId(ledger_, 2026), "declaration:2026:" + ledger_.root().string());
}

// A disk that fills or fails at any one call of a save: the caller is told
// why (or the save took its other way and is whole), the draft opens as it
// was (or as saved, once the new text was renamed onto it), its copies are
// whole, and no temporary is left.
TEST_F(CommitTest, ASaveThatFailsLeavesTheDraftAndItsCopiesWhole) {
    const auto verify = [](const std::string&) { return true; };
    const auto save = [&](app::FileSystem& files) {
        app::commitFiscalDraft(ledger_, target(), "new", verify, std::nullopt, {}, {}, files);
    };
    tests::FailingFileSystem counted;
    writeText(target(), "old");
    save(counted);
    ASSERT_EQ(readText(target()), "new");

    const std::size_t rows = tests::forEachFault(counted, [&](const tests::FileFault& fault) {
        SCOPED_TRACE(tests::describe(fault));
        for (const auto& item : fs::directory_iterator(ledger_.root())) fs::remove(item.path());
        writeText(target(), "old");
        tests::FailingFileSystem files(fault);
        try {
            save(files);
            // Only where the save had another way (a copy of the replaced
            // draft written when it cannot be linked) may it succeed: whole.
            EXPECT_EQ(readText(target()), "new") << "the failure was reported as success";
            EXPECT_EQ(readText(app::previousFile(target())), "old");
        } catch (const core::FileSystemException& e) {
            EXPECT_EQ(e.osError(), std::strerror(fault.fault == tests::DiskFault::ioError ? EIO : ENOSPC)) << e.what();
        }
        EXPECT_TRUE(files.struck());
        const bool replaced = readText(target()) == "new";
        if (!replaced) {
            EXPECT_EQ(readText(target()), "old");
        }
        if (fs::exists(app::previousFile(target()))) {
            EXPECT_EQ(readText(app::previousFile(target())), "old");
        }
        if (fs::exists(app::pendingFile(target()))) {
            EXPECT_EQ(readText(app::pendingFile(target())), "new");
        }
        for (const auto& item : fs::directory_iterator(ledger_.root()))
            EXPECT_EQ(item.path().string().find(".tmp"), std::string::npos) << item.path();
    });
    RecordProperty("fault_rows", static_cast<int>(rows));
}

} // namespace
