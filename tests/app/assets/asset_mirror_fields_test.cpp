/*
 * Checks the texts and positions that fill the depreciation rows of the form's mirror. Assets are
 * calculated for a year, the resulting rows are passed on as pointers, and assetMirrorFields
 * returns one flat list of fields, row after row. The tests find a field by its text or by its
 * index, so the order in which a row emits its fields is part of what they fix.
 */
#include "app/assets/asset_mirror_fields.h"
#include "app/assets/asset_calculation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asset_test_support.h"

namespace app {
namespace {

FixedAsset numberedAssetWith(int n, const core::Json& changes) {
    core::Json map = test::assetMap({{"id", test::assetId(n)}, {"name", "Bem " + std::to_string(n)}});
    for (const auto& [key, value] : changes.items()) map[key] = value;
    return FixedAsset::fromJson(map);
}

std::vector<AssetYear> rowsOf(const std::vector<FixedAsset>& assets, std::int64_t year) {
    std::vector<AssetYear> rows;
    for (const FixedAsset& a : assets) rows.push_back(calculateAsset(a, year, true));
    return rows;
}

// The pointers borrow from the given rows, which must outlive them and must not be resized
// meanwhile.
std::vector<const AssetYear*> pointers(const std::vector<AssetYear>& rows) {
    std::vector<const AssetYear*> out;
    for (const AssetYear& r : rows) out.push_back(&r);
    return out;
}

// Gives the first match, or null when the text is not on the page; the pointer refers into the
// given list.
const MirrorField* fieldWithText(const std::vector<MirrorField>& fields, const std::string& text) {
    for (const MirrorField& f : fields) {
        if (f.text == text) return &f;
    }
    return nullptr;
}

TEST(AssetMirrorFieldsTest, RowsPerPageAndPositions) {
    std::vector<FixedAsset> assets;
    // Eight assets are one more than the blue page takes and two more than the white one, so both
    // cut-offs show.
    for (int n = 0; n < 8; ++n) assets.push_back(numberedAssetWith(n, {}));
    const auto rows = rowsOf(assets, 2026);
    const auto blue = assetMirrorFields(pointers(rows), true);
    const auto white = assetMirrorFields(pointers(rows), false);
    EXPECT_TRUE(fieldWithText(blue, "Bem 6"));
    EXPECT_FALSE(fieldWithText(blue, "Bem 7"));
    EXPECT_TRUE(fieldWithText(white, "Bem 5"));
    EXPECT_FALSE(fieldWithText(white, "Bem 6"));
    EXPECT_TRUE(assetMirrorFields({}, true).empty());

    EXPECT_DOUBLE_EQ(fieldWithText(blue, "Bem 1")->y, 459.5);
    EXPECT_DOUBLE_EQ(fieldWithText(white, "Bem 1")->y, 452.3);
    // The linear row: name, date, quantity, cost, basis, method, life, rate,
    // months, charge, special, total, percent, expense, book value.
    std::vector<std::string> texts;
    const auto one = assetMirrorFields({&rows[0]}, true);
    for (const MirrorField& f : one) texts.push_back(f.text);
    // Three months of 2025 took 18,750 and the year 2026 takes 75,000, which leaves 206,250 of the
    // 300,000.
    EXPECT_EQ(texts, (std::vector<std::string>{"Bem 0", "R7.10", "1", "300,000", "300,000", "定額", "4", "0.250",
                                               "12", "75,000", "0", "75,000", "100", "75,000", "206,250"}));
    EXPECT_DOUBLE_EQ(one[3].y, 437 - 14);
    EXPECT_DOUBLE_EQ(one[8].y, 437 - 13);
    const auto second = assetMirrorFields(pointers(rows), true);
    // The index skips the fields of the first row and lands on the cost of the second. It lies at
    // 452.5 against 423, a step of 29.5 between rows.
    EXPECT_DOUBLE_EQ(second[one.size() + 3].y, 452.5);
}

TEST(AssetMirrorFieldsTest, MethodSpecificFields) {
    const std::vector<FixedAsset> assets = {
        numberedAssetWith(1, {{"method", "declining200"}, {"life", 10}, {"cost", 1'000'000}}),
        numberedAssetWith(2, {{"method", "pooled"}, {"cost", 150'000}}),
        numberedAssetWith(3, {{"method", "blueImmediate"}, {"cost", 100'000}, {"specialEligible", true},
                      {"purchaseDate", "2026-03-01"}, {"useDate", "2026-03-01"}}),
        numberedAssetWith(4, {{"method", "manual"}, {"manualCharges", {{"2025", 100}, {"2026", 200}}},
                      {"notes", "nota"}}),
        numberedAssetWith(5, {{"disposalDate", "2026-03-10"}, {"notes", "nota"}}),
        numberedAssetWith(6, {{"monthlyBusinessPercents", {{"2026", {100, 100, 0, 100, 100, 100, 100, 100, 100, 100, 100,
                                                              100}}}}}),
    };
    const auto rows = rowsOf(assets, 2026);
    // A row with a problem would not show the fields of its method, so it must fail here and not
    // as a wrong index.
    for (const AssetYear& r : rows) ASSERT_FALSE(r.problem) << *r.problem;
    auto textsOf = [&](std::size_t i) {
        std::vector<std::string> t;
        for (const MirrorField& f : assetMirrorFields({&rows[i]}, true)) t.push_back(f.text);
        return t;
    };
    EXPECT_EQ(guaranteeAmount(assets[0]), 65'520);
    // The guaranteed amount is an extra field at index 4, which moves the method from index 5 to
    // 6.
    EXPECT_EQ(textsOf(0)[4], "65,520");
    EXPECT_EQ(textsOf(0)[6], "定率");
    const auto pooled = textsOf(1);
    EXPECT_EQ(pooled[5], "一括");
    EXPECT_EQ(pooled[6], "3");
    EXPECT_EQ(pooled.back(), "一括償却");
    const auto special = textsOf(2);
    EXPECT_EQ(special[5], "少額");
    EXPECT_EQ(special.back(), "措法28の2");
    const auto manual = textsOf(3);
    // The linear row has 15 fields; two are left out and the note is added.
    EXPECT_EQ(manual.size(), 14u);  // no basis, no rate
    EXPECT_EQ(manual[4], "確認済");
    EXPECT_EQ(manual.back(), "nota");
    // This asset has a note of its own too, but the last field must be the disposal.
    EXPECT_EQ(textsOf(4).back(), "3月 売却・除却");
    // Eleven months at 100 and one at 0 average 91.666, shown with two decimals.
    EXPECT_EQ(textsOf(5)[12], "91.67");
}

TEST(AssetMirrorFieldsTest, AcquisitionDates) {
    using namespace std::chrono;
    // The era follows the day: Heisei from 8 January 1989, Reiwa from 1 May 2019.
    const std::vector<std::pair<core::CivilDate, std::string>> cases{
        {year{2019} / March / 1, "H31.3"}, {year{2019} / April / 30, "H31.4"}, {year{2019} / May / 1, "R1.5"},
        {year{2024} / April / 1, "R6.4"},  {year{1988} / December / 1, "1988.12"},
        {year{1989} / January / 7, "1989.1"}, {year{1989} / January / 8, "H1.1"},
        {year{2018} / December / 31, "H30.12"},
    };
    // Days before Heisei keep the Western year, so 7 January 1989 gives 1989.1 and the next day
    // H1.1.
    for (const auto& [date, text] : cases) EXPECT_EQ(mirrorAcquisitionDate(date), text) << text;
}

} // namespace
} // namespace app
