/*
 * Checks where the disposal step puts a transfer row in a tax return's XML. A stored
 * sale-and-scrap case supplies the disposals, fixed income figures stand beside it, and the step
 * edits a sample return whose second sheet differs from case to case. The result is parsed again,
 * so the assertions look at element order as well as values.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <sstream>
#include <string>

#include "core/json.h"
#include "etax_lab/combined_document_steps.h"
#include "tests/etax_lab/form_test_support.h"

namespace etax::testing {
namespace {

using core::Json;

Json saleAndScrap() {
    std::ifstream in(std::string(TOLVEK_SOURCE_DIR) + "/tests/cases/asset_disposal_2026_sale_and_scrap.json");
    std::stringstream text;
    text << in.rdbuf();
    return core::parseJson(text.str()).at("input");
}

// Takes the document by value, so the in-place edit stays away from the caller's string.
std::string withDisposals(std::string doc) {
    const Json business = Json::object();
    const Json base = {{"shiroiro", true}, {"loss_carryforward", 0}};
    const Json details = Json::object();
    const Json extra = {{"disposal_year", saleAndScrap()}};
    const Json sections = Json::object();
    // The figures agree with each other: 1870000 ordinary plus 130000 capital makes the 2000000
    // total. The 760000 long-term amount is what the test later expects on the first sheet.
    const Json values = {{"total_income", 2000000},           {"ordinary_before_capital_offset", 1870000},
                         {"capital_short_after_offset", 0},     {"capital_long_after_offset", 760000},
                         {"capital_income", 130000}};
    const CombinedInputs in{business, base, details, extra, sections, values, testIdentity(), true, true, true};
    writeLossAndDisposalForms(doc, in, false);
    return doc;
}

// The long-term sale gives one transfer row on the first second-sheet page;
// a return without a second sheet gets one to hold it.
TEST(CombinedDisposalForms, TransferRowsFindASecondSheet) {
    struct Case {
        const char* name;
        std::string page;
        const char* before; // the row's previous sibling
    };
    const Case cases[] = {
        {"after the income rows", "<KOA020-2><ABC00000/><ABD00000></ABD00000><ABH00000/></KOA020-2>", "ABD00000"},
        {"after the header", "<KOA020-2><ABC00000></ABC00000><ABH00000/></KOA020-2>", "ABC00000"},
        {"no second sheet: a new page with its header", "", "ABC00000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string doc = returnDocument();
        // The closing tag is 11 characters long, so the page lands directly after the first sheet.
        // An empty page inserts nothing, which leaves the step to create the sheet.
        doc.insert(doc.find("</KOA020-1>") + 11, c.page);
        pugi::xml_document xml;
        parseDocument(xml, withDisposals(doc));
        const auto returnForm = xml.first_element_by_path("DATA/RKO0010/CONTENTS/KOA020");
        // Exactly one sheet shows that an existing page was reused, not joined by a second.
        ASSERT_EQ(countNamed(returnForm, "KOA020-2"), 1u);
        const auto row = returnForm.child("KOA020-2").child("ABX00000");
        ASSERT_TRUE(row);
        EXPECT_STREQ(row.child_value("ABX00250"), "長期譲渡");
        EXPECT_STREQ(row.child_value("ABX00260"), "1200000");
        EXPECT_STREQ(row.previous_sibling().name(), c.before);
        EXPECT_STREQ(returnForm.first_element_by_path("KOA020-1/ABB00010/ABB00120/ABB00180").child_value(), "760000");
        EXPECT_STREQ(xml.first_element_by_path("DATA/RKO0010/CONTENTS").last_child().name(), "KOC020");
    }
}

} // namespace
} // namespace etax::testing
