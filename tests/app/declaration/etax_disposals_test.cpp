/*
 * Checks how assets disposed of in 2026 become input rows for the disposal calculator. soldAsset
 * builds one machine from JSON with changes per test, and Rows puts such assets in a report for
 * 2026 and collects pointers to its rows. The tests hand those pointers, with facts keyed by asset
 * id, to disposalYearInput, disposalInput or assessLedgerDisposals. The pointers refer to rows of
 * the report, so a Rows object has to outlive what is read through them. The language selection is
 * shared global state that asset labels depend on.
 */
#include "app/declaration/etax_disposals.h"

#include <gtest/gtest.h>

#include "app/assets/asset_report.h"
#include "app/i18n/app_language.h"
#include "core/errors.h"

namespace app {
namespace {

using core::Json;

// The digit is repeated 32 times, so '2' gives "bem-", thirty-two 2s and ".json"; one character is
// enough to tell two assets apart.
std::string assetIdOf(char digit) { return "bem-" + std::string(32, digit) + ".json"; }

// A confirmed machine of ¥1,000,000 in use since 2022, sold on 2026-08-31.
using Changes = std::vector<std::pair<const char*, Json>>;

FixedAsset soldAsset(char digit, const Changes& changes = {}) {
    Json map{{"id", assetIdOf(digit)},      {"name", "Torno"},           {"kind", "machine"},
             {"cost", 1'000'000},            {"purchaseDate", "2022-04-01"}, {"useDate", "2022-04-01"},
             {"life", 10},                   {"method", "linear"},        {"confirmed", true},
             {"disposalDate", "2026-08-31"}, {"disposalReason", "venda"}};
    // Assigning by key replaces a default or adds a new key: {"disposalDate", nullptr} turns the
    // sold machine into one still in use, and {"saleValue", 60'000} adds a price the defaults
    // lack.
    for (const auto& [key, value] : changes) map[key] = value;
    return FixedAsset::fromJson(map);
}

struct Rows {
    // The pointers lead to rows of this object's own report, so a copy of Rows would still point
    // at the rows of the original. Build it in place and keep it in a variable.
    explicit Rows(std::vector<FixedAsset> assets) : report(std::move(assets), false, {}, 2026) {
        for (const AssetYear& row : report.rows()) pointers.push_back(&row);
    }
    AssetInventoryReport report;
    std::vector<const AssetYear*> pointers;
};

// The proceeds of 50'000 differ from the sale values the tests put in the books, so a result shows
// which of the two sources won.
const Json scopeFacts = {{"kind", "sale"}, {"confirmed", true}, {"all_year_reviewed", true},
                         {"ordinary_tangible_scope", true}, {"proceeds", 50'000}};

TEST(DisposalInputTest, OnlyAssetsDisposedOfInTheYearAreDisposalRows) {
    // One asset still in use and two sold in 2026: the sold ones, in report order.
    const Rows rows({soldAsset('1', {{"disposalDate", nullptr}}), soldAsset('2'),
                     soldAsset('3', {{"disposalDate", "2026-01-05"}})});
    // Asset 3 was sold in January and asset 2 in August, yet 2 comes first: the order is the
    // report's and not that of the disposal dates.
    const std::vector<const AssetYear*> sold = yearDisposalRows(rows.report, 2026);
    ASSERT_EQ(sold.size(), 2u);
    EXPECT_EQ(sold[0]->asset.id, assetIdOf('2'));
    EXPECT_EQ(sold[1]->asset.id, assetIdOf('3'));
    EXPECT_TRUE(yearDisposalRows(rows.report, 2025).empty());
}

TEST(DisposalInputTest, NoRowsAreReviewedAndEmpty) {
    // With no disposals nothing is left to confirm, so the year counts as reviewed even though the
    // facts are empty.
    EXPECT_EQ(disposalYearInput({}, Json::object()),
              (Json{{"year", 2026}, {"all_year_reviewed", true}, {"rows", Json::array()}}));
}

TEST(DisposalInputTest, RowFromTheBooksOverTheFacts) {
    AppLanguage::select("pt");
    const Rows rows({soldAsset('1', {{"saleValue", 60'000}}), soldAsset('2')});
    const Json input = disposalYearInput(rows.pointers, {{assetIdOf('1'), scopeFacts}});
    // Asset 1 comes with facts that say the year was reviewed, asset 2 with none. One row without
    // that confirmation leaves the whole year unreviewed.
    EXPECT_EQ(input["all_year_reviewed"], false);
    const Json& first = input["rows"][0];
    // The books' 60'000 wins over the 50'000 in the facts.
    EXPECT_EQ(first["proceeds"], 60'000);
    EXPECT_EQ(first["kind"], "sale");
    EXPECT_EQ(first["ordinary_tangible_scope"], true);
    EXPECT_EQ(first["acquired"], "2022-04-01T00:00:00.000");
    EXPECT_EQ(first["sold"], "2026-08-31T00:00:00.000");
    EXPECT_EQ(first["business_percent"], 100);
    EXPECT_EQ(first["cost"], 1'000'000);
    EXPECT_EQ(first["unamortized_basis"], rows.report.rows()[0].remaining);
    EXPECT_EQ(first["asset_kind"], findAssetKind("machine")->label());

    // Without facts: only the keys the books give, out of scope.
    const Json& second = input["rows"][1];
    EXPECT_EQ(second.size(), 10u);
    EXPECT_EQ(second["ordinary_tangible_scope"], false);
    EXPECT_TRUE(second["proceeds"].is_null());

    AppLanguage::select("ja");
    // The label is looked up when the row is built, so the same asset gives the Japanese name
    // after the switch.
    EXPECT_EQ(disposalInput(*rows.pointers[0], scopeFacts)["asset_kind"], "機械装置");
    // The selection outlives the test, so Portuguese is put back for whatever runs next.
    AppLanguage::select("pt");
}

TEST(DisposalInputTest, ScopeIsTheConfirmationNarrowedByTheAsset) {
    struct Case {
        const char* name;
        Changes changes;
        bool scope;
    };
    // The same facts confirm the ordinary scope in each case, so a false result comes from the
    // asset itself: its kind, its rental flag or its method.
    const std::vector<Case> cases = {
        {"straight-line machine", {}, true},
        {"building", {{"kind", "building"}, {"life", 22}}, false},
        {"fixture", {{"kind", "fixture"}, {"life", 15}}, false},
        {"rental asset", {{"rental", true}}, false},
        {"not depreciated", {{"method", "none"}}, false},
    };
    for (const Case& c : cases) {
        const Rows rows({soldAsset('3', c.changes)});
        ASSERT_EQ(rows.pointers.size(), 1u) << c.name;
        EXPECT_EQ(disposalInput(*rows.pointers[0], scopeFacts)["ordinary_tangible_scope"], c.scope) << c.name;
    }
    const Rows rows({soldAsset('4')});
    // Facts without the confirmation leave even the plain machine out of scope, and facts that are
    // a text instead of an object are refused with a TypeError.
    EXPECT_EQ(disposalInput(*rows.pointers[0], Json{{"kind", "sale"}})["ordinary_tangible_scope"], false);
    EXPECT_THROW(disposalYearInput(rows.pointers, {{assetIdOf('4'), "sale"}}), core::TypeError);
}

TEST(DisposalInputTest, TheCalculatorAssessesTheYear) {
    const Rows rows({soldAsset('5', {{"saleValue", 600'000}})});
    const Json assessment = assessLedgerDisposals(rows.pointers, {{assetIdOf('5'), scopeFacts}});
    EXPECT_TRUE(assessment["details"].is_array());
    EXPECT_TRUE(assessment["issues"].is_array());

    // These facts give the kind but not all_year_reviewed. The loop looks for the warning among
    // the issues, since its place in the list is not part of the rule.
    const Json unreviewed = assessLedgerDisposals(rows.pointers, {{assetIdOf('5'), {{"kind", "sale"}}}});
    bool warned = false;
    for (const Json& issue : unreviewed["issues"])
        warned = warned || issue == "Confira todas as alienações do ano antes da dedução anual única.";
    EXPECT_TRUE(warned);
}

} // namespace
} // namespace app
