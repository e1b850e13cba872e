/*
 * Holds two ways of reading money records against each other: straight from the text, and through
 * a parsed JSON tree. For each text both must give the same record or fail with the same exception
 * type and message, so the tables state no expected result and the tree reader serves as the
 * reference. The last test reads accounts, movements and marks from a folder on disk, directly and
 * through a listing, and checks which records are skipped and which broken file is reported.
 */
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/store/money_decoder.h"
#include "app/store/record_folder.h"
#include "app/store/record_listing.h"
#include "core/errors.h"
#include "core/json.h"
#include "ledger_test_support.h"

namespace {

// These serve as ids inside the records and as file names in the folder test. They must stay above
// the record texts, since constants in one file are initialised from top to bottom and the texts
// are built from them.
const std::string kAccountId = "conta-" + std::string(32, 'a') + ".json";
const std::string kOtherAccountId = "conta-" + std::string(32, 'b') + ".json";
const std::string kEntryId = "lancamento-" + std::string(32, 'c') + ".json";
const std::string kMovementId = "movimento-" + std::string(32, 'd') + ".json";
const std::string kMarkId = "extrato-" + std::string(32, 'e') + ".json";
// The parentheses matter: with braces, 64 and 'f' would be taken as two characters instead of a
// length and a fill.
const std::string kMoneyDecoderHash(64, 'f');

// The keys of a valid record without its braces: a case appends its own keys,
// and a repeated key keeps its last value.
const std::string kMoneyDecoderAccount = R"("id":")" + kAccountId +
                             R"(","name":"Banco","kind":"bank","usage":"commercial",)"
                             R"("openingDate":"2026-01-01T00:00:00.000","opening":1000,"archived":false,)"
                             R"("shared":false,"csvColumns":{"date":"Data","amount":"Valor"})";
// Linked to an entry and to no second account. The cases turn this round, give both links, or give
// neither.
const std::string kMovement = R"("id":")" + kMovementId + R"(","accountId":")" + kAccountId +
                              R"(","otherAccountId":null,"entryId":")" + kEntryId +
                              R"(","amount":500,"date":"2026-02-01T00:00:00.000","usage":"commercial",)"
                              R"("isIncome":true,"note":"","reconciled":false)";
// Points at an entry and is not ignored; the cases swap the target for a movement, an account, a
// number or null.
const std::string kMark = R"("id":")" + kMarkId + R"(","accountId":")" + kAccountId +
                          R"(","date":"2026-02-01T00:00:00.000","description":"PIX","amount":100,"isIncome":false,)"
                          R"("usage":"personal","fingerprint":")" + kMoneyDecoderHash + R"(","fileHash":")" + kMoneyDecoderHash +
                          R"(","line":3,"targetId":")" + kEntryId + R"(","ignored":false)";

// What reading a record gives: "deleted", the record as written again, or the
// failure's type and text.
struct MoneyDecoderOutcome {
    // Empty when nothing was thrown. Together with an empty record it means the reader took the
    // record for deleted.
    std::string failure;
    std::optional<std::string> record;

    // Compares both fields, so a reader that fails cannot equal one that returns a record.
    bool operator==(const MoneyDecoderOutcome&) const = default;
};

// Runs a reader that returns an optional record and turns whatever happens into comparable text.
// The caught exception is a reference, so typeid gives its actual type, and two errors with equal
// wording but different types still differ.
template <class Read>
MoneyDecoderOutcome outcomeOfMoneyDecoder(Read read) {
    MoneyDecoderOutcome outcome;
    try {
        // Writing the record back happens inside the try as well, so an error in toJson counts as
        // an outcome too.
        if (const auto record = read()) outcome.record = core::compactJson(record->toJson());
    } catch (const std::exception& e) {
        outcome.failure = std::string(typeid(e).name()) + ": " + e.what();
    }
    return outcome;
}

// The base keys stay in the text ahead of the new ones: with(kMovement, "\"amount\":0") holds
// "amount":500 first and "amount":0 later. A direct reader that settled on the first value would
// differ from the tree here.
std::string with(const std::string& base, const std::string& keys) { return "{" + base + "," + keys + "}"; }

// Odd texts of any record: not an object, not JSON, not UTF-8, too deep.
const std::vector<std::string> kNoRecords = {
    "[1]", "5", "\"texto\"", "null", "", "{\"id\":", "{} x", "{\"a\":1e400}", "{\"a\":\"\xff\"}",
    "{\"a\":" + std::string(600, '[') + std::string(600, ']') + "}",
};

