/*
 * Holds two ways of reading an entry record to the same result: liveEntryFromText, which takes the
 * text directly, and the longer path that parses a JSON tree, checks for deletion and then
 * converts it. Each text in the table goes through both, and outcomeOf turns whatever happens into
 * an Outcome that can be compared. The table states no expected results, because the tree path is
 * the reference. A change to what either path accepts, or to the error it raises, must therefore
 * be made in both.
 */
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "app/store/entry_decoder.h"
#include "app/store/record_folder.h"
#include "core/errors.h"
#include "core/json.h"

namespace {

// Both readers get this same name, so it cannot be the source of a difference between them.
const std::string kId = "lancamento-" + std::string(32, 'a') + ".json";

// What reading a record gives: "deleted", the entry, or the failure's type and text.
struct Outcome {
    // Stays empty when nothing was thrown. The type stands beside the text, so the same message
    // from another exception class counts as a difference.
    std::string failure;
    std::optional<app::Entry> entry;
    bool deleted = false;
};

// Expects a callable that gives an entry, gives nullopt for a deleted record, or throws. Only
// exceptions derived from std::exception become an Outcome; others would leave the test.
template <class Read>
Outcome outcomeOf(Read read) {
    Outcome outcome;
    try {
        std::optional<app::Entry> entry = read();
        if (entry) {
            outcome.entry = std::move(entry);
        } else {
            outcome.deleted = true;
        }
    } catch (const std::exception& e) {
        // typeid on the reference names the class actually thrown, not std::exception.
        outcome.failure = std::string(typeid(e).name()) + ": " + e.what();
    }
    return outcome;
}

// Joins the date and the due dates in their order, so a missing, added or swapped due date changes
// the text.
std::string dueTexts(const app::Entry& entry) {
    std::string texts = entry.date.toIso8601String();
    for (const auto& due : entry.dueDates) texts += " " + due.toIso8601String();
    return texts;
}

TEST(EntryDecoder, DecodesAndRefusesExactlyAsTheJsonTreeReader) {
    // Has no braces, so a case can put keys on either side of it. That decides the repeated-key
    // cases: "amount":"x" before it is overridden by 5000, while after it "x" is the value that
    // remains.
    const std::string base = R"("description":"Venda","amount":5000,"isIncome":true,"date":"2026-01-04T15:00:00.000Z")";
    // The numeric cases sit on the edges of the types: 9223372036854775808 is one more than a
    // signed 64-bit integer holds, its negative is the lowest value that fits,
    // 18446744073709551615 fits only unsigned, and 1e400 is beyond a double. 1.0 and 2.0 are whole
    // in value but are not JSON integers.
    const std::string cases[] = {
        "{" + base + "}",
        "{" + base + R"(,"usage":"personal","contact":"Ana","category":"売上","activityId":"frete","platform":"p",)"
                     R"("deliveries":3,"distanceTenths":-4,"workMinutes":0,"odometerEndTenths":9,"businessPercent":50,)"
                     R"("vehicleId":"v","vehicleKind":"k","tradeGroup":"t","vehicleStockCost":true,"vehicleBasis":7,)"
                     R"("accountId":"conta-x","cashMovement":false,"reconciled":true,"accountAmount":4000,)"
                     R"("dueDates":["2026-02-10T00:00:00.000","2026-03-10T00:00:00.000Z"],"wifiRevision":1})",
        "{" + base + R"(,"contact":null,"accountId":null,"dueDates":null,"cashMovement":null,"usage":5})",
        // A repeated key keeps its last value; nested keys are not the entry's.
        R"({"amount":"x",)" + base + "}",
        "{" + base + R"(,"amount":"x"})",
        "{" + base + R"(,"extra":{"amount":"x","description":5,"dueDates":[1]},"list":[[{"a":1}],"s"]})",
        // Deleted records are not checked further; only a true boolean deletes.
        R"({"wifiDeleted":true,"amount":"x"})",
        R"({"wifiDeleted":"true"})",
        R"({"wifiDeleted":false,)" + base + "}",
        // Wrong types, in the order the reader checks them.
        R"({"amount":5000,"isIncome":true,"date":"2026-01-04"})",
        R"({"description":"a","amount":"10","isIncome":true,"date":"2026-01-04"})",
        R"({"description":"a","amount":1.0,"isIncome":true,"date":"2026-01-04"})",
        R"({"description":"a","amount":9223372036854775808,"isIncome":true,"date":"2026-01-04"})",
        R"({"description":"a","amount":-9223372036854775808,"isIncome":true,"date":"2026-01-04"})",
        R"({"description":"a","amount":1,"isIncome":1,"date":"2026-01-04"})",
        R"({"description":"a","amount":1,"isIncome":true,"date":"ontem"})",
        R"({"description":"a","amount":1,"isIncome":true,"date":5})",
        "{" + base + R"(,"deliveries":2.0,"platform":4})",
        "{" + base + R"(,"contact":5})",
        "{" + base + R"(,"cashMovement":"sim"})",
        "{" + base + R"(,"vehicleBasis":18446744073709551615})",
        "{" + base + R"(,"dueDates":"2026-02-10"})",
        "{" + base + R"(,"dueDates":[1]})",
        "{" + base + R"(,"dueDates":["ontem",1]})",
        "{" + base + R"(,"dueDates":[["2026-02-10"]]})",
        "{" + base + R"(,"dueDates":[{"a":"2026-02-10"}]})",
        // Not an object, not JSON, not UTF-8, too deep.
        "[1]", "5", "\"texto\"", "null", "true", "", "{\"description\":", "{} x", "{\"a\":1e400}",
        "{\"a\":\"\xff\"}", "{\"a\":" + std::string(600, '[') + std::string(600, ']') + "}",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const Outcome direct = outcomeOf([&] { return app::liveEntryFromText(kId, text); });
        const Outcome tree = outcomeOf([&]() -> std::optional<app::Entry> {
            const core::Json record = core::parseObject(text);
            // Must come before the conversion: a deleted record with a wrong amount would
            // otherwise be a failure instead of a deletion.
            if (app::RecordFolder::isDeleted(record)) return std::nullopt;
            return app::entryFromRecord(kId, record);
        });
        // Also compares successes, where both texts are empty; a reader that fails alone shows up
        // here with its error.
        EXPECT_EQ(direct.failure, tree.failure);
        EXPECT_EQ(direct.deleted, tree.deleted);
        // Stops the test on a mismatch, because the comparison below dereferences both entries
        // after looking at only one.
        ASSERT_EQ(direct.entry.has_value(), tree.entry.has_value());
        if (direct.entry) {
            EXPECT_TRUE(*direct.entry == *tree.entry);
            EXPECT_EQ(dueTexts(*direct.entry), dueTexts(*tree.entry));
        }
    }
}

} // namespace
