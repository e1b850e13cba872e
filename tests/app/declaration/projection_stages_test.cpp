// The stages the declaration's projection reads the books through, each on
// its own: the user's classification choices, the disposals' share of the
// entries, the entries as the declaration counts them, the statement's
// hand-filled lines and the family salaries among the books, the wages
// against the wages line, and the customers and suppliers against the sales
// and purchases.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/declaration/projection_choices.h"
#include "app/declaration/projection_counterparties.h"
#include "app/declaration/projection_disposals.h"
#include "app/declaration/projection_fiscal_entries.h"
#include "app/declaration/projection_manual_values.h"
#include "app/declaration/projection_statement.h"
#include "app/declaration/projection_wages.h"
#include "app/declaration/etax_ledger_rows.h"
#include "app/reports/fiscal_view.h"
#include "core/errors.h"

namespace {

using app::Entry;
using core::Json;
namespace projection = app::projection;

// Each entry falls on 10 May, so the year alone decides whether it belongs to the declaration
// under test.
Entry entry(const std::string& id, std::int64_t amount, bool income, std::optional<std::string> category,
            int year = 2026) {
    Entry e;
    e.id = id;
    e.description = id;
    e.amount = amount;
    e.isIncome = income;
    e.usage = app::Usage::commercial;
    e.date = core::DateTime::local(year, 5, 10, 12);
    e.category = std::move(category);
    return e;
}

// The record says scrapped on 2026-05-01 for every asset made here. The tests call one of them a
// sale in the draft, so it is the draft's kind that sets how a disposal is treated.
app::FixedAsset disposedMachine(const std::string& id) {
    return app::FixedAsset::fromJson({{"id", id}, {"name", "Prensa"}, {"kind", "machine"}, {"cost", 500'000},
                                      {"purchaseDate", "2020-01-01"}, {"useDate", "2020-01-01"}, {"life", 10},
                                      {"method", "linear"}, {"confirmed", true}, {"disposalDate", "2026-05-01"},
                                      {"disposalReason", "sucata"}});
}

// A choice holds while the entry keeps the category it was made for; a
// choice of an entry the books no longer hold, or one made without a basis,
// stays as made.
TEST(ProjectionStages, AClassificationChoiceHoldsOnlyForTheCategoryItWasMadeFor) {
    const std::vector<Entry> books{entry("same", 1'000, false, "雑費"), entry("changed", 2'000, false, "通信費"),
                                   entry("uncategorised", 3'000, false, std::nullopt),
                                   entry("unbased", 4'000, false, "雑費")};
    projection::EntryIndex index(books);
    // Each id is one case. For same the basis equals the entry's category, so the choice holds;
    // changed has moved from 雑費 to 通信費 and loses it. The null basis of uncategorised matches an
    // entry without a category. Nothing was recorded for unbased, and gone has no entry to compare
    // with, so both stay. A null choice, as in cleared, is no choice.
    const Json draft = {
        {"classifications",
         {{"same", "旅費交通費"}, {"changed", "旅費交通費"}, {"uncategorised", "消耗品費"}, {"unbased", "修繕費"},
          {"gone", "雑費"}, {"cleared", nullptr}}},
        {"classification_basis", {{"same", "雑費"}, {"changed", "雑費"}, {"uncategorised", nullptr}, {"gone", "x"}}}};
    const auto choices = projection::classificationChoices(draft, index);
    const std::unordered_map<std::string, std::string> expected{
        {"same", "旅費交通費"}, {"uncategorised", "消耗品費"}, {"unbased", "修繕費"}, {"gone", "雑費"}};
    EXPECT_EQ(choices, expected);

    // A draft without classifications is an ordinary state and gives an empty map.
    EXPECT_TRUE(projection::classificationChoices(Json::object(), index).empty());
    // A choice that is a number, or a list where the map belongs, throws a TypeError; neither is
    // skipped as if no choice had been made.
    EXPECT_THROW(projection::classificationChoices({{"classifications", {{"same", 7}}}}, index), core::TypeError);
    EXPECT_THROW(projection::classificationChoices({{"classifications", Json::array()}}, index), core::TypeError);
}

// A sale's proceeds allocated to an income entry leave the rest of it to the
// business; links beyond the proceeds leave every entry whole and say why; a
// scrap loss said to be booked in another year's entry is named.
TEST(ProjectionStages, DisposalsTakeTheirShareOfTheEntriesTheyName) {
    // The loss is dated 2025, a year before the declaration, which is what the third case turns
    // on.
    const std::vector<Entry> books{entry("receipt", 500'000, true, "雑収入"), entry("loss", 70'000, false, "雑損失", 2025),
                                   entry("other", 9'000, false, "雑費")};
    const std::string sold = "bem-" + std::string(32, 'a') + ".json", scrapped = "bem-" + std::string(32, 'b') + ".json";
    const std::vector<app::FixedAsset> assets{disposedMachine(sold), disposedMachine(scrapped)};
    struct Case {
        const char* name;
        std::int64_t proceeds;
        bool scrapBooked;
        std::int64_t receiptLeft;
        std::vector<std::string> issues;
    };
    // The messages are compared whole, so a change of wording in the allocation must be made here
    // too.
    const std::string excess = "As parcelas vinculadas excedem o valor da alienação.";
    const std::string scrap = "Perda já registrada: confira um vínculo exclusivo e integral com a despesa original.";
    // The link to the receipt is 300,000 in every case. Proceeds of 300,000 cover it and leave
    // 500,000 - 300,000 = 200,000. Proceeds of 100,000 do not, so nothing is taken, not even the
    // part they would cover. In the third case the scrap's issue does not touch the sale, which
    // still takes its share.
    const std::vector<Case> cases{
        {"the proceeds cover the link", 300'000, false, 200'000, {}},
        {"the link exceeds the proceeds", 100'000, false, 500'000, {excess}},
        {"a scrap loss booked in 2025", 300'000, true, 200'000, {scrap}},
    };
    for (const Case& c : cases) {
        projection::EntryIndex index(books);
        // A scrap with no word of a booked loss raises no issue; the three further keys claim that
        // the 2025 entry already carries the loss.
        Json scrapFacts = {{"kind", "scrap"}};
        if (c.scrapBooked)
            scrapFacts.update({{"loss_recorded_in_ledger", true}, {"source_entry_id", "loss"}, {"recorded_loss_yen", 70'000}});
        // Disposals are keyed by asset id, and the allocations inside them by entry id.
        const Json draft = {{"dispositions",
                             {{sold, {{"kind", "sale"}, {"confirmed", true}, {"proceeds", c.proceeds}, {"ledger_reconciled", true},
                                              {"income_allocations", {{"receipt", 300'000}}}}},
                              {scrapped, scrapFacts}}}};
        const projection::DisposalAllocation allocation = projection::allocateDisposals(assets, draft, index, 2026);
        EXPECT_EQ(allocation.issues, c.issues) << c.name;
        EXPECT_EQ(allocation.remainingOf(books[0]), c.receiptLeft) << c.name;
        // An entry that no disposal names has its full amount as its remainder, so callers can ask
        // for any entry without checking first.
        EXPECT_EQ(allocation.remainingOf(books[2]), 9'000) << c.name << ": an entry no disposal names";
    }

    // A disposal of another year takes nothing.
    projection::EntryIndex index(books);
    const Json draft = {{"dispositions", {{sold, {{"kind", "sale"}, {"confirmed", true}, {"proceeds", 300'000},
                                                          {"ledger_reconciled", true},
                                                          {"income_allocations", {{"receipt", 300'000}}}}}}}};
    // The sale is sound and its link is covered, but the asset left in 2026. Declaring 2027 must
    // neither cut the receipt nor raise an issue.
    const projection::DisposalAllocation later = projection::allocateDisposals(assets, draft, index, 2027);
    EXPECT_TRUE(later.issues.empty());
    EXPECT_EQ(later.remainingOf(books[0]), 500'000);
}

// Each commercial entry counts with what the disposals leave of it, under
// the user's choice, else its own category, else its activity's; only those
// counted differently are copies.
TEST(ProjectionStages, TheDeclarationCountsEachEntryWithItsRemainderAndSettledCategory) {
    // An entry for personal use never reaches the declaration, so its 7,000 has no counterpart in
    // the expected list.
    Entry personal = entry("personal", 7'000, false, "雑費");
    personal.usage = app::Usage::personal;
    Entry byActivity = entry("by-activity", 2'000, false, std::nullopt);
    byActivity.activityId = "frete";
    // This activity exists but has no fiscal category, so the last fallback fails and the entry is
    // counted uncategorised, not dropped.
    Entry freeActivity = entry("free-activity", 3'000, false, std::nullopt);
    freeActivity.activityId = "livre";
    const app::EntryList books(std::vector<Entry>{entry("chosen", 40'000, false, "雑費"), entry("own", 10'000, false, "雑費"),
                                                  personal, byActivity, freeActivity, entry("nothing", 0, false, "雑費"),
                                                  entry("receipt", 500'000, true, "雑収入")});
    app::Activity freight;
    freight.id = "frete";
    freight.fiscalCategory = "荷造運賃";
    app::Activity free;
    free.id = "livre";
    // The disposals are filled in by hand to test this stage apart from the allocation. The
    // remainder of own equals its full 10,000, so being named by a disposal does not in itself
    // call for a copy.
    projection::DisposalAllocation disposals;
    disposals.remaining = {{"receipt", 200'000}, {"own", 10'000}};
    const auto fiscal = projection::declarationEntries(books, {freight, free}, {{"chosen", "旅費交通費"}}, disposals);

    struct Counted {
        std::string id;
        std::int64_t amount;
        std::optional<std::string> category;
        bool copy;
    };
    // Seven entries go in and five come out, in the order of the books: the personal one and the
    // one of amount 0 are gone. A copy is due when the category or the amount differs from the
    // entry's own, as for chosen, by-activity and receipt.
    const std::vector<Counted> expected{{"chosen", 40'000, "旅費交通費", true},
                                        {"own", 10'000, "雑費", false},
                                        {"by-activity", 2'000, "荷造運賃", true},
                                        {"free-activity", 3'000, std::nullopt, false},
                                        {"receipt", 200'000, "雑収入", true}};
    ASSERT_EQ(fiscal->size(), expected.size());
    std::size_t copies = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Entry& counted = (*fiscal)[i];
        EXPECT_EQ(counted.id, expected[i].id);
        EXPECT_EQ(counted.amount, expected[i].amount) << counted.id;
        EXPECT_EQ(counted.category, expected[i].category) << counted.id;
        // Addresses are compared, not contents: an entry counted unchanged must be the very object
        // the books hold, and an adjusted one must be a different object.
        const auto held = std::find_if(books.begin(), books.end(), [&](const Entry& e) { return e.id == counted.id; });
        EXPECT_EQ(&counted != &*held, expected[i].copy) << counted.id;
        copies += expected[i].copy ? 1 : 0;
    }
    // The list keeps its own count of adjusted entries, which must come to the three copies
    // expected above.
    EXPECT_EQ(fiscal->adjustedCount(), copies);
    // The choice of 旅費交通費 lives in the copy alone; writing it into the books would alter the
    // user's own record.
    EXPECT_EQ(books[0].category, "雑費") << "the books keep their own";
}

// A hand-filled line stored by the white preparation holds; an open one takes
// the draft input's figure, then 0 for the inventories of books without
// stock, then 0 in the preview; a line the draft leaves out stays open.
TEST(ProjectionStages, TheHandFilledLinesTakeTheStoredThenTheDraftsFigures) {
    using L = app::DeclarationLine;
    // Own use is stored here as 5,000, while the draft's input below says 9,000 for household
    // consumption. The stored figure has to win in every case.
    const Json fiscalYear = {{"preparation.white.adjustment.ownUse", 5'000},
                             {"preparation.white.adjustment.familyDeduction", 860'000}};
    const Json input = {{"business", {{"household_consumption", 9'000}, {"opening_inventory", 120'000}}},
                        {"extra", {{"extra_expenses", {{"bad_debts", 3'000}}}}}};
    struct Case {
        const char* name;
        std::optional<Json> working;
        Json draft;
        bool preview;
        app::ManualValues expected;
    };
    // In the first case the closing inventory has no source and is left out of the map, which is
    // how a line stays open. Without stock it becomes 0, yet the opening inventory keeps the
    // draft's 120,000, because the 0 is a fallback and not an override. The preview has no input,
    // so its three open lines all fall to 0.
    const std::vector<Case> cases{
        {"the draft's figures", input, Json::object(), false,
         {{L::ownUse, 5'000}, {L::familyDeduction, 860'000}, {L::openingInventory, 120'000}, {L::badDebt, 3'000}}},
        {"books without stock", input, {{"has_stock", false}}, false,
         {{L::ownUse, 5'000}, {L::familyDeduction, 860'000}, {L::openingInventory, 120'000}, {L::badDebt, 3'000},
          {L::closingInventory, 0}}},
        {"no input", std::nullopt, Json::object(), false, {{L::ownUse, 5'000}, {L::familyDeduction, 860'000}}},
        {"the preview", std::nullopt, Json::object(), true,
         {{L::ownUse, 5'000}, {L::familyDeduction, 860'000}, {L::openingInventory, 0}, {L::closingInventory, 0},
          {L::badDebt, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(projection::declarationManualValues(fiscalYear, c.working, c.draft, c.preview), c.expected) << c.name;
}

// The wage rows and, on a blue return, the family workers' links to the
// books' wage entries must make up the wages line once.
TEST(ProjectionStages, TheWagesMakeUpTheWagesLineOnceWithEveryLinkToAWageEntryOfTheYear) {
    // The entry of 2025 and the sale carry the same 300 as the wage, so linking a worker to either
    // fails on its year or its kind and not on its amount.
    std::vector<Entry> books{entry("wage", 300, false, "給料賃金"), entry("family", 200, false, "専従者給与"),
                             entry("old", 300, false, "給料賃金", 2025), entry("sale", 300, true, "売上（収入）金額")};
    // The pay checked against the linked entries is salary plus bonus, so 250 + 50 matches the 300
    // of the wage entry.
    const auto worker = [](Json ids, std::int64_t salary, std::int64_t bonus = 0) {
        return Json{{"already_in_expenses", true}, {"ledger_entry_ids", std::move(ids)}, {"salary", salary},
                    {"bonus", bonus}};
    };
    // One complete row worth 100 + 20 = 120.
    const Json rows = {{"wage_rows", {{{"salary", 100}, {"bonus", 20}}}}};
    struct Case {
        const char* name;
        Json details;
        std::optional<Json> workers; // none: a white return
        std::vector<std::string> familyEntries;
        std::int64_t wagesLine;
        bool preview;
        // The first flag tells whether the amounts make up the line, the second whether the links
        // hold, and either can fail alone. The third is for blue returns and needs sound links,
        // together with amounts that make the line or a preview, which forgives the shortfall.
        bool ready, sound, blueReady;
        // The line is met by rows plus linked pay, less the linked pay booked outside it. Family
        // pay of 200 in its own entry gives 0 + 200 - 200 = 0, matching a line of 0. Rows and a
        // link give 120 + 300 = 420. An entry linked twice is added once, so the total stays at
        // 300, but the links are unsound. A row without its bonus adds nothing and blocks
        // readiness even where the total is right.
        std::int64_t rowsTotal, linked, booked;
    } cases[] = {
        {"white, rows make the line", rows, std::nullopt, {}, 120, false, true, true, false, 120, 0, 0},
        {"white, rows short of the line", rows, std::nullopt, {}, 150, false, false, true, false, 120, 0, 0},
        {"white, a row without its bonus",
         Json{{"wage_rows", {{{"salary", 100}, {"bonus", 20}}, {{"salary", 50}}}}}, std::nullopt, {}, 120, false,
         false, true, false, 120, 0, 0},
        {"blue, a worker linked to the wage entry", Json::object(), Json::array({worker({"wage"}, 250, 50)}), {},
         300, false, true, true, true, 0, 300, 0},
        {"blue, family pay booked outside the line", Json::object(), Json::array({worker({"family"}, 200)}),
         {"family"}, 0, false, true, true, true, 0, 200, 200},
        {"blue, a family entry nobody is linked to", Json::object(), Json::array(), {"family"}, 0, false, true,
         false, false, 0, 0, 0},
        {"blue, one entry linked twice", Json::object(),
         Json::array({worker({"wage"}, 300), worker({"wage"}, 0)}), {}, 300, false, false, false, false, 0, 300, 0},
        {"blue, an entry of another year", Json::object(), Json::array({worker({"old"}, 300)}), {}, 300, false,
         false, false, false, 0, 0, 0},
        {"blue, an income entry", Json::object(), Json::array({worker({"sale"}, 300)}), {}, 300, false, false,
         false, false, 0, 0, 0},
        {"blue, an id the books do not hold", Json::object(), Json::array({worker({"gone"}, 0)}), {}, 0, false,
         true, false, false, 0, 0, 0},
        {"blue, pay other than the entries linked", Json::object(), Json::array({worker({"wage"}, 280)}), {}, 300,
         false, false, false, false, 0, 300, 0},
        {"blue, a worker outside the expenses is not read", Json::object(),
         Json::array({Json{{"already_in_expenses", false}, {"ledger_entry_ids", {"gone"}}}}), {}, 0, false, true,
         true, true, 0, 0, 0},
        {"blue, rows and links together make the line", rows, Json::array({worker({"wage"}, 300)}), {}, 420, false,
         true, true, true, 120, 300, 0},
        {"blue preview, sound links short of the line", Json::object(), Json::array({worker({"wage"}, 300)}), {},
         500, true, false, true, true, 0, 300, 0},
        {"blue, sound links short of the line", Json::object(), Json::array({worker({"wage"}, 300)}), {}, 500,
         false, false, true, false, 0, 300, 0},
    };
    for (const Case& c : cases) {
        projection::EntryIndex index(books);
        // A white return is told by the null pointer passed below, not by an empty map, so this
        // null value is never handed over.
        const Json blue = c.workers ? Json{{"workers", *c.workers}} : Json();
        const projection::WagesCheck check = projection::checkWages(c.details, c.workers ? &blue : nullptr, index,
                                                                    2026, c.familyEntries, c.wagesLine, c.preview);
        EXPECT_EQ(check.ready, c.ready) << c.name;
        EXPECT_EQ(check.linksSound, c.sound) << c.name;
        EXPECT_EQ(check.blueReady, c.blueReady) << c.name;
        EXPECT_EQ(check.rowsTotal, c.rowsTotal) << c.name;
        EXPECT_EQ(check.familyLinked, c.linked) << c.name;
        EXPECT_EQ(check.familyBooked, c.booked) << c.name;
    }
    projection::EntryIndex index(books);
    // A worker must be a map; a bare name throws.
    const Json notAMap = {{"workers", {"Ana"}}};
    EXPECT_THROW(projection::checkWages(Json::object(), &notAMap, index, 2026, {}, 0, false), core::TypeError);
    // Pay given as text throws for a worker marked as already in the expenses. A worker outside
    // them is not read, as the case above shows.
    const Json noPay = {{"workers", {{{"already_in_expenses", true}, {"salary", "muito"}, {"bonus", 0}}}}};
    EXPECT_THROW(projection::checkWages(Json::object(), &noPay, index, 2026, {}, 0, false), core::TypeError);
    // Wage rows are read on a white return as well, so a malformed one throws with no blue part
    // present.
    const Json badRow = {{"wage_rows", {7}}};
    EXPECT_THROW(projection::checkWages(badRow, nullptr, index, 2026, {}, 0, false), core::TypeError);
}

// The rows named go to the return with one general row for what they leave
// of the line; rows over the line are said, and the preview stands in for them.
TEST(ProjectionStages, TheCounterpartiesMakeUpTheirLineWithOneGeneralRow) {
    // Together the two come to 600, over the line of 500 used below, while either alone fits
    // within it.
    const Json ana = {{"name", "Ana"}, {"amount", 300}};
    const Json bruno = {{"name", "Bruno"}, {"amount", 300}};
    // The 999 matches no line in the cases; if a typed general row were counted or kept, the
    // totals would show it.
    const Json typedGeneral = {{"general", true}, {"amount", 999}};
    const Json unknown = {{"name", "Caio"}, {"amount", nullptr}};
    // The expected rows come from the same builder the return uses, so these cases check the
    // amount and the side, not the layout of a general row.
    const auto general = [](std::int64_t amount, bool revenue = true) {
        return app::generalCounterparty(revenue, amount);
    };
    // The general row is the line less the named rows: 500 - 300 = 200, and no row at all when 300
    // - 300 leaves 0. A line of -80,000 with nobody named is carried as it is and not called over.
    // Rows of 600 against 500 are kept and flagged; in the preview one general row of 500 replaces
    // them, or none when the line is 0, and the flag for being over stays set.
    struct Case {
        const char* name;
        std::optional<Json> typed;
        std::int64_t line;
        bool revenue, preview;
        Json rows;
        bool over, placeholders;
    } cases[] = {
        {"nothing named, nothing sold", std::nullopt, 0, true, false, Json::array(), false, false},
        {"nothing named, the line in general", Json::array(), 500, true, false, Json::array({general(500)}), false,
         false},
        {"purchases below zero carried whole", std::nullopt, -80'000, false, false,
         Json::array({general(-80'000, false)}), false, false},
        {"the named rows and the rest", Json::array({ana}), 500, true, false, Json::array({ana, general(200)}), false,
         false},
        {"a general row typed is left out", Json::array({typedGeneral, ana}), 300, true, false, Json::array({ana}),
         false, false},
        {"an amount not yet typed counts as none", Json::array({unknown}), 100, true, false,
         Json::array({unknown, general(100)}), false, false},
        {"rows over the line", Json::array({ana, bruno}), 500, true, false, Json::array({ana, bruno}), true, false},
        {"rows over the line, in the preview", Json::array({ana, bruno}), 500, true, true, Json::array({general(500)}),
         true, true},
        {"rows over an empty line, in the preview", Json::array({ana}), 0, true, true, Json::array(), true, true},
    };
    for (const Case& c : cases) {
        // A null pointer stands for rows never typed, which gives the same result as an empty
        // list.
        const projection::CounterpartyRows found =
            projection::counterpartyRows(c.typed ? &*c.typed : nullptr, c.line, c.revenue, c.preview);
        EXPECT_EQ(found.rows, c.rows) << c.name;
        EXPECT_EQ(found.overLine, c.over) << c.name;
        EXPECT_EQ(found.placeholders, c.placeholders) << c.name;
    }
    // Amounts must be whole, so 12.5 throws and is not rounded; a row that is a bare name throws
    // too.
    for (const Json& bad : {Json::array({Json{{"amount", 12.5}}}), Json::array({"Ana"})})
        EXPECT_THROW(projection::counterpartyRows(&bad, 100, true, false), core::TypeError) << bad.dump();
}

// The asset book's depreciation enters the statement only once its report
// is complete; the family salaries are the year's 専従者給与 expenses alone.
TEST(ProjectionStages, TheStatementTakesTheAssetsDepreciationOnlyFromACompleteReport) {
    using L = app::DeclarationLine;
    // The two machines differ in id and in confirmation alone, so the unconfirmed one is what
    // leaves the second report incomplete.
    const auto machineOf = [](const std::string& id, bool confirmed) {
        return app::FixedAsset::fromJson({{"id", id}, {"name", "Prensa"}, {"kind", "machine"}, {"cost", 400'000},
                                          {"purchaseDate", "2025-01-01"}, {"useDate", "2025-01-01"}, {"life", 8},
                                          {"method", "linear"}, {"confirmed", confirmed}});
    };
    const app::FixedAsset machine = machineOf("bem-" + std::string(32, 'a') + ".json", true);
    const app::FixedAsset unconfirmed = machineOf("bem-" + std::string(32, 'b') + ".json", false);
    // Each of the last three entries fails one condition: the year, being an income, or the
    // category. Only the first is a family salary of 2026.
    const std::vector<Entry> books{entry("family", 200, false, "専従者給与"),
                                   entry("family-2025", 200, false, "専従者給与", 2025),
                                   entry("refund", 50, true, "専従者給与"), entry("wage", 300, false, "給料賃金")};
    const app::ManualValues typed{{L::ownUse, 0}, {L::openingInventory, 0}};
    const auto complete = app::FiscalView::ofBooks({machine}, app::EntryList(books), {}, 2026, true, std::nullopt);
    // The depreciation must be above 0 here, or the comparison below could not tell the asset's
    // figure from a plain zero.
    ASSERT_GT(complete->businessDepreciation(), 0);
    app::ManualValues expected = typed;
    expected[L::depreciation] = complete->businessDepreciation();
    EXPECT_EQ(projection::withAssetDepreciation(typed, *complete), expected);
    // One unconfirmed asset holds back the depreciation of the whole book, the confirmed machine's
    // included, so the statement never shows a partial figure.
    const auto open =
        app::FiscalView::ofBooks({machine, unconfirmed}, app::EntryList(books), {}, 2026, true, std::nullopt);
    ASSERT_FALSE(open->assetReport().complete());
    EXPECT_EQ(projection::withAssetDepreciation(typed, *open), typed);

    // An opening inventory alone does not count as given. Once the closing one is there it does,
    // even at 0, so it is the presence of the line that matters and not its amount.
    EXPECT_FALSE(projection::inventoryGiven(typed));
    app::ManualValues given = typed;
    given[L::closingInventory] = 0;
    EXPECT_TRUE(projection::inventoryGiven(given));

    EXPECT_EQ(projection::familySalaryEntries(*complete->businessEntries(), 2026), std::vector<std::string>{"family"});
}

} // namespace