template <class Direct, class Tree>
void expectSameAsTreeMoneyDecoder(const std::vector<std::string>& cases, Direct direct, Tree fromTree) {
    std::vector<std::string> all = cases;
    // The malformed texts are added to each table, so the readers of accounts, movements and marks
    // all meet them.
    all.insert(all.end(), kNoRecords.begin(), kNoRecords.end());
    for (const std::string& text : all) {
        SCOPED_TRACE(text);
        const MoneyDecoderOutcome straight = outcomeOfMoneyDecoder([&] { return direct(text); });
        // Parsing sits inside the lambda so that a text that is no JSON becomes an outcome to
        // compare instead of ending the test.
        const MoneyDecoderOutcome tree = outcomeOfMoneyDecoder([&] { return fromTree(core::parseObject(text)); });
        EXPECT_EQ(straight, tree);
    }
}

// Asks about deletion before decoding. In the other order {"wifiDeleted":true,"opening":"x"} would
// fail on its opening instead of counting as deleted.
template <class T>
auto liveFromTree() {
    return [](const core::Json& record) -> std::optional<T> {
        if (app::RecordFolder::isDeleted(record)) return std::nullopt;
        return T::fromJson(record);
    };
}

TEST(MoneyDecoder, AccountsDecodeAndRefuseExactlyAsTheJsonTreeReader) {
    const std::string a = kMoneyDecoderAccount;
    // Some rows hold two wrong values, such as a null id with a numeric name. Both readers must
    // then complain about the same one, which pins the order of the checks. The amounts go to
    // 18446744073709551615, the largest unsigned 64-bit value and too big for a signed one.
    expectSameAsTreeMoneyDecoder(
        {
            "{" + a + "}",
            with(a, R"("usage":"personal","kind":"credit","archived":true,"shared":true,"opening":-999999999999)"),
            with(a, R"("usage":5,"archived":null,"shared":null,"csvColumns":null,"extra":{"id":5},"wifiRevision":3)"),
            R"({"id":"conta-x","name":"y","kind":"bank","openingDate":"2026-01-01","opening":1})",
            // Column choices keep the parser's order: a repeated key stays in its first place.
            with(a, R"("csvColumns":{})"),
            with(a, R"("csvColumns":{"a":"x","b":"y","a":"z"})"),
            with(a, R"("csvColumns":{"a":5,"b":"y","a":"x"})"),
            with(a, R"("csvColumns":{"a":"x","a":5})"),
            with(a, R"("csvColumns":{"a":{"b":"c"}})"),
            with(a, R"("csvColumns":{"a":["x"]})"),
            with(a, R"("csvColumns":["x"])"),
            with(a, R"("csvColumns":"x")"),
            with(a, R"("csvColumns":{"1":"a","2":"a","3":"a","4":"a","5":"a","6":"a","7":"a","8":"a","9":"a","10":"a","11":"a"})"),
            with(a, R"("csvColumns":{"a":")" + std::string(101, 'x') + "\"}"),
            // Wrong keys, in the order the reader checks them.
            with(a, R"("id":null,"name":5)"),
            with(a, R"("id":"conta-1.json")"),
            with(a, R"("name":"   ")"),
            with(a, R"("name":")" + std::string(81, 'x') + "\""),
            with(a, R"("kind":"savings")"),
            with(a, R"("kind":5,"openingDate":"ontem")"),
            with(a, R"("openingDate":"1899-12-31T00:00:00.000")"),
            with(a, R"("openingDate":"2026-01-01T00:00:00.000Z")"),
            with(a, R"("opening":1.0)"),
            with(a, R"("opening":"1")"),
            with(a, R"("opening":18446744073709551615)"),
            with(a, R"("opening":-1000000000000)"),
            with(a, R"("archived":"no")"),
            with(a, R"("shared":1)"),
            // Only a true boolean deletes, and a deleted record is not checked further.
            R"({"wifiDeleted":true,"opening":"x"})",
            with(a, R"("wifiDeleted":"true")"),
            with(a, R"("wifiDeleted":false)"),
        },
        app::liveAccountFromText, liveFromTree<app::MoneyAccount>());
}

TEST(MoneyDecoder, MovementsDecodeAndRefuseExactlyAsTheJsonTreeReader) {
    const std::string m = kMovement;
    // The amount 5e2 equals the base value of 500 but is written as a real number, and
    // -9223372036854775808 is the smallest signed 64-bit value; both readers must treat such
    // spellings alike.
    expectSameAsTreeMoneyDecoder(
        {
            "{" + m + "}",
            with(m, R"("otherAccountId":")" + kOtherAccountId + R"(","entryId":null,"note":"Transferência")"),
            with(m, R"("otherAccountId":")" + kOtherAccountId + "\""),
            with(m, R"("otherAccountId":")" + kAccountId + R"(","entryId":null)"),
            with(m, R"("entryId":null)"),
            with(m, R"("entryId":5)"),
            with(m, R"("otherAccountId":[])"),
            with(m, R"("note":null,"reconciled":null,"usage":"personal","date":"2026-02-01T00:00:00.000Z")"),
            with(m, R"("note":5)"),
            with(m, R"("note":")" + std::string(301, 'x') + "\""),
            with(m, R"("amount":0)"),
            with(m, R"("amount":999999999999)"),
            with(m, R"("amount":1000000000000)"),
            with(m, R"("amount":5e2)"),
            with(m, R"("amount":-9223372036854775808)"),
            with(m, R"("id":"movimento-x.json","amount":"x")"),
            with(m, R"("accountId":null)"),
            with(m, R"("isIncome":null)"),
            with(m, R"("isIncome":"true")"),
            with(m, R"("reconciled":"sim")"),
            with(m, R"("date":"2101-01-01T00:00:00.000")"),
            R"({"wifiDeleted":true})",
            with(m, R"("wifiDeleted":1)"),
        },
        app::liveMovementFromText, liveFromTree<app::MoneyMovement>());
}

