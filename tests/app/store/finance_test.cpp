/*
 * Checks the rules for reading finance records from JSON, then the lookups and payment sums of
 * FinanceBook. For each record type a small function returns a valid JSON object, and the tests
 * change one thing at a time before calling fromJson. Values that break a rule must raise a
 * Refusal with the record's own translated text, while malformed keys must raise a core error
 * type. The book tests skip JSON and fill the record structs directly, which lets them hold
 * amounts that fromJson would refuse.
 */
#include "app/store/finance.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "app/i18n/app_language.h"
#include "core/errors.h"
#include "support/user_refusals.h"

namespace app {
namespace {

// Builds the accepted form of an id: prefix, dash, 32 lower-case hexadecimal digits and ".json".
// Passing another digit gives a different id of the same kind.
std::string idOf(const std::string& prefix, char digit = 'a') { return prefix + "-" + std::string(32, digit) + ".json"; }

const std::string kAccount = idOf("conta");
const std::string kOtherAccount = idOf("conta", 'b');
const std::string kEntry = idOf("lancamento");
const std::string kHash = std::string(64, 'f');

// Leaves out the archived, shared and csvColumns keys, so each test that starts here also shows
// that they are optional.
core::Json account() {
    return {{"id", kAccount},       {"name", "Banco"}, {"kind", "bank"}, {"usage", "commercial"},
            {"openingDate", "2026-01-01T00:00:00.000"}, {"opening", 1000}};
}

// A settlement names an entry and no second account. The transfer cases below swap one for the
// other.
core::Json settlement() {
    return {{"id", idOf("movimento")}, {"accountId", kAccount}, {"entryId", kEntry}, {"amount", 500},
            {"date", "2026-03-05T00:00:00.000"}, {"isIncome", false}};
}

// The year 1899 is deliberate: a statement mark accepts it, while accounts and movements refuse
// it.
core::Json mark() {
    return {{"id", idOf("extrato")}, {"accountId", kAccount}, {"date", "1899-12-31T00:00:00.000"},
            {"description", "PAGAMENTO"}, {"amount", 500}, {"isIncome", false}, {"fingerprint", kHash},
            {"fileHash", kHash}, {"line", 1}, {"targetId", kEntry}};
}

struct Case {
    const char* name;
    // Edits a fresh copy of the valid object, so cases cannot affect each other and their order is
    // free.
    std::function<void(core::Json&)> change;
    bool accepted;
};

class FinanceRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
        AppLanguage::select("pt");
    }
    void TearDown() override { AppLanguage::select("pt"); }

    // Record is the type whose fromJson is called, and all refused cases of one call share a
    // single text. Only Refusal is caught, so a case that fails with another error type escapes
    // and fails the test instead of passing as refused.
    template <typename Record>
    void check(const core::Json& base, const std::vector<Case>& cases, const std::string& refusal) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            core::Json json = base;
            c.change(json);
            if (c.accepted) {
                EXPECT_NO_THROW(Record::fromJson(json));
                continue;
            }
            try {
                Record::fromJson(json);
                // Reached only when fromJson did not throw. It records the failure without leaving
                // the loop, so the remaining cases still run.
                ADD_FAILURE() << "accepted";
            } catch (const app::Refusal& e) {
                EXPECT_EQ(e.message(), refusal);
            }
        }
    }
};

