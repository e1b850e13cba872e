/*
 * Checks the search for a tax office by code or name, the parser for the list of offices, and the
 * hints shown in the office fields. The matcher and the pair check run on a small list passed in
 * by the test. Another test loads the shipped file into the list that the matcher uses when it is
 * given none.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/i18n/app_language.h"
#include "app/shell/tax_office_field.h"
#include "core/errors.h"

namespace app {
namespace {

// A few offices in the list's shape; the matcher works over any list.
const std::vector<TaxOffice> kOffices = {
    {"01101", "麹町"}, {"01103", "神田"}, {"01119", "東京上野"}, {"01199", "武蔵府中"},
    {"01203", "新宿"}, {"02101", "上野原"}, {"06213", "浜松西"}, {"06219", "磐田"},
};

// Reduces offices to their codes in the order found, so the cases below check the ranking as well
// as the hits.
std::vector<std::string> codes(const std::vector<TaxOffice>& offices) {
    std::vector<std::string> out;
    for (const auto& office : offices) out.push_back(office.code);
    return out;
}

TEST(MatchTaxOffices, ByCodePrefixOrByName) {
    struct Case { const char* text; std::vector<std::string> codes; };
    // Names that start with the text come before those that only contain it, so 02101 precedes
    // 01119 for 上野. The suffix 税務署 is ignored, and alone it leaves nothing to search for.
    // Full-width digits work as a code prefix, but a hyphen inside the code matches nothing.
    const std::vector<Case> cases = {
        {"011", {"01101", "01103", "01119", "01199"}},
        {"０６２", {"06213", "06219"}},
        {" 新宿税務署 ", {"01203"}},
        {"上野", {"02101", "01119"}},
        {"浜松", {"06213"}},
        {"税務署", {}},
        {"  ", {}},
        {"9", {}},
        {"01-1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(codes(matchTaxOffices(c.text, kOffices)), c.codes);
    }
}

// Code and name must belong to the same entry, and a code prefix is not enough here, unlike in the
// search.
TEST(MatchTaxOffices, ExactPairIsAnOffice) {
    EXPECT_TRUE(isTaxOffice("06219", "磐田", kOffices));
    EXPECT_FALSE(isTaxOffice("06219", "浜松西", kOffices));
    EXPECT_FALSE(isTaxOffice("0621", "磐田", kOffices));
}

TEST(TaxOfficeList, ParsesPairsAndRefusesMalformedRows) {
    EXPECT_EQ(parseTaxOffices(R"([["01101", "麹町"], ["01103", "神田"]])"),
              (std::vector<TaxOffice>{{"01101", "麹町"}, {"01103", "神田"}}));
    // A row needs a text of exactly five digits and a name that is not blank. One bad row refuses
    // the whole input, with the same exception as for text that is not JSON.
    for (const char* bad : {"{}", "[[\"0110\", \"麹町\"]]", "[[\"01101\"]]", "[[\"0110a\", \"x\"]]",
                            "[[\"01101\", \" \"]]", "[[1101, \"麹町\"]]", "not json"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseTaxOffices(bad), core::FormatException);
    }
}

TEST(TaxOfficeList, ShippedFileLoadsInCodeOrder) {
    loadTaxOffices(std::filesystem::path(TOLVEK_SOURCE_DIR) / "assets");
    const auto offices = taxOffices();
    // Stops the test before front is called, which is undefined on an empty list.
    ASSERT_FALSE(offices.empty());
    EXPECT_EQ(offices.front(), (TaxOffice{"01101", "麹町"}));
    EXPECT_TRUE(std::is_sorted(offices.begin(), offices.end(),
                               [](const auto& a, const auto& b) { return a.code < b.code; }));
    EXPECT_EQ(codes(matchTaxOffices("武蔵府中税務署")), std::vector<std::string>{"01199"});
    // The failure must come before the loaded list is touched, as the comparison that follows
    // shows.
    EXPECT_THROW(loadTaxOffices("/nonexistent-assets"), core::FileSystemException);
    EXPECT_EQ(taxOffices(), offices) << "a failed load keeps the list";
}

TEST(TaxpayerFieldHint, OnlyForTheOfficeFields) {
    AppLanguage::select("ja");
    EXPECT_EQ(taxpayerFieldHint("office_name"), "例：磐田、浜松、新宿");
    EXPECT_EQ(taxpayerFieldHint("office_code"), "例：06219 または 磐田");
    AppLanguage::select("pt");
    EXPECT_EQ(taxpayerFieldHint("office_name"), "Ex.: 磐田, 浜松, 新宿");
    // A field without a hint gives no value at all, not an empty text.
    EXPECT_EQ(taxpayerFieldHint("name"), std::nullopt);
}

} // namespace
} // namespace app
