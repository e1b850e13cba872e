/*
 * Covers the blue-return (Aoiro) forms from the smallest piece up: placing codes in a sheet's
 * element tree, writing dates, building the balance sheet, and then converting a whole return. The
 * conversion tests start from a return document, pass it with business figures, details, extra
 * sections and computed values to aoiroForms2026, and parse the result to look at single elements.
 * Shared builders supply input that is consistent with itself, and a test patches just the part it
 * is about. The figures in the builders depend on one another, so changing one amount can upset
 * expectations in several tests.
 */
#include "etax_lab/koa120_xml_writer.h"

#include <gtest/gtest.h>

#include "etax_lab/koa130_form_2026.h"
#include "etax_lab/xml_text.h"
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

// Gives every code the same text, so the expected strings show placement and nothing else.
ElementMap fields(std::initializer_list<const char*> codes) {
    ElementMap m;
    for (const char* code : codes) m.set(code, field(code, "1"));
    return m;
}

TEST(AoiroTree, PlacesByTableAndBuildsRows) {
    // AMF00290 is passed first yet comes out last, and its four enclosing groups are opened
    // without being asked for. Order and nesting come from the sheet's table, not from the caller.
    EXPECT_EQ(aoiroTree("KOA210-1", fields({"AMF00290", "AMA00000"})),
              "<AMA00000>1</AMA00000><AMF00000><AMF00010><AMF00090><AMF00180><AMF00290>1</AMF00290></AMF00180>"
              "</AMF00090></AMF00010></AMF00000>");
    // With a group named, the tree starts at that group instead of the top of the sheet, which is
    // how a repeated row can be built on its own.
    EXPECT_EQ(aoiroTree("KOA210-2", fields({"AMF01390", "AMF01340"}), "AMF01330"),
              "<AMF01330><AMF01340>1</AMF01340><AMF01380><AMF01390>1</AMF01390></AMF01380></AMF01330>");
    // An empty map yields no text for a whole sheet, but a named group is still written as an
    // empty element.
    EXPECT_EQ(aoiroTree("KOA210-2", ElementMap{}), "");
    EXPECT_EQ(aoiroTree("KOA210-2", ElementMap{}, "AMF01330"), "<AMF01330></AMF01330>");
    // The two refusals differ: AMF01010 is refused for lying outside the requested group, while
    // AMF00100 has no place in the KOA220-1 table at all.
    EXPECT_EQ(formatRefusal([] { aoiroTree("KOA210-2", fields({"AMF01010"}), "AMF01330"); }),
              "Grupo oficial incorreto.");
    EXPECT_EQ(formatRefusal([] { aoiroTree("KOA220-1", fields({"AMF00100"})); }),
              "Campo Aoiro ausente no XSD oficial.");
}

TEST(AoiroTree, DatesKeepThePartsOfTheirType) {
    // The element code decides which parts of the date are written: all four, month and day, or
    // era, year and month. The year is counted within the era, so 2026 becomes 2026 - 2018 = 8 in
    // era 5. The two AMF01630 rows sit on either side of the era change: 30 April 2019 is year 31
    // of era 4, and the next day is year 1 of era 5. AMF01610 takes no date parts, so its element
    // stays empty.
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"AMG00010", "2026-12-31"},
         "<AMG00010><gen:era>5</gen:era><gen:yy>8</gen:yy><gen:mm>12</gen:mm><gen:dd>31</gen:dd></AMG00010>"},
        {{"AMG00050", "2026-01-01"}, "<AMG00050><gen:mm>1</gen:mm><gen:dd>1</gen:dd></AMG00050>"},
        {{"AMF01630", "2019-04-30"}, "<AMF01630><gen:era>4</gen:era><gen:yy>31</gen:yy><gen:mm>4</gen:mm></AMF01630>"},
        {{"AMF01630", "2019-05-01"}, "<AMF01630><gen:era>5</gen:era><gen:yy>1</gen:yy><gen:mm>5</gen:mm></AMF01630>"},
        {{"AMF01610", "2019-05-01"}, "<AMF01610></AMF01610>"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(aoiroDate(input.first, input.second), expected);
}

Json side(const Json& assets, const Json& liabilities, std::int64_t capital) {
    return {{"assets", assets}, {"liabilities", liabilities}, {"capital", capital}};
}