TEST_F(FinanceRecordsTest, AccountChecks) {
    // The name of 80 ends in a letter that takes two bytes in UTF-8, which makes 81 bytes, so its
    // acceptance shows that characters are counted. The opening may be negative down to
    // -999,999,999,999, and the years run from 1900 to 2100. The UTC case is already 2101 on
    // clocks more than an hour ahead, yet it is accepted by the year as written.
    check<MoneyAccount>(account(),
                        {
                            {"as given", [](core::Json&) {}, true},
                            {"blank name", [](core::Json& j) { j["name"] = "   "; }, false},
                            {"name of 80", [](core::Json& j) { j["name"] = std::string(79, 'x') + "ã"; }, true},
                            {"name of 81", [](core::Json& j) { j["name"] = std::string(81, 'x'); }, false},
                            {"lowest opening", [](core::Json& j) { j["opening"] = -999'999'999'999; }, true},
                            {"opening too low", [](core::Json& j) { j["opening"] = -1'000'000'000'000; }, false},
                            {"opening too high", [](core::Json& j) { j["opening"] = 1'000'000'000'000; }, false},
                            {"opened 1899", [](core::Json& j) { j["openingDate"] = "1899-12-31T00:00:00.000"; },
                             false},
                            {"opened 2101", [](core::Json& j) { j["openingDate"] = "2101-01-01"; }, false},
                            {"UTC opening", [](core::Json& j) { j["openingDate"] = "2100-12-31T23:00:00.000Z"; },
                             true},
                            {"id of a movement", [](core::Json& j) { j["id"] = idOf("movimento"); }, false},
                            {"upper-case id", [](core::Json& j) { j["id"] = "conta-" + std::string(32, 'A') + ".json"; },
                             false},
                            {"ten columns",
                             [](core::Json& j) {
                                 // Indexing creates csvColumns, which the base object does not
                                 // have. Ten different keys reach the limit, and the next case
                                 // passes it with eleven.
                                 for (int i = 0; i < 10; ++i) j["csvColumns"]["k" + std::to_string(i)] = "h";
                             },
                             true},
                            {"eleven columns",
                             [](core::Json& j) {
                                 for (int i = 0; i < 11; ++i) j["csvColumns"]["k" + std::to_string(i)] = "h";
                             },
                             false},
                            {"column of 101", [](core::Json& j) { j["csvColumns"]["date"] = std::string(101, 'd'); },
                             false},
                        },
                        "Confira os dados da conta.");
}

TEST_F(FinanceRecordsTest, MovementChecks) {
    // A movement has exactly one of entryId and otherAccountId: both or neither is refused, and so
    // is a transfer back to the same account. Amounts start at 1, because the direction is held in
    // isIncome. Each id must also carry the prefix of its kind, so a movement cannot settle
    // another movement.
    check<MoneyMovement>(
        settlement(),
        {
            {"settlement", [](core::Json&) {}, true},
            {"amount 0", [](core::Json& j) { j["amount"] = 0; }, false},
            {"largest amount", [](core::Json& j) { j["amount"] = 999'999'999'999; }, true},
            {"amount too large", [](core::Json& j) { j["amount"] = 1'000'000'000'000; }, false},
            {"note of 300", [](core::Json& j) { j["note"] = std::string(300, 'n'); }, true},
            {"note of 301", [](core::Json& j) { j["note"] = std::string(301, 'n'); }, false},
            {"dated 1899", [](core::Json& j) { j["date"] = "1899-06-01"; }, false},
            {"dated 2101", [](core::Json& j) { j["date"] = "2101-06-01"; }, false},
            {"transfer",
             [](core::Json& j) {
                 // A null must count the same as a missing key, as toJson writes null for the side
                 // that is not used.
                 j["entryId"] = nullptr;
                 j["otherAccountId"] = kOtherAccount;
             },
             true},
            {"both kinds", [](core::Json& j) { j["otherAccountId"] = kOtherAccount; }, false},
            {"neither kind", [](core::Json& j) { j.erase("entryId"); }, false},
            {"transfer to itself",
             [](core::Json& j) {
                 j.erase("entryId");
                 j["otherAccountId"] = kAccount;
             },
             false},
            {"settles a movement", [](core::Json& j) { j["entryId"] = idOf("movimento"); }, false},
            {"account of an entry", [](core::Json& j) { j["accountId"] = kEntry; }, false},
        },
        "Movimentação financeira inválida.");
}

TEST_F(FinanceRecordsTest, StatementMarkChecks) {
    // A mark needs a target unless it is ignored. The target may be an entry or a movement, but
    // not an account. Both hashes must be 64 lower-case hexadecimal digits, and line numbers start
    // at 1.
    check<StatementMark>(mark(),
                         {
                             {"dated 1899 is fine", [](core::Json&) {}, true},
                             {"ignored without target",
                              [](core::Json& j) {
                                  // Removing the target alone would be refused, as a later case
                                  // shows. The ignored flag is what makes its absence valid.
                                  j.erase("targetId");
                                  j["ignored"] = true;
                              },
                              true},
                             {"no target", [](core::Json& j) { j.erase("targetId"); }, false},
                             {"target a movement", [](core::Json& j) { j["targetId"] = idOf("movimento"); }, true},
                             {"target an account", [](core::Json& j) { j["targetId"] = kAccount; }, false},
                             {"line 0", [](core::Json& j) { j["line"] = 0; }, false},
                             {"description of 161", [](core::Json& j) { j["description"] = std::string(161, 'd'); },
                              false},
                             {"short fingerprint", [](core::Json& j) { j["fingerprint"] = std::string(63, 'f'); },
                              false},
                             {"upper-case file hash", [](core::Json& j) { j["fileHash"] = std::string(64, 'F'); },
                              false},
                             {"amount 0", [](core::Json& j) { j["amount"] = 0; }, false},
                         },
                         "Conferência de extrato inválida.");
}

TEST_F(FinanceRecordsTest, MalformedKeysFailWithTheirOwnType) {
    core::Json badAmount = settlement();
    // Equal to 500 in value but stored as a floating-point number. Yen amounts must be JSON
    // integers, so this is an error of type and not a refused amount.
    badAmount["amount"] = 500.0;
    EXPECT_THROW(MoneyMovement::fromJson(badAmount), core::TypeError);
    core::Json noAmount = settlement();
    noAmount.erase("amount");
    EXPECT_THROW(MoneyMovement::fromJson(noAmount), core::TypeError);
    core::Json badColumns = account();
    badColumns["csvColumns"] = {{"date", 3}};
    EXPECT_THROW(MoneyAccount::fromJson(badColumns), core::TypeError);
    core::Json badKind = account();
    // The value is text, as it should be, but names no known kind. That is why the error is
    // ArgumentError and not TypeError.
    badKind["kind"] = "safe";
    EXPECT_THROW(MoneyAccount::fromJson(badKind), core::ArgumentError);
    core::Json badDate = mark();
    // A string that cannot be read as a date gives a third error type, so a wrong type, an unknown
    // name and bad text can be told apart.
    badDate["date"] = "yesterday";
    EXPECT_THROW(StatementMark::fromJson(badDate), core::FormatException);
    core::Json badFlag = account();
    badFlag["archived"] = "yes";
    EXPECT_THROW(MoneyAccount::fromJson(badFlag), core::TypeError);
}

TEST_F(FinanceRecordsTest, RefusalsAreTranslated) {
    AppLanguage::select("ja");
    core::Json bad = settlement();
    bad["amount"] = 0;
    try {
        MoneyMovement::fromJson(bad);
        FAIL();
    } catch (const app::Refusal& e) {
        // Comparing with tr() alone would also pass if the Japanese table had no such text and the
        // Portuguese came back unchanged. The second check rules that out.
        EXPECT_EQ(e.message(), tr("Movimentação financeira inválida."));
        EXPECT_NE(e.message(), "Movimentação financeira inválida.");
    }
}

TEST_F(FinanceRecordsTest, RecordsWriteEveryKeyAndReadBackTheSame) {
    core::Json a = account();
    // The date comes before the amount on purpose. Alphabetical order would put the amount first,
    // so the later check on the first key shows that the written order is kept.
    a["csvColumns"] = {{"date", "取引日"}, {"amount", "金額"}};
    MoneyAccount acc = MoneyAccount::fromJson(a);
    core::Json written = acc.toJson();
    std::vector<std::string> keys;
    for (const auto& [k, v] : written.items()) keys.push_back(k);
    // Compares names and order together. The archived and shared keys were absent from the input
    // and are still written.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "kind", "usage", "openingDate", "opening", "archived",
                                              "shared", "csvColumns"}));
    EXPECT_EQ(written["openingDate"], "2026-01-01T00:00:00.000");
    EXPECT_EQ(written["csvColumns"].begin().key(), "date");
    EXPECT_EQ(MoneyAccount::fromJson(written), acc);

    MoneyMovement move = MoneyMovement::fromJson(settlement());
    core::Json movement = move.toJson();
    // The unused side is written as null and not left out, and reading it back must give an equal
    // record.
    EXPECT_TRUE(movement.contains("otherAccountId"));
    EXPECT_TRUE(movement["otherAccountId"].is_null());
    EXPECT_EQ(movement["note"], "");
    EXPECT_EQ(movement["usage"], "commercial");
    EXPECT_EQ(MoneyMovement::fromJson(movement), move);

    core::Json ignored = mark();
    ignored.erase("targetId");
    ignored["ignored"] = true;
    // The mark has a UTC date, and its Z must survive writing. Turning it into local time would
    // change the text and the round trip.
    ignored["date"] = "2026-03-05T01:02:03.000Z";
    ignored["usage"] = "personal";
    StatementMark m = StatementMark::fromJson(ignored);
    core::Json markJson = m.toJson();
    EXPECT_TRUE(markJson["targetId"].is_null());
    EXPECT_EQ(markJson["date"], "2026-03-05T01:02:03.000Z");
    EXPECT_EQ(markJson["usage"], "personal");
    EXPECT_EQ(StatementMark::fromJson(markJson), m);
}

TEST(FinanceIdTest, Forms) {
    // The whole text must match. An extra character at either end, 31 digits instead of 32, or a g
    // among the digits makes it false, and an empty optional is false rather than an error.
    EXPECT_TRUE(financeId(std::optional<std::string>(kAccount), "conta"));
    EXPECT_FALSE(financeId(std::optional<std::string>(), "conta"));
    EXPECT_FALSE(financeId(kAccount + "x", "conta"));
    EXPECT_FALSE(financeId("xconta-" + std::string(32, 'a') + ".json", "conta"));
    EXPECT_FALSE(financeId("conta-" + std::string(31, 'a') + ".json", "conta"));
    EXPECT_FALSE(financeId("conta-" + std::string(31, 'a') + "g.json", "conta"));
}

// Fills only the fields that payment sums need. An empty charged value leaves the whole amount to
// be paid.
Entry entryOf(const std::string& id, std::int64_t amount, std::optional<std::int64_t> charged = std::nullopt) {
    Entry e;
    e.id = id;
    e.amount = amount;
    e.accountAmount = charged;
    return e;
}

// With an entry id it makes a settlement, and with other set it makes a transfer. Every movement
// gets the same id, so the sums below must not depend on movement ids being unique.
MoneyMovement movementOf(std::optional<std::string> entryId, std::int64_t amount,
                         std::optional<std::string> other = std::nullopt, const std::string& accountId = kAccount) {
    MoneyMovement m;
    m.id = idOf("movimento", 'c');
    m.accountId = accountId;
    m.entryId = std::move(entryId);
    m.otherAccountId = std::move(other);
    m.amount = amount;
    return m;
}

TEST(FinanceBookTest, PaidAndRemaining) {
    const std::string other = idOf("lancamento", 'e');
    // The remaining amount is measured from the charged 8,000 and not from the 10,000. Payments of
    // 1,000 and 2,000 from two accounts make 3,000, which leaves 5,000. The transfer of 50,000 and
    // the other entry's 700 must not be included.
    Entry onTerms = entryOf(kEntry, 10'000, 8'000);
    FinanceBook book({}, {movementOf(kEntry, 1'000), movementOf(kEntry, 2'000, std::nullopt, kOtherAccount),
                          movementOf(std::nullopt, 50'000, kOtherAccount), movementOf(other, 700)},
                     {onTerms, entryOf(other, 500)});
    EXPECT_EQ(book.paid(onTerms), 3'000);
    EXPECT_EQ(book.remaining(onTerms), 5'000);
    // This entry has 700 paid against 500, and the result stops at 0 instead of -200.
    EXPECT_EQ(book.remaining(*book.entry(other)), 0);
    // An entry that no movement mentions has paid 0, even though the book does not know it.
    EXPECT_EQ(book.paid(entryOf(idOf("lancamento", 'd'), 1)), 0);

    // A book read from another device's records may hold sums that no int64
    // holds: they are refused with the yen limit text, never clamped.
    const auto top = std::numeric_limits<std::int64_t>::max();
    // The book has no entries, so payments are found through the id of the entry passed in. Twice
    // the largest int64 cannot be held, and both questions must refuse.
    FinanceBook big({}, {movementOf(kEntry, top), movementOf(kEntry, top)}, {});
    EXPECT_EQ(refusalOrParseErrorOf([&] { big.paid(onTerms); }), "Confira o valor em ienes inteiros.");
    EXPECT_EQ(refusalOrParseErrorOf([&] { big.remaining(onTerms); }), "Confira o valor em ienes inteiros.");
}

TEST(FinanceBookTest, Lookups) {
    MoneyAccount first = MoneyAccount::fromJson(account());
    // The constructor accepts two accounts with the same id. The different name shows which of
    // them a lookup returns.
    MoneyAccount duplicate = first;
    duplicate.name = "Segunda";
    FinanceBook book({first, duplicate}, {}, {entryOf(kEntry, 1)});
    // Stops here on null, because the next line reads through the pointer. Unknown ids and empty
    // optionals return null instead of throwing.
    ASSERT_NE(book.account(kAccount), nullptr);
    EXPECT_EQ(book.account(kAccount)->name, "Banco");
    EXPECT_EQ(book.account(std::nullopt), nullptr);
    EXPECT_EQ(book.entry(std::nullopt), nullptr);
    EXPECT_EQ(book.account(kOtherAccount), nullptr);
    EXPECT_NE(book.entry(kEntry), nullptr);
    EXPECT_TRUE(FinanceBook().accounts().empty());

    // The first entry of an id wins, and a copy's lookups outlive the book
    // it was copied from.
    const FinanceBook copy = [&] {
        // Shares its id with the first entry but has amount 2, so the amount read from the copy
        // shows which one was found.
        Entry later = entryOf(kEntry, 2);
        const FinanceBook original({first}, {movementOf(kEntry, 1)}, {entryOf(kEntry, 1), later});
        // The original is destroyed when the lambda returns. If the copy's lookups pointed into
        // the original's storage, every check after this would read freed memory.
        return FinanceBook(original);
    }();
    ASSERT_NE(copy.entry(kEntry), nullptr);
    EXPECT_EQ(copy.entry(kEntry)->amount, 1);
    EXPECT_EQ(copy.account(kAccount)->name, "Banco");
    // Payment sums need the movements as well, so this shows that the copy carries them along with
    // the accounts and entries.
    EXPECT_EQ(copy.paid(*copy.entry(kEntry)), 1);
}

} // namespace
} // namespace app
