/*
 * Checks the yearly calculation of assets that move between business and private use. The usage
 * events split a year into periods, each business period is charged for its own months, and the
 * results are put together into one AssetYear with the details under lifecycle. A case that cannot
 * be calculated comes back as the problem of that year, which is why the tests look at problem
 * before they read the periods. The expected amounts mostly come from one asset with an annual
 * allowance of ¥250,000.
 */
#include "app/assets/asset_lifecycle.h"
#include "app/assets/asset_calculation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asset_test_support.h"

namespace app {
namespace {

using test::conversion;

// A confirmed linear asset of ¥1,000,000 over four years (rate 250) in use
// since 2024-01-01.
FixedAsset withEvents(core::Json events, core::Json changes = core::Json::object()) {
    core::Json map = test::assetMap({{"cost", 1'000'000}, {"purchaseDate", "2024-01-01"}, {"useDate", "2024-01-01"}});
    // The changes come after the defaults so that a test can replace cost, dates or method; the
    // events are set last and win over a key of the same name.
    for (const auto& [key, value] : changes.items()) map[key] = value;
    map["usageEvents"] = std::move(events);
    return FixedAsset::fromJson(map);
}

// A return to business use carries the certified loss of value of the private time before it,
// together with the document that proves it.
core::Json reentry(const char* date, std::int64_t certified) {
    core::Json e = conversion(date, "business");
    e["confirmed_private_reduction"] = certified;
    e["private_reduction_reference"] = "laudo 12/2026";
    return e;
}

// The reference points into the given year, which must outlive it. The lifecycle must be present,
// so callers check for a problem first.
const core::Json& periods(const AssetYear& y) { return y.lifecycle->at("periods"); }

TEST(AssetLifecycleTest, WithdrawalEndsTheYearInPrivateUse) {
    const AssetYear y = calculateAsset(withEvents({conversion("2026-07-01", "private")}), 2026, false);
    ASSERT_FALSE(y.problem) << *y.problem;
    ASSERT_TRUE(y.lifecycle);
    ASSERT_EQ(periods(y).size(), 2u);
    const core::Json& business = periods(y)[0];
    EXPECT_EQ(business["from"], "2026-01-01");
    // The end day is exclusive: the period until 1 July covers the months 1 to 6, and the next one
    // runs until 1 January 2027.
    EXPECT_EQ(business["until"], "2026-07-01");
    EXPECT_EQ(business["months"], (core::Json{1, 2, 3, 4, 5, 6}));
    // 1,000,000 at 250 ‰ is 250,000 a year, and six of twelve months give 125,000.
    EXPECT_EQ(business["normal"], 125'000);
    EXPECT_EQ(periods(y)[1]["usage"], "private");
    EXPECT_EQ(periods(y)[1]["until"], "2027-01-01");
    // Two full years, 2024 and 2025, have already taken 500,000 of the cost.
    EXPECT_EQ(y.opening, 500'000);
    EXPECT_EQ(y.charge, 125'000);
    EXPECT_EQ(y.businessCharge, business["deductible"].get<std::int64_t>());
    // The closing business balance is 0 because the asset ends the year in private use; what it is
    // still worth is kept in remaining.
    EXPECT_EQ(y.closing, 0);
    EXPECT_EQ(y.remaining, 375'000 - y.lifecycle->at("nonbusiness_reduction").get<std::int64_t>());
    EXPECT_FALSE(y.lifecycle->at("business_at_year_end").get<bool>());
    // The array counts from 0, so index 6 is July, the first private month.
    EXPECT_EQ(y.monthly[6], 0);
}

TEST(AssetLifecycleTest, ReentryWithCertifiedReduction) {
    const AssetYear y = calculateAsset(
        withEvents({conversion("2026-07-01", "private"), reentry("2026-09-10", 30'000)}), 2026, false);
    ASSERT_FALSE(y.problem) << *y.problem;
    ASSERT_EQ(periods(y).size(), 3u);
    // The certified amount is booked on the private period, not on the business period that the
    // re-entry opens.
    EXPECT_EQ(periods(y)[1]["reduction"], 30'000);
    EXPECT_EQ(periods(y)[2]["from"], "2026-09-10");
    // September counts as a whole month although the asset returns on the 10th.
    EXPECT_EQ(periods(y)[2]["months"], (core::Json{9, 10, 11, 12}));
    EXPECT_TRUE(y.lifecycle->at("business_at_year_end").get<bool>());
    EXPECT_EQ(y.closing, y.remaining);
    // Six and four months at the annual allowance, never more than ten months of it.
    EXPECT_EQ(y.charge, 125'000 + 83'334);
    // 500,000 - 30,000 - 208,334 leaves 261,666, which still covers the full allowance of 250,000
    // in the next year.
    EXPECT_EQ(y.remaining, 500'000 - 30'000 - y.charge);
    // The next year starts from that balance in business use.
    const AssetYear next = calculateAsset(
        withEvents({conversion("2026-07-01", "private"), reentry("2026-09-10", 30'000)}), 2027, false);
    EXPECT_EQ(next.opening, y.remaining);
    EXPECT_EQ(next.charge, 250'000);
}

TEST(AssetLifecycleTest, ShortPrivateRunInsideOneMonth) {
    const AssetYear y = calculateAsset(
        withEvents({conversion("2026-06-15", "private"), reentry("2026-06-25", 1'000)}), 2026, false);
    ASSERT_FALSE(y.problem) << *y.problem;
    ASSERT_EQ(periods(y).size(), 3u);
    // June belongs to the first period, which used it until the 15th. The period after the return
    // starts counting in July, so that the month is not charged twice.
    EXPECT_EQ(periods(y)[0]["months"], (core::Json{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(periods(y)[2]["months"], (core::Json{7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(y.months, 12);
}

TEST(AssetLifecycleTest, LinearAllowanceCapsSplitPeriods) {
    const FixedAsset a = withEvents({conversion("2026-04-01", "private"), reentry("2026-09-01", 1'000)},
                                    {{"purchaseDate", "2026-01-01"}, {"useDate", "2026-01-01"}});
    const AssetYear y = calculateAsset(a, 2026, false);
    ASSERT_FALSE(y.problem) << *y.problem;
    // January to March and September to December make 3 + 4 months.
    EXPECT_EQ(y.months, 7);
    // The periods give 62,500 and 83,334. Seven months of the annual allowance are 145,833.33,
    // which rounds up to the same total.
    EXPECT_EQ(y.charge, 145'834);
}

TEST(AssetLifecycleTest, WeightedShareIsRoundedOnceAndSpreadExactly) {
    // Three months of ¥160,000 at 250 ‰: a normal charge of ¥10,000.
    const FixedAsset a = withEvents(
        {conversion("2027-03-01", "private")},
        {{"cost", 160'000}, {"purchaseDate", "2026-10-01"}, {"useDate", "2026-10-01"},
         {"monthlyBusinessPercents", {{"2026", {0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 50, 50}}}}});
    // The only conversion lies in 2027, so the whole use in 2026 is business use and the monthly
    // percentages alone reduce it.
    const AssetYear y = calculateAsset(a, 2026, false);
    ASSERT_FALSE(y.problem) << *y.problem;
    EXPECT_EQ(y.charge, 10'000);
    // The weights 100, 50 and 50 average two thirds, and 6,666.67 is rounded up. Rounding each
    // month up separately would give 3,334 + 1,667 + 1,667 = 6,668, one yen too many.
    EXPECT_EQ(y.businessCharge, 6'667);
    EXPECT_EQ(y.monthly[9], 3'334);
    EXPECT_EQ(y.monthly[10], 1'667);
    EXPECT_EQ(y.monthly[11], 1'666);
}

TEST(AssetLifecycleTest, FailuresAreProblemsOfTheYear) {
    struct Case { const char* name; FixedAsset asset; std::int64_t year; std::string problem; };
    // The declining method matters for the first case: a linear asset may be split, as the tests
    // above show, but two returns in one year are refused here.
    core::Json declining = {{"method", "declining200"}, {"life", 5}, {"purchaseDate", "2020-01-01"},
                            {"useDate", "2020-01-01"}};
    // The second case certifies one yen more than the cost of 1,000,000. In the third the private
    // use starts in 2024, before the first calculated year 2025, so the opening balance cannot
    // tell how much of it was private loss.
    const std::vector<Case> cases = {
        {"two re-entries of a declining asset",
         withEvents({conversion("2026-02-01", "private"), reentry("2026-03-01", 1'000),
                     conversion("2026-05-01", "private"), reentry("2026-06-01", 2'000)},
                    declining),
         2026,
         "Múltiplos reingressos no mesmo ano pelo método decrescente exigem cálculo fiscal confirmado; não "
         "reiniciar a base anual. / 同一年の複数回再転用・定率法は確認済み計算が必要です。"},
        {"certified reduction above the cost",
         withEvents({conversion("2026-02-01", "private"), reentry("2026-03-01", 1'000'001)}), 2026,
         "Redução particular certificada inválida / 確認済み減価額が不正です。"},
        {"private before the first calculated year",
         withEvents({conversion("2024-06-01", "private")}, {{"firstCalculationYear", 2025}, {"priorDepreciation", 1}}),
         2025,
         "O saldo inicial certificado precisa discriminar a redução particular anterior ao exercício de início. / "
         "期首残高の家事使用減価額を確認してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AssetYear y = calculateAsset(c.asset, c.year, false);
        EXPECT_EQ(y.problem, c.problem);
        // A year with a problem must not contribute a charge to the totals.
        EXPECT_EQ(y.charge, 0);
    }
    // A year before the first year is empty without a problem.
    const AssetYear before = calculateAsset(withEvents({conversion("2026-07-01", "private")}), 2023, false);
    EXPECT_FALSE(before.problem);
    EXPECT_FALSE(before.lifecycle);
}

// Each business period is calculated as a record of its own; what only the
// whole record may carry must not make that record invalid or change it.
TEST(AssetLifecycleTest, PeriodRecordsStayValidAndKeepTheRevisedBasis) {
    const AssetYear changed = calculateAsset(
        withEvents({conversion("2026-07-01", "private")}, {{"percentChanges", {{"2024", 100}, {"2025", 80}}}}), 2026,
        false);
    ASSERT_FALSE(changed.problem) << *changed.problem;
    // The change to 80 % of 2025 still holds in 2026: 125,000 × 80 % = 100,000.
    EXPECT_EQ(changed.businessCharge, 100'000);

    // Purchased mid-month: the period's own use date never falls before the purchase.
    const AssetYear midMonth = calculateAsset(
        withEvents({conversion("2026-07-01", "private")}, {{"purchaseDate", "2024-01-20"}, {"useDate", "2024-01-25"}}),
        2024, false);
    ASSERT_FALSE(midMonth.problem) << *midMonth.problem;
    // A purchase on 20 January still gets twelve months, thus the full 250,000.
    EXPECT_EQ(midMonth.charge, 250'000);

    // 200 % over five years: the switch to the revised basis of 2023 (¥216,000)
    // holds in 2024, half a year at 500 ‰.
    const FixedAsset declining = withEvents({conversion("2024-07-01", "private")},
                                            {{"method", "declining200"}, {"life", 5}, {"purchaseDate", "2020-01-01"},
                                             {"useDate", "2020-01-01"}});
    // At 400 ‰ the cost falls to 600,000, 360,000 and 216,000 by the end of 2022. The ordinary
    // charge for 2023 would be 86,400, so 108,000 shows that the switch has happened.
    EXPECT_EQ(calculateAsset(declining, 2023, false).charge, 108'000);
    const AssetYear y2024 = calculateAsset(declining, 2024, false);
    ASSERT_FALSE(y2024.problem) << *y2024.problem;
    EXPECT_EQ(y2024.charge, 54'000);
    // The basis stays at 216,000 although the book value at the start of 2024 is only 108,000;
    // taking that value instead would halve the charge.
    EXPECT_EQ(y2024.basis, 216'000);
    EXPECT_EQ(y2024.rate, 500);
}

} // namespace
} // namespace app
