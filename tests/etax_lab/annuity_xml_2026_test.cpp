/*
 * Feeds inherited annuity rows to the form generator and reads the resulting XML back with
 * pugixml. inherited() supplies a row that is complete for 2026, statements() parses the generated
 * text and at() reads a single element, so each test checks form names, ids and values by path.
 * The generator's last argument decides whether a row that needs the insurer's own document is
 * refused or passed over.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

#include "core/errors.h"
#include "core/json.h"
#include "etax_lab/annuity_xml_2026.h"
#include "tests/etax_lab/form_test_support.h"

namespace etax::testing {
namespace {

using core::Json;

// A twenty-year fixed annuity under the new rules, started in April 2024,
// whose right was valued at 10 % of the total.
Json inherited(std::int64_t valuation = 240000, const char* law = "new") {
    // Start in 2024, a term of 240 months and a total of 2,400,000 are what the expected values
    // below derive from: third payment year, 20 years, and shares of the total.
    Json row = core::parseJson(R"({"kind":"inherited","inherited_right_confirmed":true,"certificate_confirmed":true,
        "gross":120000,"start_date":"2024-04-01","annuity_kind":"fixed","contract_total":2400000,
        "contract_premiums_total":2000000,"premium_payment_total":2400000,"premium_allocation_confirmed":true,
        "inherited_calculation":"contract","contract_terms_confirmed":true,"term_months":240,
        "payments":[{"date":"2026-04-01","months":12,"amount":120000}]})");
    row["inheritance_law"] = law;
    // Only a row under the new law carries a valuation; for "old" the argument is dropped, so the
    // 0 passed with it has no effect.
    if (std::string(law) == "new") row["inheritance_valuation"] = valuation;
    return row;
}

// The generator may return several forms side by side, so a root element is put around them to
// make one document. The returned node points into xml, which must outlive it; the local string
// need not, as load_buffer copies it.
pugi::xml_node statements(pugi::xml_document& xml, const std::string& text) {
    const std::string wrapped = "<X>" + text + "</X>";
    const auto parsed = xml.load_buffer(wrapped.data(), wrapped.size());
    EXPECT_TRUE(parsed) << parsed.description();
    return xml.child("X");
}

// A path that finds nothing gives a null node and hence an empty string, so a missing element
// fails the comparison instead of crashing.
std::string at(const pugi::xml_node& node, const char* path) { return node.first_element_by_path(path).child_value(); }

TEST(InheritedAnnuityForms2026, NoInheritedRowsNoStatement) {
    Json publicPension = inherited();
    publicPension["kind"] = "public";
    Json settled = inherited();
    settled["settlement_before_start"] = true;
    // Neither row counts: one is of another kind, the other was settled before the annuity began.
    // The result is then an empty string, not an empty form.
    EXPECT_EQ(inheritedAnnuityForms2026(Json::array({publicPension, settled}), testIdentity(), false), "");
}

// A right valued at half the total or less is the special case: its own
// codes and the whole payment taxed; above half the ordinary percent table.
TEST(InheritedAnnuityForms2026, ValuationShareDecidesTheCase) {
    struct Case {
        std::int64_t valuation;
        const char* share;
        const char* percent;
        bool special;
    };
    // The shares are valuation over total, in percent with two decimals: 1,037,040 / 2,400,000 is
    // 43.21, 1,277,040 is 53.21, and 240 is 0.01.
    for (const Case& c : {Case{1037040, "43.21", "100", true}, Case{1277040, "53.21", "45", false},
                          Case{240, "0.01", "100", true}}) {
        SCOPED_TRACE(c.share);
        pugi::xml_document xml;
        const auto all = statements(xml, inheritedAnnuityForms2026(Json::array({inherited(c.valuation)}), testIdentity(), false));
        const auto form = all.child("KOB890");
        ASSERT_TRUE(form);
        EXPECT_STREQ(form.attribute("id").value(), "KOB890-LAB-1");
        EXPECT_EQ(at(form, "KOB890-1/IMB00000/IMB00060"), c.share);
        EXPECT_EQ(at(form, "KOB890-1/IMC00000/IMC00010"), c.percent);
        // Each case must fill its own group and leave the other out, hence the paired checks.
        EXPECT_EQ(static_cast<bool>(form.first_element_by_path("KOB890-1/IMD00000/IMD00120")), c.special);
        EXPECT_EQ(static_cast<bool>(form.first_element_by_path("KOB890-1/IMD00000/IMD00010")), !c.special);
        EXPECT_EQ(static_cast<bool>(form.first_element_by_path("KOB890-2/IMF00000/IMF00050")), c.special);
        EXPECT_EQ(static_cast<bool>(form.first_element_by_path("KOB890-2/IMF00000/IMF00010")), !c.special);
        // Started in 2024: the third year of payments, two elapsed.
        const char* group = c.special ? "KOB890-1/IMD00000/IMD00120" : "KOB890-1/IMD00000/IMD00010";
        EXPECT_EQ(at(form.first_element_by_path(group), c.special ? "IMD00140" : "IMD00030"), "3");
        EXPECT_EQ(at(form, "KOB890-2/IME00000/IME00010"), "20");
    }
}

TEST(InheritedAnnuityForms2026, NewLawFirstOneCounterOverBothForms) {
    pugi::xml_document xml;
    // The old-law row is passed first on purpose: the new-law form still comes out first, and the
    // number in the id runs on from KOB890 to KOB900.
    const auto all = statements(xml, inheritedAnnuityForms2026(Json::array({inherited(0, "old"), inherited()}),
                                                                testIdentity(), false));
    const auto first = all.first_child();
    EXPECT_STREQ(first.name(), "KOB890");
    EXPECT_STREQ(first.attribute("id").value(), "KOB890-LAB-1");
    const auto second = first.next_sibling();
    EXPECT_STREQ(second.name(), "KOB900");
    EXPECT_STREQ(second.attribute("id").value(), "KOB900-LAB-2");
    EXPECT_STREQ(second.attribute("VR").value(), "2.0");
    // Old law, twenty years: the whole total, and the units in steps of five.
    EXPECT_EQ(at(second, "KOB900-1/INC00000/INC00010"), "100");
    EXPECT_EQ(at(second, "KOB900-2/INF00000/INF00010/INF00030/INF00050"), "5");
    // Year 8 of the Reiwa era is 2026. pugixml treats the prefix as part of the name, so it needs
    // no namespace declaration in the wrapper.
    EXPECT_EQ(at(second, "KOB900-1/IND00000/IND00010/gen:yy"), "8");
}

TEST(InheritedAnnuityForms2026, InsurerCertifiedSplitOnlyOnPaper) {
    Json row = inherited();
    row["inherited_calculation"] = "insurer_certificate";
    row["insurer_tax_split_confirmed"] = true;
    row["certified_taxable_payment"] = 10000;
    row["certified_attributable_premiums"] = 8000;
    try {
        // The same row is accepted with true and yields no statement; only false turns it into a
        // refusal.
        EXPECT_EQ(inheritedAnnuityForms2026(Json::array({row}), testIdentity(), true), "");
        inheritedAnnuityForms2026(Json::array({row}), testIdentity(), false);
        ADD_FAILURE() << "accepted";
    } catch (const core::FormatException& e) {
        EXPECT_EQ(e.message(), "A discriminação excepcional da seguradora requer o demonstrativo completo antes da "
                               "geração XML/XTX. O cálculo anual não substitui esse documento.");
    }
}

} // namespace
} // namespace etax::testing
