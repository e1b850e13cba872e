/*
 * Tests that turn asset reliefs into KOC050 statements of a return document. exchange builds a
 * complete land-for-land case, reliefs passes it to the builder together with a document, and the
 * tests read cells back by path or compare whole texts. An accepted case must give the expected
 * cells and survive a second pass unchanged; a damaged one must be refused with an exact message.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/errors.h"
#include "core/json.h"
#include "etax_lab/asset_relief_paper.h"
#include "tests/etax_lab/form_test_support.h"

namespace etax::testing {
namespace {

using core::Json;

// The calculator's exchange of land for land, with the facts the statement
// prints.
Json exchange() {
    std::ifstream in(std::string(TOLVEK_SOURCE_DIR) + "/tests/cases/asset_relief_2026_exchange.json");
    std::stringstream text;
    text << in.rdbuf();
    Json relief = core::parseJson(text.str()).at("input");
    // Each of these facts gets a text that contains its own key, so a printed cell shows where it
    // came from: "Texto old_seller_name" can have a single source. new_area_m2 is filled with text
    // as well.
    for (const char* key : {"property_address", "replacement_address", "counterparty_name", "counterparty_address",
                            "old_seller_name", "old_seller_address", "new_seller_name", "new_seller_address",
                            "new_area_m2"}) {
        relief[key] = std::string("Texto ") + key;
    }
    relief["contract_date"] = "2026-03-01";
    relief["replacement_contract_date"] = "2026-03-01";
    relief["replacement_acquired"] = "2026-04-01";
    relief["replacement_use_date"] = "2026-04-10";
    relief["old_fiscal_acquisition_cost"] = 5000000;
    relief["receivable"] = 0;
    relief["receipts"] = Json::array({{{"date", "2026-04-01"}, {"amount", 1000000}}});
    return relief;
}

std::string reliefs(const std::string& doc, const Json& rows) {
    return reliefPaper2026(doc, {{"asset_reliefs", rows}}, testIdentity());
}

// Missing paths read as empty text, so a "0" expected below also proves that the cell was written.
std::string atReliefPaper2026(const pugi::xml_node& node, const char* path) { return node.first_element_by_path(path).child_value(); }

TEST(ReliefPaper2026, NoReliefsLeaveTheDocumentAlone) {
    const std::string doc = returnDocument();
    EXPECT_EQ(reliefPaper2026(doc, Json::object(), testIdentity()), doc);
    EXPECT_EQ(reliefs(doc, Json::array()), doc);
}

TEST(ReliefPaper2026, ExchangeOfLandForLand) {
    const std::string once = reliefs(returnDocument(), Json::array({exchange()}));
    // A second pass replaces its statements instead of repeating their ids.
    EXPECT_EQ(reliefs(once, Json::array({exchange()})), once);
    pugi::xml_document xml;
    parseDocument(xml, once);
    const auto forms = xml.first_element_by_path("DATA/RKO0010/CONTENTS");
    // With no share statement in the starting document, the new statement ends the forms, so the
    // last child is the one to read.
    const auto statement = forms.last_child();
    EXPECT_STREQ(statement.attribute("id").value(), "KOC050-RELIEF-1");
    // Only the ids the header holds are referenced.
    EXPECT_EQ(countNamed(statement.child("KOC050-1"), "EEC00050") + countNamed(statement.child("KOC050-1"), "EEC00060"), 0u);
    EXPECT_STREQ(statement.first_element_by_path("KOC050-1/EEC00000/EEC00040").attribute("IDREF").value(), "NOZEISHA_NM");
    EXPECT_EQ(atReliefPaper2026(statement, "KOC050-2/EEE00000/EEE00480/EEE00490/EEE00590/EEE00610/EEE00616"), "0");
    EXPECT_EQ(atReliefPaper2026(statement, "KOC050-2/EEE00000/EEE00480/EEE00490/EEE00500/EEE00520/EEE00526"), "1000000");
    EXPECT_EQ(atReliefPaper2026(statement, "KOC050-3/EEF00000/EEF00010/EEF00020/EEF00030/EEF00050"), "Texto old_seller_name");
    EXPECT_EQ(atReliefPaper2026(statement, "KOC050-3/EEF00000/EEF00010/EEF00150"), "5000000");
    EXPECT_EQ(atReliefPaper2026(statement, "KOC050-3/EEF00000/EEF00370/EEF00380/EEF00386"), "4000000");
    const auto received = statement.child("KOC050-4");
    EXPECT_EQ(atReliefPaper2026(received, "EEI00000/EEI00010/EEI00030"), "土地");
    EXPECT_EQ(atReliefPaper2026(received, "EEI00000/EEI00090/EEI00100/EEI00150"), "9000000");
    EXPECT_EQ(atReliefPaper2026(received, "EEJ00000/EEJ00010/EEJ00024/EEJ00027/EEJ00028"), "58");
    // Of these two branches just the first is written for this exchange. The nodes themselves are
    // tested, as reading their text could not tell an absent branch from an empty one.
    EXPECT_TRUE(received.first_element_by_path("EEJ00000/EEJ00010/EEJ00100"));
    EXPECT_FALSE(received.first_element_by_path("EEJ00000/EEJ00160"));
    std::string listed;
    for (const auto& li : xml.select_nodes("//FORM_SEC//rdf:Description")) listed += li.node().attribute("about").value();
    EXPECT_EQ(listed, "#KOA020-LAB#KOA110-LAB#KOC050-RELIEF-1");
}

// Each case alters one thing in a valid exchange, so the message can be traced to that change.
// Blank text counts as missing, and an amount given as text is refused like a negative one.
TEST(ReliefPaper2026, Refusals) {
    const std::string identification =
        "Complete a identificação e os detalhes reais dos imóveis antes de gerar os espelhos.";
    const std::vector<std::pair<std::function<void(Json&)>, std::string>> cases = {
        {[](Json& r) { r["new_seller_name"] = "   "; }, identification},
        {[](Json& r) { r.erase("new_area_m2"); }, identification},
        {[](Json& r) { r["old_fiscal_acquisition_cost"] = -1; },
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
        {[](Json& r) { r["receipts"][0]["amount"] = "1000000"; },
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
        {[](Json& r) {
             // Four receipts of 250000 keep the total at 1000000, the amount of the accepted
             // single receipt, so the refusal is due to the number of rows: three fit.
             r["receipts"] = Json::array();
             for (int i = 0; i < 4; ++i) r["receipts"].push_back({{"date", "2026-04-01"}, {"amount", 250000}});
         },
         "O espelho comporta três recebimentos; agrupe os demais antes de gerá-lo."},
    };
    for (const auto& [change, message] : cases) {
        // Built anew for each case, since change edits the object in place.
        Json relief = exchange();
        change(relief);
        try {
            reliefs(returnDocument(), Json::array({relief}));
            ADD_FAILURE() << message;
        } catch (const core::FormatException& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

} // namespace
} // namespace etax::testing
