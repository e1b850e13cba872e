/*
 * Checks the backup file format from both sides: records and a date go through encrypt to bytes,
 * and decrypt brings them back or refuses with a set message. An empty password gives a plain file
 * guarded by a SHA-256 digest; any other gives a protected file with salt, nonce and tag. The
 * tests pin exact bytes, round trips, damage at chosen offsets, size limits, record validation and
 * the language of refusals. Handmade files come from plainFile, which reaches states that encrypt
 * would refuse to write.
 */
#include "app/store/backup_archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/i18n/app_language.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"
#include "support/user_refusals.h"

namespace app {
namespace {

// Record names matter to validation: here a prefix, 32 hex digits and .json. The contact names
// further down follow the same pattern.
const std::string kEntryName = "lancamento-0123456789abcdef0123456789abcdef.json";
// A valid entry, with amount as a number and a non-ASCII letter that has to survive the round
// trip.
const std::string kEntryText = R"({"description":"Óleo","amount":4800,"isIncome":false,"date":"2026-02-01"})";

// Bytes 00 to 0F. A fixed salt and nonce make the protected file repeatable, which the reference
// digests depend on.
core::Bytes fixedSalt() {
    core::Bytes salt(16);
    for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<std::uint8_t>(i);
    return salt;
}

core::Bytes fixedNonce() {
    core::Bytes nonce(12);
    for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<std::uint8_t>(0xA0 + i);
    return nonce;
}

// A plain file around any payload text, digest included.
core::Bytes plainFile(const std::string& payload) {
    // The layout is magic, 32 digest bytes, then payload. The digest covers the payload alone, so
    // a payload of any content still passes the integrity check and reaches the parser.
    core::Bytes file = core::toBytes(BackupArchive::plainMagic);
    const core::Bytes body = core::toBytes(payload);
    const core::Bytes digest = core::sha256(body);
    file.insert(file.end(), digest.begin(), digest.end());
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

TEST(BackupArchiveTest, GoldenFilesWithFixedSaltAndNonce) {
    // Reference digests computed with an independent PBKDF2/AES-GCM implementation.
    const BackupArchive archive(core::DateTime::utc(2026, 3, 4, 5, 6, 7, 123, 456),
                                {{"empresa.json", R"({"name":"Oficina Sakura"})"}});
    const core::Bytes protectedFile = archive.encrypt("senha forte", fixedSalt(), fixedNonce());
    // Both forms hold the same 97 byte payload: 163 less 66 (magic 22, salt 16, nonce 12, tag 16),
    // and 157 less 60 (magic 28, digest 32).
    EXPECT_EQ(protectedFile.size(), 163u);
    EXPECT_EQ(core::toHex(core::sha256(protectedFile).data(), 32),
              "d5277ea6e4e2ddb838161d631fcc802148c447a147cbfea7c774ea1bc87143ba");

    // The plain form has no random part, so it needs no fixed values to be repeatable.
    const core::Bytes plain = archive.encrypt("");
    EXPECT_EQ(plain.size(), 157u);
    EXPECT_EQ(core::toHex(core::sha256(plain).data(), 32),
              "e1f9309ad21472995ede74c30e53736f2e7c8efd23ccd49d93fdfc1eaf12e8ca");
}

TEST(BackupArchiveTest, RoundTripsKeepDateToTheMicrosecondAndRecordOrder) {
    const core::DateTime local = core::DateTime::local(2026, 1, 2, 3, 4, 5, 6, 7);
    const BackupArchive empty(local, {});
    // A plain file is read whatever password is passed; the form follows from the magic, not from
    // the argument.
    const BackupArchive readEmpty = BackupArchive::decrypt(empty.encrypt(""), "ignored");
    EXPECT_TRUE(readEmpty.records().empty());
    // The date comes back in UTC yet equals the local one, so equality compares the instant and
    // not the zone.
    EXPECT_EQ(readEmpty.date(), local);
    EXPECT_TRUE(readEmpty.date().isUtc());

    // The entry stands first although empresa.json would sort ahead of it, so this is not an order
    // that sorting by name would give.
    const RecordSet records = {{kEntryName, kEntryText}, {"empresa.json", R"({"name":"Z"})"}};
    const BackupArchive archive(core::DateTime::utc(2026, 5, 6), records);
    const core::Bytes first = archive.encrypt("pw");
    const core::Bytes second = archive.encrypt("pw");
    EXPECT_NE(first, second) << "each protected file draws a fresh salt and nonce";
    for (const auto& file : {first, second}) {
        EXPECT_TRUE(BackupArchive::requiresPassword(file));
        // decrypt receives only the bytes and the password, so each file has to carry its own salt
        // and nonce.
        const BackupArchive read = BackupArchive::decrypt(file, "pw");
        EXPECT_EQ(read.records(), records);
        EXPECT_EQ(read.date(), archive.date());
    }
}

TEST(BackupArchiveTest, ProtectedFileRefusesAnyAlterationOrOtherPassword) {
    const BackupArchive archive(core::DateTime::utc(2026, 1, 1), {{"empresa.json", R"({"name":"A"})"}});
    const core::Bytes file = archive.encrypt("certa", fixedSalt(), fixedNonce());
    // One message serves both causes, because a failed GCM tag check cannot tell a wrong key from
    // changed bytes.
    const std::string refused = "A senha está incorreta ou o arquivo foi alterado.";
    const std::string unknown = "Formato ou versão do backup não reconhecidos.";
    struct Case {
        const char* what;
        std::size_t flipAt; // SIZE_MAX: no flip
        const char* password;
        std::string message;
    };
    // Offsets follow the layout: magic 0 to 21, salt 22 to 37, nonce 38 to 49, ciphertext from 50,
    // tag in the last 16 bytes. A damaged magic gets the other message because the form is no
    // longer recognised and no decryption is tried.
    const std::vector<Case> cases = {
        {"salt", 22, "certa", refused},
        {"last salt byte", 37, "certa", refused},
        {"nonce", 38, "certa", refused},
        {"ciphertext", 50, "certa", refused},
        {"tag", file.size() - 1, "certa", refused},
        {"other password", SIZE_MAX, "errada", refused},
        {"empty password", SIZE_MAX, "", refused},
        {"magic", 3, "certa", unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core::Bytes altered = file;
        // Toggling one bit guarantees a different byte, whatever value stood there.
        if (c.flipAt != SIZE_MAX) altered[c.flipAt] ^= 0x01;
        EXPECT_EQ(refusalOrParseErrorOf([&] { BackupArchive::decrypt(altered, c.password); }), c.message);
    }
}

TEST(BackupArchiveTest, PlainFileRefusesDamage) {
    const core::Bytes file =
        BackupArchive(core::DateTime::utc(2026, 1, 1), {{"empresa.json", R"({"name":"A"})"}}).encrypt("");
    ASSERT_FALSE(BackupArchive::requiresPassword(file));
    const std::string altered = "O arquivo de backup está incompleto ou foi alterado.";
    struct Case {
        const char* what;
        std::size_t flipAt;
        std::string message;
    };
    // Here the magic takes bytes 0 to 27, the digest 28 to 59 and the payload starts at 60, so the
    // cases touch both ends of each checked part.
    const std::vector<Case> cases = {
        {"digest", 28, altered},
        {"last digest byte", 59, altered},
        {"payload", 60, altered},
        {"last payload byte", file.size() - 1, altered},
        {"magic", 0, "Formato ou versão do backup não reconhecidos."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core::Bytes damaged = file;
        damaged[c.flipAt] ^= 0x80;
        EXPECT_EQ(refusalOrParseErrorOf([&] { BackupArchive::decrypt(damaged, ""); }), c.message);
    }
    // Losing one byte leaves the file well over 60 bytes, so it is the digest that fails and not
    // the test for a short file.
    core::Bytes truncated = file;
    truncated.pop_back();
    EXPECT_EQ(refusalOrParseErrorOf([&] { BackupArchive::decrypt(truncated, ""); }), altered);
}

TEST(BackupArchiveTest, HeadersAndShortFiles) {
    // Pads the magic with zeros to an exact length, to stand just on either side of a minimum
    // size.
    const auto bytesOf = [](std::string_view text, std::size_t size) {
        core::Bytes bytes = core::toBytes(text);
        bytes.resize(size, 0);
        return bytes;
    };
    const std::string unknown = "Formato ou versão do backup não reconhecidos.";
    struct Case {
        const char* what;
        core::Bytes file;
        std::string message;
    };
    // A plain file of 60 bytes is magic and digest with no payload, and is called incomplete. A
    // protected file of 66 bytes has room for no ciphertext and is not recognised; at 67 it passes
    // the length test and fails in decryption instead.
    const std::vector<Case> cases = {
        {"empty file", {}, unknown},
        {"neither magic", core::toBytes("QUORRELANTIVA-BACKUP-2 and more bytes after it"), unknown},
        {"magic cut short", core::toBytes("QUORRELANTIVA-BACKUP-"), unknown},
        {"plain of 60 bytes", bytesOf(BackupArchive::plainMagic, 60), "Arquivo de backup incompleto."},
        {"plain magic alone", core::toBytes(BackupArchive::plainMagic), "Arquivo de backup incompleto."},
        {"protected of 66 bytes", bytesOf(BackupArchive::protectedMagic, 66), unknown},
        {"protected of 67 bytes", bytesOf(BackupArchive::protectedMagic, 67),
         "A senha está incorreta ou o arquivo foi alterado."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOrParseErrorOf([&] { BackupArchive::decrypt(c.file, "x"); }), c.message);
    }
    // requiresPassword throws for an unknown form too, so false means a recognised plain file.
    EXPECT_EQ(refusalOrParseErrorOf([] { BackupArchive::requiresPassword({}); }), unknown);
}

TEST(BackupArchiveTest, SixtyFourMebibytesIsTheLimitBothWays) {
    // Decoding: a file of exactly the limit passes the size test (and is then
    // judged by its digest); one byte more is refused for its size.
    core::Bytes file = plainFile("{}");
    // The digest was taken over "{}" alone, so the padding makes it wrong. A digest refusal
    // therefore proves that the size test was passed.
    file.resize(BackupArchive::maxFileBytes, ' ');
    EXPECT_EQ(refusalOrParseErrorOf([&] { BackupArchive::decrypt(file, ""); }),
              "O arquivo de backup está incompleto ou foi alterado.");
    file.push_back(' ');
    EXPECT_EQ(refusalOrParseErrorOf([&] { BackupArchive::decrypt(file, ""); }), "O backup ultrapassa 64 MB.");

    // Encoding: a business name sized so that the plain file would stay 5
    // bytes under the limit, which the protected form (6 bytes more of header
    // and tag) passes by one.
    const auto archiveWithName = [](std::size_t length) {
        return BackupArchive(core::DateTime::utc(2026, 1, 1),
                             {{"empresa.json", R"({"name":")" + std::string(length, 'a') + R"("})"}});
    };
    // Each 'a' adds one byte to the file, so a name of this length would fill the plain form
    // exactly to the limit. With 5 fewer the plain form is at limit - 5, and the protected one at
    // limit - 5 + 6 = limit + 1.
    const std::size_t fits = BackupArchive::maxFileBytes - archiveWithName(0).encrypt("").size();
    EXPECT_EQ(refusalOrParseErrorOf([&] { archiveWithName(fits - 5).encrypt("pw"); }), "O backup ultrapassa 64 MB.");
}

TEST(BackupArchiveTest, RecordValidationGuardsBothDirections) {
    const RecordSet unknownName = {{"notas.json", "{}"}};
    EXPECT_EQ(refusalOrParseErrorOf([&] { BackupArchive(core::DateTime::utc(2026, 1, 1), unknownName).encrypt(""); }),
              "Registro desconhecido no backup. Arquivo: notas.json");
    // encrypt refuses to write this record, so the file is built by hand to show that reading
    // validates as well.
    const core::Bytes carrying =
        plainFile(R"({"date":"2026-01-01T00:00:00.000Z","records":{"notas.json":"{}"}})");
    EXPECT_EQ(refusalOrParseErrorOf([&] { BackupArchive::decrypt(carrying, ""); }),
              "Registro desconhecido no backup. Arquivo: notas.json");

    // Each refused record is named, so the user can find it in the data folder.
    const RecordSet badEntry = {{kEntryName, R"({"description":"x","amount":"10","isIncome":false,"date":"2026-01-01"})"}};
    EXPECT_EQ(refusalOrParseErrorOf([&] { BackupArchive(core::DateTime::utc(2026, 1, 1), badEntry).encrypt("pw"); }),
              "Lançamento inválido. Arquivo: " + kEntryName);
    const std::string contact = "contato-" + std::string(32, 'b') + ".json";
    // A valid entry goes first, so the message must name the record that failed and not simply the
    // first one.
    const RecordSet badContact = {{kEntryName, kEntryText}, {contact, R"({"name":"Bia"})"}};
    EXPECT_EQ(refusalOrParseErrorOf([&] { BackupArchive(core::DateTime::utc(2026, 1, 1), badContact).encrypt(""); }),
              "Contato inválido. Arquivo: " + contact);
    // A record is stored as JSON text inside a JSON string, hence the escaped inner quotes.
    const core::Bytes carryingContact = plainFile(
        R"({"date":"2026-01-01T00:00:00.000Z","records":{")" + contact + R"(":"{\"name\":\"Bia\"}"}})");
    EXPECT_EQ(refusalOrParseErrorOf([&] { BackupArchive::decrypt(carryingContact, ""); }), "Contato inválido. Arquivo: " + contact);
    // A reader's own failure is named too, with the reason of the record's kind.
    const RecordSet unreadable = {{kEntryName, "{\"description\":"}};
    EXPECT_EQ(refusalOrParseErrorOf([&] { BackupArchive(core::DateTime::utc(2026, 1, 1), unreadable).encrypt(""); }),
              "Lançamento inválido. Arquivo: " + kEntryName);
}

TEST(BackupArchiveTest, MalformedPayloadsFailWithTheParsersErrors) {
    struct Case {
        const char* what;
        std::string payload;
        bool typeFailure; // TypeError rather than FormatException
    };
    // typeFailure separates two stages. Text that cannot be read at all (broken JSON, 1E400 beyond
    // the range of a double, a byte FF that UTF-8 never uses) or a date string that cannot be
    // parsed gives FormatException. Valid JSON of the wrong shape, a missing member included,
    // gives TypeError.
    const std::vector<Case> cases = {
        {"not JSON", "{\"date\":", false},
        {"number out of range", R"({"date":"2026-01-01T00:00:00.000Z","records":{},"n":1E400})", false},
        {"not UTF-8", "{\"date\":\"\xff\",\"records\":{}}", false},
        {"a list", "[]", true},
        {"records missing", R"({"date":"2026-01-01T00:00:00.000Z"})", true},
        {"records a list", R"({"date":"2026-01-01T00:00:00.000Z","records":[]})", true},
        {"record not text", R"({"date":"2026-01-01T00:00:00.000Z","records":{"empresa.json":{}}})", true},
        {"date missing", R"({"records":{}})", true},
        {"date a number", R"({"date":1,"records":{}})", true},
        {"date unreadable", R"({"date":"ontem","records":{}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The digest is correct for every payload, so the exception comes from reading the content
        // and not from the damage check.
        const core::Bytes file = plainFile(c.payload);
        if (c.typeFailure) {
            EXPECT_THROW(BackupArchive::decrypt(file, ""), core::TypeError);
        } else {
            EXPECT_THROW(BackupArchive::decrypt(file, ""), core::FormatException);
        }
    }
}

TEST(BackupArchiveTest, RefusalsSpeakTheUsersLanguage) {
    AppLanguage::loadTables(std::filesystem::path(TOLVEK_SOURCE_DIR) / "assets");
    AppLanguage::select("en");
    // The text is taken while English is selected; the comparison waits until after the later
    // switches.
    const std::string english = refusalOrParseErrorOf([] { BackupArchive::requiresPassword(core::toBytes("PK")); });
    AppLanguage::select("ja");
    const std::string japanese = refusalOrParseErrorOf([] { BackupArchive::decrypt(core::toBytes(BackupArchive::plainMagic), ""); });
    // A record's refusal is worded when shown, not when the worker made it.
    const std::string contact = "contato-" + std::string(32, 'b') + ".json";
    std::string named;
    AppLanguage::select("pt");
    try {
        BackupArchive(core::DateTime::utc(2026, 1, 1), {{contact, R"({"name":"Bia"})"}}).encrypt("");
    } catch (const app::Refusal& refused) {
        // The refusal was thrown under Portuguese and is read under English, so message() has to
        // build its text at the call. Had nothing been thrown, named would stay empty and the
        // check below would fail.
        AppLanguage::select("en");
        named = refused.message();
    }
    EXPECT_EQ(named, "Invalid contact. File: " + contact);
    // The language is set through static calls and outlasts this test, so it goes back to
    // Portuguese, the wording the other tests here compare against.
    AppLanguage::select("pt");
    EXPECT_EQ(english, "The backup format or version is not recognised.");
    EXPECT_EQ(japanese, "バックアップファイルが不完全です。");
}

} // namespace
} // namespace app
