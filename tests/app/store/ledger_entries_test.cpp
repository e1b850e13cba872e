/*
 * Checks how entry records on disk become Entry values, and in which order a Ledger hands them
 * out. The record tests pass parsed JSON straight to entryFromRecord to pin defaults, zone kinds
 * and the exception type for bad keys. The ledger tests write files into a temporary folder and
 * read them back, directly or through a reading view, where an impossible date or share surfaces
 * as a Refusal naming the file. The remaining tests cover the memory a record's text takes and the
 * form of entry file names.
 */
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/i18n/refusal.h"
#include "app/store/entry.h"
#include "app/store/ledger.h"
#include "app/store/plain_files.h"
#include "core/errors.h"
#include "ledger_test_support.h"
#include "support/user_refusals.h"

namespace {

using app::Entry;
using app::Ledger;
using namespace ledger_test;

// Holds description, amount, isIncome and date and nothing else, so the other fields of the Entry
// show their defaults.
const char* const kMinimal = R"({"description":"Venda","amount":1200,"isIncome":true,"date":"2026-01-04T15:00:00.000Z"})";

TEST(EntryRecord, AbsentKeysTakeTheirDefaults) {
    const Entry entry = app::entryFromRecord(entryName('a'), core::parseObject(kMinimal));
    EXPECT_EQ(entry.id, entryName('a'));
    EXPECT_EQ(entry.usage, app::Usage::commercial);
    EXPECT_TRUE(entry.cashMovement);
    EXPECT_FALSE(entry.reconciled);
    EXPECT_FALSE(entry.vehicleStockCost);
    EXPECT_TRUE(entry.dueDates.empty());
    // One optional holding a value would make the whole expression true, so this single check
    // covers five fields.
    EXPECT_FALSE(entry.contact || entry.category || entry.activityId || entry.accountId || entry.platform);
    EXPECT_TRUE(entry.date.isUtc());
    // Equality compares the moment, not the zone kind: 15:00 UTC on 4 January is midnight on the
    // 5th only where local time is nine hours ahead of UTC, which this test takes for granted.
    EXPECT_EQ(entry.date, core::DateTime::local(2026, 1, 5));

    // null counts as absent
    const Entry nulls = app::entryFromRecord(
        entryName('a'),
        core::parseObject(R"({"description":"x","amount":1,"isIncome":false,"date":"2026-01-05","usage":null,)"
                          R"("cashMovement":null,"dueDates":null,"contact":null,"accountAmount":null})"));
    EXPECT_TRUE(nulls.cashMovement);
    EXPECT_FALSE(nulls.contact || nulls.accountAmount);
    // Date text without a trailing Z is read as local time.
    EXPECT_FALSE(nulls.date.isUtc());
}

TEST(EntryRecord, DatesKeepTheirZoneKind) {
    // The zone kind is settled date by date, even within one list: the first due date has no Z and
    // stays local, the second has one and stays UTC. Neither is converted to match the other.
    const Entry entry = app::entryFromRecord(
        entryName('a'), core::parseObject(R"({"description":"x","amount":3,"isIncome":false,"date":"2026-01-05",)"
                                          R"("cashMovement":false,"dueDates":["2026-02-10T00:00:00.000","2026-03-10T00:00:00.000Z"]})"));
    ASSERT_EQ(entry.dueDates.size(), 2u);
    EXPECT_FALSE(entry.dueDates[0].isUtc());
    EXPECT_EQ(entry.dueDates[0], core::DateTime::local(2026, 2, 10));
    EXPECT_TRUE(entry.dueDates[1].isUtc());
    EXPECT_EQ(entry.dueDates[1], core::DateTime::utc(2026, 3, 10));
    EXPECT_FALSE(entry.cashMovement);
}

TEST(EntryRecord, RefusesMissingAndMistypedKeys) {
    struct Case {
        const char* name;
        const char* json;
        bool typeFailure; // else a format failure (a date)
    };
    // Each record spoils one key of an otherwise valid entry. A missing date is a type failure
    // because there is no text to parse, while "05/01/2026" is text that does not parse and so a
    // format failure. The amount 1.5 is refused, not rounded.
    const std::vector<Case> cases = {
        {"no description", R"({"amount":1,"isIncome":true,"date":"2026-01-05"})", true},
        {"real amount", R"({"description":"x","amount":1.5,"isIncome":true,"date":"2026-01-05"})", true},
        {"income as text", R"({"description":"x","amount":1,"isIncome":"true","date":"2026-01-05"})", true},
        {"no date", R"({"description":"x","amount":1,"isIncome":true})", true},
        {"bad date", R"({"description":"x","amount":1,"isIncome":true,"date":"05/01/2026"})", false},
        {"contact number", R"({"description":"x","amount":1,"isIncome":true,"date":"2026-01-05","contact":7})", true},
        {"cash as text", R"({"description":"x","amount":1,"isIncome":true,"date":"2026-01-05","cashMovement":"no"})", true},
        {"due date number", R"({"description":"x","amount":1,"isIncome":true,"date":"2026-01-05","dueDates":[1]})", true},
        {"due date bad", R"({"description":"x","amount":1,"isIncome":true,"date":"2026-01-05","dueDates":["x"]})", false},
        {"deliveries text", R"({"description":"x","amount":1,"isIncome":true,"date":"2026-01-05","deliveries":"3"})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const core::Json record = core::parseObject(c.json);
        if (c.typeFailure) {
            EXPECT_THROW(app::entryFromRecord(entryName('a'), record), core::TypeError);
        } else {
            EXPECT_THROW(app::entryFromRecord(entryName('a'), record), core::FormatException);
        }
    }
}

TEST(LedgerEntries, NewestFirstWithoutDeleted) {
    TempFolder temp;
    writeText(temp.path() / entryName('1'), R"({"description":"old","amount":1,"isIncome":true,"date":"2025-12-31"})");
    writeText(temp.path() / entryName('2'), R"({"description":"new","amount":1,"isIncome":true,"date":"2026-02-01T00:00:00.000Z"})");
    writeText(temp.path() / entryName('3'), R"({"description":"mid","amount":1,"isIncome":false,"date":"2026-01-15"})");
    // Has the latest date of the four, so it would head the list if deleted records were not
    // filtered out.
    writeText(temp.path() / entryName('4'),
              R"({"description":"gone","amount":1,"isIncome":false,"date":"2027-01-01","wifiDeleted":true})");
    const std::vector<Entry> entries = Ledger(temp.path()).readEntries();
    std::vector<std::string> descriptions;
    for (const Entry& entry : entries) descriptions.push_back(entry.description);
    EXPECT_EQ(descriptions, (std::vector<std::string>{"new", "mid", "old"}));
}

// Many entries on few dates: the order is by date, ties in the folder's
// listing order, read straight from the disk or through one reading view.
TEST(LedgerEntries, NewestFirstTiesInListingOrderAcrossManyEntries) {
    TempFolder temp;
    for (int i = 0; i < 60; ++i) {
        // Spreads 60 entries over five days, twelve on each: i = 0, 1, 2, 3, 4 gives days 1, 3, 5,
        // 2, 4, and then the cycle repeats.
        const std::string date = "2026-01-0" + std::to_string(1 + (i * 7) % 5) + "T00:00:00.000Z";
        // Thirty characters plus a two-digit index keep the 32 that an entry id needs. The index
        // makes each name unique, while the letter cycling from a to f keeps name order apart from
        // the order of writing.
        writeText(temp.path() / ("lancamento-" + hexId(static_cast<char>('a' + i % 6)).substr(0, 30) +
                                 (i < 10 ? "0" : "") + std::to_string(i) + ".json"),
                  R"({"description":")" + std::to_string(i) + R"(","amount":1,"isIncome":true,"date":")" + date + "\"}");
    }
    std::vector<std::pair<std::string, std::string>> listed; // (date, description) in listing order
    // The expected order is built from the raw directory listing, without Ledger, so it can serve
    // as an independent reference.
    for (const auto& item : std::filesystem::directory_iterator(temp.path())) {
        const Entry entry = app::entryFromRecord(item.path().filename().string(),
                                                 core::parseObject(app::readPlainFile(item.path())));
        listed.emplace_back(entry.date.toIso8601String(), entry.description);
    }
    // The dates all have the same UTC form, so comparing their text compares their time. The sort
    // must be stable: the twelve entries of one day have to keep their listing order.
    std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> expected;
    for (const auto& item : listed) expected.push_back(item.second);

    const Ledger ledger(temp.path());
    // The braced list holds copies, so the plain ledger and the view are separate objects on the
    // same folder, and both must give the expected order.
    for (const Ledger& reader : {ledger, ledger.readingView()}) {
        std::vector<std::string> descriptions;
        for (const Entry& entry : reader.readEntries()) descriptions.push_back(entry.description);
        EXPECT_EQ(descriptions, expected);
    }
}

// A date that names no day, or a business share beyond 100 %, fails the
// reading, straight from the disk and through a reading view alike: read as
// written, 2026-12-32 would be 1 January 2027 and 150 % would deduct more
// than was paid.
TEST(LedgerEntries, AnImpossibleDateOrShareFailsTheReading) {
    // Left open after the date key: each case supplies the date, further keys if it needs them,
    // and the closing brace.
    const std::string expense = R"({"description":"Gasolina","amount":12000,"isIncome":false,"date":)";
    // 2027 is no leap year, so the third case fails on its due date alone, its own date being
    // valid. The last two have a valid date and put the share on either side of the range 0 to
    // 100.
    const std::string cases[] = {
        expense + R"("2026-12-32"})",
        expense + R"("2026-02-30T00:00:00.000"})",
        expense + R"("2026-12-31T15:00:00.000Z","cashMovement":false,"dueDates":["2027-02-29"]})",
        expense + R"("2026-12-10","businessPercent":150})",
        expense + R"("2026-12-10","businessPercent":-20})",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        TempFolder temp;
        writeText(temp.path() / entryName('1'), text);
        const Ledger ledger(temp.path());
        EXPECT_THROW(ledger.readEntries(), app::Refusal);
        EXPECT_THROW(ledger.readingView().readEntries(), app::Refusal);
        // The refusal names the record at fault, as the other reading refusals do.
        try {
            // Returning without a throw would go unnoticed here, but the EXPECT_THROW above
            // already covers that. This second call is made to look at the message.
            ledger.readEntries();
        } catch (const app::Refusal& refusal) {
            EXPECT_NE(refusal.message().find(entryName('1')), std::string::npos) << refusal.message();
        }
        // A date that names no day is a parse error, a share out of range a refusal.
        EXPECT_NE(refusalOrParseErrorOf([&] { app::entryFromRecord(entryName('1'), core::parseObject(text)); }),
                  kAccepted);
    }
    // The upper limits themselves are accepted: the last day of December and a share of exactly
    // 100.
    TempFolder temp;
    writeText(temp.path() / entryName('1'), expense + R"("2026-12-31","businessPercent":100})");
    const std::vector<Entry> entries = Ledger(temp.path()).readEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].date, core::DateTime::local(2026, 12, 31));
    EXPECT_EQ(entries[0].businessPercent, 100);
}

