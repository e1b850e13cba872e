/*
 * Runs extendedForms2026 on small return documents and checks which fields, rows and pages it
 * adds, replaces or refuses. A test takes an input document from returnDocument() or
 * documentWithSecondSheet(), sends it through extended() with amounts based on values() and the
 * sections under test, then parses the result and reads it by element path. The section builders
 * give input that is accepted as it stands, so a test changes only what it is about. Position
 * counts as much as content, which is why siblings and element counts are checked too. Refusals
 * are expected as a core::FormatException with an exact message.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

#include "core/errors.h"
#include "core/json.h"
#include "etax_lab/extended_xml_2026.h"
#include "tests/etax_lab/form_test_support.h"

namespace etax::testing {
namespace {

using core::Json;

// The fixed figures make a loss of 400,000: 500,000 before, nothing recoverable, 100,000 covered
// by insurance. Less a tenth of the 3,000,000 total income in values(), that leaves the 100,000
// given there as casualty_deduction. Only id and date vary, so two rows stand for two losses on
// different days.
Json casualty(const std::string& id, const std::string& date) {
    Json row = core::parseJson(R"({"asset_description":"Casa","cause":"disaster","asset_kind":"home",
        "not_business_or_stock":true,"ordinary_living_asset":true,"documents_confirmed":true,"owner":"self",
        "value_before":500000,"recoverable_value":0,"related_expenses":0,"insurance":100000})");
    row["id"] = id;
    row["date"] = date;
    return row;
}

// The ids r1, r2 and so on stay unique within a list. Equal amounts on each row let a page total
// be read as a row count: two rows make 2,000 paid and 200 compensated.
Json receipts(int count) {
    Json rows = Json::array();
    for (int i = 1; i <= count; ++i) {
        rows.push_back({{"id", "r" + std::to_string(i)}, {"provider", "Farmácia"}, {"product", "Xarope"},
                        {"paid", 1000}, {"compensated", 100}});
    }
    return rows;
}

Json selfMedication(int count) {
    return {{"health_action_kind", "vaccination"}, {"health_action_issuer", "Clínica"}, {"receipts", receipts(count)}};
}

// The medical amounts match receipts(19): 19,000 paid less 1,900 compensated less the 12,000
// threshold is 5,100. They are handed over as finished figures and do not follow the receipt count
// of a test.
Json values() {
    return core::parseJson(R"({"total_income":3000000,"casualty_deduction":100000,"medical_paid":19000,
        "medical_compensated":1900,"medical_deduction":5100})");
}

// A first sheet with the deduction group and a second sheet of one page.
std::string documentWithSecondSheet(const std::string& page = "<ABD00000></ABD00000>") {
    std::string doc = returnDocument("", "<ABB00420><ABB00440>0</ABB00440></ABB00420>");
    // 11 is the length of the closing tag, so the second sheet lands right behind the first as its
    // sibling. The tag has to be in the document, since the result of find is used unchecked.
    doc.insert(doc.find("</KOA020-1>") + 11, "<KOA020-2>" + page + "</KOA020-2>");
    return doc;
}

// The default is the electronic return, which refuses what only paper can carry; a test has to ask
// for paperOnly.
std::string extended(const std::string& doc, const Json& sections, bool paperOnly = false, const Json& v = values()) {
    return extendedForms2026(doc, sections, v, testIdentity(), false, paperOnly);
}

// The returned node is only a handle into the tree owned by xml, so the caller must keep that
// document alive while it reads the node or any text taken from it.
pugi::xml_node returnForm(pugi::xml_document& xml, const std::string& doc) {
    parseDocument(xml, doc);
    return xml.first_element_by_path("DATA/RKO0010/CONTENTS/KOA020");
}

TEST(ExtendedForms2026, OneCasualtyRowOnTheSecondSheet) {
    Json sections = {{"personal_casualties", Json::array({casualty("c1", "2026-03-03")})}};
    pugi::xml_document xml;
    const auto form = returnForm(xml, extended(documentWithSecondSheet(), sections));
    EXPECT_EQ(std::string(form.first_element_by_path("KOA020-1/ABB00420/ABB00430").child_value()), "100000");
    const auto row = form.first_element_by_path("KOA020-2/ABH00000/ABH00010");
    ASSERT_TRUE(row);
    EXPECT_STREQ(row.child_value("ABH00020"), "災害");
    // 2026 is year 8 of the Reiwa era. Month and day lose their leading zero: 03 in the input
    // becomes 3.
    EXPECT_STREQ(row.first_element_by_path("ABH00030/gen:yy").child_value(), "8");
    EXPECT_STREQ(row.first_element_by_path("ABH00030/gen:mm").child_value(), "3");
    EXPECT_STREQ(row.first_element_by_path("ABH00030/gen:dd").child_value(), "3");
    EXPECT_STREQ(row.child_value("ABH00060"), "100000");
}

TEST(ExtendedForms2026, FurtherCasualtyRowsOnlyOnPaper) {
    Json sections = {{"personal_casualties", Json::array({casualty("c1", "2026-03-03"), casualty("c2", "2026-09-09")})}};
    try {
        extended(documentWithSecondSheet(), sections);
        // Reached only when nothing was thrown. ADD_FAILURE records the failure without throwing,
        // so the paper half below still runs.
        ADD_FAILURE() << "accepted";
    } catch (const core::FormatException& e) {
        EXPECT_EQ(e.message(), "Sinistros com múltiplas datas: o espelho contém a discriminação; a continuação "
                               "eletrônica ainda não está mapeada.");
    }
    pugi::xml_document xml;
    const auto form = returnForm(xml, extended(documentWithSecondSheet(), sections, true));
    const auto first = form.child("KOA020-2");
    const auto second = first.next_sibling();
    ASSERT_STREQ(second.name(), "KOA020-2");
    // The month of c2 shows that the added page carries the second row and does not repeat the
    // March one.
    EXPECT_STREQ(second.first_element_by_path("ABH00000/ABH00010/ABH00030/gen:mm").child_value(), "9");
    EXPECT_STREQ(second.first_element_by_path("ABC00000/ABC00010").attribute("IDREF").value(), "NENBUN");
}

// The rows find their place whatever the first page holds; a return
// without a second sheet gets one instead of losing its rows.
TEST(ExtendedForms2026, CasualtyRowPlacement) {
    const Json sections = {{"personal_casualties", Json::array({casualty("c1", "2026-03-03")})}};
    struct Case {
        const char* name;
        std::string document;
        const char* before; // sibling that follows ABH00000, empty when last
    };
    const Case cases[] = {
        {"page ends", documentWithSecondSheet(), ""},
        {"before ABI rows", documentWithSecondSheet("<ABD00000></ABD00000><ABI00000></ABI00000>"), "ABI00000"},
        {"into an existing block", documentWithSecondSheet("<ABH00000><ABH00110></ABH00110></ABH00000>"), ""},
        {"no second sheet", returnDocument("", "<ABB00420><ABB00440>0</ABB00440></ABB00420>"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pugi::xml_document xml;
        const auto form = returnForm(xml, extended(c.document, sections));
        // Counted over the whole form: a block that is already there is filled and not doubled,
        // and a missing one is created once.
        ASSERT_EQ(countNamed(form, "ABH00000"), 1u);
        const auto block = form.child("KOA020-2").child("ABH00000");
        EXPECT_STREQ(block.first_child().name(), "ABH00010");
        // pugixml gives a null node with an empty name when no sibling follows, so "" in the table
        // means the block is the last element.
        EXPECT_STREQ(block.next_sibling().name(), c.before);
    }
}

TEST(ExtendedForms2026, PensionLines) {
    // The insert position is searched in the plain returnDocument() and reused on the longer text,
    // so it holds only while both are identical up to </ABB00010>. The inserted ABB00100 of 1 is a
    // stale amount that the first half expects to disappear.
    const std::string doc =
        returnDocument("", "<ABB00370>0</ABB00370><ABB00420><ABB00440>0</ABB00440></ABB00420>")
            .insert(returnDocument().find("</ABB00010>"), "<ABB00080>0</ABB00080><ABB00090><ABB00100>1</ABB00100></ABB00090>");
    Json v = values();
    v["private_pension_gross"] = 100000;
    v["private_pension_income"] = 40000;
    pugi::xml_document xml;
    auto sheet = returnForm(xml, extended(doc, Json::object(), false, v)).child("KOA020-1");
    // With private figures alone, the existing ABB00090 is reused: its old ABB00100 goes and
    // ABB00110 takes the private gross. The total in ABB01130 then equals the private income.
    EXPECT_EQ(countNamed(sheet, "ABB00090"), 1u);
    EXPECT_FALSE(sheet.first_element_by_path("ABB00010/ABB00090/ABB00100"));
    EXPECT_STREQ(sheet.first_element_by_path("ABB00010/ABB00090/ABB00110").child_value(), "100000");
    EXPECT_FALSE(sheet.first_element_by_path("ABB01050/ABB01060"));
    EXPECT_STREQ(sheet.first_element_by_path("ABB01050/ABB01100/ABB01120").child_value(), "40000");
    EXPECT_STREQ(sheet.first_element_by_path("ABB01050/ABB01130").child_value(), "40000");
    EXPECT_EQ(countNamed(sheet, "ABB00775"), 0u);

    v["pension_gross"] = 2400000;
    v["pension_income"] = 1300000;
    v["pension_withholding"] = 30000;
    v["pension_other_income"] = 0;
    pugi::xml_document both;
    sheet = returnForm(both, extended(doc, Json::object(), false, v)).child("KOA020-1");
    EXPECT_STREQ(sheet.first_element_by_path("ABB00010/ABB00090/ABB00100").child_value(), "2400000");
    // Public and private income add up here: 1,300,000 + 40,000.
    EXPECT_STREQ(sheet.first_element_by_path("ABB01050/ABB01130").child_value(), "1340000");
    // A zero is written out once the public pension keys are given, while the element was absent
    // without them.
    EXPECT_STREQ(sheet.first_element_by_path("ABB00770/ABB00775").child_value(), "0");
    EXPECT_STREQ(sheet.first_element_by_path("ABB00770/ABB00810").child_value(), "30000");
}

TEST(ExtendedForms2026, SelfMedicationPages) {
    struct Case {
        int receipts;
        std::size_t onStatement;
        std::vector<std::size_t> continued;
    };
    // Up to 18 receipts fit on the statement. Beyond that it keeps 17 and the rest goes to KOB575
    // pages of 25, so 43 splits into 17, 25 and 1.
    for (const Case& c : {Case{18, 18, {}}, Case{19, 17, {2}}, Case{43, 17, {25, 1}}}) {
        SCOPED_TRACE(c.receipts);
        pugi::xml_document xml;
        parseDocument(xml, extended(documentWithSecondSheet(), {{"self_medication", selfMedication(c.receipts)}}));
        const auto forms = xml.first_element_by_path("DATA/RKO0010/CONTENTS");
        const auto statement = forms.child("KOB570");
        EXPECT_STREQ(statement.previous_sibling().name(), "KOA110");
        EXPECT_EQ(countNamed(statement, "KMD00010"), c.onStatement);
        // The two carried-over totals exist exactly when there is a continuation page; both sides
        // of the comparison are booleans.
        EXPECT_EQ(countNamed(statement, "KMD00080") == 1, !c.continued.empty());
        EXPECT_EQ(countNamed(statement, "KMD00130") == 1, !c.continued.empty());
        std::size_t sheet = 0;
        for (auto page = statement.next_sibling("KOB575"); page; page = page.next_sibling("KOB575"), ++sheet) {
            // Stops the test before an unexpected extra page would index past the vector. Too few
            // pages are caught by the count after the loop.
            ASSERT_LT(sheet, c.continued.size());
            EXPECT_EQ(std::string(page.attribute("id").value()), "KOB575-LAB-" + std::to_string(sheet + 1));
            EXPECT_EQ(countNamed(page, "KNC00010"), c.continued[sheet]);
        }
        EXPECT_EQ(sheet, c.continued.size());
        if (c.receipts == 19) {
            // The statement repeats the sum of the continued rows only: 2 × 1,000 paid and 2 × 100
            // compensated.
            EXPECT_STREQ(statement.first_element_by_path("KMD00000/KMD00060/KMD00070/KMD00080/KMD00100").child_value(), "2000");
            EXPECT_STREQ(statement.first_element_by_path("KMD00000/KMD00060/KMD00120/KMD00130/KMD00150").child_value(), "200");
        }
        EXPECT_STREQ(xml.first_element_by_path("DATA/RKO0010/CONTENTS/KOA020/KOA020-1/ABB00420/ABB00435").child_value(), "1");
        // The catalogue lists every form in document order.
        std::string listed;
        for (const auto& li : xml.select_nodes("//FORM_SEC//rdf:Description")) listed += li.node().attribute("about").value();
        std::string expected = "#KOA020-LAB#KOA110-LAB#KOB570-LAB";
        for (std::size_t i = 1; i <= c.continued.size(); ++i) expected += "#KOB575-LAB-" + std::to_string(i);
        EXPECT_EQ(listed, expected);
    }
}

TEST(ExtendedForms2026, SelfMedicationNeedsAMeasureAndAnIssuer) {
    // An unknown measure, a blank issuer and an issuer that is a number all get the same message.
    // The number too must end in a FormatException, as no other type is caught here.
    for (const auto& [key, value] : std::vector<std::pair<const char*, Json>>{
             {"health_action_kind", "massage"}, {"health_action_issuer", "  "}, {"health_action_issuer", 7}}) {
        Json section = selfMedication(1);
        section[key] = value;
        try {
            extended(documentWithSecondSheet(), {{"self_medication", section}});
            ADD_FAILURE() << key;
        } catch (const core::FormatException& e) {
            EXPECT_EQ(e.message(), "Informe a medida preventiva e o emissor do comprovante.");
        }
    }
}

TEST(ExtendedForms2026, SalaryOnlyReturnPutsTheStatementBehindTheReturn) {
    std::string doc = documentWithSecondSheet();
    // Cuts the whole KOA110 element, 9 being the length of its closing tag. The statement
    // otherwise follows KOA110, so without it the place behind KOA020 has to be found.
    doc.erase(doc.find("<KOA110 "), doc.find("</KOA110>") + 9 - doc.find("<KOA110 "));
    pugi::xml_document xml;
    parseDocument(xml, extended(doc, {{"self_medication", selfMedication(1)}}));
    EXPECT_STREQ(xml.first_element_by_path("DATA/RKO0010/CONTENTS/KOA020").next_sibling().name(), "KOB570");
}

} // namespace
} // namespace etax::testing
