/*
 * Checks how catalog2026 fills the FORM_SEC list of a return document and which documents it
 * refuses. The first test reads the result back through listedForms; the second compares refusal
 * messages taken by formatRefusal.
 */
#include "etax_lab/asset_relief_paper.h"

#include <gtest/gtest.h>

#include "tests/etax_lab/calculator_test_support.h"
#include "tests/etax_lab/form_test_support.h"

namespace etax {
namespace {

using testing::formatRefusal;
using testing::parseDocument;
using testing::returnDocument;

// Reads the about value of each child of an li under FORM_SEC. Matching by local-name() finds li
// whatever its namespace prefix.
std::vector<std::string> listedForms(const std::string& text) {
    pugi::xml_document xml;
    parseDocument(xml, text);
    std::vector<std::string> out;
    for (const auto& li : xml.select_nodes("//FORM_SEC//*[local-name()='li']/*")) {
        out.emplace_back(li.node().attribute("about").value());
    }
    return out;
}

TEST(Catalog2026, ListsEveryFormInDocumentOrder) {
    const std::string text = catalog2026(
        returnDocument("<KOC050 id=\"KOC050-LAB-1\" VR=\"19.0\"></KOC050>"
                       "<KOC050\nVR=\"19.0\" softNM=\"x\" id=\"KOC050-LAB-2\"></KOC050><KOB560 VR=\"1.0\"></KOB560>"));
    // Attribute order and the line break inside the second KOC050 tag make no difference. KOB560
    // has no id and gets no entry.
    EXPECT_EQ(listedForms(text),
              (std::vector<std::string>{"#KOA020-LAB", "#KOA110-LAB", "#KOC050-LAB-1", "#KOC050-LAB-2"}));
    // Cataloguing twice must change nothing.
    EXPECT_EQ(catalog2026(text), text);
}

TEST(Catalog2026, Refusals) {
    const std::pair<std::string, const char*> cases[] = {
        {returnDocument("<KOB999 VR=\"1.0\" id=\"KOB999-LAB\"></KOB999>"), "FORM_SEC exige todos os formulários uma única vez."},
        {returnDocument("<KOC050 VR=\"19.0\" id=\"KOA110-LAB\"></KOC050>"), "ID RDF inválido, reservado ou duplicado."},
        {"<DATA><CATALOG></CATALOG><CONTENTS></CONTENTS></DATA>", "FORM_SEC exige todos os formulários uma única vez."},
        {"<DATA><CONTENTS></CONTENTS></DATA>", "FORM_SEC exige todos os formulários uma única vez."},
    };
    for (const auto& [document, message] : cases) {
        EXPECT_EQ(formatRefusal([&] { catalog2026(document); }), message) << document;
    }
}

} // namespace
} // namespace etax
