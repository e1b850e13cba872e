/*
 * Checks the yearly depreciation of a single asset: calculateAsset takes an asset and a year and
 * returns an AssetYear with opening, charge, business share, months and closing. The result for a
 * year rests on the years before it, so the tests ask for first, middle and last years as well as
 * years outside the asset's use. Input that cannot be calculated comes back as a problem text
 * inside the AssetYear. Further tests cover the tables of declining rates, the business
 * percentages and the fiscal names of the methods.
 */
#include "app/assets/depreciation.h"
#include "app/assets/asset_calculation.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "asset_test_support.h"

namespace app {
namespace {

using test::assetMap;
using Months = std::array<std::int64_t, 12>;

// Applies changes on top of the fixture: 300,000, linear, life 4, in use from 2025-10-15. An empty
// {} is that asset itself, which many expected figures below rely on.
FixedAsset assetWithDepreciation(const core::Json& changes) {
    core::Json map = assetMap();
    for (const auto& [key, value] : changes.items()) map[key] = value;
    return FixedAsset::fromJson(map);
}

struct YearCase {
    const char* name;
    core::Json changes;
    std::int64_t year;
    // rate is in thousandths, 250 being a quarter, and 0 for methods that use no rate. closing and
    // remaining differ only on disposal: disposed in March 2026, the linear asset closes at 0
    // while remaining keeps 281,250 - 18,750 = 262,500.
    std::int64_t opening, charge, businessCharge, months, rate, closing, remaining;
    // Left empty when a case does not check the months one by one; their sum is checked in every
    // case.
    std::optional<Months> monthly;
};

// A linear charge counts the month of first use in full: 300,000 x 0.25 x 3 / 12 = 18,750 for
// October to December 2025. By 2029 the asset has 56,250 left and is charged 56,249, since 1 yen
// per unit stays on the books; with quantity 3 the remainder is 3.
TEST(DepreciationTest, YearFiguresByMethod) {
    // Pooled assets lose a third of the cost a year whatever the months: 150,000 gives 50,000 even
    // with 7 months of use, and a disposal does not stop it. Half of the manual 1,001 is 500.5 and
    // rounds up to 501. Ten yen over three months become 4, 3, 3, the leftover yen going to the
    // earliest month. With a monthly list, 75,000 gives 6,250 a month, and only July to December
    // count, 37,500 in total.
    const std::vector<YearCase> cases = {
        {"linear, first three months", {}, 2025, 300'000, 18'750, 18'750, 3, 250, 281'250, 281'250,
         Months{0, 0, 0, 0, 0, 0, 0, 0, 0, 6'250, 6'250, 6'250}},
        {"linear, full second year", {}, 2026, 281'250, 75'000, 75'000, 12, 250, 206'250, 206'250, std::nullopt},
        {"linear, last year stops at the memo value", {}, 2029, 56'250, 56'249, 56'249, 12, 250, 1, 1, std::nullopt},
        {"linear, memo value kept", {}, 2030, 1, 0, 0, 12, 250, 1, 1, Months{}},
        {"linear, memo value per unit", {{"quantity", 3}}, 2030, 3, 0, 0, 12, 250, 3, 3, Months{}},
        {"linear, disposal closes at 0",
         {{"disposalDate", "2026-03-10"}}, 2026, 281'250, 18'750, 18'750, 3, 250, 0, 262'500,
         Months{6'250, 6'250, 6'250, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"linear, after disposal", {{"disposalDate", "2026-03-10"}}, 2027, 0, 0, 0, 0, 0, 0, 0, Months{}},
        {"before use", {}, 2024, 0, 0, 0, 0, 0, 0, 0, Months{}},
        {"pooled, use year",
         {{"method", "pooled"}, {"cost", 150'000}, {"useDate", "2025-06-01"}, {"purchaseDate", "2025-06-01"}},
         2025, 150'000, 50'000, 50'000, 7, 0, 100'000, 100'000, std::nullopt},
        {"pooled, disposal changes nothing",
         {{"method", "pooled"}, {"cost", 150'000}, {"useDate", "2025-06-01"}, {"purchaseDate", "2025-06-01"},
          {"disposalDate", "2026-02-01"}},
         2027, 50'000, 50'000, 50'000, 12, 0, 0, 0, std::nullopt},
        {"pooled, fourth year",
         {{"method", "pooled"}, {"cost", 150'000}, {"useDate", "2025-06-01"}, {"purchaseDate", "2025-06-01"}},
         2028, 0, 0, 0, 12, 0, 0, 0, Months{}},
        {"immediate at 50 %",
         {{"method", "immediate"}, {"cost", 80'000}, {"useDate", "2025-07-20"}, {"purchaseDate", "2025-07-01"},
          {"businessPercent", 50}},
         2025, 80'000, 80'000, 40'000, 6, 0, 0, 0, Months{0, 0, 0, 0, 0, 0, 40'000, 0, 0, 0, 0, 0}},
        {"immediate, next year",
         {{"method", "immediate"}, {"cost", 80'000}, {"useDate", "2025-07-20"}, {"purchaseDate", "2025-07-01"}},
         2026, 0, 0, 0, 12, 0, 0, 0, Months{}},
        {"manual at 50 % rounds up",
         {{"method", "manual"}, {"manualCharges", {{"2025", 1'001}}}, {"businessPercent", 50}},
         2025, 300'000, 1'001, 501, 3, 0, 298'999, 298'999, Months{0, 0, 0, 0, 0, 0, 0, 0, 0, 167, 167, 167}},
        {"none", {{"method", "none"}, {"kind", "land"}}, 2026, 300'000, 0, 0, 12, 0, 300'000, 300'000, Months{}},
        {"monthly list, second half of a full year",
         {{"monthlyBusinessPercents", {{"2026", {0, 0, 0, 0, 0, 0, 100, 100, 100, 100, 100, 100}}}}},
         2026, 281'250, 75'000, 37'500, 12, 250, 206'250, 206'250,
         Months{0, 0, 0, 0, 0, 0, 6'250, 6'250, 6'250, 6'250, 6'250, 6'250}},
        {"ten yen over three months",
         {{"method", "manual"}, {"manualCharges", {{"2025", 10}}}}, 2025, 300'000, 10, 10, 3, 0, 299'990, 299'990,
         Months{0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 3}},
    };
    for (const YearCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AssetYear y = calculateAsset(assetWithDepreciation(c.changes), c.year, false);
        // The stream on the right runs only when the assertion fails, so an empty problem is not
        // dereferenced.
        ASSERT_FALSE(y.problem) << *y.problem;
        EXPECT_EQ(y.opening, c.opening);
        EXPECT_EQ(y.charge, c.charge);
        EXPECT_EQ(y.businessCharge, c.businessCharge);
        EXPECT_EQ(y.months, c.months);
        EXPECT_EQ(y.rate, c.rate);
        EXPECT_EQ(y.closing, c.closing);
        EXPECT_EQ(y.remaining, c.remaining);
        std::int64_t sum = 0;
        for (std::int64_t m : y.monthly) sum += m;
        // The months must add up to the business charge exactly, so rounding may move yen between
        // months but never lose or add any.
        EXPECT_EQ(sum, y.businessCharge);
        if (c.monthly) {
            EXPECT_EQ(y.monthly, *c.monthly);
        }
    }
}

// The 200 % declining balance of a five-year asset: the revised basis takes
// over when the ordinary charge falls below the guaranteed amount and stays
// fixed afterwards.
TEST(DepreciationTest, DecliningBalanceSwitchesToTheFixedRevisedBasis) {
    // The rate of 400 gives 400,000, 240,000 and 144,000. In 2023 it would give 216,000 x 0.4 =
    // 86,400, below the guaranteed amount, so the revised rate of 500 applies to 216,000 and gives
    // 108,000. The basis then stays at 216,000 while the opening falls; 2024 would take another
    // 108,000 but stops at 107,999 to keep 1 yen.
    const FixedAsset a = assetWithDepreciation({{"method", "declining200"}, {"life", 5}, {"cost", 1'000'000},
                                    {"purchaseDate", "2020-01-01"}, {"useDate", "2020-01-01"}});
    struct Row { std::int64_t year, opening, charge, rate, basis; };
    for (const Row& r : std::vector<Row>{{2020, 1'000'000, 400'000, 400, 1'000'000},
                                          {2021, 600'000, 240'000, 400, 600'000},
                                          {2022, 360'000, 144'000, 400, 360'000},
                                          {2023, 216'000, 108'000, 500, 216'000},
                                          {2024, 108'000, 107'999, 500, 216'000},
                                          {2025, 1, 0, 500, 216'000}}) {
        SCOPED_TRACE(r.year);
        const AssetYear y = calculateAsset(a, r.year, false);
        ASSERT_FALSE(y.problem);
        EXPECT_EQ(y.opening, r.opening);
        EXPECT_EQ(y.charge, r.charge);
        EXPECT_EQ(y.rate, r.rate);
        EXPECT_EQ(y.basis, r.basis);
    }
    // A stored revised basis applies from the first calculated year.
    const FixedAsset stored = assetWithDepreciation({{"method", "declining200"}, {"life", 5}, {"cost", 1'000'000},
                                         {"purchaseDate", "2020-01-01"}, {"useDate", "2020-01-01"},
                                         {"firstCalculationYear", 2023}, {"priorDepreciation", 784'000},
                                         {"revisedBasis", 216'000}});
    // The prior depreciation of 784,000 is the sum of 2020 to 2022 above, 400,000 + 240,000 +
    // 144,000, so 2023 opens at the same 216,000 and has to give the same charge.
    EXPECT_EQ(calculateAsset(stored, 2023, false).charge, 108'000);
    // Without it a history starting at the switch year cannot be calculated.
    const FixedAsset missing = assetWithDepreciation({{"method", "declining200"}, {"life", 5}, {"cost", 1'000'000},
                                          {"purchaseDate", "2020-01-01"}, {"useDate", "2020-01-01"},
                                          {"firstCalculationYear", 2023}, {"priorDepreciation", 784'000}});
    // problem is optional, and comparing it with a text fails when it is empty, so no separate
    // check for a value is needed.
    EXPECT_EQ(calculateAsset(missing, 2023, false).problem,
              "Informe a base revisada do histórico ou use o cálculo anual confirmado.");
}

// The tables run from life 2 to life 50; 1 and 51 give nothing, and neither does a method that is
// not declining. Rates are in thousandths: life 10 at 200 % is 2 / 10 = 200, life 3 at 250 % is
// 2.5 / 3 = 833.
TEST(DepreciationTest, DecliningTablesAtTheirEdges) {
    struct Row { DepreciationMethod method; std::int64_t life; std::optional<DecliningRates> rates; };
    for (const Row& r : std::vector<Row>{
             {DepreciationMethod::declining200, 1, std::nullopt},
             {DepreciationMethod::declining200, 2, DecliningRates{1000, 1000, 0}},
             {DepreciationMethod::declining200, 10, DecliningRates{200, 250, 6552}},
             {DepreciationMethod::declining200, 50, DecliningRates{40, 42, 1440}},
             {DepreciationMethod::declining200, 51, std::nullopt},
             {DepreciationMethod::declining250, 2, DecliningRates{1000, 1000, 0}},
             {DepreciationMethod::declining250, 3, DecliningRates{833, 1000, 2789}},
             {DepreciationMethod::declining250, 50, DecliningRates{50, 53, 1072}},
             {DepreciationMethod::linear, 10, std::nullopt},
         }) {
        SCOPED_TRACE(r.life);
        const auto got = decliningRates(r.method, r.life);
        // Has to be an ASSERT: the checks below read r.rates whenever got has a value, so a
        // mismatch must end the test first.
        ASSERT_EQ(got.has_value(), r.rates.has_value());
        if (got) {
            EXPECT_EQ(got->rate, r.rates->rate);
            EXPECT_EQ(got->revised, r.rates->revised);
            EXPECT_EQ(got->guarantee, r.rates->guarantee);
        }
    }
    // Life 2 writes everything off in the first full year but the memo value.
    const AssetYear two = calculateAsset(assetWithDepreciation({{"method", "declining200"}, {"life", 2}, {"cost", 100'000},
                                                    {"purchaseDate", "2026-01-05"}, {"useDate", "2026-01-05"}}),
                                         2026, false);
    // The rate of 1000 would take the whole 100,000; the charge stops 1 yen short.
    EXPECT_EQ(two.charge, 99'999);
    // Life 50 of the 250 % method, acquired in its period.
    const AssetYear fifty = calculateAsset(assetWithDepreciation({{"method", "declining250"}, {"life", 50}, {"cost", 1'000'000},
                                                      {"kind", "machine"}, {"purchaseDate", "2010-01-05"},
                                                      {"useDate", "2010-01-05"}}),
                                           2010, false);
    // 1,000,000 x 50 / 1000 for a full year, as the asset is in use from January.
    EXPECT_EQ(fifty.charge, 50'000);
    EXPECT_EQ(fifty.rate, 50);
}

// A year that cannot be calculated carries a message and zero figures, so a caller has to look at
// problem before trusting a charge of 0.
TEST(DepreciationTest, ProblemsBecomeEmptyYearsNotFailures) {
    const AssetYear manual =
        calculateAsset(assetWithDepreciation({{"method", "manual"}, {"manualCharges", {{"2025", 1}}}}), 2026, false);
    EXPECT_EQ(manual.problem, "Informe o valor anual confirmado de 2026.");
    EXPECT_EQ(manual.charge, 0);
    // A manual year missing before the asked one blocks the asked one too.
    EXPECT_EQ(calculateAsset(assetWithDepreciation({{"method", "manual"}, {"manualCharges", {{"2026", 1}}}}), 2026, false).problem,
              "Informe o valor anual confirmado de 2025.");
    // A record that no longer validates is a problem row, never an exception.
    FixedAsset broken = test::asset();
    // The cost is changed after parsing, so the invalid value reaches calculateAsset without
    // passing through fromJson.
    broken.cost = 0;
    EXPECT_EQ(calculateAsset(broken, 2026, false).problem, "Confira os dados do bem, as datas e os valores.");
    const AssetYear unconfirmed = calculateAsset(assetWithDepreciation({{"confirmed", false}}), 2026, false);
    EXPECT_EQ(unconfirmed.problem, "Cadastro incompleto. Complete os campos para incluí-lo no cálculo.");
}

// The purchase date decides between the old and the current linear method, not the date of use:
// both assets come into use on 2007-04-01, and the one bought a day earlier gets the old method.
TEST(DepreciationTest, OldMethodsByPurchaseDate) {
    const AssetYear old = calculateAsset(assetWithDepreciation({{"purchaseDate", "2007-03-31"}, {"useDate", "2007-04-01"}}),
                                         2008, false);
    ASSERT_FALSE(old.problem);
    EXPECT_EQ(old.fiscalMethod(), "旧定額法");
    EXPECT_GT(old.charge, 0);
    const AssetYear current = calculateAsset(assetWithDepreciation({{"purchaseDate", "2007-04-01"}, {"useDate", "2007-04-01"}}),
                                             2008, false);
    EXPECT_EQ(current.fiscalMethod(), "定額法");
    // The current method gives 300,000 x 0.25 for the full year 2008.
    EXPECT_EQ(current.charge, 75'000);
}

// A yearly percentage holds until something later replaces it, and a monthly list hands its last
// month on to the following years.
TEST(DepreciationTest, BusinessPercentages) {
    const FixedAsset a = assetWithDepreciation({{"useDate", "2024-01-10"}, {"purchaseDate", "2024-01-01"},
                                    {"percentChanges", {{"2024", 60}}},
                                    {"monthlyBusinessPercents",
                                     {{"2025", {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 80}}}}});
    EXPECT_EQ(assetPercent(a, 2024), 60);
    // The list of 2025 does not alter that year's own percentage, which is still the 60 carried
    // over from 2024.
    EXPECT_EQ(assetPercent(a, 2025), 60);
    // December 2025 is at 80, so 2026 starts from 80 and not from the 60 or the list's average.
    EXPECT_EQ(assetPercent(a, 2026), 80);
    EXPECT_EQ(displayedPercentText(a, 2026), "80");

    const FixedAsset two = assetWithDepreciation({{"disposalDate", "2026-02-20"},
                                      {"monthlyBusinessPercents",
                                       {{"2026", {50, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}}});
    // The asset leaves in February, so only two months count: (50 + 100) / 2 = 75. The zeros after
    // the disposal do not pull the average down.
    EXPECT_EQ(displayedPercentText(two, 2026), "75");
    const FixedAsset three = assetWithDepreciation({{"useDate", "2025-10-01"},
                                        {"monthlyBusinessPercents",
                                         {{"2025", {0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 100, 0}}}}});
    // Only the months in use are returned, so the result has three values for October to December,
    // not twelve.
    EXPECT_EQ(*assetAllocationPercents(three, 2025), (std::vector<std::int64_t>{100, 100, 0}));
    // 200 / 3 is shown with two decimals, whereas whole percentages such as 75 appear without any.
    EXPECT_EQ(displayedPercentText(three, 2025), "66.67");
    // The asset left in 2026, so 2027 has no month in use and gives 0 instead of dividing by zero
    // months.
    EXPECT_EQ(displayedPercentHundredths(two, 2027), 0);
    // Without a monthly list for the year there is no allocation at all, even though the asset was
    // in use in 2025.
    EXPECT_FALSE(assetAllocationPercents(two, 2025));
}

// Methods that are expensed at once or not depreciated share one name, 対象外. The names are tax
// terms compared exactly.
TEST(DepreciationTest, FiscalMethodNames) {
    struct Row { const char* method; const char* purchase; const char* name; };
    for (const Row& r : std::vector<Row>{{"linear", "2025-10-01", "定額法"},
                                         {"declining200", "2025-10-01", "定率法200%"},
                                         {"pooled", "2025-10-01", "一括償却"},
                                         {"manual", "2025-10-01", "確認済"},
                                         {"immediate", "2025-10-01", "対象外"},
                                         {"blueImmediate", "2025-10-01", "対象外"},
                                         {"none", "2025-10-01", "対象外"},
                                         {"oldDeclining", "2006-10-01", "旧定率法"}}) {
        // Only the asset is filled in, without calculateAsset, so the name must come from the
        // asset's method and purchase date alone.
        AssetYear y;
        y.asset = assetWithDepreciation({{"method", r.method}, {"purchaseDate", r.purchase}});
        EXPECT_EQ(y.fiscalMethod(), r.name) << r.method;
    }
    // The flag decides by itself here, on an asset that was never filled in: in the five-year
    // stage the name is 均等償却.
    AssetYear tail;
    tail.fiveYear = true;
    EXPECT_EQ(tail.fiscalMethod(), "均等償却");
}

} // namespace
} // namespace app
