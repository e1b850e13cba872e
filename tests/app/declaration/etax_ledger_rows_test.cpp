/*
 * Feeds small in-memory assets, entries and JSON documents to the functions that build declaration
 * rows, and compares the JSON that comes back. An asset first passes through AssetInventoryReport
 * to become an AssetYear, which assetFiscalDetail, assetUseHistoryRow and rentalFromLedger then
 * turn into rows; entries go straight to rentalFromLedger. The remaining tests cover fixed
 * placeholder rows and how blankStandIn removes them from a result. Tests share only the builder
 * helpers, so each one can change its own data freely.
 */
#include "app/declaration/etax_ledger_rows.h"

#include <gtest/gtest.h>

#include "app/assets/asset_report.h"
#include "app/i18n/app_language.h"
#include "core/errors.h"

namespace app {
namespace {

using core::Json;

// A confirmed linear machine of ¥1,000,000 put in use on 2024-01-10.
FixedAsset machine(const std::string& hexDigit, std::initializer_list<std::pair<const char*, Json>> changes = {}) {
    Json map{{"id", "bem-" + std::string(32, hexDigit[0]) + ".json"},
             {"name", "Elevador"},
             {"kind", "autoWorkshop"},
             {"cost", 1'000'000},
             {"purchaseDate", "2024-01-05"},
             {"useDate", "2024-01-10"},
             {"life", 10},
             {"method", "linear"},
             {"confirmed", true}};
    for (const auto& [key, value] : changes) map[key] = value;
    return FixedAsset::fromJson(map);
}

// Expects the report to hold exactly one row for the asset, and returns that row by value because
// the report is destroyed on return.
AssetYear yearOf(const FixedAsset& asset, std::int64_t year = 2026) {
    const AssetInventoryReport report({asset}, false, {}, year);
    EXPECT_EQ(report.rows().size(), 1u);
    return report.rows().front();
}

Entry rentalEntry(bool income, std::int64_t amount, const char* category,
                  std::optional<std::int64_t> percent = std::nullopt) {
    Entry entry;
    entry.isIncome = income;
    entry.amount = amount;
    entry.category = category;
    entry.businessPercent = percent;
    entry.date = core::DateTime::local(2026, 5, 1);
    return entry;
}

TEST(LedgerRowsTest, GeneralCounterpartyRow) {
    const Json row = generalCounterparty(true, 20'000);
    EXPECT_EQ(row["id"], "GENERAL-revenue");
    EXPECT_EQ(row["name"], "上記以外の売上先");
    EXPECT_EQ(row["address"], "―");
    EXPECT_EQ(row["amount"], 20'000);
    EXPECT_EQ(row["in_business_expenses"], false);
    EXPECT_EQ(generalCounterparty(false, 1)["name"], "上記以外の仕入先");
}

TEST(LedgerRowsTest, AssetRowOfAnOrdinaryMachine) {
    const AssetYear row = yearOf(machine("1"));
    const Json detail = assetFiscalDetail(row, 2026);
    // Ten years of linear depreciation is 1/10 a year, written as text with three decimals.
    EXPECT_EQ(detail["rate"], "0.100");
    // An ordinary row leaves this key out altogether; it is not present as false.
    EXPECT_FALSE(detail.contains("five_year_amortization"));
    EXPECT_EQ(detail["method"], "定額法");
    EXPECT_EQ(detail["business_percent"], 100);
    EXPECT_EQ(detail["acquired"], "2024-01-05");
    EXPECT_EQ(detail["quantity"], "1");
    EXPECT_EQ(detail["normal"], row.charge);
    EXPECT_EQ(detail["deductible"], row.businessCharge);
    EXPECT_EQ(detail["closing_book"], row.remaining);
    EXPECT_EQ(detail["allocation_rounding"], "ceil");
    EXPECT_FALSE(detail.contains("lifecycle"));
}

TEST(LedgerRowsTest, RatesFiveYearRowsAndUseHistoryShares) {
    AssetYear row = yearOf(machine("2"));
    // The row holds the rate in thousandths, so 34 becomes 34/1000, padded to "0.034".
    for (const auto& [perMille, text] : std::vector<std::pair<int, const char*>>{{200, "0.200"}, {1000, "1.000"}, {34, "0.034"}}) {
        row.rate = perMille;
        EXPECT_EQ(assetFiscalDetail(row, 2026)["rate"], text);
    }

    // The rate of 34 left by the loop is still in the row, yet the flag makes the detail report
    // null.
    row.fiveYear = true;
    const Json fiveYear = assetFiscalDetail(row, 2026);
    EXPECT_TRUE(fiveYear["rate"].is_null());
    EXPECT_EQ(fiveYear["five_year_amortization"], true);
    // The rental row differs from the detail here: the rate key is missing, not null. The row is
    // passed by pointer, so it has to outlive the call.
    const Json rental = rentalFromLedger(Json::object(), {}, {&row});
    EXPECT_FALSE(rental["depreciation_rows"][0].contains("rate"));

    row.fiveYear = false;
    // With a use history the business share comes from the charges: 20,000 / 30,000 = 66.666…,
    // rounded to 66.67.
    row.lifecycle = Json{{"periods", Json::array()}};
    row.charge = 30'000;
    row.businessCharge = 20'000;
    const Json shared = assetFiscalDetail(row, 2026);
    EXPECT_EQ(shared["business_percent"], 66.67);
    EXPECT_EQ(shared["lifecycle"], *row.lifecycle);
    EXPECT_EQ(assetUseHistoryRow(row), (Json{{"id", row.asset.id}, {"name", "Elevador"}, {"year", 2026},
                                             {"periods", Json::array()}}));
    // A zero charge must give a share of 0 instead of a division by zero, even though
    // businessCharge is still 20,000.
    row.charge = 0;
    EXPECT_EQ(assetFiscalDetail(row, 2026)["business_percent"], 0);
}

TEST(LedgerRowsTest, RentalSectionFromTheBooks) {
    const std::vector<Entry> entries = {
        rentalEntry(true, 100'000, "賃貸料", 50),  // income keeps its whole amount
        rentalEntry(true, 30'000, "更新料"),
        rentalEntry(false, 10'001, "修繕費", 50),  // 5,000.5 truncated
        rentalEntry(false, 8'000, "借入金利子"),
        rentalEntry(false, 2'000, "雑費"),
    };
    // The old expenses value is a plain string, which shows that the section is replaced as a
    // whole once the books hold expenses.
    const Json rental = rentalFromLedger({{"properties", Json::array()}, {"expenses", "old"}}, entries, {});
    EXPECT_EQ(rental["ledger_totals"], (Json{{"rent", 100'000}, {"key_premium_renewal", 30'000}, {"other", 0}}));
    // Each category lands under its own key, and keys without entries are still written as 0.
    EXPECT_EQ(rental["expenses"], (Json{{"wages", 0}, {"bad_debts", 0}, {"land_rent", 0}, {"interest", 8'000},
                                        {"taxes", 0}, {"insurance", 0}, {"repairs", 5'000}, {"misc", 2'000}}));
    EXPECT_EQ(rental["depreciation_rows"], Json::array());
    EXPECT_EQ(rental["properties"], Json::array());

    // With no expense entry in the books, the expenses already typed in are kept.
    const Json incomeOnly = rentalFromLedger({{"expenses", {{"misc", 7}}}}, {entries[0]}, {});
    EXPECT_EQ(incomeOnly["expenses"], (Json{{"misc", 7}}));
}

TEST(LedgerRowsTest, BlankingAPlaceholderBlock) {
    Json result = {{"paper_document", "<A><AIN00000><x/>\n</AIN00000>mid<AIN00000>2</AIN00000><AIN00000>open"},
                   {"normalized_input", {{"profile", {{"rents", {1, 2}}, {"name", "n"}}},
                                         {"extra", {{"business_details", {{"wage_rows", {1}}, {"k", 1}}}}}}}};
    // Both closed blocks go, tags and line break included, while the last tag stays because it is
    // never closed. Without a nested section name, the list is emptied directly under profile.
    blankStandIn(result, "AIN00000", "profile", std::nullopt, "rents");
    EXPECT_EQ(result["paper_document"], "<A>mid<AIN00000>open");
    EXPECT_EQ(result["normalized_input"]["profile"], (Json{{"rents", Json::array()}, {"name", "n"}}));
    // The paper holds no such tag, but the list one level deeper is emptied all the same.
    blankStandIn(result, "AIH00000", "extra", "business_details", "wage_rows");
    EXPECT_EQ(result["normalized_input"]["extra"]["business_details"],
              (Json{{"wage_rows", Json::array()}, {"k", 1}}));

    // Without normalized_input only the paper changes, and no empty section is created.
    Json paperOnly = {{"paper_document", "a<AIH00000>w</AIH00000>b"}};
    blankStandIn(paperOnly, "AIH00000", "extra", "business_details", "wage_rows");
    EXPECT_EQ(paperOnly, (Json{{"paper_document", "ab"}}));
}

TEST(LedgerRowsTest, PlaceholderRows) {
    EXPECT_EQ(standInWage(90'000)["salary"], 90'000);
    EXPECT_EQ(standInWage(90'000)["name"], "未入力");
    const Json rent = standInRent(60'000);
    EXPECT_EQ(rent["deductible"], 60'000);
    EXPECT_EQ(rent["payments"][0], (Json{{"id", "PREVIEW-RENT-PAYMENT"}, {"date", "2026-12-31"}, {"amount", 60'000},
                                         {"actually_paid", true}}));
}

} // namespace
} // namespace app