TEST(AoiroBalanceSheet, AccountsTotalsAndDates) {
    // Both sides balance. Opening: 300000 + 100000 = 400000 and 500000 - 100000 = 400000, so
    // negative capital is allowed. Closing: 900000 + 100000 = 1000000 and 200000 + 0 + 500000 plus
    // the year's result of 300000, the third argument, is also 1000000. The name loans is used on
    // both sides and must land in a different element for each.
    const Json balance = {{"opening", side({{"cash", 300000}, {"loans", 100000}}, {{"loans", 500000}}, -100000)},
                          {"closing", side({{"cash", 900000}, {"owner_drawings", 100000}},
                                           {{"accounts_payable", 200000}, {"owner_contribution", 0}}, 500000)}};
    pugi::xml_document xml;
    parseDocument(xml, aoiroBalanceSheet("KOA210", balance, 300000));
    const auto top = xml.child("KOA210-4").child("AMG00000");
    EXPECT_STREQ(top.first_element_by_path("AMG00010/gen:dd").text().get(), "31");
    const auto openAssets = top.first_element_by_path("AMG00020/AMG00040");
    // AMG00050 holds the month and day alone, so an era here would not fit its type.
    EXPECT_FALSE(openAssets.first_element_by_path("AMG00050/gen:era"));
    EXPECT_STREQ(openAssets.child("AMG00150").text().get(), "100000");
    EXPECT_STREQ(openAssets.child("AMG00230").text().get(), "400000");
    const auto openClaims = top.first_element_by_path("AMG00450/AMG00490");
    EXPECT_STREQ(openClaims.child("AMG00530").text().get(), "500000");
    EXPECT_STREQ(openClaims.child("AMG00600").text().get(), "-100000");
    EXPECT_STREQ(openClaims.child("AMG00610").text().get(), "400000");
    const auto closeClaims = top.first_element_by_path("AMG00450/AMG00620");
    EXPECT_STREQ(closeClaims.child("AMG00650").text().get(), "200000");
    // An account given as zero is written as 0 rather than dropped.
    EXPECT_STREQ(closeClaims.child("AMG00730").text().get(), "0");
    // The year's result has a line of its own on the closing side; without it the claims would add
    // up to 700000 against assets of 1000000.
    EXPECT_STREQ(closeClaims.child("AMG00750").text().get(), "300000");
    EXPECT_STREQ(closeClaims.child("AMG00760").text().get(), "1000000");
    EXPECT_STREQ(top.first_element_by_path("AMG00020/AMG00240/AMG00430").text().get(), "100000");
}

