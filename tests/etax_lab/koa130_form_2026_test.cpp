/*
 * Checks the rental income statement that koa130Form2026 adds to a return document, along with the
 * figures it sets on the return's first sheet. Builders give a valid rental section with one
 * property, and tests patch in more rows, changed rents or faulty amounts. The result is parsed
 * and read element by element, while its raw text is kept so that it can be fed back in as input.
 * Totals in the section have to agree with their detail rows, so the two must be changed together.
 */
#include "etax_lab/koa130_form_2026.h"

#include <gtest/gtest.h>

#include "tests/etax_lab/calculator_test_support.h"
#include "tests/etax_lab/form_test_support.h"

namespace etax {
namespace {

using core::Json;
using testing::countNamed;
using testing::formatRefusal;
using testing::parseDocument;
using testing::patched;
using testing::returnDocument;
using testing::testIdentity;

// A single rent period covers the whole year, so an unpatched property brings in 12 x 80000 =
// 960000.
Json property(const std::string& id, const Json& patch = Json::object()) {
    return patched({{"id", id}, {"kind", "apartment"}, {"use", "residential"}, {"address", "Rua A 1"},
                    {"tenant_name", "Sato"}, {"tenant_address", "Rua A 1"}, {"contract_from", "2025-04"},
                    {"contract_to", "2027-03"}, {"rent_periods", {{{"months", 12}, {"monthly", 80000}}}}},
                   patch);
}

Json section(const Json& patch = Json::object()) {
    return patched({{"year", 2026}, {"documents_confirmed", true}, {"not_in_business_income", true},
                    {"properties", {property("p1")}}, {"expenses", Json::object()}},
                   patch);
}

Json depreciationRow(const std::string& id) {
    return {{"id", id}, {"name", "Prédio"}, {"normal", 100000}, {"deductible", 100000}, {"closing_book", 500000},
            {"cost", 1000000}, {"acquired", "2019-05-10"}};
}

// The whole amount is deductible by default. The amounts of the rows have to be reflected in the
// interest expense of the section that uses them.
Json interestRow(std::int64_t amount) {
    return {{"payee_name", "Banco"}, {"payee_address", "Tóquio"}, {"interest", amount}, {"deductible", amount},
            {"land_portion", 0}};
}

// A pugi::xml_document cannot be copied, so tests own this struct and write() fills it through a
// reference.
struct Written {
    std::string text;
    pugi::xml_document xml;
};

void write(Written& out, const Json& rental, const std::string& document = returnDocument()) {
    out.text = koa130Form2026(document, rental, testIdentity());
    parseDocument(out.xml, out.text);
}

TEST(Koa130Form2026, OnePropertyStatementAndFirstSheet) {
    Written w;
    write(w, section());
    const auto form = w.xml.select_node("//KOA130").node();
    ASSERT_TRUE(form);
    EXPECT_STREQ(form.attribute("VR").value(), "10.0");
    EXPECT_STREQ(form.attribute("id").value(), "KOA130-LAB");
    EXPECT_STREQ(form.attribute("softNM").value(), "Tolvek LAB");
    EXPECT_STREQ(form.parent().name(), "CONTENTS");
    // A missing sibling gives an empty name, so this says the statement is the last form in
    // CONTENTS.
    EXPECT_STREQ(form.next_sibling().name(), "");
    // Only the IDs the document holds are referenced.
    EXPECT_STREQ(w.xml.select_node("//KOA130-1/AKA00000").node().attribute("IDREF").value(), "NENBUN");
    EXPECT_TRUE(w.xml.select_node("//KOA130-1/AKB00000/AKB00020/AKB00040").node());
    EXPECT_FALSE(w.xml.select_node("//AKB00030").node());
    const auto sheet = w.xml.select_node("//KOA130-1").node();
    EXPECT_STREQ(sheet.first_element_by_path("AKF00000/AKF00010/gen:mm").text().get(), "1");
    // The period elements hold month and day alone, from 1 January to 31 December, with no era or
    // year.
    EXPECT_FALSE(sheet.first_element_by_path("AKF00000/AKF00010/gen:era"));
    EXPECT_STREQ(sheet.first_element_by_path("AKF00000/AKF00020/gen:dd").text().get(), "31");
    EXPECT_STREQ(sheet.first_element_by_path("AKG00000/AKG00020/AKG00030").text().get(), "960000");
    EXPECT_STREQ(sheet.first_element_by_path("AKG00000/AKG00020/AKG00080").text().get(), "960000");
    // This zero is written, unlike the zero line checked next, which is left out.
    EXPECT_STREQ(sheet.first_element_by_path("AKG00000/AKG00090/AKG00220").text().get(), "0");
    EXPECT_FALSE(sheet.first_element_by_path("AKG00000/AKG00090/AKG00100")); // zero left out
    const auto row = sheet.first_element_by_path("AKH00000/AKH00010");
    EXPECT_STREQ(row.first_element_by_path("AKH00020").text().get(), "アパート");
    // April 2025 is written with the year counted in its era: 2025 - 2018 = 7.
    EXPECT_STREQ(row.first_element_by_path("AKH00070/AKH00080/gen:yy").text().get(), "7");
    EXPECT_STREQ(row.first_element_by_path("AKH00070/AKH00080/gen:mm").text().get(), "4");
    EXPECT_STREQ(row.first_element_by_path("AKH00110/AKH00120/AKH00140").text().get(), "80000");
    EXPECT_STREQ(row.first_element_by_path("AKH00110/AKH00120/AKH00170").text().get(), "960000");
    EXPECT_STREQ(sheet.first_element_by_path("AKH00000/AKH00230/AKH00270").text().get(), "0");
    // The block for amounts carried from further sheets appears only when there are such sheets.
    EXPECT_FALSE(sheet.first_element_by_path("AKH00000/AKH00221"));
    // The second sheet carries only the unit count.
    const auto second = w.xml.select_node("//KOA130-2").node();
    EXPECT_STREQ(second.first_element_by_path("AKN00000/AKN00010/AKN00020/AKN00040").text().get(), "1");
    EXPECT_FALSE(second.first_element_by_path("AKK00000"));
    // The first sheet of the return.
    const auto firstSheet = w.xml.select_node("//KOA020-1/ABB00010").node();
    EXPECT_STREQ(firstSheet.child("ABB00050").text().get(), "960000");
    // Position is checked as well as value, because an inserted figure has to go between its
    // neighbours in form order instead of at the end of its group.
    EXPECT_STREQ(firstSheet.child("ABB00050").previous_sibling().name(), "ABB00020");
    EXPECT_STREQ(w.xml.select_node("//ABB00270/ABB00340").node().text().get(), "960000");
    EXPECT_STREQ(w.xml.select_node("//ABB00340").node().previous_sibling().name(), "ABB00280");
}

TEST(Koa130Form2026, RowsBeyondASheetGoOntoFurtherSheets) {
    Json many = Json::array();
    // With seven rows to a sheet, fifteen properties split into 7, 7 and 1.
    for (int i = 1; i <= 15; ++i) many.push_back(property("p" + std::to_string(i), {{"deposit_balance", 1000}}));
    Json deps = Json::array();
    for (int i = 1; i <= 8; ++i) deps.push_back(depreciationRow("d" + std::to_string(i)));
    Written w;
    // Interest of 6 is the sum of the three rows, 1 + 2 + 3. Two interest rows fit on a sheet, so
    // the third goes onto the second KOA130-2 along with the eighth depreciation row.
    write(w, section({{"properties", many},
                      {"depreciation_rows", deps},
                      {"interest_rows", {interestRow(1), interestRow(2), interestRow(3)}},
                      {"expenses", {{"interest", 6}}},
                      {"notes", "Nota & cia"}}));
    const auto sheets = w.xml.select_nodes("//KOA130-1");
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(countNamed(sheets[0].node(), "AKH00010"), 7u);
    EXPECT_EQ(countNamed(sheets[2].node(), "AKH00010"), 1u);
    const auto totals = sheets[0].node().first_element_by_path("AKH00000/AKH00221");
    EXPECT_STREQ(totals.child("AKH00222").text().get(), "次葉合計");
    // The first sheet carries the sum of the rows it could not hold: 15 - 7 = 8 properties at
    // 960000 each, and below that 8 deposits of 1000.
    EXPECT_STREQ(totals.child("AKH00223").text().get(), std::to_string(8 * 960000).c_str());
    EXPECT_STREQ(totals.child("AKH00224").text().get(), "0");
    EXPECT_STREQ(totals.child("AKH00226").text().get(), "8000");
    // Later sheets: the year reference and their rows only.
    const auto later = sheets[1].node();
    EXPECT_STREQ(later.first_child().name(), "AKA00000");
    EXPECT_FALSE(later.child("AKG00000"));
    EXPECT_FALSE(later.child("AKF00000"));
    const auto seconds = w.xml.select_nodes("//KOA130-2");
    ASSERT_EQ(seconds.size(), 2u);
    const auto first = seconds[0].node();
    EXPECT_EQ(countNamed(first, "AKK00010"), 7u);
    EXPECT_EQ(countNamed(first, "AKL00000"), 2u);
    // The carried amount is the one row on the next sheet, 100000, whereas the total after it
    // covers all eight rows, 800000.
    EXPECT_STREQ(first.first_element_by_path("AKK00000/AKK00211/AKK00213").text().get(), "100000");
    EXPECT_STREQ(first.first_element_by_path("AKK00000/AKK00220/AKK00260").text().get(), "800000");
    EXPECT_STREQ(first.first_element_by_path("AKK00000/AKK00010/AKK00050/gen:era").text().get(), "5");
    EXPECT_STREQ(first.first_element_by_path("AKQ00000").text().get(), "Nota & cia");
    EXPECT_STREQ(first.first_element_by_path("AKN00000/AKN00010/AKN00020/AKN00040").text().get(), "15");
    const auto next = seconds[1].node();
    EXPECT_EQ(countNamed(next, "AKK00010"), 1u);
    EXPECT_EQ(countNamed(next, "AKL00000"), 1u);
    // The unit counts and the notes belong to the whole statement, so they are not repeated on a
    // further sheet.
    EXPECT_FALSE(next.child("AKN00000"));
    EXPECT_FALSE(next.child("AKQ00000"));
}

TEST(Koa130Form2026, RentChangesCountsAndLoss) {
    Written w;
    // The amounts are set to end in a loss. Rent is 3 x 80000 + 9 x 85000 = 1005000 for p1 and
    // 960000 for each of the other three, 3885000 in all. Expenses are 400000 + 3500000 = 3900000,
    // which leaves -15000.
    write(w, section({{"properties",
                       {property("p1", {{"rent_periods", {{{"months", 3}, {"monthly", 80000}, {"until_month", 3}},
                                                          {{"months", 9}, {"monthly", 85000}}}}}),
                        property("p2", {{"kind", "parking"}, {"covered", true}, {"units", 3}}),
                        property("p3", {{"kind", "house"}, {"use", "non_residential"}}),
                        property("p4", {{"kind", "other"}})}},
                      {"expenses", {{"interest", 400000}, {"repairs", 3500000}}},
                      {"interest_rows", {{{"payee_name", "Banco"}, {"payee_address", "Tóquio"}, {"interest", 400000},
                                          {"deductible", 400000}, {"land_portion", 400000}}}}}));
    const auto row = w.xml.select_node("//AKH00010").node().child("AKH00110").child("AKH00120");
    // The first rent runs up to month 3, so the second one starts from month 3 + 1 = 4.
    EXPECT_STREQ(row.child("AKH00130").text().get(), "3月分まで");
    EXPECT_STREQ(row.child("AKH00140").text().get(), "80000");
    EXPECT_STREQ(row.child("AKH00150").text().get(), "4月分から");
    EXPECT_STREQ(row.child("AKH00160").text().get(), "85000");
    const auto counts = w.xml.select_node("//KOA130-2/AKN00000").node();
    // The parking property counts by its three units, not as one property.
    EXPECT_STREQ(counts.first_element_by_path("AKN00150/AKN00160").text().get(), "3");
    EXPECT_STREQ(counts.first_element_by_path("AKN00080/AKN00090/AKN00100").text().get(), "1");
    const auto statement = w.xml.select_node("//KOA130-1/AKG00000").node();
    EXPECT_EQ(std::string(statement.child("AKG00230").text().get()).front(), '-');
    // The full land interest of 400000 is written, although the loss is only 15000.
    EXPECT_STREQ(statement.child("AKG00260").text().get(), "400000");
}

TEST(Koa130Form2026, PlacementReplacesAnEarlierStatement) {
    // The old statement has another form after it, which shows whether the new one takes the same
    // place or is put at the end.
    const std::string before = returnDocument("<KOA130 VR=\"10.0\" id=\"KOA130-LAB\">old</KOA130>"
                                              "<KOB560 VR=\"1.0\" id=\"KOB560-LAB\"></KOB560>");
    Written w;
    write(w, section(), before);
    EXPECT_EQ(w.text.find(">old<"), std::string::npos);
    EXPECT_STREQ(w.xml.select_node("//KOA130").node().next_sibling().name(), "KOB560");
    EXPECT_EQ(w.xml.select_nodes("//KOA130").size(), 1u);
    // Written twice, the first sheet keeps one revenue and one offset element.
    Written again;
    // The output becomes the input of a second run, which has to replace the earlier figures
    // instead of adding another set.
    write(again, section(), w.text);
    EXPECT_EQ(again.xml.select_nodes("//ABB00050").size(), 1u);
    EXPECT_EQ(again.xml.select_nodes("//ABB00340").size(), 1u);
}

TEST(Koa130Form2026, Refusals) {
    struct Case {
        const char* name;
        Json rental;
        const char* message;
    };
    // The repair row of 90 falls short of the stated 100. In the other case the first rent is said
    // to last until month 12, which leaves no month in which the second could start.
    const Case cases[] = {
        {"repair rows that miss the repairs total",
         section({{"expenses", {{"repairs", 100}}},
                  {"repair_rows", {{{"payee_address", "a"}, {"payee_name", "b"}, {"description", "c"},
                                    {"date", "2026-03-01"}, {"amount", 90}, {"deductible", 90}}}}}),
         "O detalhe de reparos deve somar o total de 修繕費."},
        {"a rent change without its last month",
         section({{"properties", {property("p1", {{"rent_periods", {{{"months", 3}, {"monthly", 80000}, {"until_month", 12}},
                                                                    {{"months", 9}, {"monthly", 85000}}}}})}}}),
         "Reajuste de aluguel: informe até que mês vigorou o primeiro valor."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatRefusal([&] { koa130Form2026(returnDocument(), c.rental, testIdentity()); }), c.message);
    }
}

} // namespace
} // namespace etax
