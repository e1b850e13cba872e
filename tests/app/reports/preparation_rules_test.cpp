/*
 * Checks the functions that turn a year's stored JSON into typed values and back for one regime,
 * and the rules that build on those values: which lines are offered, which depreciation takes
 * effect, when a statement is ready, and which years and file names come out. The readiness test
 * joins the typed values with the books in a DeclarationSummary and, for blue, hands over a
 * BlueTaxMirror as well. Inputs are built in place, and the tests share no state with one another.
 */
#include "app/reports/preparation_rules.h"

#include <gtest/gtest.h>

#include "report_entries.h"

namespace app {
namespace {

using L = DeclarationLine;
using test::bookEntry;

TEST(PreparationRulesTest, SavingOneRegimeKeepsEveryOtherKeyAndDropsEmptiedLines) {
    // White and blue values lie side by side in one flat object, told apart by their key prefix,
    // and incomeProfile belongs to neither. Saving white must therefore rewrite its own keys and
    // carry the others over.
    const core::Json stored = {
        {"incomeProfile", 2},
        {"preparation.blue.blue.capital", 5},
        {"preparation.white.adjustment.badDebt", 9},
        {"preparation.white.adjustment.ownUse", 1},
        {"preparation.white.assetAuto", 1},
    };
    PreparationValues values = readPreparation(stored, TaxRegime::white);
    EXPECT_EQ(values.adjustments, (ManualValues{{L::ownUse, 1}, {L::badDebt, 9}}));
    values.adjustments.erase(L::badDebt);
    // Zero is a value and must be written; absence is what marks a line as blank. So badDebt,
    // erased above, loses its stored 9, while closingInventory gains a key holding 0.
    values.adjustments[L::closingInventory] = 0;
    const core::Json saved = writePreparation(stored, TaxRegime::white, values, false);
    EXPECT_EQ(saved, (core::Json{{"incomeProfile", 2},
                                 {"preparation.blue.blue.capital", 5},
                                 {"preparation.white.assetAuto", 0},
                                 {"preparation.white.adjustment.ownUse", 1},
                                 {"preparation.white.adjustment.closingInventory", 0}}));

    // The blue round starts from the JSON the white save returned, so it also shows that two saves
    // in a row keep both regimes' values.
    PreparationValues blue = readPreparation(saved, TaxRegime::blue);
    EXPECT_EQ(blue.blueValues, (BlueInputs{{"capital", 5}}));
    blue.blueValues["deductionLimit"] = 650'000;
    const core::Json both = writePreparation(saved, TaxRegime::blue, blue, true);
    EXPECT_EQ(both.at("preparation.blue.blue.deductionLimit"), 650'000);
    EXPECT_EQ(both.at("preparation.blue.assetAuto"), 1);
    EXPECT_EQ(both.at("preparation.white.adjustment.closingInventory"), 0);
}

TEST(PreparationRulesTest, AssetSwitchIsReadFromItsKeyOrFromAStoredDepreciation) {
    struct Case {
        core::Json stored;
        bool assetAuto;
    };
    // The switch's own key decides when it is there: 1 wins over a stored depreciation of 40.
    // Without the key, a stored depreciation means it was typed by hand, so the switch reads as
    // off. With neither it is on, and blue's key has no say for white.
    const std::vector<Case> cases{
        {core::Json::object(), true},
        {{{"preparation.white.adjustment.depreciation", 40}}, false},
        {{{"preparation.white.assetAuto", 0}}, false},
        {{{"preparation.white.assetAuto", 1}, {"preparation.white.adjustment.depreciation", 40}}, true},
        {{{"preparation.blue.assetAuto", 0}}, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(readPreparation(cases[i].stored, TaxRegime::white).assetAuto, cases[i].assetAuto) << i;
}

TEST(PreparationRulesTest, OfferedLinesAndEffectiveDepreciation) {
    EXPECT_EQ(manualLines(TaxRegime::white, false), (std::vector<L>{L::ownUse, L::openingInventory, L::closingInventory,
                                                                    L::depreciation, L::badDebt, L::familyDeduction}));
    EXPECT_EQ(manualLines(TaxRegime::blue, true),
              (std::vector<L>{L::ownUse, L::openingInventory, L::closingInventory, L::badDebt}));
    // With the switch off the typed 5 stands and the 900 is ignored; with it on the 900 replaces
    // the 5. If no figure is available the line is removed, so the typed 5 cannot pass for a
    // worked-out one.
    const ManualValues typed{{L::depreciation, 5}, {L::badDebt, 1}};
    EXPECT_EQ(effectiveAdjustments(typed, false, 900), typed);
    EXPECT_EQ(effectiveAdjustments(typed, true, 900), (ManualValues{{L::depreciation, 900}, {L::badDebt, 1}}));
    EXPECT_EQ(effectiveAdjustments(typed, true, std::nullopt), (ManualValues{{L::badDebt, 1}}));
}

TEST(PreparationRulesTest, ReadinessNeedsClassifiedEntriesConfirmedLinesAndForBlueAResult) {
    // A zero on each offered line counts as confirmed. The checks below take away one condition at
    // a time from this ready state.
    const ManualValues white{{L::ownUse, 0}, {L::openingInventory, 0}, {L::closingInventory, 0},
                             {L::depreciation, 0}, {L::badDebt, 0}, {L::familyDeduction, 0}};
    const std::vector<Entry> books{bookEntry(true, 1000, "売上（収入）金額", 2025)};
    const auto lines = manualLines(TaxRegime::white, false);
    EXPECT_TRUE(preparationReady(DeclarationSummary(books, 2025, white), lines, white, {}));
    auto pending = white;
    pending.erase(L::badDebt);
    EXPECT_FALSE(preparationReady(DeclarationSummary(books, 2025, pending), lines, pending, {}));
    auto withGap = books;
    withGap.push_back(bookEntry(false, 1, std::nullopt, 2025));
    EXPECT_FALSE(preparationReady(DeclarationSummary(withGap, 2025, white), lines, white, {}));
    // This call and the next differ in the first flag alone: set, it holds back readiness, while
    // the second flag does not do so by itself.
    EXPECT_FALSE(preparationReady(DeclarationSummary(books, 2025, white), lines, white,
                                  {TaxRegime::white, true, true, nullptr}));
    EXPECT_TRUE(preparationReady(DeclarationSummary(books, 2025, white), lines, white,
                                 {TaxRegime::white, false, true, nullptr}));

    const auto blueLines = manualLines(TaxRegime::blue, false);
    const BlueInputs closing{{"reversals", 0}, {"allocations", 0}, {"familySalary", 0}};
    auto blueInputs = [&](BlueInputs more) {
        // The three closing values are written last, so they would replace a key of the same name
        // passed in.
        for (const auto& [k, v] : closing) more[k] = v;
        return more;
    };
    // One summary serves the three blue checks, so their different answers come from the mirror
    // alone.
    const DeclarationSummary blueSummary(books, 2025, white);
    const BlueTaxMirror small(white, {}, "", blueInputs({{"deduction", 100'000}, {"deductionLimit", 100'000}}), books, 2025);
    EXPECT_TRUE(preparationReady(blueSummary, blueLines, white, {TaxRegime::blue, false, false, &small}));
    const BlueTaxMirror large(white, {}, "", blueInputs({{"deduction", 650'000}}), books, 2025);
    EXPECT_FALSE(preparationReady(blueSummary, blueLines, white, {TaxRegime::blue, false, false, &large}));
    const BlueTaxMirror noDeduction(white, {}, "", closing, books, 2025);
    EXPECT_FALSE(preparationReady(blueSummary, blueLines, white, {TaxRegime::blue, false, false, &noDeduction}));
}

TEST(PreparationRulesTest, YearsFileNamesAndExtensions) {
    // The years come newest first, and 2024, given in both lists, appears once. 2025 is listed
    // although no argument names it.
    EXPECT_EQ(preparationYears(2023, {2026, 2024}, {2019, 2024}), (std::vector<int>{2026, 2025, 2024, 2023, 2019}));
    EXPECT_EQ(preparationFileName(PreparationOutput::worksheet, TaxRegime::blue, 2025), "ao-folha-de-conferencia-2025.pdf");
    EXPECT_EQ(preparationFileName(PreparationOutput::officialForm, TaxRegime::white, 2025), "shiro-modelo-oficial-2025.pdf");
    // A white mirror is named shiro even while the regime is blue: here the output decides the
    // prefix.
    EXPECT_EQ(preparationFileName(PreparationOutput::whiteMirror, TaxRegime::blue, 2026), "shiro-espelho-2026.pdf");
    EXPECT_EQ(officialFormAsset(TaxRegime::blue, 2025), "assets/tax/ao-2025.pdf");
    EXPECT_EQ(withPdfExtension("/tmp/folha"), "/tmp/folha.pdf");
    // The ending is compared without regard to case, and it has to be the last one, so x.pdf.txt
    // still gains .pdf.
    EXPECT_EQ(withPdfExtension("/tmp/FOLHA.PDF"), "/tmp/FOLHA.PDF");
    EXPECT_EQ(withPdfExtension("/tmp/x.pdf.txt"), "/tmp/x.pdf.txt.pdf");
}

} // namespace
} // namespace app
