/*
 * Tests that write real estate sales into a tax return document as KOC050 statements. A stored
 * calculator case supplies two sales, saleForms adds them to a generated document, and statement
 * picks one sale's form from the result by its id, after which at reads single cells by path. The
 * first test works on the table that orders and nests the cells, without a whole document. The
 * others cover the empty case, the placing and replacing of statements, the printed values and the
 * limits on expense rows.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <sstream>
#include <string>

#include "core/errors.h"
#include "core/json.h"
#include "etax_lab/asset_relief_paper.h"
#include "tests/etax_lab/form_test_support.h"

namespace etax::testing {
namespace {

using core::Json;

// The calculator's own case: a short-term land sale (Hamamatsu) and a
// long-term building sale (Iwata) with a brokerage row and two receipts.
Json twoSales() {
    // The path starts from the source directory macro, so the case loads whatever directory the
    // test runs in.
    std::ifstream in(std::string(TOLVEK_SOURCE_DIR) + "/tests/cases/real_estate_sale_2026_year_with_relief.json");
    std::stringstream text;
    text << in.rdbuf();
    return core::parseJson(text.str()).at("input").at("sales");
}

std::string saleForms(const std::string& doc, const Json& sales) {
    return realEstateSaleForms2026(doc, {{"real_estate_sales", sales}}, testIdentity());
}

// Parses doc into the caller's xml, because pugixml nodes are handles that live as long as their
// document. Asking for another n parses into the same xml again and discards the earlier tree, so
// finish with one statement before fetching the next.
pugi::xml_node statement(pugi::xml_document& xml, const std::string& doc, int n = 1) {
    parseDocument(xml, doc);
    const std::string id = "KOC050-SALE-" + std::to_string(n);
    return xml.find_node([&](pugi::xml_node node) { return id == node.attribute("id").value(); });
}

// A path that leads nowhere gives empty text instead of a crash, since pugixml passes null nodes
// through.
std::string at(const pugi::xml_node& node, const char* path) { return node.first_element_by_path(path).child_value(); }

TEST(TransferStatementTree, TableShapeAndOrder) {
    EXPECT_EQ(transferStatementTree().leaves().size(), 91u);
    // The cells are set in reverse, EEE00526 before EEE00510, yet come out in table order. Shared
    // ancestors are opened once around both, and branches without a set cell do not appear.
    ElementMap receipt;
    receipt.set("EEE00526", "<EEE00526>5</EEE00526>");
    receipt.set("EEE00510", "<EEE00510/>");
    EXPECT_EQ(transferSheet(receipt),
              "<EEE00000><EEE00480><EEE00490><EEE00500><EEE00510/><EEE00520><EEE00526>5</EEE00526></EEE00520>"
              "</EEE00500></EEE00490></EEE00480></EEE00000>");
    ElementMap phone;
    phone.set("EEC00050", "<EEC00050 IDREF=\"NOZEISHA_TEL\"/>");
    EXPECT_EQ(transferSheet(phone), "<EEC00000><EEC00050 IDREF=\"NOZEISHA_TEL\"/></EEC00000>");
    ElementMap outside;
    outside.set("ABL00040", "<ABL00040>1</ABL00040>");
    try {
        transferSheet(outside);
        ADD_FAILURE() << "accepted";
    } catch (const core::FormatException& e) {
        EXPECT_EQ(e.message(), "Campo do espelho ausente no esquema oficial.");
    }
}

// A missing key and an empty list must both return the same text, not a reparsed equivalent of it.
TEST(RealEstateSaleForms2026, NoSalesLeaveTheDocumentAlone) {
    const std::string doc = returnDocument();
    EXPECT_EQ(realEstateSaleForms2026(doc, Json::object(), testIdentity()), doc);
    EXPECT_EQ(saleForms(doc, Json::array()), doc);
}

TEST(RealEstateSaleForms2026, TwoSalesInOrderBeforeTheShareStatementReplacingEarlierOnes) {
    const std::string shares = "<KOC080 VR=\"19.0\" id=\"KOC080-LAB\"><KOC080-1/></KOC080>";
    // The relief statement is a KOC050 too, so replacement has to go by the sale ids: matching the
    // element name would delete it.
    const std::string relief = "<KOC050 VR=\"19.0\" id=\"KOC050-RELIEF-1\"><KOC050-1/></KOC050>";
    const std::string once = saleForms(returnDocument(relief + shares), twoSales());
    const std::string twice = saleForms(once, twoSales());
    EXPECT_EQ(twice, once);
    pugi::xml_document xml;
    parseDocument(xml, once);
    std::vector<std::string> order;
    for (const auto& form : xml.first_element_by_path("DATA/RKO0010/CONTENTS").children()) {
        order.push_back(form.attribute("id").value());
    }
    // The first child has no id, which reads as empty text. Sales go after the relief statement
    // and before KOC080.
    EXPECT_EQ(order, (std::vector<std::string>{"", "KOA020-LAB", "KOA110-LAB", "KOC050-RELIEF-1", "KOC050-SALE-1",
                                               "KOC050-SALE-2", "KOC080-LAB"}));
    std::string listed;
    // The index in FORM_SEC must name the forms in the same order as they stand in CONTENTS, as #
    // plus the id.
    for (const auto& li : xml.select_nodes("//FORM_SEC//rdf:Description")) listed += li.node().attribute("about").value();
    EXPECT_EQ(listed, "#KOA020-LAB#KOA110-LAB#KOC050-RELIEF-1#KOC050-SALE-1#KOC050-SALE-2#KOC080-LAB");
}

TEST(RealEstateSaleForms2026, SheetsOfALandAndABuildingSale) {
    const std::string doc = saleForms(returnDocument(), twoSales());
    pugi::xml_document xml;
    const auto land = statement(xml, doc, 1);
    // Only the ids the header holds are referenced.
    EXPECT_STREQ(land.first_element_by_path("KOC050-1/EEK00000").attribute("IDREF").value(), "NENBUN");
    EXPECT_FALSE(land.first_element_by_path("KOC050-1/EEC00000/EEC00060"));
    EXPECT_EQ(at(land, "KOC050-2/EEE00000/EEE00010/EEE00020/EEE00030"), "Hamamatsu");
    // A category outside the table is written as text beside the "other" box.
    EXPECT_EQ(at(land, "KOC050-2/EEE00000/EEE00050/EEE00060/EEE00140"), "宅地");
    EXPECT_EQ(at(land, "KOC050-2/EEE00000/EEE00050/EEE00250/EEE00280/kubun_CD"), "1");
    EXPECT_EQ(at(land, "KOC050-3/EEH00000/EEH00005/EEH00010/kubun_CD"), "1");
    EXPECT_EQ(at(land, "KOC050-3/EEF00000/EEF00010/EEF00020/EEF00070"), at(land, "KOC050-3/EEF00000/EEF00010/EEF00150"));

    const auto building = statement(xml, doc, 2);
    EXPECT_EQ(at(building, "KOC050-3/EEH00000/EEH00005/EEH00010/kubun_CD"), "2");
    EXPECT_EQ(at(building, "KOC050-3/EEH00000/EEH00005/EEH00280"), at(building, "KOC050-3/EEH00000/EEH00005/EEH00340"));
    EXPECT_EQ(at(building, "KOC050-2/EEE00000/EEE00460/EEE00470/EEE00476"), "30000000");
    EXPECT_EQ(at(building, "KOC050-2/EEE00000/EEE00480/EEE00490/EEE00530/EEE00550/EEE00556"), "27000000");
    EXPECT_EQ(at(building, "KOC050-3/EEG00000/EEG00010/EEG00060"), "1000000");
    // Own use: the old-rate wear of the building is shown with its rate.
    const std::string rate = at(building, "KOC050-3/EEF00000/EEF00320/EEF00340");
    // Checks the format rather than a certain rate: "0." and three more characters, as in 0.031.
    EXPECT_EQ(rate.size(), 5u);
    EXPECT_EQ(rate.substr(0, 2), "0.");
    EXPECT_TRUE(building.first_element_by_path("KOC050-3/EEF00000/EEF00320/EEF00360"));
}

TEST(RealEstateSaleForms2026, CategoriesAreasAndExpenseRows) {
    Json sales = twoSales();
    // paddy is in the table and gets a coded box, while warehouse is not and goes out as text.
    sales[0]["category"] = "paddy";
    sales[1]["category"] = "warehouse";
    sales[1]["area_m2"] = "85.5";
    sales[1]["usage"] = "rental";
    sales[1]["accumulated_depreciation"] = 4000000;
    sales[1]["asset_id"] = "predio-1";
    const Json stamp = {{"kind", "stamp"}, {"payee_name", "Correio"}, {"date", "2026-10-10"}, {"amount", 0}};
    const Json other = {{"kind", "other"}, {"payee_name", "Cartório"}, {"date", "2026-10-10"}, {"amount", 0}};
    // With the brokerage row already there, these additions make one brokerage, one stamp and two
    // other rows, which is the limit. Rows with a zero amount are accepted.
    sales[1]["transfer_expense_rows"].push_back(stamp);
    sales[1]["transfer_expense_rows"].push_back(other);
    sales[1]["transfer_expense_rows"].push_back(other);
    pugi::xml_document xml;
    const std::string doc = saleForms(returnDocument(), sales);
    const auto land = statement(xml, doc, 1);
    EXPECT_TRUE(land.first_element_by_path("KOC050-2/EEE00000/EEE00050/EEE00060/EEE00080/kubun_CD"));
    const auto building = statement(xml, doc, 2);
    EXPECT_EQ(at(building, "KOC050-2/EEE00000/EEE00050/EEE00170/EEE00230"), "warehouse");
    EXPECT_EQ(at(building, "KOC050-2/EEE00000/EEE00050/EEE00170/EEE00240"), "85.5");
    EXPECT_EQ(countNamed(building, "EEG00130"), 2u);
    EXPECT_EQ(at(building, "KOC050-3/EEG00000/EEG00130/EEG00140"), "その他");
    // A rented building: its cost and depreciation, without the own-use rate.
    EXPECT_TRUE(building.first_element_by_path("KOC050-3/EEF00000/EEF00320/EEF00330"));
    EXPECT_FALSE(building.first_element_by_path("KOC050-3/EEF00000/EEF00320/EEF00340"));

    Json rows = sales[1]["transfer_expense_rows"];
    // Swapping the last other row for a second stamp keeps the number of rows, so the refusal must
    // come from the limit per kind.
    rows.erase(rows.size() - 1);
    rows.push_back(stamp);
    sales[1]["transfer_expense_rows"] = rows;
    try {
        saleForms(returnDocument(), sales);
        ADD_FAILURE() << "a second stamp row was accepted";
    } catch (const core::FormatException& e) {
        EXPECT_EQ(e.message(),
                  "O内訳書 tem uma linha de corretagem, uma de selo e duas de outras despesas; agrupe por tipo e destinatário.");
    }
}

} // namespace
} // namespace etax::testing
