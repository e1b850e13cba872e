/*
 * Checks the state behind the asset editing form: how it is filled for a new asset, from a
 * purchase entry or from a stored asset, and how it turns into a record again.
 * initialAssetEditorState fills the text fields and dates, the form helpers change that state in
 * place, and buildEditedAsset gives back either an asset or an error message. The review year
 * decides which yearly values are shown and written, so each test passes the same year to both
 * calls. The day and the new id are passed in as well, which keeps the defaults independent of the
 * clock.
 */
#include "app/assets/asset_editor_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asset_test_support.h"

namespace app {
namespace {

using namespace std::chrono;

const core::CivilDate kToday = year{2026} / June / 10;
// The payment id expected in SaveChecksAndRecord is cut from this id, so the two must stay in
// step.
const std::string kNewId = test::assetId(77);

// The day and the time are fixed at the 20th, 15:30; the form has to keep the calendar day and
// drop the time.
Entry purchase(std::int64_t amount, int y, int m) {
    Entry e;
    e.id = test::entryId(5);
    e.description = "Notebook da loja";
    e.amount = amount;
    e.date = core::DateTime::local(y, m, 20, 15, 30);
    return e;
}

TEST(AssetEditorStateTest, InitialValues) {
    const AssetEditorState fresh = initialAssetEditorState(nullptr, nullptr, 2026, true, kNewId, kToday);
    EXPECT_EQ(fresh.id, kNewId);
    EXPECT_EQ(fresh.kind, "computer");
    EXPECT_EQ(fresh.life, "4");
    EXPECT_EQ(fresh.quantity, "1");
    EXPECT_EQ(fresh.percent, "100");
    EXPECT_EQ(fresh.method, DepreciationMethod::linear);
    EXPECT_TRUE(fresh.recordPayment);
    EXPECT_EQ(fresh.purchaseDate, kToday);
    EXPECT_EQ(fresh.useDate, kToday);

    // 80,000 lies under the unit cost of 100,000 that FormRules tests as the limit, so the
    // suggestion is immediate instead of linear.
    const Entry cheap = purchase(80'000, 2026, 3);
    const AssetEditorState fromEntry = initialAssetEditorState(nullptr, &cheap, 2026, true, kNewId, kToday);
    EXPECT_EQ(fromEntry.method, DepreciationMethod::immediate);
    EXPECT_EQ(fromEntry.name, "Notebook da loja");
    EXPECT_EQ(fromEntry.cost, "80000");
    EXPECT_EQ(fromEntry.purchaseDate, year{2026} / March / 20);
    EXPECT_EQ(fromEntry.links, std::vector<std::string>{test::entryId(5)});
    // The purchase already exists as an entry and is linked, so the form must not offer to record
    // the payment a second time.
    EXPECT_FALSE(fromEntry.recordPayment);
    // 20 March 2007 falls before the end of the old methods on 31 March 2007, which changes the
    // suggestion to oldLinear.
    const Entry old = purchase(150'000, 2007, 3);
    EXPECT_EQ(initialAssetEditorState(nullptr, &old, 2026, true, kNewId, kToday).method,
              DepreciationMethod::oldLinear);

    // The record holds the disposal reason in Japanese while the form shows it in Portuguese. The
    // percentage shown is the change stored for 2026, because that is the review year.
    const FixedAsset edited = test::asset({{"percentChanges", {{"2026", 60}}}, {"disposalReason", "除却・廃棄"}});
    const AssetEditorState editing = initialAssetEditorState(&edited, nullptr, 2026, true, kNewId, kToday);
    EXPECT_EQ(editing.id, test::kAssetId);
    EXPECT_EQ(editing.percent, "60");
    EXPECT_EQ(editing.disposalReason, "Baixa ou descarte");
    EXPECT_FALSE(editing.recordPayment);
}

TEST(AssetEditorStateTest, SaveChecksAndRecord) {
    // The change is applied to a state that would save as it is; an empty error means that it must
    // still save.
    struct Case { const char* name; std::function<void(AssetEditorState&)> change; std::optional<std::string> error; };
    // 100,001 over 2 units leaves half a yen, while 100,000 over 4 gives 25,000 each. Use on 9
    // June is refused because the purchase date defaults to kToday, 10 June.
    const std::vector<Case> cases = {
        {"quantity that does not divide the cost", [](AssetEditorState& s) { s.cost = "100001"; s.quantity = "2"; },
         "Para agrupar bens iguais, o custo total deve corresponder a unidades de mesmo preço. Cadastre bens com "
         "preços diferentes separadamente."},
        {"equal units", [](AssetEditorState& s) { s.cost = "100000"; s.quantity = "4"; }, std::nullopt},
        {"use before purchase", [](AssetEditorState& s) { s.useDate = year{2026} / June / 9; },
         "A data de uso no trabalho deve ser igual ou posterior à compra."},
        {"used without confirmation", [](AssetEditorState& s) { s.used = true; s.simplifiedUsed = true; },
         "Confira a idade na compra, os investimentos e a adoção da vida útil no início do uso."},
        {"improvements over half the cost",
         [](AssetEditorState& s) {
             // The confirmation has to be set too, or the case would stop at the message of the
             // case before it.
             s.used = s.simplifiedUsed = s.usedConfirmed = true;
             s.usedLegal = "6";
             s.usedPrice = "1200000";
             // Half of 1,200,000 is 600,000, so this is one yen too much; SimplifiedUsedLife saves
             // with exactly 600,000.
             s.usedCapital = "600001";
         },
         "Melhorias superiores a50% do custo de aquisição impedem o método simplificado. Selecione uma vida útil "
         "estimada e fundamentada."},
        {"blank name", [](AssetEditorState& s) { s.name = "  "; }, "Confira os dados do bem, as datas e os valores."},
        // A kind without a suggested life under "none": the hidden life still saves.
        {"hidden empty life", [](AssetEditorState& s) { chooseAssetKind(s, "machine"); s.method = DepreciationMethod::none; s.life = ""; s.age = ""; },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case keeps one change from leaking into the next.
        AssetEditorState s = initialAssetEditorState(nullptr, nullptr, 2026, true, kNewId, kToday);
        s.name = "Notebook";
        s.cost = "300000";
        c.change(s);
        const EditedAsset result = buildEditedAsset(s, nullptr, 2026);
        EXPECT_EQ(result.error, c.error);
        // Exactly one of asset and error is set, so a caller can test either.
        EXPECT_EQ(result.asset.has_value(), !c.error.has_value());
    }

    AssetEditorState s = initialAssetEditorState(nullptr, nullptr, 2026, true, kNewId, kToday);
    s.name = " Notebook ";
    s.cost = "300000";
    // Without an original record the percentage becomes the base value; for a stored asset it
    // becomes a change of the review year instead.
    s.percent = "70";
    const EditedAsset saved = buildEditedAsset(s, nullptr, 2026);
    ASSERT_TRUE(saved.asset);
    EXPECT_EQ(saved.asset->name, "Notebook");
    EXPECT_EQ(saved.asset->businessPercent, 70);
    EXPECT_TRUE(saved.asset->confirmed);
    // The payment's id is derived from the asset's id, less its first four characters. Building
    // the record again therefore gives the same id, which is what lets the repeated save below
    // recognise the link.
    EXPECT_EQ(saved.asset->purchaseEntryIds, std::vector<std::string>{"lancamento-" + kNewId.substr(4)});
    // Saving again after a failure does not link the payment twice.
    s.links = saved.asset->purchaseEntryIds;
    EXPECT_EQ(buildEditedAsset(s, nullptr, 2026).asset->purchaseEntryIds.size(), 1u);
}

// The rows fit the simplified rule with the age in months: legal life minus age plus 20 % of the
// age, or 20 % of the legal life once that has run out, in whole years and at least 2. For 6 years
// and 30 months: 72 - 30 + 6 = 48 months, so 4 years. For 15 years and 200 months: 36 months, so 3
// years.
TEST(AssetEditorStateTest, SimplifiedUsedLife) {
    struct Row { const char* legal; const char* age; std::int64_t life; };
    for (const Row& r : std::vector<Row>{{"6", "30", 4}, {"6", "71", 2}, {"6", "72", 2}, {"15", "200", 3}}) {
        AssetEditorState s = initialAssetEditorState(nullptr, nullptr, 2026, false, kNewId, kToday);
        s.name = "Usado";
        s.cost = "1200000";
        s.used = s.simplifiedUsed = s.usedConfirmed = true;
        s.usedLegal = r.legal;
        s.usedPrice = "1200000";
        s.usedCapital = "600000";
        s.age = r.age;
        const EditedAsset result = buildEditedAsset(s, nullptr, 2026);
        ASSERT_TRUE(result.asset) << *result.error;
        EXPECT_EQ(result.asset->life, r.life) << r.legal << "/" << r.age;
        // The build writes the calculated life back into the state it was given; the form started
        // with "4", so the rows with 2 and 3 show the change.
        EXPECT_EQ(s.life, std::to_string(r.life));
    }
}

TEST(AssetEditorStateTest, ReviewYearValuesOnlyWhereTheRecordTakesThem) {
    // The original carries values for 2025 in three separate maps, so a save for another year can
    // be checked for leaving each of them alone.
    const FixedAsset original = test::asset({{"percentChanges", {{"2025", 90}}},
                                             {"manualCharges", {{"2025", 1}}},
                                             {"monthlyBusinessPercents",
                                              {{"2025", {0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 50, 50}}}}});
    // Percentage typed for 2026: a change from 2026 on, earlier years kept.
    AssetEditorState s = initialAssetEditorState(&original, nullptr, 2026, true, kNewId, kToday);
    s.percent = "60";
    // Monthly usage is switched off for the review year 2026; the twelve months stored for 2025
    // have to survive that.
    s.monthlyUsage = false;
    EditedAsset result = buildEditedAsset(s, &original, 2026);
    ASSERT_TRUE(result.asset) << *result.error;
    EXPECT_EQ(result.asset->businessPercent, 100);
    EXPECT_EQ(result.asset->percentChangeOf(2025), 90);
    EXPECT_EQ(result.asset->percentChangeOf(2026), 60);
    EXPECT_EQ(result.asset->monthlyPercentsOf(2025)->size(), 12u);

    // Reviewing 2024, before the use year: an unchanged save keeps every map.
    s = initialAssetEditorState(&original, nullptr, 2024, true, kNewId, kToday);
    result = buildEditedAsset(s, &original, 2024);
    ASSERT_TRUE(result.asset) << *result.error;
    EXPECT_EQ(result.asset->percentChanges, original.percentChanges);
    EXPECT_EQ(result.asset->manualCharges, original.manualCharges);
    EXPECT_EQ(result.asset->monthlyBusinessPercents, original.monthlyBusinessPercents);

    // A blank manual charge removes the review year's entry.
    s = initialAssetEditorState(&original, nullptr, 2025, true, kNewId, kToday);
    s.manual = "";
    result = buildEditedAsset(s, &original, 2025);
    ASSERT_TRUE(result.asset) << *result.error;
    EXPECT_FALSE(result.asset->manualChargeOf(2025));
}

TEST(AssetEditorStateTest, FormRules) {
    EXPECT_EQ(numberFieldError("", 1, 100), "Informe um valor entre 1 e 100.");
    EXPECT_EQ(numberFieldError("0", 1, 100), "Informe um valor entre 1 e 100.");
    EXPECT_FALSE(numberFieldError("100", 1, 100));
    // With the last argument true a blank field is accepted, although the same blank is an error
    // above.
    EXPECT_FALSE(numberFieldError("", 0, 999'999'999'999, true));

    AssetEditorState s = initialAssetEditorState(nullptr, nullptr, 2026, true, kNewId, kToday);
    // The limit applies to the unit cost: 399,999 over 4 is 99,999.75 and stays under 100,000,
    // while 400,000 over 4 reaches it.
    s.cost = "399999";
    s.quantity = "4";
    EXPECT_EQ(suggestedAssetMethod(s, false), DepreciationMethod::immediate);
    s.cost = "400000";
    EXPECT_EQ(suggestedAssetMethod(s, false), DepreciationMethod::linear);
    // The state is the same as in the line before, so it is the second argument alone that
    // suppresses the suggestion.
    EXPECT_FALSE(suggestedAssetMethod(s, true));
    chooseAssetKind(s, "land");
    EXPECT_EQ(s.method, DepreciationMethod::none);
    EXPECT_EQ(s.life, "1");
    EXPECT_FALSE(suggestedAssetMethod(s, false));
    // Leaving land must undo its method none. The life becomes blank and has to be typed, as no
    // value is suggested for a building.
    chooseAssetKind(s, "building");
    EXPECT_EQ(s.method, DepreciationMethod::linear);
    EXPECT_EQ(s.life, "");
    // 31 March 2007 is the last day of the old methods; the later date below has to bring the
    // method back to linear.
    choosePurchaseDate(s, year{2007} / March / 31);
    EXPECT_EQ(s.method, DepreciationMethod::oldLinear);
    choosePurchaseDate(s, year{2027} / January / 2);
    EXPECT_EQ(s.method, DepreciationMethod::linear);
    // The use date moves along with the purchase date; left behind, it would precede the purchase
    // and the save would be refused.
    EXPECT_EQ(s.useDate, (year{2027} / January / 2));
}

} // namespace
} // namespace app
