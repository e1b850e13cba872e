// The stages the declaration's projection reads the books through, each on
// its own: the user's classification choices, the disposals' share of the
// entries, the entries as the declaration counts them, and the statement's
// hand-filled lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/declaration/projection_choices.h"
#include "app/declaration/projection_disposals.h"
#include "app/declaration/projection_fiscal_entries.h"
#include "app/declaration/projection_manual_values.h"
#include "core/errors.h"

namespace {

using app::Entry;
using core::Json;
namespace projection = app::projection;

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
    const Json draft = {
        {"classifications",
         {{"same", "旅費交通費"}, {"changed", "旅費交通費"}, {"uncategorised", "消耗品費"}, {"unbased", "修繕費"},
          {"gone", "雑費"}, {"cleared", nullptr}}},
        {"classification_basis", {{"same", "雑費"}, {"changed", "雑費"}, {"uncategorised", nullptr}, {"gone", "x"}}}};
    const auto choices = projection::classificationChoices(draft, index);
    const std::unordered_map<std::string, std::string> expected{
        {"same", "旅費交通費"}, {"uncategorised", "消耗品費"}, {"unbased", "修繕費"}, {"gone", "雑費"}};
    EXPECT_EQ(choices, expected);

    EXPECT_TRUE(projection::classificationChoices(Json::object(), index).empty());
    EXPECT_THROW(projection::classificationChoices({{"classifications", {{"same", 7}}}}, index), core::TypeError);
    EXPECT_THROW(projection::classificationChoices({{"classifications", Json::array()}}, index), core::TypeError);
}

// A sale's proceeds allocated to an income entry leave the rest of it to the
// business; links beyond the proceeds leave every entry whole and say why; a
// scrap loss said to be booked in another year's entry is named.
TEST(ProjectionStages, DisposalsTakeTheirShareOfTheEntriesTheyName) {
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
    const std::string excess = "As parcelas vinculadas excedem o valor da alienação.";
    const std::string scrap = "Perda já registrada: confira um vínculo exclusivo e integral com a despesa original.";
    const std::vector<Case> cases{
        {"the proceeds cover the link", 300'000, false, 200'000, {}},
        {"the link exceeds the proceeds", 100'000, false, 500'000, {excess}},
        {"a scrap loss booked in 2025", 300'000, true, 200'000, {scrap}},
    };
    for (const Case& c : cases) {
        projection::EntryIndex index(books);
        Json scrapFacts = {{"kind", "scrap"}};
        if (c.scrapBooked)
            scrapFacts.update({{"loss_recorded_in_ledger", true}, {"source_entry_id", "loss"}, {"recorded_loss_yen", 70'000}});
        const Json draft = {{"dispositions",
                             {{sold, {{"kind", "sale"}, {"confirmed", true}, {"proceeds", c.proceeds}, {"ledger_reconciled", true},
                                              {"income_allocations", {{"receipt", 300'000}}}}},
                              {scrapped, scrapFacts}}}};
        const projection::DisposalAllocation allocation = projection::allocateDisposals(assets, draft, index, 2026);
        EXPECT_EQ(allocation.issues, c.issues) << c.name;
        EXPECT_EQ(allocation.remainingOf(books[0]), c.receiptLeft) << c.name;
        EXPECT_EQ(allocation.remainingOf(books[2]), 9'000) << c.name << ": an entry no disposal names";
    }

    // A disposal of another year takes nothing.
    projection::EntryIndex index(books);
    const Json draft = {{"dispositions", {{sold, {{"kind", "sale"}, {"confirmed", true}, {"proceeds", 300'000},
                                                          {"ledger_reconciled", true},
                                                          {"income_allocations", {{"receipt", 300'000}}}}}}}};
    const projection::DisposalAllocation later = projection::allocateDisposals(assets, draft, index, 2027);
    EXPECT_TRUE(later.issues.empty());
    EXPECT_EQ(later.remainingOf(books[0]), 500'000);
}

// Each commercial entry counts with what the disposals leave of it, under
// the user's choice, else its own category, else its activity's; only those
// counted differently are copies.
TEST(ProjectionStages, TheDeclarationCountsEachEntryWithItsRemainderAndSettledCategory) {
    Entry personal = entry("personal", 7'000, false, "雑費");
    personal.usage = app::Usage::personal;
    Entry byActivity = entry("by-activity", 2'000, false, std::nullopt);
    byActivity.activityId = "frete";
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
    projection::DisposalAllocation disposals;
    disposals.remaining = {{"receipt", 200'000}, {"own", 10'000}};
    const auto fiscal = projection::declarationEntries(books, {freight, free}, {{"chosen", "旅費交通費"}}, disposals);

    struct Counted {
        std::string id;
        std::int64_t amount;
        std::optional<std::string> category;
        bool copy;
    };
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
        const auto held = std::find_if(books.begin(), books.end(), [&](const Entry& e) { return e.id == counted.id; });
        EXPECT_EQ(&counted != &*held, expected[i].copy) << counted.id;
        copies += expected[i].copy ? 1 : 0;
    }
    EXPECT_EQ(fiscal->adjustedCount(), copies);
    EXPECT_EQ(books[0].category, "雑費") << "the books keep their own";
}

// A hand-filled line stored by the white preparation holds; an open one takes
// the draft input's figure, then 0 for the inventories of books without
// stock, then 0 in the preview; a line the draft leaves out stays open.
TEST(ProjectionStages, TheHandFilledLinesTakeTheStoredThenTheDraftsFigures) {
    using L = app::DeclarationLine;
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

} // namespace
