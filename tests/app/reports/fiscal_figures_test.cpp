/*
 * Reads fiscal figures from stored JSON, edits them and writes them over JSON that changed in
 * between, then checks the field tables, a file name and the list of years. Saving merges into the
 * current JSON rather than the one first read, which lets keys written by others survive.
 */
#include "app/reports/fiscal_figures.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(FiscalFiguresTest, SavingKeepsWhatOtherWritersStoredMeanwhile) {
    const core::Json opened = {{"incomeProfile", 1}, {"salaryGross", 3'000'000}, {"nationalDue", 10}};
    FiscalFigures edited = readFiscalFigures(opened);
    EXPECT_EQ(edited.incomeProfile, 1);
    edited.incomeProfile = 2;
    edited.values.erase("nationalDue");
    edited.values["businessNet"] = -40'000;

    // Between opening and saving, the preparation wrote its own keys.
    core::Json current = opened;
    current["preparation.white.adjustment.ownUse"] = 7;
    current["preparation.blue.assetAuto"] = 0;
    // nationalDue and the two preparation keys are all missing from edited.values, yet the erased
    // one goes and the others stay, the stored zero included.
    const core::Json saved = writeFiscalFigures(current, edited);
    EXPECT_EQ(saved, (core::Json{{"incomeProfile", 2},
                                 {"salaryGross", 3'000'000},
                                 {"preparation.white.adjustment.ownUse", 7},
                                 {"preparation.blue.assetAuto", 0},
                                 {"businessNet", -40'000}}));
    EXPECT_EQ(readFiscalFigures(core::Json::object()).incomeProfile, 0);
}

TEST(FiscalFiguresTest, TablesYearsAndNames) {
    int national = 0;
    for (const auto& field : fiscalFields()) national += field.section == FiscalSection::national;
    EXPECT_EQ(national, 12);
    EXPECT_TRUE(fiscalFieldAllowsNegative("miscellaneousNet"));
    EXPECT_FALSE(fiscalFieldAllowsNegative("salaryNet"));
    EXPECT_EQ(nationalMirrorFields().size(), 15u);
    EXPECT_EQ(fiscalSheetFileName(FiscalSection::resident, 2025), "juminzei-conferencia-2025.pdf");
    EXPECT_EQ(fiscalYearsOffered(2024, {}, 2026), std::vector<int>{2024});
    // The run from 2026 down to 2000, one year before the 2001 given, makes 27 years. 2030 lies
    // outside it and is put in front, giving 28.
    const auto offered = fiscalYearsOffered(2030, {2001}, 2026);
    EXPECT_EQ(offered.front(), 2030);
    EXPECT_EQ(offered[1], 2026);
    EXPECT_EQ(offered.back(), 2000);
    EXPECT_EQ(offered.size(), 28u);
}

} // namespace
} // namespace app
