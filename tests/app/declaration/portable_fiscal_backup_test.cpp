/*
 * Checks the portable fiscal backup from three sides: the bytes of the file, the conditions for
 * restoring it and the limit on its size. The bytes are compared with a second codec written in
 * the test, so a mistake shared by the program's own writer and reader would still show. Restoring
 * goes through checkedPortableRestore, which holds the file against a RestoreTarget of year,
 * current draft and business name, and refuses with a message for each mismatch.
 */
#include "app/declaration/portable_fiscal_backup.h"
#include "app/i18n/refusal.h"
#include "app/store/fiscal_envelope.h"
#include "core/text.h"
#include "support/refusals.h"
#include "vault_fixture.h"

namespace {

using namespace vault_test;

// The file format read and written from its description alone: a 21-byte
// header, then the SHA-256 of the JSON text and the text (plain), or a
// 16-byte salt, a 12-byte nonce and the AES-256-GCM ciphertext with its tag
// under PBKDF2-HMAC-SHA256 (600,000 rounds) of the password, with header,
// salt and nonce as associated data.
struct IndependentCodec {
    // Expects a complete file: the slices are taken at fixed offsets without looking at the
    // length. The password is used only for the sealed form.
    static std::string decode(const core::Bytes& file, const std::string& password) {
        const std::string header(file.begin(), file.begin() + 21);
        if (header == "TOLVEK-FISCAL-PLAIN-1") {
            // The digest takes 32 bytes after the 21-byte header, so the text starts at 53.
            const core::Bytes digest(file.begin() + 21, file.begin() + 53);
            const core::Bytes text(file.begin() + 53, file.end());
            EXPECT_EQ(core::sha256(text), digest);
            return core::toString(text);
        }
        EXPECT_EQ(header, "TOLVEK-FISCAL-DRAFT-1");
        // 21 + 16 = 37 ends the salt and 37 + 12 = 49 ends the nonce. Those first 49 bytes are
        // also the associated data, so a change in any of them makes decryption fail.
        const core::Bytes salt(file.begin() + 21, file.begin() + 37);
        const core::Bytes nonce(file.begin() + 37, file.begin() + 49);
        const core::Bytes associated(file.begin(), file.begin() + 49);
        const auto plain = core::aes256GcmDecrypt(core::pbkdf2HmacSha256(password, salt, 600'000, 32), nonce,
                                                  core::Bytes(file.begin() + 49, file.end()), associated);
        // A failed decryption gives a text no backup holds, so the comparison in the test fails
        // readably instead of reading an absent value.
        return plain ? core::toString(*plain) : "(refused)";
    }
    // Writes only the sealed form, with a new salt and nonce each time, so two files of the same
    // text differ.
    static core::Bytes encode(const std::string& text, const std::string& password) {
        core::Bytes file = core::toBytes("TOLVEK-FISCAL-DRAFT-1");
        const core::Bytes salt = core::secureRandomBytes(16);
        const core::Bytes nonce = core::secureRandomBytes(12);
        core::append(file, salt);
        core::append(file, nonce);
        // Has to be copied before the ciphertext is appended, while the file holds only header,
        // salt and nonce. Taken later it would no longer match what decode passes.
        const core::Bytes associated = file;
        core::append(file, core::aes256GcmEncrypt(core::pbkdf2HmacSha256(password, salt, 600'000, 32), nonce,
                                                  core::toBytes(text), associated));
        return file;
    }
};

// Builds the smallest draft the tests need. A null business leaves trade_name out entirely, which
// is not the same as a blank name.
core::Json portableDraft(const std::string& name, int year = 2026, const char* business = "Loja Ana") {
    core::Json draft = core::Json::object();
    draft["input"]["synthetic"] = true;
    draft["input"]["year"] = year;
    draft["input"]["export_ready"] = false;
    draft["input"]["declaration_kind"] = "business";
    draft["input"]["identity"]["name"] = name;
    if (business) draft["input"]["profile"]["trade_name"] = business;
    draft["scope_confirmed"] = true;
    return draft;
}

class PortableBackupTest : public VaultTest {};

// Goes both ways: the program writes and the independent codec reads, then the codec writes and
// the program restores.
TEST_F(PortableBackupTest, TheFileReadsBothWaysWithAnIndependentCodec) {
    core::Json draft = portableDraft("Ana");
    draft["last_operation"] = "op-1"; // not carried
    // Compared as exact text, so the order of the keys and the absence of spaces belong to the
    // check. The draft inside is the one without last_operation.
    const std::string carried = R"({"format":"TOLVEK-FISCAL-PLAIN-1","state":)" +
                                core::compactJson(portableDraft("Ana")) + R"(,"export_ready":false})";
    EXPECT_EQ(IndependentCodec::decode(app::FiscalDraftBackup::encrypt(draft, ""), ""), carried);
    const core::Bytes sealed = app::FiscalDraftBackup::encrypt(draft, "123456");
    // The format name is repeated inside the JSON, so the sealed text differs from the plain one
    // in that name only.
    EXPECT_EQ(IndependentCodec::decode(sealed, "123456"),
              core::replaceAll(carried, "PLAIN-1", "DRAFT-1"));

    const std::string theirs = R"({"format":"TOLVEK-FISCAL-DRAFT-1","state":)" +
                               core::compactJson(portableDraft("Bia")) + R"(,"export_ready":false})";
    // The target's draft has no declarant yet, so a file named Bia has nothing to contradict.
    app::RestoreTarget target{2026, core::Json::object(), std::string("Loja Ana")};
    EXPECT_EQ(core::compactJson(app::checkedPortableRestore(IndependentCodec::encode(theirs, "pw"), "pw", target)),
              core::compactJson(portableDraft("Bia")));
    EXPECT_EQ(app::portableBackupName(2026), "Tolvek-fiscal-2026.zuvirizadevi");
}

// Each refused case departs from the first one in a single respect, so the message shows which
// check caught it.
TEST_F(PortableBackupTest, EachRefusalOfARestoreHasItsOwnMessage) {
    const core::Bytes plain = app::FiscalDraftBackup::encrypt(portableDraft("Ana"), "");
    const core::Json anaDraft = portableDraft("Ana");
    struct Case {
        const char* name;
        core::Bytes file;
        std::string password;
        app::RestoreTarget target;
        std::string refusal;
    };
    // A page whose name is only blanks, the ideographic space U+3000 included, counts as unnamed
    // and accepts any declarant. For the business, absent on both sides counts as equal.
    const std::vector<Case> cases = {
        {"fits", plain, "", {2026, anaDraft, std::string("Loja Ana")}, kAccepted},
        {"unnamed page", plain, "", {2026, core::Json::object(), std::string("Loja Ana")}, kAccepted},
        {"page named by blanks only", plain, "", {2026, portableDraft(""), std::string("Loja Ana")}, kAccepted},
        {"page named by an ideographic space", plain, "", {2026, portableDraft("\u3000 "), std::string("Loja Ana")},
         kAccepted},
        {"year", app::FiscalDraftBackup::encrypt(portableDraft("Ana"), ""), "", {2025, anaDraft, std::string("Loja Ana")},
         "Exercício diferente."},
        {"declarant", plain, "", {2026, portableDraft("Bia"), std::string("Loja Ana")},
         "Perfil diferente: use o cadastro fiscal correspondente."},
        {"business", plain, "", {2026, anaDraft, std::string("Loja Bia")},
         "Empresa diferente: restaure primeiro a contabilidade correspondente."},
        {"no business either side", app::FiscalDraftBackup::encrypt(portableDraft("Ana", 2026, nullptr), ""), "",
         {2026, anaDraft, std::nullopt}, kAccepted},
        {"password", app::FiscalDraftBackup::encrypt(portableDraft("Ana"), "right"), "wrong",
         {2026, anaDraft, std::string("Loja Ana")}, "Senha incorreta ou arquivo alterado."},
    };
    for (const Case& item : cases) {
        // refusalOf turns the outcome into text, with kAccepted standing for no refusal, so
        // accepted and refused cases share one comparison.
        EXPECT_EQ(refusalOf<app::Refusal>([&] { app::checkedPortableRestore(item.file, item.password, item.target); }),
                  item.refusal)
            << item.name;
    }
    // A salary declaration has no business to match, so it is accepted next to books of any name.
    core::Json salary = portableDraft("Ana", 2026, nullptr);
    salary["input"]["declaration_kind"] = "salary";
    EXPECT_EQ(refusalOf<app::Refusal>([&] {
                  app::checkedPortableRestore(app::FiscalDraftBackup::encrypt(salary, ""), "",
                                              {2026, anaDraft, std::string("Any books")});
              }),
              kAccepted);
}

TEST_F(PortableBackupTest, TheSizeIsCheckedBeforeTheFileIsRead) {
    const fs::path file = base() / "chosen.zuvirizadevi";
    {
        // The inner block closes the stream, so the header is on disk before the file is resized.
        std::ofstream out(file, std::ios::binary);
        out << "TOLVEK-FISCAL-PLAIN-1";
    }
    // Extending the file fills it with zeros, so only the header is meaningful. A file of exactly
    // the limit is still accepted, and reading it at this stage doesn't compare the digest.
    fs::resize_file(file, app::portableBackupLimit);
    EXPECT_FALSE(app::readPortableBackup(file).needsPassword);
    // One byte more is enough for the refusal.
    fs::resize_file(file, app::portableBackupLimit + 1);
    EXPECT_EQ(refusalOf<app::Refusal>([&] { app::readPortableBackup(file); }), "Arquivo muito grande.");
    // Small enough to pass the size check, so the refusal comes from the unknown header.
    writeText(file, "something else");
    EXPECT_EQ(refusalOf<app::Refusal>([&] { app::readPortableBackup(file); }),
              "Formato de backup fiscal não reconhecido.");
}

} // namespace
