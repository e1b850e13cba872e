/*
 * Checks how AssetInventoryReport turns fixed assets and book entries into the rows, problem
 * messages, totals, balance amounts and statement entries of one year. Each test builds its assets
 * from the shared JSON fixture, hands them over with the entries, if there are any, and reads the
 * results for 2026. Assets point at payments by entry id, and the cost an asset takes is
 * subtracted from its payment before the entry reaches the statements. fiscalEntries returns
 * adjusted copies, while fiscalView shares untouched entries with the books, so the last test
 * holds the two against each other.
 */
#include "app/assets/asset_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "asset_test_support.h"

namespace app {
namespace {

using test::assetId;
using test::entryId;

// Keys in changes win over the fixture's, the id and name set here included. The id derives from n
// alone, so two assets of one report need different numbers. An empty {} leaves the fixture's
// linear computer as it is.
FixedAsset assetWithAssetReport(int n, const core::Json& changes) {
    core::Json map = test::assetMap({{"id", assetId(n)}, {"name", "Bem " + std::to_string(n)}});
    for (const auto& [key, value] : changes.items()) map[key] = value;
    return FixedAsset::fromJson(map);
}

// Sets cashMovement to false and reconciled to true, the reverse of what the fiscal copies carry,
// so a test can see that both flags were rewritten. The entry id derives from n, which is how an
// asset's purchaseEntryIds finds the payment.
Entry payment(int n, std::int64_t amount, bool income = false, Usage usage = Usage::commercial) {
    Entry e;
    e.id = entryId(n);
    e.description = "Compra " + std::to_string(n);
    e.amount = amount;
    e.isIncome = income;
    e.usage = usage;
    e.date = core::DateTime::local(2026, 1, 15);
    e.cashMovement = false;
    e.reconciled = true;
    return e;
}

// The messages are compared as whole strings, so a change of wording or punctuation in the report
// has to be repeated here.
const std::string kOver = "O rateio dos bens ultrapassa o valor de um pagamento. Confira os vínculos.";
const std::string kMissing =
    "Um pagamento vinculado foi excluído ou ainda não chegou pela sincronização. Confira o vínculo.";
const std::string kCommercial = "O vínculo precisa ser um pagamento comercial.";
const std::string kSpecial =
    "Os bens cadastrados na regra especial excedem o limite anual de ¥3.000.000. Confira quais bens usarão outra "
    "modalidade.";

TEST(AssetReportTest, NoAssets) {
    const std::vector<Entry> entries = {payment(1, 1'000)};
    const AssetInventoryReport report({}, false, entries, 2026);
    EXPECT_TRUE(report.rows().empty());
    EXPECT_TRUE(report.complete());
    EXPECT_EQ(report.depreciation(), 0);
    EXPECT_EQ(report.directExpenses(), 0);
    EXPECT_EQ(report.monthly(), (std::array<std::int64_t, 12>{}));
    // The result is optional: with no assets it holds an empty list, which is different from the
    // missing value an incomplete or unsuitable inventory gives.
    EXPECT_TRUE(report.balanceAmounts("opening")->empty());
    EXPECT_TRUE(report.balanceAmounts("closing")->empty());
    const std::vector<Entry> fiscal = report.fiscalEntries(entries);
    ASSERT_EQ(fiscal.size(), 1u);
    EXPECT_EQ(fiscal[0].amount, 1'000);
    // payment() set both flags the other way round, so these two checks show that the copy is
    // rewritten while amount and id pass through.
    EXPECT_TRUE(fiscal[0].cashMovement);
    EXPECT_FALSE(fiscal[0].reconciled);
    EXPECT_EQ(fiscal[0].id, entryId(1));
}

// Asset 1 comes into use only in 2027 and asset 2 left in 2025, so neither has a 2026 row. Asset 3
// left on the same day as asset 2 but is pooled, and its charge runs on after disposal. Asset 4
// leaves during 2026 and still counts for that year.
TEST(AssetReportTest, RowsByUseAndDisposal) {
    const AssetInventoryReport report(
        {assetWithAssetReport(1, {{"useDate", "2027-01-05"}, {"purchaseDate", "2027-01-01"}}),
         assetWithAssetReport(2, {{"disposalDate", "2025-12-01"}}),
         assetWithAssetReport(3, {{"disposalDate", "2025-12-01"}, {"method", "pooled"}, {"cost", 150'000}}),
         assetWithAssetReport(4, {{"disposalDate", "2026-03-01"}})},
        false, {}, 2026);
    ASSERT_EQ(report.rows().size(), 2u);
    EXPECT_EQ(report.rows()[0].asset.id, assetId(3));
    EXPECT_EQ(report.rows()[1].asset.id, assetId(4));
}

// Assets 1 and 2 take 60,000 + 50,000 = 110,000 from a payment of 100,000, so both get the
// message, not just the second. Asset 3 names no allocation and its whole cost goes to its single
// payment. Asset 4 links a missing entry and an income, asset 5 a personal entry, and asset 6 is
// unconfirmed with a missing entry.
TEST(AssetReportTest, PaymentLinkProblems) {
    const std::vector<Entry> entries = {payment(1, 100'000), payment(2, 150'000), payment(3, 50'000, true),
                                        payment(4, 50'000, false, Usage::personal)};
    const AssetInventoryReport report(
        {assetWithAssetReport(1, {{"cost", 60'000}, {"purchaseEntryIds", {entryId(1)}},
                       {"purchaseAllocations", {{entryId(1), 60'000}}}}),
         assetWithAssetReport(2, {{"cost", 50'000}, {"purchaseEntryIds", {entryId(1)}},
                       {"purchaseAllocations", {{entryId(1), 50'000}}}}),
         assetWithAssetReport(3, {{"cost", 100'000}, {"purchaseEntryIds", {entryId(2)}}}),
         assetWithAssetReport(4, {{"cost", 100'000}, {"purchaseEntryIds", {entryId(9), entryId(3)}}}),
         assetWithAssetReport(5, {{"cost", 40'000}, {"purchaseEntryIds", {entryId(4)}}}),
         assetWithAssetReport(6, {{"cost", 40'000}, {"confirmed", false}, {"purchaseEntryIds", {entryId(8)}}})},
        false, entries, 2026);
    EXPECT_EQ(*report.problemOf(assetId(1)), kOver);
    EXPECT_EQ(*report.problemOf(assetId(2)), kOver);
    EXPECT_EQ(report.problemOf(assetId(3)), nullptr);
    // Several problems of one asset are joined by a space in a fixed order: the missing payment
    // comes before the wrong kind of payment, and an incomplete record comes before both.
    EXPECT_EQ(*report.problemOf(assetId(4)), kMissing + " " + kCommercial);
    EXPECT_EQ(*report.problemOf(assetId(5)), kCommercial);
    EXPECT_EQ(*report.problemOf(assetId(6)),
              "Cadastro incompleto. Complete os campos para incluí-lo no cálculo. " + kMissing);
    EXPECT_FALSE(report.complete());
    ASSERT_EQ(report.validRows().size(), 1u);
    // Only asset 3 is free of problems, so the total has to equal its charge alone; rows with a
    // problem add nothing.
    EXPECT_EQ(report.depreciation(), report.validRows()[0]->businessCharge);
    EXPECT_FALSE(report.balanceAmounts("closing"));

    // The over-allocated payment leaves the statements; ¥50,000 of the
    // ¥150,000 payment stays; the income and the personal entry lose what
    // their assets took.
    const std::vector<Entry> fiscal = report.fiscalEntries(entries);
    // Entry 2 keeps 150,000 - 100,000 = 50,000 and entry 4 keeps 50,000 - 40,000 = 10,000,
    // although asset 5 has a problem. A problem therefore does not give the payment its full
    // amount back.
    ASSERT_EQ(fiscal.size(), 2u);
    EXPECT_EQ(fiscal[0].id, entryId(2));
    EXPECT_EQ(fiscal[0].amount, 50'000);
    EXPECT_EQ(fiscal[0].description, "Compra 2");
    EXPECT_EQ(fiscal[1].id, entryId(4));
    EXPECT_EQ(fiscal[1].amount, 10'000);
}

// The yearly limit is inclusive and applies to the sum over the assets, not to a single one.
TEST(AssetReportTest, SpecialRuleLimitOverTheYearsAssets) {
    auto special = [](int n, std::int64_t cost, const char* date) {
        return assetWithAssetReport(n, {{"method", "blueImmediate"}, {"cost", cost}, {"specialEligible", true},
                             {"purchaseDate", date}, {"useDate", date}});
    };
    std::vector<FixedAsset> exact;
    // 10 x 299,999 = 2,999,990, and the asset of 10 below brings the sum to exactly 3,000,000,
    // which still passes.
    for (int n = 0; n < 10; ++n) exact.push_back(special(n, 299'999, "2026-02-01"));
    exact.push_back(special(10, 10, "2026-02-01"));
    EXPECT_TRUE(AssetInventoryReport(exact, true, {}, 2026).complete());

    // One yen more makes 3,000,001. Asset 12 belongs to 2025, so its 290,000 must not count
    // towards 2026.
    exact.push_back(special(11, 1, "2026-02-01"));
    exact.push_back(special(12, 290'000, "2025-02-01"));
    const AssetInventoryReport over(exact, true, {}, 2026);
    // Assets 0 to 11 are all flagged, because the excess belongs to the group and not to the asset
    // that crossed the limit.
    EXPECT_EQ(over.problems().size(), 12u);
    EXPECT_EQ(*over.problemOf(assetId(11)), kSpecial);
    EXPECT_EQ(over.problemOf(assetId(12)), nullptr);
}

TEST(AssetReportTest, TotalsAndGeneratedExpenses) {
    const AssetInventoryReport report(
        {assetWithAssetReport(1, {}),
         assetWithAssetReport(2, {{"method", "immediate"}, {"cost", 80'000}, {"useDate", "2026-07-20"},
                       {"purchaseDate", "2026-07-01"}, {"businessPercent", 50}}),
         assetWithAssetReport(3, {{"method", "immediate"}, {"cost", 10'000}, {"useDate", "2026-03-02"},
                       {"purchaseDate", "2026-03-01"}, {"businessPercent", 0}})},
        false, {}, 2026);
    // Asset 1 alone: 300,000 over 4 years is 75,000 for a full year. The immediate assets are
    // counted in directExpenses instead, asset 2 with 50 % of 80,000.
    EXPECT_EQ(report.depreciation(), 75'000);
    EXPECT_EQ(report.directExpenses(), 40'000);
    // Index 6 is July: one month of asset 1 (75,000 / 12 = 6,250) plus the whole direct expense of
    // asset 2, which is not spread over the months.
    EXPECT_EQ(report.monthly()[6], 6'250 + 40'000);
    const std::vector<Entry> fiscal = report.fiscalEntries({});
    // With no book entries the list holds only what the report generates. Asset 3 has 0 % business
    // use, so no entry of zero yen appears for it.
    ASSERT_EQ(fiscal.size(), 1u);
    EXPECT_EQ(fiscal[0].description, "Bem de pequeno valor · Bem 2");
    EXPECT_EQ(fiscal[0].amount, 40'000);
    EXPECT_EQ(fiscal[0].category, "消耗品費");
    // The entry is dated 1 July, not 20 July when the asset came into use.
    EXPECT_EQ(fiscal[0].date.date(), (core::CivilDate{std::chrono::year{2026}, std::chrono::month{7},
                                                      std::chrono::day{1}}));
    // A generated expense has no stored entry behind it, hence no id to look up.
    EXPECT_TRUE(fiscal[0].id.empty());
    // The 50 % asset keeps the balance sheet amounts away.
    EXPECT_FALSE(report.balanceAmounts("closing"));
}

// Computer and server share the category "tools" and are added up; the car stands alone under
// "vehicles".
TEST(AssetReportTest, BalanceAmountsByCategory) {
    const std::vector<FixedAsset> assets = {
        assetWithAssetReport(1, {}), assetWithAssetReport(2, {{"kind", "car"}, {"cost", 600'000}, {"life", 6},
                                        {"useDate", "2026-01-10"}, {"purchaseDate", "2026-01-10"}}),
        assetWithAssetReport(3, {{"kind", "server"}, {"life", 5}})};
    const AssetInventoryReport report(assets, false, {}, 2026);
    const auto opening = *report.balanceAmounts("opening");
    const auto closing = *report.balanceAmounts("closing");
    ASSERT_EQ(opening.size(), 2u);
    // The computer has lost three months of 2025, 300,000 - 18,750 = 281,250. The server with life
    // 5 has lost 60,000 x 3 / 12 = 15,000, which leaves 285,000.
    EXPECT_EQ(opening[0], (std::pair<std::string, std::int64_t>{"tools", 281'250 + 285'000}));
    // Bought in January 2026, the car was not there at the start of the year. Its category is
    // still listed, with 0, so opening and closing keep the same positions.
    EXPECT_EQ(opening[1], (std::pair<std::string, std::int64_t>{"vehicles", 0}));
    // Life 6 has the rate 167 per thousand: 600,000 x 0.167 = 100,200 for twelve months.
    EXPECT_EQ(closing[1].second, 600'000 - 100'200);

    // Each of these assets calculates without a problem but has no balance sheet amounts. A year
    // at 80 % rules them out even when the asked year is back at 100 %.
    struct Case { const char* name; core::Json changes; };
    for (const Case& c : std::vector<Case>{
             {"80 % this year", {{"percentChanges", {{"2026", 80}}}}},
             {"less than 100 % the year before", {{"percentChanges", {{"2025", 80}, {"2026", 100}}}}},
             {"pooled", {{"method", "pooled"}, {"cost", 150'000}}}}) {
        SCOPED_TRACE(c.name);
        const AssetInventoryReport partial({assetWithAssetReport(1, c.changes)}, false, {}, 2026);
        // The report is complete here, so the missing amounts come from the kind of asset and not
        // from an error.
        EXPECT_TRUE(partial.complete());
        EXPECT_FALSE(partial.balanceAmounts("opening"));
        EXPECT_FALSE(partial.balanceAmounts("closing"));
    }
}

// The view over the books keeps the same entries with the same amounts as
// the copies, in the same order; an entry no asset takes a share of is the
// books' own, and the view keeps the books alive after the list is gone.
TEST(AssetReportTest, FiscalViewCountsAsTheCopiesWithoutCopyingTheBooks) {
    Entry marker = payment(5, -300'000);
    marker.vehicleId = "veiculo-" + std::string(32, 'a');
    marker.vehicleKind = "stock-transfer";
    marker.vehicleBasis = 300'000;
    // Payment 1 keeps 100,000 - 60,000 = 40,000, payment 2 is not linked, payment 3 is used up by
    // asset 2 and drops out, and the marker stays untouched. The view therefore holds payments 1
    // and 2, the marker and the generated expense of asset 3.
    const std::vector<Entry> entries = {payment(1, 100'000), payment(2, 5'000), payment(3, 50'000), marker};
    const AssetInventoryReport report(
        {assetWithAssetReport(1, {{"cost", 60'000}, {"purchaseEntryIds", {entryId(1)}},
                       {"purchaseAllocations", {{entryId(1), 60'000}}}}),
         assetWithAssetReport(2, {{"cost", 50'000}, {"purchaseEntryIds", {entryId(3)}}}),
         assetWithAssetReport(3, {{"method", "immediate"}, {"cost", 80'000}, {"useDate", "2026-07-20"},
                       {"purchaseDate", "2026-07-01"}})},
        false, entries, 2026);
    ASSERT_TRUE(report.complete());
    const std::vector<Entry> copies = report.fiscalEntries(entries);

    std::shared_ptr<const EntryView> view;
    const Entry* own = nullptr;
    {
        // The list lives only in this block. The loop further down reads through the view after it
        // is gone, which works only if the view shares ownership of the entries.
        const EntryList books(entries);
        own = &books[1];
        view = report.fiscalView(EntryView::whole(books));
        // Addresses are compared, not values, since an equal copy would otherwise pass.
        EXPECT_EQ(&(*view)[1], own) << "an entry no asset takes is not copied";
        EXPECT_EQ(&(*view)[2], &books[3]) << "nor is a stock marker";
        EXPECT_NE(&(*view)[0], &books[0]) << "the one assets take a share of is";
    }
    ASSERT_EQ(view->size(), copies.size());
    // cashMovement and reconciled are left out: the copies rewrite them, while a shared entry
    // still has the books' own values.
    for (std::size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ((*view)[i].id, copies[i].id) << i;
        EXPECT_EQ((*view)[i].amount, copies[i].amount) << i;
        EXPECT_EQ((*view)[i].category, copies[i].category) << i;
        EXPECT_EQ((*view)[i].description, copies[i].description) << i;
    }
    EXPECT_EQ((*view)[0].amount, 40'000);
    EXPECT_EQ((*view)[1].description, "Compra 2") << "the books' entry outlives their list";
    EXPECT_EQ(view->back().description, "Bem de pequeno valor · Bem 3");
    // The reduced payment 1 and the generated expense; shared entries do not count as adjusted.
    EXPECT_EQ(view->adjustedCount(), 2u);
}

} // namespace
} // namespace app