TEST(MoneyDecoder, MarksDecodeAndRefuseExactlyAsTheJsonTreeReader) {
    const std::string k = kMark;
    // Neither reader returns an optional for marks, so the lambdas below wrap the results to fit
    // the shared helper. These optionals are always filled, and a deleted mark is compared by its
    // content.
    expectSameAsTreeMoneyDecoder(
        {
            "{" + k + "}",
            with(k, R"("targetId":null,"ignored":true,"usage":null)"),
            with(k, R"("targetId":null)"),
            with(k, R"("targetId":")" + kMovementId + "\""),
            with(k, R"("targetId":")" + kAccountId + "\""),
            with(k, R"("targetId":7)"),
            with(k, R"("fingerprint":"abc")"),
            with(k, R"("fileHash":5)"),
            with(k, R"("line":0)"),
            with(k, R"("line":"3")"),
            with(k, R"("description":")" + std::string(161, 'x') + "\""),
            with(k, R"("ignored":"no")"),
            with(k, R"("amount":1.5,"date":"ontem")"),
            // A mark is read whether deleted or not.
            with(k, R"("wifiDeleted":true)"),
        },
        [](std::string_view text) { return std::optional(app::statementMarkFromText(text)); },
        [](const core::Json& record) { return std::optional(app::StatementMark::fromJson(record)); });
}

using ledger_test::TempFolder;
using ledger_test::writeText;

// Returns the same type and text form as outcomeOfMoneyDecoder, or an empty string when the read
// succeeds.
std::string failureOf(const app::RecordFolder& folder) {
    try {
        app::readLiveAccounts(folder);
    } catch (const std::exception& e) {
        return std::string(typeid(e).name()) + ": " + e.what();
    }
    return "";
}

TEST(MoneyDecoder, FolderReadsSkipDeletedRecordsAndFailOnBrokenFilesFirst) {
    TempFolder temp;
    const app::RecordFolder folder(temp.path());
    writeText(temp.path() / kAccountId, "{" + kMoneyDecoderAccount + "}");
    writeText(temp.path() / kOtherAccountId, R"({"wifiDeleted":true})");
    writeText(temp.path() / kMovementId, R"({"wifiDeleted":true})");
    // The mark is flagged as deleted but otherwise complete, because it is still expected to be
    // read, whereas the deleted account and movement above need no further keys.
    writeText(temp.path() / kMarkId, with(kMark, R"("wifiDeleted":true)"));

    // Taken after the four files are written, and kept in a variable because the loop below holds
    // its address.
    const auto fromListing = folder.readingFrom(app::RecordListing::take(temp.path()));
    for (const app::RecordFolder* reading : {&folder, &fromListing}) {
        const std::vector<app::MoneyAccount> accounts = app::readLiveAccounts(*reading);
        // Must be an ASSERT, since the next line indexes the first account.
        ASSERT_EQ(accounts.size(), 1u);
        EXPECT_EQ(accounts[0].id, kAccountId);
        EXPECT_TRUE(app::readLiveMovements(*reading).empty());
        EXPECT_EQ(app::readStatementMarks(*reading).size(), 1u);
    }

    // One account breaks a rule and another is no JSON: in either listing
    // order the file that is no JSON is what the read reports, as when every
    // file was parsed before any record was read.
    for (const auto& [broken, malformed] : {std::pair(kAccountId, kOtherAccountId), std::pair(kOtherAccountId, kAccountId)}) {
        // Both files are rewritten in each round, with the roles swapped in the second. The broken
        // text carries kAccountId as its id in either file.
        writeText(temp.path() / broken, with(kMoneyDecoderAccount, R"("opening":"x")"));
        writeText(temp.path() / malformed, "{\"id\":");
        const std::string failure = failureOf(folder);
        // Searches within the text because failureOf puts the exception's type name in front of
        // the message.
        EXPECT_NE(failure.find("Conta inválida. Arquivo: " + std::string(malformed)), std::string::npos) << failure;
        // A fresh listing is taken here, as the files have changed since the first one.
        EXPECT_EQ(failureOf(folder.readingFrom(app::RecordListing::take(temp.path()))), failure);
    }
}

} // namespace
