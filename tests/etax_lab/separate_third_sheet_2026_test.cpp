/*
 * Renders a tax return's KOA020-3 sheet from computed figures and a list of property sales, then
 * checks the result by element path. The fixtures supply one set of figures and two sales; a test
 * changes the keys it cares about, passes them with a base document to separateThirdSheet2026, and
 * parses the returned text with thirdSheet. The nodes it then reads are handles into the pugi
 * document, so each test keeps that document in a local variable for as long as it reads them.
 * Leaf codes and their order come from the notation table, whose shape has a test of its own.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <sstream>
#include <string>

#include "core/json.h"
#include "etax_lab/asset_relief_paper.h"
#include "etax_lab/investment_forms_2026.h"
#include "tests/etax_lab/form_test_support.h"

namespace etax::testing {
namespace {

using core::Json;

// The figures agree with each other: 2000000 less deductions of 580000 gives the taxable 1420000,
// and income_tax 591200 is 71000 on that income plus the 370200 and 150000 expected on the sheet.
// Change one and the others have to follow.
Json separateValues() {
    return core::parseJson(R"({"separate_short_gain":0,"separate_short_revenue":30000000,
        "separate_long_revenue":0,"separate_short_before_offset":10000000,"separate_long_before_offset":0,
        "relief_short_gain":10000000,"relief_long_gain":0,"relief_short_taxable":1234000,
        "relief_long_taxable":1000001,"ordinary_total_income":2000000,"total_deductions":580000,
        "taxable_income":1420000,"ordinary_income_tax":71000,"income_tax":591200})");
}

// Two sales of the calculator's own case: one held since 2024 (short), one
// since 2015 (long).
Json twoSales() {
    // Tests index this array, taking element 0 as the short-term sale and element 1 as the
    // long-term one, so the order in the case file matters.
    std::ifstream in(std::string(TOLVEK_SOURCE_DIR) + "/tests/cases/real_estate_sale_2026_year_with_relief.json");
    std::stringstream text;
    text << in.rdbuf();
    return core::parseJson(text.str()).at("input").at("sales");
}

// The caller owns the document because the returned node points into it. If the path does not
// exist the node is null, which tests as false.
pugi::xml_node thirdSheet(pugi::xml_document& xml, const std::string& doc) {
    parseDocument(xml, doc);
    return xml.first_element_by_path("DATA/RKO0010/CONTENTS/KOA020/KOA020-3");
}

// A missing path also gives an empty string, since pugixml lets a null node be read. An empty
// result therefore does not tell an absent element from an empty one; tests that need the
// difference check the node itself.
std::string at(const pugi::xml_node& sheet, const char* path) { return sheet.first_element_by_path(path).child_value(); }

TEST(InvestmentTrees2026, TableShapes) {
    const std::vector<std::pair<std::string_view, std::size_t>> leaves = {
        {"KOA020-3", 67}, {"KOC080-1", 135}, {"KOC080-2", 30}, {"KOA090-1", 42}, {"KOA090-2", 63}};
    // This has to stop the test on a mismatch, because the loop below indexes the table by the
    // position of the expected entry.
    ASSERT_EQ(investmentSheetNotations().size(), leaves.size());
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        EXPECT_EQ(investmentSheetNotations()[i].first, leaves[i].first);
        EXPECT_EQ(OfficialTree(investmentSheetNotations()[i].second).leaves().size(), leaves[i].second)
            << leaves[i].first;
    }
}

// The third sheet fills 35 of its 67 leaves; the other 32 stand in the table
// in this order.
TEST(SeparateThirdSheet, LeavesNeverFilled) {
    // Every optional figure gets a value other than zero, since zero figures leave their leaves
    // out. What is still missing afterwards is missing for good, not because of the input.
    Json values = separateValues();
    for (const char* key : {"stock_general_revenue", "stock_listed_revenue", "stock_dividend_revenue",
                            "stock_general_income", "stock_listed_income", "stock_dividend_income", "stock_taxable",
                            "stock_dividend_taxable", "stock_tax", "stock_dividend_tax", "stock_account_withholding",
                            "stock_carry_used", "stock_carry_forward", "stock_dividend_carry_used"}) {
        values[key] = 1;
    }
    // A non-zero long-term revenue brings in the long-term leaves, which the base figures would
    // leave out.
    values["separate_long_revenue"] = 1;
    Json sections = Json::object();
    sections["real_estate_sales"] = twoSales();
    std::string doc = returnDocument();
    // Header references appear only for ids the document defines, so the ids the base header lacks
    // are added. The space after NOZEISHA_NM keeps the search from stopping at a longer name such
    // as NOZEISHA_NM_KN.
    doc.insert(doc.find("<NOZEISHA_NM "), "<SHINKOKU_KBN ID=\"SHINKOKU_KBN\"/><NOZEISHA_ADR ID=\"NOZEISHA_ADR\"/>"
                                          "<NOZEISHA_YAGO ID=\"NOZEISHA_YAGO\"/><NOZEISHA_NM_KN ID=\"NOZEISHA_NM_KN\"/>");
    pugi::xml_document xml;
    const auto sheet = thirdSheet(xml, separateThirdSheet2026(doc, sections, values));
    std::vector<std::string> unfilled;
    // The first table entry is KOA020-3, as TableShapes checks.
    const OfficialTree tree(investmentSheetNotations().front().second);
    for (const auto& leaf : tree.leaves()) {
        if (countNamed(sheet, leaf.code.c_str()) == 0) unfilled.push_back(leaf.code);
    }
    // The vectors are compared in order, so moving a leaf in the table breaks this test as surely
    // as filling one does.
    EXPECT_EQ(unfilled, (std::vector<std::string>{
                            "ABL00050", "ABL00080", "ABL00090", "ABL00160", "ABL00170", "ABL00180", "ABL00230",
                            "ABL00260", "ABL00270", "ABL00350", "ABL00360", "ABL00410", "ABL00510", "ABL00520",
                            "ABL00530", "ABL00590", "ABL00600", "ABL00610", "ABL00950", "ABL00960", "ABL00650",
                            "ABL00855", "ABL00857", "ABL01030", "ABL01040", "ABL00863", "ABL01060", "ABL01070",
                            "ABL01090", "ABL01100", "ABL01120", "ABL01130"}));
}

TEST(SeparateThirdSheet, WithoutSeparateIncomeTheDocumentIsUnchanged) {
    // The offset found in one copy of the document is used in another, which works as long as
    // returnDocument gives the same text on each call. The planted empty sheet shows that even an
    // existing third sheet is left alone here.
    const std::string doc = returnDocument().insert(returnDocument().find("</KOA020>"), "<KOA020-3></KOA020-3>");
    Json values = separateValues();
    // The missing key is what signals no separate income. Its value in the fixture is already 0,
    // and the other tests still get a sheet with it.
    values.erase("separate_short_gain");
    EXPECT_EQ(separateThirdSheet2026(doc, Json::object(), values), doc);
}

TEST(SeparateThirdSheet, ShortTermLineTaxesAndPlacement) {
    Json sections = Json::object();
    sections["real_estate_sales"] = Json::array({twoSales()[0]});
    const std::string once = separateThirdSheet2026(returnDocument(), sections, separateValues());
    const std::string twice = separateThirdSheet2026(once, sections, separateValues());
    EXPECT_EQ(twice, once); // an existing third sheet is replaced
    pugi::xml_document xml;
    const auto sheet = thirdSheet(xml, once);
    ASSERT_TRUE(sheet);
    EXPECT_STREQ(sheet.previous_sibling().name(), "KOA020-1");
    // A null next sibling means the sheet is the last child of KOA020.
    EXPECT_EQ(sheet.next_sibling(), pugi::xml_node());
    // The year is carried by an IDREF attribute to the header and not by text, hence the empty
    // content and the attribute check that follows.
    EXPECT_EQ(at(sheet, "ABK00000/ABK00010"), "");
    EXPECT_STREQ(sheet.first_element_by_path("ABK00000/ABK00010").attribute("IDREF").value(), "NENBUN");
    EXPECT_STREQ(sheet.first_element_by_path("ABK00000/ABK00030/ABK00080").attribute("IDREF").value(), "NOZEISHA_NM");
    EXPECT_FALSE(sheet.first_element_by_path("ABK00000/ABK00020")); // no return kind in this header
    EXPECT_EQ(at(sheet, "ABL00000/ABL00010/ABL00020/ABL00030/ABL00040"), "30000000");
    // 30% of the short taxable amount: 1234000 x 0.30 = 370200.
    EXPECT_EQ(at(sheet, "ABL00000/ABL00430/ABL00540/ABL00560"), "370200");
    // 15% of 1000001 is 150000.15, and the sheet carries whole yen: 150000.
    EXPECT_EQ(at(sheet, "ABL00000/ABL00430/ABL00540/ABL00570"), "150000");
    const auto line = sheet.first_element_by_path("ABL00000/ABL00720/ABL00730");
    EXPECT_EQ(at(line, "ABL00740"), "短期一般分");
    EXPECT_EQ(at(line, "ABL00750"), "Hamamatsu");
    // 30000000 of revenue less this 20000000 leaves the 10000000 of the next check.
    EXPECT_EQ(at(line, "ABL00780"), "20000000");
    EXPECT_EQ(at(line, "ABL00790"), "10000000");
    // The long-term revenue is 0, so that term gets no line of its own.
    EXPECT_EQ(countNamed(sheet, "ABL00730"), 1u);
    EXPECT_EQ(at(sheet, "ABL00000/ABL00720/ABL00860"), "10000000");
}

TEST(SeparateThirdSheet, LinesListTheirPropertiesAndZeroTermsHaveNone) {
    Json values = separateValues();
    values["separate_long_revenue"] = 9000000;
    values["separate_long_before_offset"] = 4000000;
    Json sales = twoSales();
    Json longSale = sales[1];
    longSale["property_address"] = "Kakegawa";
    sales.push_back(longSale);
    // The array now holds short, Iwata, Kakegawa and Iwata again. The repeated sale is not merged
    // with its twin.
    sales.push_back(sales[1]);
    Json sections = Json::object();
    sections["real_estate_sales"] = sales; // one short, three long
    pugi::xml_document xml;
    const auto sheet = thirdSheet(xml, separateThirdSheet2026(returnDocument(), sections, values));
    const auto lines = sheet.first_element_by_path("ABL00000/ABL00720");
    ASSERT_EQ(countNamed(lines, "ABL00730"), 2u);
    // The last child is the total, so the node before it is the second line, the long-term one. It
    // names the first of its three properties and counts the other two, the duplicate included.
    EXPECT_EQ(at(lines.last_child().previous_sibling(), "ABL00750"), "Iwata ほか2件");
    // Both lines added up: 10000000 short plus 4000000 long.
    EXPECT_EQ(at(lines, "ABL00860"), "14000000");

    // separate_short_gain is still present, so a sheet is still produced; only the amounts behind
    // its lines go to zero.
    values["separate_short_revenue"] = 0;
    values["separate_short_before_offset"] = 0;
    values["separate_long_revenue"] = 0;
    values["separate_long_before_offset"] = 0;
    pugi::xml_document none;
    const auto empty = thirdSheet(none, separateThirdSheet2026(returnDocument(), Json::object(), values));
    EXPECT_FALSE(empty.first_element_by_path("ABL00000/ABL00720"));
    // Without sales or reliefs only the ordinary figures stand.
    EXPECT_FALSE(empty.first_element_by_path("ABL00000/ABL00010"));
    EXPECT_EQ(at(empty, "ABL00000/ABL00430/ABL00440"), "2000000");
}

TEST(SeparateThirdSheet, ShareFiguresOnlyWhenNotZeroAndBeforeTheFourthSheet) {
    Json values = separateValues();
    // The keys are set to 0 instead of being left out, so a missing leaf below is due to the zero
    // value and not to a missing key.
    for (const char* key : {"stock_general_revenue", "stock_listed_revenue", "stock_dividend_revenue",
                            "stock_general_income", "stock_listed_income", "stock_dividend_income",
                            "stock_dividend_taxable", "stock_tax", "stock_dividend_tax", "stock_account_withholding",
                            "stock_carry_used", "stock_carry_forward", "stock_dividend_carry_used"}) {
        values[key] = 0;
    }
    values["stock_listed_revenue"] = 500000;
    values["stock_taxable"] = 120000;
    const std::string doc = returnDocument().insert(returnDocument().find("</KOA020>"), "<KOA020-4></KOA020-4>");
    pugi::xml_document xml;
    const auto sheet = thirdSheet(xml, separateThirdSheet2026(doc, Json::object(), values));
    EXPECT_STREQ(sheet.next_sibling().name(), "KOA020-4");
    EXPECT_EQ(at(sheet, "ABL00000/ABL00010/ABL00020/ABL00100/ABL00130"), "500000");
    EXPECT_EQ(at(sheet, "ABL00000/ABL00430/ABL00460/ABL00500"), "120000");
    // The group is written for the sake of ABL00130, yet its zero-valued neighbour is still left
    // out.
    EXPECT_FALSE(sheet.first_element_by_path("ABL00000/ABL00010/ABL00020/ABL00100/ABL00125"));
    EXPECT_FALSE(sheet.first_element_by_path("ABL00000/ABL00900"));
}

} // namespace
} // namespace etax::testing
