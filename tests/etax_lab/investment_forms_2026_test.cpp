/*
 * Checks the investment forms that investmentForms2026 adds to a 2026 return document. Tests build
 * a JSON section of accounts, dividends and operations, pass it through forms() with the annual
 * figures, then reparse the resulting XML and read elements by path. The annual figures must agree
 * with what the section yields, so each test works out its carry-forward before it can look at the
 * layout. The remaining tests cover row limits, label length and the split into pages.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

#include "core/errors.h"
#include "core/json.h"
#include "etax_lab/investment_forms_2026.h"
#include "tests/etax_lab/form_test_support.h"

namespace etax::testing {
namespace {

using core::Json;

// A dividend with its confirmations in place and no debt interest, so the full gross amount counts
// against a loss.
Json dividend(const std::string& id, const std::string& payer, std::int64_t gross) {
    return {{"id", id},     {"year", 2026},   {"certificate_confirmed", true}, {"listed", true},
            {"separate_taxation", true}, {"payer", payer}, {"address", "Osaka"}, {"gross", gross}};
}

// A specified account sold at a loss of 200,000 against dividends of
// 150,000 less 20,000 of interest.
Json lossSection() {
    // Proceeds of 1,000,000 less a cost of 1,200,000 lose 200,000; dividends net of interest
    // absorb 130,000, which leaves 70,000 to carry forward. Tests that replace the dividends keep
    // the account and its loss of 200,000.
    return core::parseJson(R"({"confirmed":true,
        "accounts":[{"id":"a1","broker":"Corretora Alfa","address":"Tóquio","account_kind":"withholding",
                     "certificate_confirmed":true,"proceeds":1000000,"cost":1200000}],
        "dividends":[{"id":"d1","year":2026,"certificate_confirmed":true,"listed":true,"separate_taxation":true,
                      "payer":"Empresa Beta","address":"Osaka","gross":150000,"debt_interest":20000}]})");
}

// Both keys are written even when withholding is zero, because a missing key is refused, as
// AnnualFiguresMustAgree shows.
Json annual(std::int64_t carryForward, std::int64_t withholding = 0) {
    return {{"stock_carry_forward", carryForward}, {"stock_withholding", withholding}};
}

std::string forms(const Json& section, const Json& values, const std::string& doc = returnDocument()) {
    return investmentForms2026(doc, {{"investments", section}}, values, testIdentity());
}

// The caller supplies the document because a pugixml node is just a handle into it: xml must
// outlive the returned node. If the form is absent the node is null and tests as false.
pugi::xml_node form(pugi::xml_document& xml, const std::string& doc, const char* code) {
    parseDocument(xml, doc);
    return xml.first_element_by_path("DATA/RKO0010/CONTENTS").child(code);
}

// A path that leads nowhere gives an empty string, the same as an element without text, so this
// cannot prove that an element is absent. Tests for absence check the node itself or count
// elements.
std::string at(const pugi::xml_node& node, const char* path) { return node.first_element_by_path(path).child_value(); }

TEST(InvestmentForms2026, WithoutASharesSectionNothingChanges) {
    const std::string doc = returnDocument();
    // The nonzero annual figures show that they are not compared when there is no section. The
    // document must come back identical, character for character.
    EXPECT_EQ(investmentForms2026(doc, Json::object(), annual(5, 5), testIdentity()), doc);
}

TEST(InvestmentForms2026, LossAgainstDividendsAndTheAccount) {
    const std::string doc = forms(lossSection(), annual(70000));
    pugi::xml_document xml;
    const auto annex = form(xml, doc, "KOA090");
    ASSERT_TRUE(annex);
    // The annex goes before the business statement, the share statement at the end.
    EXPECT_STREQ(annex.next_sibling().name(), "KOA110");
    EXPECT_STREQ(xml.first_element_by_path("DATA/RKO0010/CONTENTS").last_child().name(), "KOC080");
    for (const char* path : {"KOA090-1/AHG00000/AHG00010/AHG00020", "KOA090-1/AHG00000/AHG00010/AHG00030",
                             "KOA090-1/AHG00000/AHG00010/AHG00040"}) {
        EXPECT_EQ(at(annex, path), "200000") << path;
    }
    // What remains of the loss after dividends: 200,000 - (150,000 - 20,000) = 70,000. The second
    // sheet must repeat it below.
    EXPECT_EQ(at(annex, "KOA090-1/AHG00000/AHG00180/AHG00190"), "70000");
    EXPECT_EQ(at(annex, "KOA090-1/AHG00000/AHG00050/AHG00060/AHG00070"), "配当・Empresa Beta");
    EXPECT_EQ(at(annex, "KOA090-1/AHG00000/AHG00050/AHG00060/AHG00090"), "20000");
    EXPECT_EQ(at(annex, "KOA090-2/AHH00000/AHH00190"), "70000");
    EXPECT_STREQ(annex.first_element_by_path("KOA090-1/AHE00000").attribute("IDREF").value(), "NENBUN");

    const auto statement = xml.first_element_by_path("DATA/RKO0010/CONTENTS/KOC080");
    const auto totals = statement.first_element_by_path("KOC080-1/EHD00000/EHD00190");
    std::vector<std::string> order;
    // Collecting the names of all the children checks their sequence and also that no other
    // element slips in between.
    for (const auto& child : totals.children()) order.push_back(child.name());
    EXPECT_EQ(order, (std::vector<std::string>{"EHD00200", "EHD00240", "EHD00300", "EHD00320"}));
    EXPECT_EQ(at(statement, "KOC080-2/EHQ00000/EHQ00010/EHQ00030/EHQ00040"), "Corretora Alfa");
    // The statement carries the loss with its minus sign, whereas the annex above shows the same
    // loss as a positive 200000.
    EXPECT_EQ(at(statement, "KOC080-2/EHQ00000/EHQ00010/EHQ00120"), "-200000");
    EXPECT_EQ(at(statement, "KOC080-2/EHQ00000/EHQ00140/EHQ00170"), "-200000");
}

TEST(InvestmentForms2026, AnnualFiguresMustAgree) {
    // The first case is one yen short on the carry-forward. The other two have it right and fail
    // on withholding alone: 1 instead of 0, then the key left out.
    for (const Json& values : {annual(69999), annual(70000, 1), Json{{"stock_carry_forward", 70000}}}) {
        try {
            forms(lossSection(), values);
            // Reached when no exception was thrown. It records the failure with the values used
            // and lets the loop go on to the next case.
            ADD_FAILURE() << values.dump();
        } catch (const core::FormatException& e) {
            EXPECT_EQ(e.message(), "Documentos de investimentos divergentes do cálculo anual.");
        }
    }
}

TEST(InvestmentForms2026, PayerRows) {
    struct Case {
        int payers;
        std::vector<std::string> labels;
    };
    // Five payers fill the five rows. With a sixth, the first four keep their rows and the fifth
    // row gathers the other two.
    for (const Case& c : {Case{5, {"配当・P1", "配当・P2", "配当・P3", "配当・P4", "配当・P5"}},
                          Case{6, {"配当・P1", "配当・P2", "配当・P3", "配当・P4", "配当・ほか2件"}}}) {
        Json section = lossSection();
        section["dividends"] = Json::array();
        for (int i = 1; i <= c.payers; ++i) {
            // The spaces around the name are deliberate: the expected labels have none, so the
            // form must trim the payer.
            section["dividends"].push_back(dividend("d" + std::to_string(i), " P" + std::to_string(i) + " ", 1000 * i));
        }
        pugi::xml_document xml;
        // Sum of 1,000 to 1,000 times the number of payers: 15,000 for five and 21,000 for six.
        // The carry-forward is then 185,000 or 179,000, and a wrong figure would be refused before
        // any row could be read.
        const std::int64_t dividends = 1000 * c.payers * (c.payers + 1) / 2;
        const auto annex = form(xml, forms(section, annual(200000 - dividends)), "KOA090");
        std::vector<std::string> labels;
        std::vector<std::string> gross;
        for (const auto& row : annex.select_nodes(".//AHG00060")) {
            labels.push_back(row.node().child_value("AHG00070"));
            gross.push_back(row.node().child_value("AHG00080"));
        }
        EXPECT_EQ(labels, c.labels);
        // The gathered row adds its payers together: 5,000 + 6,000 = 11,000.
        EXPECT_EQ(gross.back(), c.payers == 6 ? "11000" : "5000");
    }
}

// Thirty UTF-16 units end inside a character that takes two: the label
// keeps the whole characters before it.
TEST(InvestmentForms2026, LongPayerLabelsAreCutBetweenCharacters) {
    struct Case {
        std::string payer;
        std::string label;
    };
    const std::string a27(27, 'a');
    const std::string a26(26, 'a');
    // The prefix takes three units, leaving 27 for the name. In the third case 26 letters bring
    // the total to 29 and the two-unit character would make 31, so it is dropped; the b after it
    // is not pulled forward into the free unit. In the fourth the b fills unit 30 and the wide
    // character falls away whole.
    for (const Case& c : {Case{a27, "配当・" + a27}, Case{a27 + "b", "配当・" + a27}, Case{a26 + "𠮷b", "配当・" + a26},
                          Case{a26 + "b𠮷", "配当・" + a26 + "b"}}) {
        Json section = lossSection();
        section["dividends"] = Json::array({dividend("d1", c.payer, 1000)});
        pugi::xml_document xml;
        const auto annex = form(xml, forms(section, annual(199000)), "KOA090");
        EXPECT_EQ(at(annex, "KOA090-1/AHG00000/AHG00050/AHG00060/AHG00070"), c.label) << c.payer;
    }
}

TEST(InvestmentForms2026, SaleRowsAndPages) {
    Json section = Json{{"confirmed", true}, {"accounts", Json::array()}};
    Json accounts = Json::array();
    // Seven accounts, two more than a page holds, with a gain of 100 apiece.
    for (int i = 1; i <= 7; ++i) {
        accounts.push_back({{"id", "a" + std::to_string(i)}, {"broker", "Corretora"}, {"address", "Tóquio"},
                            {"account_kind", "simple"}, {"certificate_confirmed", true}, {"proceeds", 1000},
                            {"cost", 900}});
    }
    section["accounts"] = accounts;
    Json operations = core::parseJson(R"([
        {"id":"b1","type":"buy","class":"listed","nisa":false,"security":"ACME","records_confirmed":true,
         "quantity":3,"date":"2026-01-10","amount":1000}])");
    // Three sales of one share use up the three bought. The security is spelled with spaces around
    // it here but not in the purchase, so the names must be trimmed to match.
    for (int i = 1; i <= 3; ++i) {
        operations.push_back({{"id", "s" + std::to_string(i)}, {"type", "sell"}, {"class", "listed"}, {"nisa", false},
                              {"security", " ACME "}, {"records_confirmed", true}, {"quantity", 1},
                              {"date", "2026-05-0" + std::to_string(i)}, {"amount", 400},
                              {"counterparty", "Corretora"}, {"through_eligible_broker", true}});
    }
    section["operations"] = operations;
    pugi::xml_document xml;
    // The accounts gain 700 and the shares bought for 1,000 sell for 1,200, so there is no loss to
    // carry and the annual figure is zero.
    const auto statement = form(xml, forms(section, annual(0)), "KOC080");
    ASSERT_TRUE(statement);
    const auto first = statement.child("KOC080-2");
    const auto second = first.next_sibling("KOC080-2");
    ASSERT_TRUE(second);
    EXPECT_FALSE(second.next_sibling("KOC080-2"));
    EXPECT_EQ(countNamed(first, "EHQ00010"), 5u);
    EXPECT_EQ(countNamed(first, "EHE00110"), 3u);
    EXPECT_EQ(countNamed(second, "EHQ00010"), 2u);
    // Counts cannot be negative, so a zero sum means that none of the three elements appears on
    // the second page: totals and sale rows stay on the first.
    EXPECT_EQ(countNamed(second, "EHQ00140") + countNamed(second, "EHE00110") + countNamed(second, "EHR00000"), 0u);
    // The first page's total covers all seven accounts, 7 × 1,000, including the two listed on the
    // second page. The sales total after it is 3 × 400.
    EXPECT_EQ(at(first, "EHQ00000/EHQ00140/EHQ00150"), "7000");
    EXPECT_EQ(at(first, "EHR00000/EHR00050/EHR00060"), "1200");
    EXPECT_FALSE(first.first_element_by_path("EHR00000/EHR00010"));
    const auto sale = first.child("EHE00110");
    EXPECT_EQ(at(sale, "EHE00140"), "ACME");
    EXPECT_EQ(at(sale, "EHE00120/kubun_CD"), "2");
    // One purchase: the first and last acquisitions are the same date.
    EXPECT_EQ(countNamed(sale, "EHE00190"), 0u);
    EXPECT_EQ(countNamed(sale, "EHE00180"), 1u);
}

} // namespace
} // namespace etax::testing
