/*
 * Checks two storage forms for tax drafts: a text envelope sealed with a password, and a backup
 * file that is protected when a password is given and plain when it is empty. Both protected forms
 * put a 16-byte salt and a 12-byte nonce before the ciphertext and a 16-byte tag after it, so
 * fixed salt and nonce make the output reproducible and byte offsets predictable. The damage tests
 * start from a valid value, change one part and compare the refusal text returned by
 * refusalOrParseErrorOf. Draft state meets admission rules both when a file is written and when it
 * is read.
 */
#include "app/store/fiscal_envelope.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"
#include "support/user_refusals.h"

namespace app {
namespace {

// Fills the buffer with consecutive byte values, so counting(12, 0xA0) gives A0 to AB. The cast
// makes values wrap to 00 after FF.
core::Bytes counting(std::size_t size, std::uint8_t from) {
    core::Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(from + i);
    return bytes;
}

// Together these take 28 bytes, which is why the alteration tests find the ciphertext at decoded
// byte 28. Tests that compare exact output or flip a chosen byte pass them in; a seal without them
// picks its own.
const core::Bytes kSalt = counting(16, 0x00);
const core::Bytes kNonce = counting(12, 0xA0);

// Re-encodes an envelope after changing its decoded bytes.
std::string alterEnvelope(const std::string& envelope, const std::function<void(core::Bytes&)>& change) {
    // The input must carry the five-character prefix followed by valid base64, because the decoded
    // result is dereferenced directly. Re-encoding afterwards keeps the text well formed, so a
    // refusal comes from the changed bytes and not from broken base64.
    core::Bytes bytes = *core::base64Decode(envelope.substr(5));
    change(bytes);
    return "TFP2:" + core::base64Encode(bytes);
}

// The smallest input the draft rules accept. Other tests change or remove one of these three
// values to provoke a refusal, so adding to them or altering them also moves the golden size and
// digest further down.
core::Json admittedInput() {
    return core::Json{{"synthetic", true}, {"year", 2026}, {"export_ready", false}};
}

// Builds the unprotected layout by hand: magic, SHA-256 of the payload, then the payload. The
// digest always matches, so a test can reach the checks that come after it with payloads that
// encrypt would not produce.
core::Bytes plainDraftFile(const std::string& payload) {
    core::Bytes file = core::toBytes(FiscalDraftBackup::plainMagic);
    const core::Bytes body = core::toBytes(payload);
    const core::Bytes digest = core::sha256(body);
    file.insert(file.end(), digest.begin(), digest.end());
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// --- Password envelope -------------------------------------------------------

TEST(FiscalPasswordEnvelopeTest, GoldenEnvelopeAndRoundTrips) {
    // Reference text computed with an independent PBKDF2/AES-GCM implementation.
    const std::string golden =
        "TFP2:AAECAwQFBgcICQoLDA0OD6ChoqOkpaanqKmqqwmlb/nNwAy9qxeKaxh1IBDv87YZFvRKHZPceo7VRrKgID0FGkME";
    // Pins the whole format: key derivation, field order, use of the context and encoding. If this
    // comparison fails after a change, envelopes already stored by users may no longer open.
    EXPECT_EQ(FiscalPasswordEnvelope::seal("rascunho protegido ✓", "senha", "declaracao-2026", kSalt, kNonce),
              golden);
    // No salt or nonce is passed here, so opening has to take both from the envelope itself. The
    // check mark is a multibyte character, which shows that UTF-8 bytes come back unchanged.
    EXPECT_EQ(FiscalPasswordEnvelope::open(golden, "senha", "declaracao-2026"), "rascunho protegido ✓");

    const std::string first = FiscalPasswordEnvelope::seal("x", "senha", "ctx");
    const std::string second = FiscalPasswordEnvelope::seal("x", "senha", "ctx");
    EXPECT_NE(first, second) << "each seal draws a fresh salt and nonce";
    EXPECT_EQ(FiscalPasswordEnvelope::open(second, "senha", "ctx"), "x");
}

TEST(FiscalPasswordEnvelopeTest, EmptyTextSealsIntoAnEnvelopeThatOpens) {
    const std::string envelope = FiscalPasswordEnvelope::seal("", "senha", "ctx");
    // With no text there is no ciphertext, leaving 16 bytes of salt, 12 of nonce and 16 of tag: 44
    // in all. This is the shortest envelope that opens, and the 43-byte case below is refused as
    // incomplete.
    EXPECT_EQ(core::base64Decode(envelope.substr(5))->size(), 44u);
    EXPECT_EQ(FiscalPasswordEnvelope::open(envelope, "senha", "ctx"), "");
}

TEST(FiscalPasswordEnvelopeTest, OpeningRefusesEveryAlteration) {
    const std::string envelope = FiscalPasswordEnvelope::seal("texto", "senha", "ctx", kSalt, kNonce);
    const std::string refused = "Senha incorreta ou arquivo alterado.";
    // Flips one bit of the decoded envelope. A position past the end is clamped to the last byte,
    // so SIZE_MAX reaches the tag without the caller knowing the length.
    const auto flipAt = [&](std::size_t at) {
        return alterEnvelope(envelope, [at](core::Bytes& b) { b[at < b.size() ? at : b.size() - 1] ^= 0x01; });
    };
    struct Case {
        const char* what;
        std::string envelope;
        const char* password;
        const char* context;
        std::string message;
    };
    // A wrong password, a wrong context and a changed byte give the same message, so the user is
    // not told which one it was. Length and prefix problems have their own texts. In the "too
    // long" case the prefix adds 5 characters to the maximum minus 4, which is one over the limit.
    const std::vector<Case> cases = {
        {"other context", envelope, "senha", "ctx2", refused},
        {"other password", envelope, "senhas", "ctx", refused},
        {"salt", flipAt(0), "senha", "ctx", refused},
        {"nonce", flipAt(16), "senha", "ctx", refused},
        {"ciphertext", flipAt(28), "senha", "ctx", refused},
        {"tag", flipAt(SIZE_MAX), "senha", "ctx", refused},
        {"43 bytes", alterEnvelope(envelope, [](core::Bytes& b) { b.resize(43); }), "senha", "ctx",
         "Arquivo protegido incompleto."},
        {"prefix in lower case", "tfp2:" + envelope.substr(5), "senha", "ctx", "Formato de proteção inválido."},
        {"no prefix", envelope.substr(5), "senha", "ctx", "Formato de proteção inválido."},
        {"too long", "TFP2:" + std::string(FiscalPasswordEnvelope::maxEnvelopeChars - 4, 'A'), "senha", "ctx",
         "Formato de proteção inválido."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOrParseErrorOf([&] { FiscalPasswordEnvelope::open(c.envelope, c.password, c.context); }), c.message);
    }
    // With a correct prefix but undecodable content, the parsing exception comes out itself
    // instead of one of the refusal texts in the table.
    EXPECT_THROW(FiscalPasswordEnvelope::open("TFP2:not base64!", "senha", "ctx"), core::FormatException);
    // Recognition takes no password, so it can only judge the form of the text. The prefix is
    // case-sensitive here just as it is in open.
    EXPECT_FALSE(FiscalPasswordEnvelope::recognizes("tfp2:" + envelope.substr(5)));
    EXPECT_TRUE(FiscalPasswordEnvelope::recognizes(envelope));
}

TEST(FiscalPasswordEnvelopeTest, SealingRefusesAnEmptyPasswordAndOversizedText) {
    EXPECT_EQ(refusalOrParseErrorOf([] { FiscalPasswordEnvelope::seal("texto", "", "ctx"); }), "Informe a senha escolhida.");
    // One byte over the limit is refused; removing that byte then lands exactly on the limit,
    // which must both seal and open. The second half also shows that the envelope length limit
    // leaves room for the largest text.
    std::string text(FiscalPasswordEnvelope::maxTextBytes + 1, 'a');
    EXPECT_EQ(refusalOrParseErrorOf([&] { FiscalPasswordEnvelope::seal(text, "senha", "ctx"); }), "Arquivo excede o limite.");
    text.pop_back();
    const std::string envelope = FiscalPasswordEnvelope::seal(text, "senha", "ctx", kSalt, kNonce);
    EXPECT_EQ(FiscalPasswordEnvelope::open(envelope, "senha", "ctx").size(), FiscalPasswordEnvelope::maxTextBytes);
}

// --- Portable draft ----------------------------------------------------------

TEST(FiscalDraftBackupTest, PortableKeepsOnlyTheAllowedKeysInTheirOrder) {
    // The keys are inserted in a different order from the expected output, so the result proves
    // that portable imposes its own order. "answers" is dropped silently and does not cause a
    // refusal.
    core::Json state = core::Json::object();
    state["dispositions"] = core::Json::array({1});
    state["answers"] = "dropped";
    state["input"] = admittedInput();
    state["has_stock"] = false;
    const core::Json portable = FiscalDraftBackup::portable(state);
    EXPECT_EQ(core::compactJson(portable),
              R"({"input":{"synthetic":true,"year":2026,"export_ready":false},"has_stock":false,"dispositions":[1]})");
}

TEST(FiscalDraftBackupTest, ForbiddenKeysAtAnyDepth) {
    struct Case {
        std::string key;
        bool forbidden;
    };
    // The table separates whole-word from partial matches. "pin" counts only as the entire key, in
    // either case, so "spin" and "pinCode" pass, while "password" is found inside "userPassword".
    // "my" and "number" may be joined directly or by one underscore, but not by two or by a line
    // break.
    const std::vector<Case> cases = {
        {"pin", true},           {"PIN", true},           {"pinCode", false},     {"spin", false},
        {"userPassword", true},  {"access_token", true},  {"SessionId", true},    {"myNumber", true},
        {"my_number", true},     {"MYNUMBER", true},      {"my__number", false},  {"my\nnumber", false},
        {"配偶者個人番号", true}, {"privateKey", true},    {"private-key", true},  {"last_operation", true},
        {"confirmed_stamp", true}, {"number", false},     {"keys", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        core::Json input = admittedInput();
        // Deep inside a list of maps.
        input["people"] = core::Json::array({core::Json{{"name", "A"}}, core::Json{{c.key, "1"}}});
        const core::Json state{{"input", input}};
        // The portable result is discarded because only the refusal matters; an admitted key makes
        // the helper return kAccepted.
        const std::string message = refusalOrParseErrorOf([&] { FiscalDraftBackup::portable(state); });
        if (c.forbidden) {
            EXPECT_EQ(message, "Credenciais e autorizações não podem integrar o backup fiscal.");
        } else {
            EXPECT_EQ(message, kAccepted);
        }
    }
}

TEST(FiscalDraftBackupTest, OnlySyntheticNotExportableDraftsOf2026) {
    const std::string refused = "O rascunho não corresponde ao formato e exercício admitidos.";
    struct Case {
        const char* what;
        core::Json state;
    };
    // Replaces one value of an admitted input, so each case built with it differs from an accepted
    // draft in a single point.
    const auto with = [](const char* key, core::Json value) {
        core::Json input = admittedInput();
        input[key] = std::move(value);
        return core::Json{{"input", input}};
    };
    // Both type and value count: the year must be the number 2026, and "2026" as text is refused.
    // A missing export_ready is not read as false.
    const std::vector<Case> cases = {
        {"no input", core::Json{{"has_stock", true}}},
        {"input a list", core::Json{{"input", core::Json::array()}}},
        {"year 2025", with("year", 2025)},
        {"year as text", with("year", "2026")},
        {"not synthetic", with("synthetic", false)},
        {"export ready", with("export_ready", true)},
        {"export_ready missing", core::Json{{"input", core::Json{{"synthetic", true}, {"year", 2026}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOrParseErrorOf([&] { FiscalDraftBackup::portable(c.state); }), refused);
        // Writing a file applies the same rules as portable, even with the empty password that
        // selects the plain form.
        EXPECT_EQ(refusalOrParseErrorOf([&] { FiscalDraftBackup::encrypt(c.state, ""); }), refused);
    }
}

// --- Draft files -------------------------------------------------------------

TEST(FiscalDraftBackupTest, FilesRoundTripAndMatchTheGoldenBytes) {
    const core::Json state{{"input", admittedInput()}, {"classifications", core::Json{{"a", 1}}}};
    // An empty password means a plain file here, whereas FiscalPasswordEnvelope::seal refuses one.
    // Reading a plain file disregards whatever password is supplied.
    const core::Bytes plain = FiscalDraftBackup::encrypt(state, "");
    EXPECT_FALSE(FiscalDraftBackup::requiresPassword(plain));
    EXPECT_TRUE(core::jsonEquals(FiscalDraftBackup::decrypt(plain, "ignored"), state));

    const core::Bytes sealed = FiscalDraftBackup::encrypt(state, "senha");
    EXPECT_TRUE(FiscalDraftBackup::requiresPassword(sealed));
    EXPECT_TRUE(core::jsonEquals(FiscalDraftBackup::decrypt(sealed, "senha"), state));

    // Reference digest computed with an independent PBKDF2/AES-GCM implementation.
    const core::Bytes golden = FiscalDraftBackup::encrypt(core::Json{{"input", admittedInput()}}, "senha", kSalt, kNonce);
    // The size adds up as 21 bytes of magic, 16 of salt, 12 of nonce, 125 of JSON payload and 16
    // of tag.
    EXPECT_EQ(golden.size(), 190u);
    EXPECT_EQ(core::toHex(core::sha256(golden).data(), 32),
              "3f05f1bba470ec5a7c0eeddd8f423e0178f4996b769e42c6fa3bab2ba0213014");
}

TEST(FiscalDraftBackupTest, ReadingRefusesDamagedOrForeignFiles) {
    const core::Json state{{"input", admittedInput()}};
    const core::Bytes sealed = FiscalDraftBackup::encrypt(state, "senha", kSalt, kNonce);
    const std::string input = R"({"synthetic":true,"year":2026,"export_ready":false})";
    // Assembles the payload as raw text so that a test can combine a format name, state and export
    // flag freely. stateText and ready are inserted unquoted and must be JSON themselves, unless a
    // parse failure is wanted.
    const auto payload = [&](const std::string& format, const std::string& stateText, const char* ready) {
        return R"({"format":")" + format + R"(","state":)" + stateText + R"(,"export_ready":)" + ready + "}";
    };
    // Takes the file by value, so the shared plain and sealed originals stay intact for the other
    // cases.
    const auto flipped = [](core::Bytes file, std::size_t at) {
        file[at] ^= 0x01;
        return file;
    };
    const core::Bytes plain = plainDraftFile(payload("TOLVEK-FISCAL-PLAIN-1", R"({"input":)" + input + "}", "false"));
    // 53 bytes are the 21-byte magic plus the 32-byte digest, with no payload left. For the
    // protected form, 65 bytes are magic, salt, nonce and tag with no ciphertext. Both are one
    // byte short of holding any content.
    core::Bytes shortPlain = plain;
    shortPlain.resize(53);
    core::Bytes shortSealed = sealed;
    shortSealed.resize(65);
    struct Case {
        const char* what;
        core::Bytes file;
        const char* password;
        std::string message;
    };
    // The cases follow the layout: byte 21 is the first after the magic, and byte 37 is the first
    // of the nonce in a protected file. The plain payload flip must be reported as an alteration,
    // so the digest is checked before the JSON. The last cases have a correct digest and fail on
    // the format name, export flag, payload shape or state.
    const std::vector<Case> cases = {
        {"unknown magic", core::toBytes("TOLVEK-FISCAL-OTHER-1 ..."), "", "Formato de backup fiscal não reconhecido."},
        {"empty file", {}, "", "Formato de backup fiscal não reconhecido."},
        {"protected of 65 bytes", shortSealed, "senha", "Formato de backup fiscal inválido."},
        {"plain of 53 bytes", shortPlain, "", "Backup fiscal incompleto."},
        {"plain digest", flipped(plain, 21), "", "Backup fiscal alterado."},
        {"plain payload", flipped(plain, plain.size() - 2), "", "Backup fiscal alterado."},
        {"other password", sealed, "outra", "Senha incorreta ou arquivo alterado."},
        {"protected salt", flipped(sealed, 21), "senha", "Senha incorreta ou arquivo alterado."},
        {"protected nonce", flipped(sealed, 37), "senha", "Senha incorreta ou arquivo alterado."},
        {"protected tag", flipped(sealed, sealed.size() - 1), "senha", "Senha incorreta ou arquivo alterado."},
        {"plain claiming the protected format",
         plainDraftFile(payload("TOLVEK-FISCAL-DRAFT-1", R"({"input":)" + input + "}", "false")), "", "Escopo inválido."},
        {"export ready", plainDraftFile(payload("TOLVEK-FISCAL-PLAIN-1", R"({"input":)" + input + "}", "true")), "",
         "Escopo inválido."},
        {"payload a list", plainDraftFile("[1]"), "", "Escopo inválido."},
        {"carrying a token",
         plainDraftFile(payload("TOLVEK-FISCAL-PLAIN-1", R"({"input":{"synthetic":true,"year":2026,"export_ready":false,"token":"x"}})", "false")),
         "", "Credenciais e autorizações não podem integrar o backup fiscal."},
        {"another year",
         plainDraftFile(payload("TOLVEK-FISCAL-PLAIN-1", R"({"input":{"synthetic":true,"year":2025,"export_ready":false}})", "false")),
         "", "O rascunho não corresponde ao formato e exercício admitidos."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOrParseErrorOf([&] { FiscalDraftBackup::decrypt(c.file, c.password); }), c.message);
    }
    // The digest and format are right, but the state is a list instead of a map, which raises a
    // type error and not a refusal text. The truncated JSON below likewise passes the digest and
    // fails in the parser.
    EXPECT_THROW(FiscalDraftBackup::decrypt(plainDraftFile(payload("TOLVEK-FISCAL-PLAIN-1", "[]", "false")), ""),
                 core::TypeError);
    EXPECT_THROW(FiscalDraftBackup::decrypt(plainDraftFile("{\"format\""), ""), core::FormatException);
}

TEST(FiscalDraftBackupTest, PlainFileSizeLimit) {
    core::Json input = admittedInput();
    // The 53 bytes of magic and digest plus this note already make 67,108,864 bytes, exactly 64
    // MiB. The JSON around the note then takes the file beyond that.
    input["notes"] = std::string(67'108'811, 'a');
    EXPECT_EQ(refusalOrParseErrorOf([&] { FiscalDraftBackup::encrypt(core::Json{{"input", input}}, ""); }),
              "Backup fiscal excede o limite.");
}

} // namespace
} // namespace app
