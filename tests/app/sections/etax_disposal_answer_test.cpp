/*
 * Exercises the helpers around an asset-disposal answer, a Json object whose kind decides which
 * other keys belong to it. Data runs from a working answer that may hold keys of several kinds,
 * through a filter by kind, to a preparation step that fills in the derived amounts in place
 * before a save. Beside that path, ledger entries are narrowed down to those that can be linked,
 * and problems and asset figures are turned into display text. The selected language is shared by
 * the whole program, so the text test sets it itself.
 */
#include "app/sections/etax_disposal_answer.h"

#include <gtest/gtest.h>

#include "app/assets/asset_report.h"
#include "app/i18n/app_language.h"

namespace app {
namespace {

using core::Json;

// The default date, 1 March at UTC, lies far from New Year, so its year is the same in whichever
// local time zone the test runs.
Entry entry(std::string id, std::int64_t amount, bool income, int year = 2026, Usage usage = Usage::commercial) {
    Entry e;
    e.id = std::move(id);
    e.amount = amount;
    e.isIncome = income;
    e.usage = usage;
    e.date = core::DateTime::utc(year, 3, 1);
    e.description = "x";
    return e;
}

TEST(DisposalAnswerTest, TheAnswerKeepsOnlyTheChosenKindsKeys) {
    const Json working{{"kind", "scrap"}, {"buyer_name", "B"}, {"receipts", Json::array()}, {"cash_paid", 0},
                       {"salvage", 0}, {"loss_recorded_in_ledger", false}, {"source_entry_id", "e"},
                       {"recorded_loss_yen", 5}, {"proceeds", 0}, {"confirmed", true}, {"all_year_reviewed", true}};
    // Zero and false count as real values, so salvage 0 and the false loss flag stay.
    // source_entry_id goes because that flag is false, even though scrap is a kind that can use
    // it.
    const Json scrap = disposalAnswerForKind(working);
    EXPECT_EQ(scrap, (Json{{"kind", "scrap"}, {"salvage", 0}, {"loss_recorded_in_ledger", false}, {"proceeds", 0},
                           {"confirmed", true}, {"all_year_reviewed", true}}));
    Json sale = working;
    sale["kind"] = "sale";
    const Json asSale = disposalAnswerForKind(sale);
    EXPECT_EQ(asSale["buyer_name"], "B");
    EXPECT_FALSE(asSale.contains("cash_paid"));
    EXPECT_FALSE(asSale.contains("salvage"));
    Json exchange = working;
    exchange["kind"] = "exchange";
    EXPECT_TRUE(disposalAnswerForKind(exchange).contains("cash_paid"));
    // No kind yet: every kind's keys stay, but a source entry needs the loss in the books.
    Json none = working;
    // Ten keys remain once kind is erased, and with the loss flag true the filter must return all
    // ten.
    none.erase("kind");
    none["loss_recorded_in_ledger"] = true;
    EXPECT_EQ(disposalAnswerForKind(none).size(), none.size());
    EXPECT_EQ(working["buyer_name"], "B");
}

TEST(DisposalAnswerTest, SaveSumsWholeExpensesAndTakesTheBookedLoss) {
    const std::vector<Entry> entries{entry("loss", 50000, false), entry("other", 7, false)};
    // The 99 is a stale total: the rows are the source of the sum, so an empty list must overwrite
    // it with 0.
    Json sale{{"kind", "sale"}, {"expense_rows", Json::array()}, {"expenses", 99}, {"ledger_reconciled", true}};
    prepareDisposalSave(sale, entries);
    EXPECT_EQ(sale["expenses"], 0);
    EXPECT_EQ(sale["expenses_excluded_from_business"], true);
    EXPECT_EQ(sale["proceeds_excluded_from_business"], true);
    sale["expense_rows"] = Json::array({{{"id", "a"}, {"amount", 300}}, {{"id", "b"}, {"amount", 200}}});
    prepareDisposalSave(sale, entries);
    EXPECT_EQ(sale["expenses"], 500);
    // A row without an amount must not disturb the total, which stays at 300 + 200 = 500. With
    // ledger_reconciled gone, the proceeds flag has to be rewritten to false, not left at its
    // earlier true.
    sale["expense_rows"].push_back({{"id", "c"}});
    sale.erase("ledger_reconciled");
    prepareDisposalSave(sale, entries);
    EXPECT_EQ(sale["expenses"], 500);
    EXPECT_EQ(sale["proceeds_excluded_from_business"], false);

    Json scrap{{"kind", "scrap"}, {"loss_recorded_in_ledger", true}, {"source_entry_id", "loss"}};
    // The loss is read from the entry named by source_entry_id, here 50000.
    prepareDisposalSave(scrap, entries);
    EXPECT_EQ(scrap["recorded_loss_yen"], 50000);
    // When no entry has the id, the figure saved earlier stays instead of falling to zero or
    // vanishing.
    scrap["source_entry_id"] = "gone";
    prepareDisposalSave(scrap, entries);
    EXPECT_EQ(scrap["recorded_loss_yen"], 50000);
}

TEST(DisposalAnswerTest, OfferedEntriesAreCommercialOfTheYearAndOfTheirSide) {
    // Apart from the first two, an entry here misses one condition: "old" the year, "home" the
    // commercial usage, and the last one an id to link by.
    const std::vector<Entry> entries{entry("in", 300000, true), entry("out", 1, false), entry("old", 1, true, 2025),
                                     entry("home", 1, true, 2026, Usage::personal), entry("", 1, true)};
    auto ids = [](const std::vector<const Entry*>& list) {
        std::vector<std::string> out;
        for (const Entry* e : list) out.push_back(e->id);
        return out;
    };
    // The flag picks the side: true offers income, false offers expenses. Loss entries come from
    // the expense side.
    EXPECT_EQ(ids(disposalLinkEntries(entries, true, 2026)), (std::vector<std::string>{"in"}));
    EXPECT_EQ(ids(disposalLinkEntries(entries, false, 2026)), (std::vector<std::string>{"out"}));
    EXPECT_EQ(ids(disposalLossEntries(entries, 2026)), (std::vector<std::string>{"out"}));
    // An allocation maps an entry's id to its whole amount. An id that matches no entry is
    // skipped, so "missing" adds no key.
    EXPECT_EQ(disposalAllocations(Json::array({"missing", "in"}), entries), (Json{{"in", 300000}}));
    // A stored answer reopens unconfirmed, so its confirmation has to be given again.
    EXPECT_EQ(disposalWorkingAnswer({{"confirmed", true}, {"kind", "sale"}}),
              (Json{{"confirmed", false}, {"kind", "sale"}}));
}

// An entry's year is the year of its local day, not of its UTC instant.
TEST(DisposalAnswerTest, AnOfferedEntrysYearIsItsLocalDays) {
    // Storing the instant in UTC separates the two readings of the year. At UTC+9, local midnight
    // on 1 January 2026 is 15:00 on 31 December 2025 in UTC, yet the entry belongs to 2026.
    auto at = [](std::string id, const core::DateTime& when) {
        Entry e = entry(std::move(id), 1000, true);
        e.date = when.toUtc();
        return e;
    };
    const std::vector<Entry> entries{at("new-year", core::DateTime::local(2026, 1, 1)),
                                     at("new-year-eve", core::DateTime::local(2025, 12, 31, 23, 59)),
                                     at("last-day", core::DateTime::local(2026, 12, 31, 23, 59)),
                                     at("next-year", core::DateTime::local(2027, 1, 1))};
    std::vector<std::string> offered;
    for (const Entry* e : disposalLinkEntries(entries, true, 2026)) offered.push_back(e->id);
    EXPECT_EQ(offered, (std::vector<std::string>{"new-year", "last-day"}));
}

TEST(DisposalAnswerTest, ErrorTextListsIssuesThenDocumentsOrTheJapaneseSentence) {
    const Json assessment{{"issues", Json::array({"a: um", "dois"})}, {"document_issues", Json::array({"receipts"})}};
    AppLanguage::select("pt");
    EXPECT_EQ(disposalErrorText(assessment), "a: um\ndois\nreceipts");
    AppLanguage::select("ja");
    EXPECT_EQ(disposalErrorText(assessment), "処分区分・金額・日付・証憑の確認が必要です。");
    // The selection outlives this test, so it is put back for whatever runs next in the same
    // process.
    AppLanguage::select("pt");
}

TEST(DisposalAnswerTest, FiguresLineShowsTheBasisAndTheYearsPercent) {
    const FixedAsset asset = FixedAsset::fromJson({{"id", "bem-" + std::string(32, '1') + ".json"}, {"name", "Torno"},
                                                   {"kind", "machine"}, {"cost", 1000000},
                                                   {"purchaseDate", "2022-04-01"}, {"useDate", "2022-04-01"},
                                                   {"life", 10}, {"method", "linear"}, {"confirmed", true},
                                                   {"businessPercent", 80}, {"disposalDate", "2026-08-31"}});
    const AssetInventoryReport report({asset}, false, {}, 2026);
    const AssetYear& row = report.rows().front();
    // The remaining value is taken from the report row and not written as a literal, so this pins
    // the layout of the line and leaves the depreciation arithmetic to other tests. The 80 is the
    // asset's businessPercent.
    EXPECT_EQ(disposalFigures(row), "¥" + std::to_string(row.remaining) + " · 80%");
}

} // namespace
} // namespace app