// A record's text is held for a whole opening: it takes no room past itself.
TEST(LedgerEntries, AReadRecordTextHoldsNoSpareRoom) {
    TempFolder temp;
    writeText(temp.path() / entryName('1'), kMinimal);
    const std::string text = app::readPlainFile(temp.path() / entryName('1'));
    EXPECT_EQ(text, kMinimal);
    // The allowance of 16 covers the rounding a string library may apply to its allocation. A
    // buffer grown by doubling could go well past it.
    EXPECT_LE(text.capacity(), text.size() + 16);
}

TEST(EntryIds, Pattern) {
    EXPECT_TRUE(Ledger::isLanEntryId(entryName('0')));
    // The whole text must match: upper-case letters, 31 characters instead of 32, a path in front
    // and a suffix behind are refused one by one. An id also serves as a file name in the folder,
    // so a looser match would let it point at other files.
    EXPECT_FALSE(Ledger::isLanEntryId("lancamento-" + std::string(32, 'A') + ".json"));
    EXPECT_FALSE(Ledger::isLanEntryId("lancamento-" + std::string(31, 'a') + ".json"));
    EXPECT_FALSE(Ledger::isLanEntryId("../lancamento-" + hexId('a') + ".json"));
    EXPECT_FALSE(Ledger::isLanEntryId(entryName('a') + ".tmp"));
}

} // namespace
