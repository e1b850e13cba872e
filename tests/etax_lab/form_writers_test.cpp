/*
 * Checks the XML text that the form writers produce, mostly by looking for exact fragments and,
 * where nesting matters, by parsing the result and comparing element paths. The inputs come from
 * small builders (assessment, capitalValues, disposalYear), which the tests copy and alter for one
 * condition at a time. Refusals are compared as text through refusalOf. Fragments pin values,
 * escaping and sibling order, while paths pin the parents, so a change of the form tree shows up
 * in the second kind of check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "etax_lab/extended_xml_2026.h"
#include "etax_lab/koc020_xml_writer.h"
#include "etax_lab/loss_xml_writer.h"
#include "tests/etax_lab/engine_refusal.h"
#include "tests/etax_lab/xml_writer_support.h"

namespace etax {
namespace {

using core::Json;
using testing::refusalOf;

SyntheticIdentity identityFormWriters() { return SyntheticIdentity::parse(testing::identityInput()); }

// Relies on split returning one part more than the separators it finds: two occurrences give three
// parts and a count of 2.
std::size_t count(const std::string& doc, const std::string& piece) { return core::split(doc, piece).size() - 1; }
bool has(const std::string& doc, const std::string& piece) { return doc.find(piece) != std::string::npos; }

// The short-term loss is already offset here: 800,000 - 300,000 leaves a long_net of 500,000, and
// a deduction of the same amount brings long_income to 0.
Json assessment() {
    return {{"short_gain", -300000}, {"long_gain", 800000}, {"short_net", 0},       {"long_net", 500000},
            {"short_deduction", 0},  {"long_deduction", 500000}, {"short_income", 0}, {"long_income", 0}};
}

// Only the long-term amount varies. total_income stays at -900,000 whatever is passed, so the
// fixture is not a consistent calculation and the writers must copy the total, not add it up.
Json capitalValues(std::int64_t longAfter) {
    return {{"ordinary_before_capital_offset", -900000}, {"ordinary_after_capital_offset", -900000},
            {"capital_short_after_offset", 0},            {"capital_long_after_offset", longAfter},
            {"total_income", -900000}};
}

// Wraps a form so that pugixml sees one root.
void parseForm(pugi::xml_document& xml, const std::string& form) {
    // The fourth pages come as KOA020-4 followed by KOA020-5, two siblings without a common
    // parent. Because of the wrapper, the expected paths start with "F/".
    testing::parseDocument(xml, "<F xmlns:gen=\"g\">" + form + "</F>");
}

TEST(CapitalFormsTest, HalfOfTheLongTermAndTreeOrder) {
    // Half of a gain is rounded down, so 7 gives 3. A loss is not halved: -7 stays -7. Both
    // writers must agree on this, or the two forms of one return would contradict each other.
    for (const auto& [longAfter, half] : std::vector<std::pair<std::int64_t, std::string>>{
             {7, "3"}, {-7, "-7"}, {0, "0"}}) {
        const std::string form = writeCapitalOffsetForm(assessment(), capitalValues(longAfter), identityFormWriters());
        EXPECT_TRUE(has(form, "<ARD00780>" + half + "</ARD00780>")) << longAfter;
        const std::string pages = writeCapitalFourthPages(assessment(), capitalValues(longAfter), "");
        EXPECT_TRUE(has(pages, "<ABN01470>" + half + "</ABN01470>")) << longAfter;
    }
    const std::string form = writeCapitalOffsetForm(assessment(), capitalValues(7), identityFormWriters());
    // The identity's name contains an ampersand, so this prefix also proves that attribute values
    // are escaped.
    EXPECT_TRUE(core::startsWith(form, "<KOA080 VR=\"5.0\" id=\"KOA080-LAB\" softNM=\"Tolvek LAB\" sakuseiNM=\"Sato "
                                       "&amp; Filhos\" sakuseiDay=\"2027-03-15\"><ARA00010 IDREF=\"NENBUN\"/>"
                                       "<ARA00020 IDREF=\"NOZEISHA_NM\"/><ARB00000><ARB00010>-900000</ARB00010>"));
    // ARD00810 holds total_income as given: the three amounts before it would add up to -899,997.
    EXPECT_TRUE(has(form, "<ARD00700><ARD00710>-900000</ARD00710><ARD00740>0</ARD00740><ARD00780>3</ARD00780>"
                          "<ARD00810>-900000</ARD00810></ARD00700></ARD00000></KOA080>"));
    // Fields that share a group must be written inside one element. A second ARC00000 would mean
    // that the writer reopened the group for a later field.
    EXPECT_EQ(count(form, "<ARC00000>"), 1u);
    pugi::xml_document xml;
    parseForm(xml, form);
    EXPECT_EQ(testing::pathOf(xml, "ARC00510"), "F/KOA080/ARC00000/ARC00450/ARC00490/ARC00500/ARC00510");

    const std::string pages = writeCapitalFourthPages(assessment(), capitalValues(7), "");
    // The short-term loss keeps its sign in ABN00200 and ABN00860, while ABN00360 and ABN00890
    // below expect 300,000 without a sign.
    EXPECT_TRUE(has(pages, "<ABN00200>-300000</ABN00200>"));
    EXPECT_TRUE(has(pages, "<ABN00860>-300000</ABN00860>"));
    EXPECT_TRUE(has(pages, "<ABN00360>300000</ABN00360>"));
    EXPECT_TRUE(has(pages, "<ABN00890>300000</ABN00890>"));
    // The closing tag in front pins the order: ABN01520 follows the ABN01370 group directly and is
    // the last field of its page.
    EXPECT_TRUE(has(pages, "</ABN01370><ABN01520>-900000</ABN01520></ABN00780></ABN00000></KOA020-4>"));
    EXPECT_TRUE(core::endsWith(pages, "<ABP00000><ABP00310><ABP01200><ABP01445>-900000</ABP01445></ABP01200>"
                                      "</ABP00310></ABP00000></KOA020-5>"));
    parseForm(xml, pages);
    EXPECT_EQ(testing::pathOf(xml, "ABN01010"),
              "F/KOA020-4/ABN00000/ABN00780/ABN00910/ABN00940/ABN00950/ABN00990/ABN01010");
    // Absent amounts are refused and not written as 0.
    EXPECT_EQ(refusalOf([] { writeCapitalFourthPages(assessment(), Json::object(), ""); }), testing::moneyRefused);
}

TEST(CapitalFormsTest, HeaderReferencesOnlyToPresentTargets) {
    // Without the completed header the return kind and the kana name are
    // absent: no reference may point at them.
    const std::string bare = writeCapitalFourthPages(assessment(), capitalValues(0), "<NENBUN ID=\"NENBUN\"/>");
    EXPECT_FALSE(has(bare, "SHINKOKU_KBN"));
    EXPECT_FALSE(has(bare, "NOZEISHA_NM_KN"));
    // The third argument is searched for IDs, and the element names X and Y show that the name of
    // the element carrying the ID does not matter.
    const std::string full = writeCapitalFourthPages(
        assessment(), capitalValues(0), "<X ID=\"SHINKOKU_KBN\"/><Y ID=\"NOZEISHA_NM_KN\"/>");
    // Only the return kind and the kana name depend on the text passed in. The references to
    // NENBUN, NOZEISHA_ADR and NOZEISHA_NM are written although that text holds none of these IDs,
    // so the caller's header must supply them.
    EXPECT_TRUE(has(full, "<ABM00000><ABM00010 IDREF=\"NENBUN\"/><ABM00020 IDREF=\"SHINKOKU_KBN\"/><ABM00030><ABM00040>"
                          "<ABM00060 IDREF=\"NOZEISHA_ADR\"/></ABM00040><ABM00070 IDREF=\"NOZEISHA_NM_KN\"/>"
                          "<ABM00080 IDREF=\"NOZEISHA_NM\"/></ABM00030></ABM00000>"));
    EXPECT_TRUE(has(full, "<ABO00000><ABO00010 IDREF=\"NENBUN\"/><ABO00020 IDREF=\"SHINKOKU_KBN\"/></ABO00000>"));
}

TEST(ExtendedRowsTest, YearsReceiptsAndPages) {
    struct Case {
        const char* date;
        std::string xml;
    };
    // Eras change on a day, not at a new year: 2019-04-30 is year 2019 - 1988 = 31 of era 4 and
    // the next day is year 1 of era 5. The first year of an era counts as 1, so 2026 - 2018 gives
    // 8. The last two rows pin the earliest accepted day and the refusal of the day before.
    const std::vector<Case> cases{
        {"2019-04-30", "<IMB00010><gen:era>4</gen:era><gen:yy>31</gen:yy></IMB00010>"},
        {"2019-05-01", "<IMB00010><gen:era>5</gen:era><gen:yy>1</gen:yy></IMB00010>"},
        {"1989-01-07", "<IMB00010><gen:era>3</gen:era><gen:yy>64</gen:yy></IMB00010>"},
        {"2026-03-15", "<IMB00010><gen:era>5</gen:era><gen:yy>8</gen:yy></IMB00010>"},
        {"1912-07-30", "<IMB00010><gen:era>2</gen:era><gen:yy>1</gen:yy></IMB00010>"},
        {"1868-01-25", "<IMB00010><gen:era>1</gen:era><gen:yy>1</gen:yy></IMB00010>"},
        {"1868-01-24", "Ano da pensão fora das eras oficiais implementadas."},
    };
    for (const auto& c : cases) {
        const auto refusal = refusalOf([&] { annuityYearXml("IMB00010", c.date); });
        // A valid date is converted a second time here, because refusalOf reports only whether the
        // first call threw. For the refused date the message itself is compared with the expected
        // text.
        EXPECT_EQ(refusal == testing::accepted ? annuityYearXml("IMB00010", c.date) : refusal, c.xml) << c.date;
    }

    // The first receipt was compensated by more than was paid, the second by less, so the pair
    // shows the cap at work in both the rows and the sums.
    const Json receipts = Json::array({{{"provider", "Farmácia & Cia"}, {"product", "X"}, {"paid", 3000}, {"compensated", 5000}},
                                       {{"provider", "F"}, {"product", "Y"}, {"paid", 3000}, {"compensated", 1000}}});
    EXPECT_EQ(receiptRowXml(receipts[0], "KMD"), "<KMD00010><KMD00020>Farmácia &amp; Cia</KMD00020><KMD00030>X"
                                                 "</KMD00030><KMD00040>3000</KMD00040><KMD00050>3000</KMD00050></KMD00010>");
    EXPECT_TRUE(has(receiptRowXml(receipts[1], "KNC"), "<KNC00050>1000</KNC00050>"));
    EXPECT_EQ(receiptsPaid(receipts), 6000);
    // The compensation of a receipt counts up to what was paid for it: min(5000, 3000) + min(1000,
    // 3000) = 4000. Summing first and capping afterwards would give 6000.
    EXPECT_EQ(receiptsCounted(receipts), 4000);
    Json negative = receipts;
    negative[1]["compensated"] = -1;
    EXPECT_EQ(refusalOf([&] { receiptsCounted(negative); }), testing::moneyRefused);
    // The limit is checked on the amount as entered. Capping it to the 3,000 paid beforehand would
    // hide the excess.
    negative[1]["compensated"] = 1000000000000000;
    EXPECT_EQ(refusalOf([&] { receiptsCounted(negative); }), testing::moneyLimit);

    // The public pension and the one settled before its start get no statement. The new-law record
    // comes first in the result although it is last in the input.
    const Json pensions = Json::array({{{"kind", "inherited"}, {"inheritance_law", "old"}, {"id", 1}},
                                       {{"kind", "inherited"}, {"settlement_before_start", true}, {"id", 2}},
                                       {{"kind", "public"}, {"id", 3}},
                                       {{"kind", "inherited"}, {"inheritance_law", "new"}, {"id", 4}}});
    const Json selected = annuityStatementRecords(pensions);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0]["id"], 4);
    EXPECT_EQ(selected[1]["id"], 1);

    EXPECT_EQ(extendedFormAttributes("KOB575-LAB-1", identityFormWriters()),
              "VR=\"6.0\" id=\"KOB575-LAB-1\" softNM=\"Tolvek LAB\" sakuseiNM=\"Sato &amp; Filhos\" "
              "sakuseiDay=\"2027-03-15\"");
    // The return kind is referred to by ABC00015; ABC00020 is a group.
    EXPECT_EQ(casualtyPage("<ABH00340/>", "<S ID=\"SHINKOKU_KBN\">1</S>"),
              "<KOA020-2><ABC00000><ABC00010 IDREF=\"NENBUN\"/><ABC00015 "
              "IDREF=\"SHINKOKU_KBN\"/></ABC00000><ABH00000><ABH00340/></ABH00000>"
              "</KOA020-2>");
    // Without the completed header the reference would point nowhere.
    EXPECT_EQ(casualtyPage("<ABH00340/>", "<NENBUN ID=\"NENBUN\"/>"),
              "<KOA020-2><ABC00000><ABC00010 IDREF=\"NENBUN\"/></ABC00000><ABH00000><ABH00340/></ABH00000>"
              "</KOA020-2>");
}

// One sold asset used 80 % for business and one scrapped asset used entirely for it. The amounts
// of the sale have to fit together: business_basis is 80 % of 500,000, the receipts add up to the
// proceeds with nothing receivable, and the expense rows add up to expenses. A test that changes
// one side must keep these sums.
Json disposalYear() {
    return core::parseJson(R"({"year": 2026, "rows": [{"asset_id": "A1", "confirmed": true, "ordinary_tangible_scope": true,
      "acquired": "2019-07-01", "sold": "2026-02-10", "business_percent": 80, "cost": 2000000,
      "unamortized_basis": 500000, "business_basis_confirmed": true, "private_use_exempt": true,
      "business_basis": 400000, "kind": "sale", "proceeds": 1500000, "expenses_excluded_from_business": true,
      "proceeds_excluded_from_business": true, "expenses": 50000, "name": "Caminhão", "asset_kind": "車両運搬具",
      "location": "Hamamatsu", "buyer_name": "Comprador & Filho", "buyer_address": "Shizuoka",
      "seller_name": "Concessionária", "seller_address": "Nagoya", "contract_date": "2026-02-01",
      "transaction_documents_confirmed": true, "receipts": [{"id": "r1", "date": "2026-02-10", "amount": 1500000}],
      "receivable": 0, "expense_rows": [{"id": "e1", "kind": "仲介", "payee": "Corretora", "address": "Tokyo",
      "date": "2026-02-10", "amount": 50000}]},
      {"asset_id": "B2", "confirmed": true, "ordinary_tangible_scope": true, "acquired": "2024-04-01",
      "sold": "2026-09-30", "business_percent": 100, "cost": 600000, "unamortized_basis": 350000, "kind": "scrap",
      "loss_documented": true, "compensation_kind": "property_damage", "salvage": 20000, "compensation": 0,
      "loss_recorded_in_ledger": false}], "all_year_reviewed": true})");
}

TEST(Koc020WriterTest, PagesOfTheSoldAssets) {
    const std::string form = writeKoc020(disposalYear(), identityFormWriters(), true);
    EXPECT_TRUE(core::startsWith(form, "<KOC020 VR=\"8.0\" id=\"KOC020-LAB\" softNM=\"Tolvek LAB\""));
    // Two assets but one page: the scrapped one is not written to this form.
    EXPECT_EQ(count(form, "<KOC020-1>"), 1u);
    EXPECT_TRUE(has(form, "<EBD00040>事業80%・家事20%（日常生活用）</EBD00040>"));
    EXPECT_TRUE(has(form, "<EBB00050 IDREF=\"NOZEISHA_NM_KN\"/>"));
    // The expense is reduced to the business share: 80 % of 50,000.
    EXPECT_TRUE(has(form, "<EBF00070>40000</EBF00070>"));
    EXPECT_FALSE(has(form, "<EBD00350>"));
    EXPECT_TRUE(has(form, "<EBG00200><EBG00280>"));
    pugi::xml_document xml;
    parseForm(xml, form);
    EXPECT_EQ(testing::pathOf(xml, "EBD00340"), "F/KOC020/KOC020-1/EBD00000/EBD00200/EBD00310/EBD00320/EBD00340");
    EXPECT_EQ(testing::pathOf(xml, "EBG00350"), "F/KOC020/KOC020-1/EBG00000/EBG00200/EBG00280/EBG00350");
    EXPECT_EQ(testing::pathOf(xml, "EBE00250"), "F/KOC020/KOC020-1/EBE00000/EBE00200/EBE00230/EBE00250");

    // With the flag false, the writer leaves out the references to the kana name and the
    // occupation, as their targets would be absent from the header.
    const std::string bare = writeKoc020(disposalYear(), identityFormWriters(), false);
    EXPECT_FALSE(has(bare, "NOZEISHA_NM_KN"));
    EXPECT_FALSE(has(bare, "SHOKUGYO"));

    Json scrapOnly = disposalYear();
    scrapOnly["rows"].erase(0);
    // A year without a sale gives an empty text, not an empty form.
    EXPECT_EQ(writeKoc020(scrapOnly, identityFormWriters(), true), "");
}

TEST(Koc020WriterTest, ContinuationPagesPastThreeRows) {
    Json year = disposalYear();
    // This refers into year, so the edits below reach the document passed to the writer. Adding or
    // erasing entries of rows while it is in use would leave it dangling.
    Json& sale = year["rows"][0];
    sale["receipts"] = Json::array();
    for (int i = 0; i < 4; ++i) {
        // Four receipts of 375,000 still add up to the proceeds of 1,500,000.
        sale["receipts"].push_back({{"id", "r" + std::to_string(i)}, {"date", "2026-02-10"}, {"amount", 375000}});
    }
    const std::string four = writeKoc020(year, identityFormWriters(), false);
    // A page takes three receipts, so four need a second page. The single expense group stays on
    // the first page and is not repeated.
    EXPECT_EQ(count(four, "<KOC020-1>"), 2u);
    EXPECT_EQ(count(four, "<EBD00320>"), 4u);
    EXPECT_EQ(count(four, "<EBF00000>"), 1u);
    EXPECT_EQ(count(four, "<!-- Detail continuation; totals only on first asset page. -->"), 1u);

    sale["expense_rows"] = Json::array();
    for (int i = 0; i < 7; ++i) {
        // The first row takes 20,000 and the other six 5,000 each, which keeps the sum at the
        // 50,000 in expenses.
        sale["expense_rows"].push_back({{"id", "e" + std::to_string(i)}, {"kind", "仲介"}, {"payee", "P"},
                                        {"address", "A"}, {"date", "2026-02-10"}, {"amount", i == 0 ? 20000 : 5000}});
    }
    // The call is tried first so that a refusal is reported with its message and not as an
    // exception that ends the test.
    const auto refusal = refusalOf([&] { writeKoc020(year, identityFormWriters(), false); });
    if (refusal == testing::accepted) {
        const std::string seven = writeKoc020(year, identityFormWriters(), false);
        // The longer list decides the number of pages: seven expenses fill 3 + 3 + 1 rows, while
        // the four receipts end on the second page.
        EXPECT_EQ(count(seven, "<KOC020-1>"), 3u);
        EXPECT_EQ(count(seven, "<EBF00010>"), 7u);
    } else {
        ADD_FAILURE() << refusal;
    }
}

} // namespace
} // namespace etax