TEST(AoiroBalanceSheet, Refusals) {
    // Serves as the closing side of every case in the table, so the opening side alone decides the
    // outcome.
    const Json balanced = side({{"cash", 100}}, Json::object(), 100);
    struct Case {
        const char* name;
        const char* form;
        Json opening;
        const char* message;
    };
    // Where the fault is not the balance itself, the amounts are chosen to add up, so the balance
    // check cannot hide the rule under test. For example, 10 + 20 + 70 = 100 for the account given
    // under two names, and -1 = -1 for the negative amount. The text "<accepted>" is what
    // formatRefusal gives back when nothing was refused.
    const Case cases[] = {
        {"an account the sheet lacks", "KOA220", side({{"cash", 100}, {"inventory", 1}}, Json::object(), 101),
         "Conta sem campo oficial de balanço: inventory."},
        {"an unknown account of zero is passed over", "KOA220",
         side({{"cash", 100}, {"inventory", 0}}, Json::object(), 100), "<accepted>"},
        {"drawings open the year", "KOA210", side({{"cash", 100}, {"owner_drawings", 1}}, Json::object(), 101),
         "Retiradas/aportes devem ser encerrados no capital antes da abertura."},
        {"assets above liabilities and capital", "KOA210", side({{"cash", 100}}, {{"borrowings", 10}}, 100),
         "Balanço não fecha: Ativo = Passivo + Capital."},
        {"one account under two names", "KOA210",
         side({{"cash", 100}}, {{"loans", 10}, {"borrowings", 20}}, 70),
         "Conta de balanço informada duas vezes sob nomes diferentes: borrowings."},
        {"payables under two names", "KOA210",
         side({{"cash", 100}}, {{"payables", 10}, {"accounts_payable", 20}}, 70),
         "Conta de balanço informada duas vezes sob nomes diferentes: payables."},
        {"an amount that is not whole yen", "KOA210", side({{"cash", -1}}, Json::object(), -1),
         "Ienes inteiros não negativos explicitamente informados são obrigatórios."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json balance = {{"opening", c.opening}, {"closing", balanced}};
        EXPECT_EQ(formatRefusal([&] { aoiroBalanceSheet(c.form, balance, 0); }), c.message);
    }
    // Both sides balance on their own, but a result of 1 makes the closing claims 100 + 0 + 1 =
    // 101 against assets of 100. The closing message therefore names the result as well.
    const Json closingShort = {{"opening", balanced}, {"closing", balanced}};
    EXPECT_EQ(formatRefusal([&] { aoiroBalanceSheet("KOA210", closingShort, 1); }),
              "Balanço não fecha: Ativo = Passivo + Capital + resultado antes da dedução Aoiro.");
}

// Revenue is 1200 + 50 + 10 = 1260, which has to match business_revenue in the computed values.
// Stock rises over the year, so the cost of goods is 100 + 600 - 800 = -100, a negative figure the
// form must be able to carry.
Json business() {
    return {{"sales", 1200}, {"other_revenue", 50}, {"household_consumption", 10}, {"opening_inventory", 100},
            {"purchases", 600}, {"closing_inventory", 800}, {"expenses_excluding_depreciation", 300},
            {"depreciation", 40}};
}

// The misc amount of 90 matters most: amounts already recorded for family pay and provisions are
// taken out of it, so it has to be at least 35.
Json details() {
    return {{"workers", Json::array()},
            {"expenses", {{"utilities", 1}, {"travel", 2}, {"repairs", 3}, {"supplies", 4}, {"rent", 5}, {"misc", 90}}}};
}

// Total pay is 1000 + 200 = 1200. The birth date is a parameter because tests check the age worked
// out from it.
Json worker(const char* name, const char* birth, const Json& patch = Json::object()) {
    return patched({{"name", name}, {"relation", "妻"}, {"birth", birth}, {"months", 12}, {"salary", 1000},
                    {"bonus", 200}, {"withholding", 0}},
                   patch);
}

// The patch goes into the aoiro section alone; anything beside that section is added later through
// the moreExtra argument of aoiro().
Json extra(const Json& aoiroPatch) {
    Json aoiro = patched({{"business_activity", true},
                          {"provision", {{"mode", "collective"}, {"eligible_receivables", 5000}}},
                          {"deduction", 650000}},
                         aoiroPatch);
    Json extraExpenses = Json::object();
    for (const char* key : {"business_taxes", "shipping", "communications", "advertising", "entertainment",
                            "property_insurance", "employee_welfare", "outsourcing", "interest", "bad_debts"}) {
        // The extra expenses are spelled out as zeros, so that they add nothing to the amounts
        // checked.
        extraExpenses[key] = 0;
    }
    return {{"extensions2026", {{"aoiro", aoiro}}}, {"extra_expenses", extraExpenses}};
}

// These stand in for the calculator's results and are fixed, not worked out from the other
// builders. Change business() or the rent in the rental tests and the matching entries here must
// follow, such as 1260 for the revenue and 960000 for twelve months of 80000.
Json values() {
    return {{"aoiro_business_before_deduction", 700},   {"aoiro_family_deductible", 60},
            {"aoiro_provision_reversal", 7},            {"aoiro_provision_addition", 9},
            {"aoiro_provision_reversal_already_recorded", 2}, {"aoiro_family_already_recorded", 30},
            {"aoiro_provision_addition_already_recorded", 5}, {"aoiro_provision_limit", 165},
            {"aoiro_business_deduction", 650},          {"aoiro_deduction", 650},
            {"aoiro_rental_before_deduction", 0},       {"business_revenue", 1260},
            {"income_before_family", 760},              {"business_income", 50},
            {"aoiro_rental_book_before_deduction", 960000}, {"aoiro_rental_family_already_recorded", 0},
            {"aoiro_rental_family_deductible", 0},      {"aoiro_rental_deduction", 0},
            {"rental_income", 960000}};
}

std::string aoiro(const Json& aoiroPatch, const std::string& document = returnDocument("", "<ABB00800>1</ABB00800>"),
                  const Json* profile = nullptr, const Json& moreExtra = Json::object()) {
    Json x = extra(aoiroPatch);
    // A JSON merge patch goes down into nested objects, so a rental section passed here lands
    // beside the aoiro section in extensions2026 instead of replacing it.
    x.merge_patch(moreExtra);
    return aoiroForms2026(document, business(), details(), x, profile, values(), testIdentity());
}

// Every IDREF of the document names an element of it.
void expectReferencesResolve(const pugi::xml_document& xml) {
    for (const auto& ref : xml.select_nodes("//*[@IDREF]")) {
        const std::string id = ref.node().attribute("IDREF").value();
        // The search walks the whole tree and gives a null node when no ID matches, which counts
        // as false. A reference left behind by a removed form would be caught here.
        EXPECT_TRUE(xml.find_node([&](pugi::xml_node n) { return id == n.attribute("ID").value(); }))
            << ref.node().name() << " -> " << id;
    }
}

TEST(AoiroForms2026, GeneralStatementInPlaceOfTheBusinessStatement) {
    Json workers = Json::array();
    // Five business workers overflow a sheet that has room for four, which gives rows of 4 and 1.
    // The rental worker added next must not appear in this statement, or the second sheet would
    // show two rows.
    for (int i = 0; i < 5; ++i) workers.push_back(worker("W", "2000-01-01"));
    workers.push_back(worker("R", "2000-01-02", {{"activity", "rental"}}));
    Json months = Json::array();
    // The months have to add up to the annual book: 12 x 100 = 1200 sales and 12 x 50 = 600
    // purchases.
    for (int i = 0; i < 12; ++i) months.push_back({{"sales", 100}, {"purchases", 50}});
    Json assets = Json::array();
    // One more than the seven asset rows that fit on a sheet, so a second KOA210-3 is needed.
    for (int i = 0; i < 8; ++i) {
        assets.push_back({{"name", "PC"}, {"acquired", "2024-07-01"}, {"cost", 1}, {"basis", 1}, {"method", "定額法"},
                          {"useful_life", 4}, {"months", 12}, {"normal", 10}, {"special", 5},
                          {"business_percent", 100}, {"deductible", 15}, {"closing_book", 1}});
    }
    const Json profile = {{"rents", {{{"address", "Rua"}, {"payee", "Dono"}, {"property", "Loja"}, {"rights", 0},
                                      {"renewal", 0}, {"rent", 120000}, {"deductible", 120000}}}}};
    const std::string text = aoiro({{"workers", workers}, {"monthly", months}}, returnDocument("", "<ABB00800>1</ABB00800>"),
                                   &profile, {{"business_details", {{"asset_rows", assets}}}});
    pugi::xml_document xml;
    parseDocument(xml, text);
    EXPECT_FALSE(xml.select_node("//KOA110").node());
    const auto form = xml.select_node("//KOA210").node();
    ASSERT_TRUE(form);
    EXPECT_STREQ(form.attribute("VR").value(), "12.0");
    EXPECT_STREQ(form.attribute("id").value(), "KOA210-LAB");
    const auto income = form.first_element_by_path("KOA210-1/AMF00000/AMF00010/AMF00090");
    // The provision reversal already recorded in the revenue is taken out first: 1260 - 2 = 1258.
    EXPECT_STREQ(income.child("AMF00100").text().get(), "1258");
    EXPECT_STREQ(income.first_element_by_path("AMF00110/AMF00160").text().get(), "-100");
    // Misc expenses lose the family pay and the provision addition already recorded in them: 90 -
    // 30 - 5 = 55. Left in, those amounts would be counted twice.
    EXPECT_STREQ(income.first_element_by_path("AMF00180/AMF00370").text().get(), "55");
    // This agrees with the income before family pay once the same recorded amounts are backed out:
    // 760 + 30 + 5 - 2 = 793.
    EXPECT_STREQ(income.child("AMF00390").text().get(), "793");
    // The address contains quotes and angle brackets, so reading it back unchanged shows that it
    // was escaped when written.
    EXPECT_STREQ(form.first_element_by_path("KOA210-1/AMB00000/AMB00010").text().get(), "Chiyoda 1-1 <Bloco \"A\">");
    const auto sheets = form.select_nodes("KOA210-2");
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(countNamed(sheets[0].node(), "AMF01330"), 4u);
    EXPECT_EQ(countNamed(sheets[1].node(), "AMF01330"), 1u);
    // A continuation sheet starts directly with the worker table, without repeating what the first
    // sheet says.
    EXPECT_STREQ(sheets[1].node().first_child().name(), "AMF01320");
    // Born on 2000-01-01, the worker counts as 27 at the end of 2026, since by Japanese reckoning
    // an age is reached on the day before the birthday.
    EXPECT_STREQ(sheets[0].node().first_element_by_path("AMF01320/AMF01330/AMF01360").text().get(), "27");
    EXPECT_STREQ(sheets[0].node().first_element_by_path("AMF01320/AMF01330/AMF01380/AMF01410").text().get(), "1200");
    EXPECT_STREQ(sheets[0].node().first_element_by_path("AMF00580/AMF00920/AMF00940").text().get(), "50");
    EXPECT_STREQ(sheets[0].node().first_element_by_path("AMF00580/AMF00970/AMF00980").text().get(), "1258");
    EXPECT_STREQ(sheets[0].node().first_element_by_path("AMF01000/AMF01020/AMF01030").text().get(), "5000");
    // The deduction comes from the computed values, 650, and not from the 650000 set in the aoiro
    // section.
    EXPECT_STREQ(sheets[0].node().first_element_by_path("AMF01500/AMF01530/AMF01550").text().get(), "650");
    EXPECT_FALSE(sheets[0].node().first_element_by_path("AMF01500/AMF01560"));
    EXPECT_STREQ(sheets[0].node().first_element_by_path("AMF02120/AMF02130/AMF02150").text().get(), "Dono");
    const auto assetSheets = form.select_nodes("KOA210-3");
    ASSERT_EQ(assetSheets.size(), 2u);
    EXPECT_EQ(countNamed(assetSheets[0].node(), "AMF01600"), 7u);
    // The year 2024 is written as 2024 - 2018 = 6.
    EXPECT_STREQ(assetSheets[1].node().first_element_by_path("AMF01590/AMF01600/AMF01630/gen:yy").text().get(), "6");
    // No balance was passed in, so the balance sheet page is left out.
    EXPECT_FALSE(form.child("KOA210-4"));
    // The document has no taxpayer header: the statement points only at what it holds.
    expectReferencesResolve(xml);
    EXPECT_STREQ(form.first_element_by_path("KOA210-1/AMA00000").attribute("IDREF").value(), "NENBUN");
    // The first sheet and the catalogue.
    EXPECT_STREQ(xml.select_node("//ABB00300").node().text().get(), "50");
    EXPECT_STREQ(xml.select_node("//ABB00790").node().text().get(), "60");
    EXPECT_STREQ(xml.select_node("//ABB00800").node().text().get(), "650");
    // Matching on local-name() keeps the query independent of the prefix on the list elements. The
    // catalogue must list the new statement and must no longer list the one it replaced.
    const auto forms = xml.select_nodes("//FORM_SEC//*[local-name()='li']/*");
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_STREQ(forms[0].node().attribute("about").value(), "#KOA020-LAB");
    EXPECT_STREQ(forms[1].node().attribute("about").value(), "#KOA210-LAB");
}

// The employees' pay is the statement's wages line, apart from 雑費; without
// employee rows the line is not written.
TEST(AoiroForms2026, EmployeesWagesOnTheWagesLine) {
    const Json employee = {{"id", "E1"},     {"year", 2026},  {"name", "佐藤 浩"}, {"age", 24},
                           {"months", 6},    {"salary", 540000}, {"bonus", 60000}, {"withholding", 0},
                           {"not_family_confirmed", true}};
    pugi::xml_document xml;
    parseDocument(xml, aoiro(Json::object(), returnDocument("", "<ABB00800>1</ABB00800>"), nullptr,
                             {{"business_details", {{"wage_rows", {employee}}}}}));
    const auto expenses = xml.select_node("//KOA210-1/AMF00000/AMF00010/AMF00090/AMF00180").node();
    ASSERT_TRUE(expenses);
    // Salary and bonus together: 540000 + 60000 = 600000.
    EXPECT_STREQ(expenses.child("AMF00310").text().get(), "600000");
    // Still 90 - 30 - 5, so the wages are not taken out of the misc line.
    EXPECT_STREQ(expenses.child("AMF00370").text().get(), "55");
    EXPECT_STREQ(expenses.child("AMF00310").next_sibling().name(), "AMF00320");

    pugi::xml_document none;
    parseDocument(none, aoiro(Json::object()));
    EXPECT_FALSE(none.select_node("//AMF00310").node());
}

TEST(AoiroForms2026, SectionShapes) {
    const std::string document = returnDocument();
    // No blue-return section: unchanged.
    const Json noAoiro = {{"extensions2026", Json::object()}};
    // The other arguments are all filled in, yet without an aoiro section the text must come back
    // identical.
    EXPECT_EQ(aoiroForms2026(document, business(), details(), noAoiro, nullptr, values(), testIdentity()), document);
    // No business activity: KOA110 goes, no KOA210, first-sheet figures still set.
    pugi::xml_document xml;
    parseDocument(xml, aoiro({{"business_activity", false}, {"deduction", 100000}}, document));
    EXPECT_FALSE(xml.select_node("//KOA110").node());
    EXPECT_FALSE(xml.select_node("//KOA210").node());
    // The family pay element has to stand immediately before the deduction, as the order of
    // siblings matters in this form.
    EXPECT_STREQ(xml.select_node("//ABB00790/following-sibling::*[1]").node().name(), "ABB00800");
}

TEST(AoiroForms2026, RealEstateStatementReplacesTheWhiteOne) {
    // The same rental section goes to the white statement and then to the blue conversion. Its
    // rent of 12 x 80000 = 960000 has to agree with the rental figures in values().
    const Json rental = {{"year", 2026}, {"documents_confirmed", true}, {"not_in_business_income", true},
                         {"properties", {{{"id", "p1"}, {"kind", "apartment"}, {"use", "residential"},
                                          {"address", "Rua A 1"}, {"tenant_name", "Sato"},
                                          {"tenant_address", "Rua A 1"}, {"contract_from", "2025-04"},
                                          {"contract_to", "2027-03"},
                                          {"rent_periods", {{{"months", 12}, {"monthly", 80000}}}}}}},
                         {"expenses", Json::object()}};
    const std::string white = koa130Form2026(returnDocument(), rental, testIdentity());
    // The closing side balances only with the rental result: 960100 = 100 + 960000.
    const Json balance = {{"opening", side({{"cash", 100}}, Json::object(), 100)},
                          {"closing", side({{"cash", 960100}}, Json::object(), 100)}};
    const std::string text = aoiro({{"business_activity", true},
                                    {"workers", {worker("R", "2000-01-02", {{"activity", "rental"}})}},
                                    {"rental_balance", balance}},
                                   white, nullptr, {{"extensions2026", {{"rental", rental}}}});
    pugi::xml_document xml;
    parseDocument(xml, text);
    EXPECT_FALSE(xml.select_node("//KOA130").node());
    const auto form = xml.select_node("//KOA220").node();
    ASSERT_TRUE(form);
    EXPECT_STREQ(form.attribute("VR").value(), "9.0");
    const auto first = form.first_element_by_path("KOA220-1/ANF00000/ANF00010");
    EXPECT_STREQ(first.first_element_by_path("ANF00070/ANF00080").text().get(), "960000");
    EXPECT_STREQ(first.child("ANF00270").text().get(), "960000");
    const auto sheets = form.select_nodes("KOA220-2");
    // One sheet holds the property rows and the next one the family worker.
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_STREQ(sheets[0].node().first_element_by_path("ANF00330/ANF00340/ANF00400/ANF00410/gen:mm").text().get(),
                 "4");
    EXPECT_STREQ(sheets[0].node().first_element_by_path("ANF00330/ANF00340/ANF00440/ANF00510").text().get(), "0");
    // Born one day later than the workers of the general statement, 2000-01-02, this one is still
    // 26 at the end of 2026.
    EXPECT_STREQ(sheets[1].node().first_element_by_path("ANF00780/ANF00810").text().get(), "26");
    EXPECT_STREQ(form.first_element_by_path("KOA220-3/ANJ00000").attribute("IDREF").value(), "NENBUN");
    EXPECT_STREQ(form.first_element_by_path("KOA220-4/ANG00000/ANG00490/ANG00590/ANG00680").text().get(), "960100");
    EXPECT_STREQ(xml.select_node("//ABB00340").node().text().get(), "960000");
    expectReferencesResolve(xml);
}

TEST(AoiroForms2026, RentalDepreciationRowWithoutAcquisitionDate) {
    Json rental = {{"year", 2026}, {"documents_confirmed", true}, {"not_in_business_income", true},
                   {"properties", {{{"id", "p1"}, {"kind", "apartment"}, {"use", "residential"},
                                    {"address", "Rua A 1"}, {"tenant_name", "Sato"}, {"tenant_address", "Rua A 1"},
                                    {"contract_from", "2025-04"}, {"contract_to", "2027-03"},
                                    {"rent_periods", {{{"months", 12}, {"monthly", 80000}}}}}}},
                   {"expenses", Json::object()}};
    const Json row = {{"id", "d1"}, {"name", "Telhado"}, {"cost", 100}, {"basis", 100}, {"method", "定額法"},
                      {"months", 12}, {"normal", 0}, {"special", 0}, {"deductible", 0}, {"closing_book", 100}};
    const Json balance = {{"opening", side({{"cash", 100}}, Json::object(), 100)},
                          {"closing", side({{"cash", 960100}}, Json::object(), 100)}};
    // The null entry stands for a row with no acquired key at all, while the other two set the key
    // to text that holds no date. All three must give the same result.
    for (const Json& acquired : {Json(), Json(""), Json("  ")}) {
        SCOPED_TRACE(acquired.dump());
        Json withRow = row;
        if (!acquired.is_null()) withRow["acquired"] = acquired;
        rental["depreciation_rows"] = Json::array({withRow});
        const std::string white = koa130Form2026(returnDocument(), rental, testIdentity());
        pugi::xml_document xml;
        parseDocument(xml, aoiro({{"business_activity", true}, {"rental_balance", balance}}, white, nullptr,
                                 {{"extensions2026", {{"rental", rental}}}}));
        const auto depreciation = xml.select_node("//KOA220/KOA220-3//ANF00890").node();
        ASSERT_TRUE(depreciation);
        EXPECT_STREQ(depreciation.child("ANF00900").text().get(), "Telhado");
        // The date element is left out altogether, while the rest of the row is still written.
        EXPECT_FALSE(depreciation.child("ANF00920"));
        expectReferencesResolve(xml);
    }
    // A date that is there is written, and one of the wrong type is still refused.
    Json dated = row;
    dated["acquired"] = "2019-05-01";
    rental["depreciation_rows"] = Json::array({dated});
    pugi::xml_document xml;
    parseDocument(xml, aoiro({{"business_activity", true}, {"rental_balance", balance}},
                             koa130Form2026(returnDocument(), rental, testIdentity()), nullptr,
                             {{"extensions2026", {{"rental", rental}}}}));
    // 2019-05-01 is the first day of era 5, so an error of one day at the boundary would show
    // here.
    EXPECT_STREQ(xml.select_node("//ANF00890/ANF00920/gen:era").node().text().get(), "5");
}

TEST(AoiroForms2026, Refusals) {
    Json eleven = Json::array();
    // Eleven months reach 1100 in sales and 550 in purchases, short of the annual 1200 and 600.
    for (int i = 0; i < 11; ++i) eleven.push_back({{"sales", 100}, {"purchases", 50}});
    Json twelve = eleven;
    // Sales come to 1100 + 101 = 1201, so a difference of a single yen is enough to be refused.
    // Purchases match at 600.
    twelve.push_back({{"sales", 101}, {"purchases", 50}});
    struct Case {
        const char* name;
        Json patch;
        const char* message;
    };
    const Case cases[] = {
        {"eleven months", {{"monthly", eleven}}, "As vendas/compras mensais diferem do livro anual."},
        {"months one yen above the year", {{"monthly", twelve}}, "As vendas/compras mensais diferem do livro anual."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatRefusal([&] { aoiro(c.patch); }), c.message);
    }
    Json lowMisc = details();
    // One yen less than the 30 + 5 = 35 already recorded, so taking those amounts out would leave
    // misc expenses at -1.
    lowMisc["expenses"]["misc"] = 34;
    EXPECT_EQ(formatRefusal([&] {
                  aoiroForms2026(returnDocument(), business(), lowMisc, extra(Json::object()), nullptr, values(), testIdentity());
              }),
              "Salário familiar já lançado deve ser identificado na rubrica de salários e conciliado no perfil Aoiro.");
}

} // namespace
} // namespace etax
