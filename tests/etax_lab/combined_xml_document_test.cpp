/*
 * Builds whole tax returns as JSON, has CombinedXmlWriter turn them into one XML document and
 * checks the parsed result. The input comes either from a case file on disk, adjusted by
 * normalised() and written through writtenCase(), or from the combinedReturn() fixture, changed in
 * place and written through written(). Both helpers pass a null profile, so the test of the
 * completed header calls the writer directly. Assertions look elements up by path through
 * contents() and text(), and expectCatalogMatchesForms() compares the catalogue with the forms.
 * Refused input is tested by the exception it raises.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "etax_lab/combined_xml_writer.h"
#include "etax_lab/etax_structure.h"
#include "etax_lab/issue_codes.h"
#include "tests/etax_lab/combined_return_fixture.h"
#include "tests/etax_lab/form_test_support.h"

namespace etax::testing {
namespace {

using core::Json;

// name is the bare file name: the directory, taken from the TOLVEK_SOURCE_DIR build macro, and the
// .json ending are added here.
Json caseFile(const std::string& name) {
    std::ifstream in(std::string(TOLVEK_SOURCE_DIR) + "/tests/cases/" + name + ".json");
    std::stringstream text;
    text << in.rdbuf();
    return core::parseJson(text.str());
}

// The maps as the engine entry hands them to the writer: the birth of the
// profile copied into the sections, and for a salary-only return a business
// of zeros and empty business rubrics.
Json normalised(Json input) {
    // input was taken by value, so all changes stay in this copy. A caller that adds a profile
    // must do so before calling, because the birth date is copied here and not later.
    if (const Json& profile = core::valueAt(input, "profile"); profile.is_object()) {
        input["extra"]["extensions2026"]["birth"] = profile.at("birth");
    }
    // Everything below is for salary-only returns; another kind leaves here with its business data
    // as the case gives it.
    if (core::valueAt(input, "declaration_kind") != "salary") return input;
    Json business = Json::object();
    for (const char* key : {"sales", "other_revenue", "household_consumption", "opening_inventory", "purchases",
                            "closing_inventory", "expenses_excluding_depreciation", "depreciation"}) {
        business[key] = 0;
    }
    input["business"] = business;
    for (const char* key : {"rent", "repairs", "supplies", "travel", "utilities", "misc"}) {
        input["details"]["expenses"][key] = 0;
    }
    // Only the values are zeroed and the keys stay, so the section keeps the rubrics of the case,
    // unlike business above, which is replaced as a whole.
    for (auto& item : input["extra"]["extra_expenses"].items()) item.value() = 0;
    // The assignment replaces the whole object, so other keys a case had under business_details
    // are gone afterwards.
    input["extra"]["business_details"] = {
        {"revenue_rows", Json::array()}, {"purchase_rows", Json::array()}, {"asset_rows", Json::array()}};
    return input;
}

// The four true arguments stand where written() passes the rules18845 to rules18852 switches of
// the fixture, so a golden case runs with all of them on. declaration_kind alone decides the
// salary flag, and a salary-only input must have been through normalised() to have its zeroed
// business section.
std::string writtenCase(const Json& input, bool paperOnly) {
    const SyntheticIdentity identity = SyntheticIdentity::parse(input.at("identity"));
    const bool salary = core::valueAt(input, "declaration_kind") == "salary";
    return CombinedXmlWriter::write(core::valueAt(input, "business"), input.at("base"), input.at("details"),
                                    input.at("extra"), identity, true, true, true, true, salary, nullptr, paperOnly);
}

// The rule switches are read from r, so a test turns a rule off by changing r before this call.
// The salary flag isn't derived from r and has to be passed separately.
std::string written(const CombinedReturn& r, bool paperOnly = false, bool salary = false) {
    return CombinedXmlWriter::write(r.business, r.base, r.details, r.extra, testIdentity(), r.rules18845,
                                    r.rules18846, r.rules18850, r.rules18852, salary, nullptr, paperOnly);
}

// A pugixml lookup that fails gives a null node, and a null node can be searched further, so a
// document without one of these levels gives an empty result here and not a crash.
pugi::xml_node contents(const pugi::xml_document& xml) { return xml.child("DATA").child("RKO0010").child("CONTENTS"); }

// Returns an empty string both for a missing element and for one without text. A test that expects
// an empty value must therefore check separately that the node exists.
std::string text(const pugi::xml_node& root, const char* path) {
    return root.first_element_by_path(path).child_value();
}

// The FORM_SEC of the catalogue names every form of CONTENTS, in order.
void expectCatalogMatchesForms(const pugi::xml_document& xml) {
    std::vector<std::string> listed;
    for (const auto& li : xml.select_nodes("//FORM_SEC//rdf:li/rdf:Description")) {
        // about holds one leading character before the form id; substr(1) drops it so that the
        // value can be compared with the id attribute below. An empty about would make substr
        // throw std::out_of_range.
        listed.push_back(std::string(li.node().attribute("about").value()).substr(1));
    }
    std::vector<std::string> present;
    for (const auto& form : contents(xml).children()) {
        // IT is the header and not a form, so the catalogue is expected to leave it out.
        if (std::string(form.name()) != "IT") present.push_back(form.attribute("id").value());
    }
    // Comparing the vectors whole catches a missing or extra entry, a duplicate and a wrong order.
    EXPECT_EQ(listed, present);
}

// name serves both as the case file to load and as the trace label of a failure.
struct Golden {
    const char* name;
    std::vector<const char*> present;        // paths below CONTENTS
    std::vector<const char*> absent;         // element names nowhere in the document
};

// Realistic returns of the engine's own golden cases: each document parses,
// keeps the banner, carries the engine's figures on the first sheet and lists
// its forms in the catalogue.
TEST(CombinedXmlDocument, GoldenReturnsParseAndCarryTheEngineFigures) {
    // The absent lists also keep the two business statements apart: the cases with KOA210 must not
    // hold KOA110, while the salaried side business has KOA110 and must not hold KOA210.
    const std::vector<Golden> cases = {
        {"complete_return_salaried_side_business",
         {"KOA020/KOA020-1/ABB00000/ABB00010/ABB00020", "KOA020/KOA020-2/ABD00000/ABD00010/ABD00020",
          "KOA110/KOA110-1/AIG00000/AIG00140/AIG00210/AIG00340", "KOA110/KOA110-2/AIK00000/AIK00060"},
         {"KOA210", "ABB00760"}},
        {"complete_return_salary_refund",
         {"KOA020/KOA020-1/ABB00000/ABB00570/ABB00740/ABB00760", "KOA020/KOA020-2/ABD00000/ABD00070"},
         {"KOA110", "ABB00020", "ABB00280", "ABB00750"}},
        {"complete_return_blue_proprietor_family",
         // The workers of a blue return are those of its own section (none here).
         {"KOA210/KOA210-1", "KOA020/KOA020-2/ABY00000/ABY00010", "KOA020/KOA020-2/ABY00000/ABY00150"},
         {"KOA110", "ABE00000"}},
        {"complete_return_blue_loss_carried_forward", {"KOA210/KOA210-1"}, {"KOA110"}},
        {"complete_return_land_sale",
         {"KOA020/KOA020-3/ABL00000/ABL00720/ABL00730/ABL00750", "KOC050/KOC050-3/EEH00000/EEH00005/EEH00280"},
         {"KOA210"}},
        {"complete_return_pensioner_rental",
         {"KOA020/KOA020-1/ABB00000/ABB00010/ABB00090/ABB00100", "KOA020/KOA020-1/ABB00000/ABB00270/ABB01050/ABB01130",
          "KOA020/KOA020-2/ABD00000/ABD00010", "KOA130/KOA130-1"},
         {"KOA110", "ABB00020"}},
    };
    // Element codes of the first sheet beside the key of the engine figure each must show. The
    // nine rows are checked for every case, so each case file has to state all nine keys; at()
    // throws for a missing one.
    const std::vector<std::pair<const char*, const char*>> totals = {
        {"ABB00450", "social_deduction"}, {"ABB00550", "basic_deduction"}, {"ABB00560", "total_deductions"},
        {"ABB00580", "taxable_income"},   {"ABB00590", "income_tax"},      {"ABB01020", "reconstruction_tax"},
        {"ABB01030", "combined_tax"},     {"ABB00710", "withholding"},     {"ABB00720", "declaration_tax"},
    };
    for (const auto& golden : cases) {
        SCOPED_TRACE(golden.name);
        const Json file = caseFile(golden.name);
        Json input = normalised(file.at("input"));
        // operator[] on this non-const value inserts a null extensions2026 if the case has none. A
        // return counts as blue here when aoiro is an object.
        if (core::valueAt(input["extra"]["extensions2026"], "aoiro").is_object()) {
            // A blue return states its inventories even when it keeps none.
            input["business"]["opening_inventory"] = 0;
            input["business"]["closing_inventory"] = 0;
        }
        // The same input is written in both modes and meets the same expectations, so neither
        // figures nor catalogue may depend on paperOnly.
        for (const bool paperOnly : {false, true}) {
            const std::string doc = writtenCase(input, paperOnly);
            expectBanner(doc);
            pugi::xml_document xml;
            parseDocument(xml, doc);
            expectCatalogMatchesForms(xml);
            for (const char* path : golden.present) EXPECT_TRUE(contents(xml).first_element_by_path(path)) << path;
            for (const char* name : golden.absent) EXPECT_EQ(pathOf(xml, name), "") << name;
            // The expected figures come from the same case file as the input, so the XML is held
            // to the engine's golden values and not to numbers repeated here.
            const Json& values = file.at("expected_subset").at("tax").at("values");
            const auto sheet = contents(xml).first_element_by_path("KOA020/KOA020-1");
            for (const auto& [code, key] : totals) {
                // find_node searches the sheet depth-first and stops at the first match, so the
                // table needs no full paths. A missing element gives an empty text and fails,
                // since std::to_string yields at least one digit, also for zero.
                EXPECT_EQ(sheet.find_node([&](pugi::xml_node n) { return std::string(n.name()) == code; }).child_value(),
                          std::to_string(values.at(key).get<std::int64_t>()))
                    << code;
            }
        }
    }
}

// A complete taxpayer profile for a golden return: every source decided,
// the rent row reconciled with the rent expense of the details.
Json completeProfile(const Json& input) {
    Json documents = Json::array();
    // One document entry per salary slip: source_id and amount repeat the id and the gross of the
    // slip, which ties the two together.
    for (const Json& slip : input.at("extra").at("salaries")) {
        documents.push_back({{"source_id", slip.at("id")}, {"year", 2026}, {"amount", slip.at("gross")},
                             {"taxpayer", "Sato Hanako"}, {"reviewed", true}, {"retained_five_years", true},
                             {"mode", "not_required"}});
    }
    // A return without medical expenses may hold null here, hence the test for an object; the key
    // itself must exist because at() throws otherwise. Receipts also need more than slips: they
    // carry the mode electronic_details with confirmed certificate details and an issuer.
    if (const Json& medical = input.at("extra").at("medical"); medical.is_object()) {
        for (const Json& receipt : medical.at("receipts")) {
            documents.push_back({{"source_id", receipt.at("id")}, {"year", 2026}, {"amount", receipt.at("paid")},
                                 {"taxpayer", "Sato Hanako"}, {"reviewed", true}, {"retained_five_years", true},
                                 {"mode", "electronic_details"}, {"certificate_details_complete", true},
                                 {"issuer", "Clínica Sakura"}});
        }
    }
    // These values reappear in the header table of CompleteProfileFillsTheHeader, some of them
    // split or converted: 464-0801 becomes 464 and 0801. A change here has to be made there too.
    Json profile = {{"synthetic", true}, {"year", 2026}, {"return_kind", "regular"}, {"filing_date", "2027-02-16"},
                    {"birth", "1990-07-09"}, {"occupation", "会社員"},
                    {"phone", {{"tel1", "052"}, {"tel2", "123"}, {"tel3", "4567"}}}, {"name_kana", "サトウ ハナコ"},
                    {"postal_code", "464-0801"}, {"tax_address_kind", "residence"},
                    {"current_address_confirmed", true}, {"jan1_year", 2027}, {"jan1_address", "Nagoya Chikusa 2-2"},
                    {"documents", documents}, {"other_documents_required", Json::array()},
                    {"all_conditions_confirmed", true}, {"identity_scope", "synthetic_no_government_identity"}};
    // A salary-only return has no trade, so the trade name, business address, activity period and
    // rents stay out of its profile.
    if (core::valueAt(input, "declaration_kind") == "salary") return profile;
    Json payments = Json::array();
    // Twelve payments of 50000 make the 600000 of the rent row below. The dates need two-digit
    // months, so a zero goes before months 1 to 9, as in 2026-04-27.
    for (int month = 1; month <= 12; ++month) {
        payments.push_back({{"id", "aluguel-" + std::to_string(month)},
                            {"date", "2026-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-27"},
                            {"actually_paid", true}, {"amount", 50000}});
    }
    profile["trade_name"] = "Sato Design";
    profile["business_address"] = "Nagoya Chikusa 3-3";
    profile["activity_from"] = "2026-04-01";
    profile["activity_to"] = "2026-12-31";
    // The amounts have to fit together: 600000 of rent at a business share of 20 percent gives the
    // deductible 120000, and that is also the rent expense the test sets in the details.
    profile["rents"] = Json::array({{{"id", "aluguel"}, {"year", 2026}, {"payee", "Imobiliária Kita"},
                                     {"address", "Nagoya Kita 4-4"}, {"property", "Sala"}, {"business_percent", 20},
                                     {"included_in_expenses", true}, {"rights", 0}, {"renewal", 0},
                                     {"payments", payments}, {"rent", 600000}, {"deductible", 120000}}});
    return profile;
}

// values comes on top of the header rows shared by all cases, so it lists only what is particular
// to one return.
struct ProfileCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> values; // path below CONTENTS, text
    std::vector<const char*> absent;                         // element names nowhere in the document
};

// The golden returns written with a complete profile: the header carries the
// profile, the banner says the document is complete, every reference has its
// target and the catalogue lists the forms.
TEST(CombinedXmlDocument, CompleteProfileFillsTheHeader) {
    // Dates are written in Japanese eras: 1990-07-09 becomes era 4 year 2, as Heisei counts from
    // 1989, and the filing date in 2027 becomes era 5 year 9, as Reiwa counts from 2019. The last
    // two rows expect elements that exist but hold no text.
    const std::vector<std::pair<const char*, const char*>> header = {
        {"IT/NOZEISHA_NM_KN", "サトウ ハナコ"},       {"IT/NOZEISHA_ZIP/gen:zip1", "464"},
        {"IT/NOZEISHA_ZIP/gen:zip2", "0801"},         {"IT/ICHIGATSUIPPI_ADR", "Nagoya Chikusa 2-2"},
        {"IT/NOZEISHA_TEL/gen:tel1", "052"},          {"IT/NOZEISHA_TEL/gen:tel2", "123"},
        {"IT/NOZEISHA_TEL/gen:tel3", "4567"},         {"IT/BIRTHDAY/gen:era", "4"},
        {"IT/BIRTHDAY/gen:yy", "2"},                  {"IT/BIRTHDAY/gen:mm", "7"},
        {"IT/BIRTHDAY/gen:dd", "9"},                  {"IT/SHOKUGYO", "会社員"},
        {"IT/SHINKOKU_KBN/kubun_CD", "1"},            {"IT/SHINKOKU_KBN/kubun_NM", "確定"},
        {"IT/TEISYUTSU_DAY/gen:era", "5"},            {"IT/TEISYUTSU_DAY/gen:yy", "9"},
        {"KOA020/KOA020-1/ABA00000/ABA00050/ABA00130", ""}, {"KOA020/KOA020-2/ABC00000/ABC00015", ""},
    };
    // In the first case the 120000 must appear twice, as the rent expense under AIG00190 and as
    // the deductible of the rent row under AIN00090. Month 4 and day 31 come from the activity
    // period, 2026-04-01 to 2026-12-31.
    const std::vector<ProfileCase> cases = {
        {"complete_return_salaried_side_business",
         {{"IT/NOZEISHA_YAGO", "Sato Design"},
          {"KOA110/KOA110-1/AIB00000/AIB00050", "Nagoya Chikusa 3-3"},
          {"KOA110/KOA110-1/AIB00000/AIB00060/AIB00070/gen:tel3", "4567"},
          {"KOA110/KOA110-1/AIF00000/AIF00010/gen:mm", "4"},
          {"KOA110/KOA110-1/AIF00000/AIF00020/gen:dd", "31"},
          {"KOA110/KOA110-1/AIG00000/AIG00140/AIG00190", "120000"},
          {"KOA110/KOA110-2/AIN00000/AIN00010/AIN00030", "Imobiliária Kita"},
          {"KOA110/KOA110-2/AIN00000/AIN00090", "120000"}},
         {}},
        {"complete_return_salary_refund", {}, {"NOZEISHA_YAGO", "ABA00170", "ABC00050", "KOA110", "AIB00000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json input = caseFile(c.name).at("input");
        if (core::valueAt(input, "declaration_kind") != "salary") {
            // The office rent moves out of misc: the same expenses, now with a rent row.
            input["details"]["expenses"]["rent"] = 120000;
            input["details"]["expenses"]["misc"] = 80000;
        }
        // The order counts: normalised() copies the birth date out of the profile, so the profile
        // has to be in place first.
        input["profile"] = completeProfile(input);
        input = normalised(input);
        const SyntheticIdentity identity = SyntheticIdentity::parse(input.at("identity"));
        const bool salary = core::valueAt(input, "declaration_kind") == "salary";
        // The profile goes in by pointer, where the helpers above pass null. The last argument,
        // which they leave at its default, is true here, and paperOnly is false.
        const std::string doc = CombinedXmlWriter::write(input.at("business"), input.at("base"), input.at("details"),
                                                         input.at("extra"), identity, true, true, true, true, salary,
                                                         &input.at("profile"), false, true);
        EXPECT_NE(doc.find("<!-- EXPERIMENTAL COMPLETO SOMENTE NO PERFIL DELIMITADO. IDENTIFICAÇÃO SINTÉTICA. CATALOG "
                           "RDF verificado no subconjunto LAB. export_ready=false. NÃO TRANSMITIR."),
                  std::string::npos);
        // The two banners exclude each other, so the one for a partial document must be gone.
        EXPECT_EQ(doc.find("EXPERIMENTAL PARCIAL."), std::string::npos);
        pugi::xml_document xml;
        parseDocument(xml, doc);
        // A copy, because the rows of this case are appended and the next case has to start from
        // the shared table again.
        auto expected = header;
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        for (const auto& [path, value] : expected) {
            const auto node = contents(xml).first_element_by_path(path);
            // The node is tested by itself because a row with an empty value would also match an
            // element that isn't there.
            EXPECT_TRUE(node) << path;
            EXPECT_EQ(std::string(node.child_value()), value) << path;
        }
        for (const char* name : c.absent) EXPECT_EQ(pathOf(xml, name), "") << name;
        // A set holds each id once, so count() gives 1 for a reference with a target and 0 for a
        // dangling one.
        std::set<std::string> ids;
        for (const auto& node : xml.select_nodes("//*[@ID]")) ids.insert(node.node().attribute("ID").value());
        for (const auto& node : xml.select_nodes("//*[@IDREF]")) {
            EXPECT_EQ(ids.count(node.node().attribute("IDREF").value()), 1u) << node.node().name();
        }
        expectCatalogMatchesForms(xml);
    }
}

TEST(CombinedXmlDocument, WhiteReturnBaseRecordAndFirstSheet) {
    // Sales of 3000000 less expenses of 1000, 300 and 400 leave the 2998300 expected on the sheet.
    // The expense total is restated as 1700 to cover the two added rubrics.
    CombinedReturn r = combinedReturn(3000000, 1000);
    r.extra["extra_expenses"]["shipping"] = 300;
    r.extra["extra_expenses"]["advertising"] = 400;
    r.business["expenses_excluding_depreciation"] = 1700;
    pugi::xml_document xml;
    parseDocument(xml, written(r));
    const auto sheet = contents(xml).child("KOA020").child("KOA020-1");
    // Without an ordinary total income, the total income stands on the sheet.
    EXPECT_EQ(text(sheet, "ABB00000/ABB00270/ABB00410"), "2998300");
    // The statement shows the rubrics apart; misc stays what the details hold.
    const auto expenses = contents(xml).first_element_by_path("KOA110/KOA110-1/AIG00000/AIG00140/AIG00210");
    EXPECT_EQ(text(expenses, "AIG00340"), "1000");
    EXPECT_EQ(text(expenses, "AIG00230"), "300");
    EXPECT_EQ(text(expenses, "AIG00350"), "1700");
    // Nothing on the second sheet: no page at all.
    EXPECT_EQ(pathOf(xml, "KOA020-2"), "");
}

TEST(CombinedXmlDocument, BusinessStatementContinuationPages) {
    // Seven customers at 1000 each match the sales of 7000 given to the fixture.
    CombinedReturn r = combinedReturn(7000, 0);
    Json rows = Json::array();
    for (int i = 1; i <= 7; ++i) {
        rows.push_back({{"id", "c" + std::to_string(i)}, {"year", 2026}, {"included_in_summary", true},
                        {"name", "Cliente " + std::to_string(i)}, {"address", "Nagoya"}, {"amount", 1000}});
    }
    r.extra["business_details"]["revenue_rows"] = rows;
    pugi::xml_document xml;
    parseDocument(xml, written(r));
    const auto statement = contents(xml).child("KOA110");
    // The seven rows run over three pages, yet the total is written once for all of them and not
    // per page.
    EXPECT_EQ(countNamed(statement, "KOA110-2"), 3u);
    EXPECT_EQ(countNamed(statement, "AIK00010"), 7u);
    EXPECT_EQ(countNamed(statement, "AIK00060"), 1u);
    // first_element_by_path goes on to the next KOA110-2 when one has no match, so this reads the
    // total from whichever page holds it.
    EXPECT_EQ(text(statement, "KOA110-2/AIK00000/AIK00060"), "7000");
}

TEST(CombinedXmlDocument, MedicalStatementFollowsTheBusinessStatement) {
    CombinedReturn r = combinedReturn(2500000, 0);
    // The receipts of 150000 and 50000 are expected back as a single row of 200000.
    r.extra["medical"] = medicalSection(Json::array({medicalReceipt("m1", 150000, 0), medicalReceipt("m2", 50000, 0)}));
    r.extra["medical_applicable"] = true;
    pugi::xml_document xml;
    parseDocument(xml, written(r));
    const auto forms = contents(xml);
    // next_sibling() pins the order: nothing may stand between the two forms.
    EXPECT_STREQ(forms.child("KOA110").next_sibling().name(), "KOB560");
    const auto statement = forms.child("KOB560");
    // One row per patient, provider and category.
    EXPECT_EQ(countNamed(statement, "DHC00010"), 1u);
    EXPECT_EQ(text(statement, "DHC00000/DHC00010/DHC00060/DHC00080"), "200000");
    EXPECT_EQ(text(statement, "DHD00000/DHD00040"), "2500000");
    // 125000 is 5 percent of the 2500000 above it.
    EXPECT_EQ(text(statement, "DHD00000/DHD00050"), "125000");
    expectCatalogMatchesForms(xml);
}

TEST(CombinedXmlDocument, SimpleLossPagesCarryTheLoss) {
    // No sales and expenses of 100 give a loss of 100, which is then followed through the pages.
    CombinedReturn r = combinedReturn(0, 100);
    r.business["expenses_excluding_depreciation"] = 100;
    r.extra["loss_profile"] = {{"ordinary_business_salary_only", true}, {"no_restricted_losses", true},
                               {"no_disaster", true},                   {"no_prior_carryforward", true},
                               {"no_future_carryforward", true}};
    // The loss pages are tested with the rules18852 switch off and without extensions2026; both
    // have to be set before the document is written.
    r.rules18852 = false;
    r.extra.erase("extensions2026");
    pugi::xml_document xml;
    parseDocument(xml, written(r));
    const auto returnForm = contents(xml).child("KOA020");
    // The amount must arrive with its minus sign in three places of the fourth sheet and once more
    // on the fifth.
    for (const char* path : {"KOA020-4/ABN00000/ABN00010/ABN00020/ABN00030",
                             "KOA020-4/ABN00000/ABN00780/ABN01370/ABN01380/ABN01390",
                             "KOA020-4/ABN00000/ABN00780/ABN01520",
                             "KOA020-5/ABP00000/ABP00310/ABP01200/ABP01445"}) {
        EXPECT_EQ(text(returnForm, path), "-100") << path;
    }
}

TEST(CombinedXmlDocument, SecondSheetPagesAndFamily) {
    CombinedReturn r = combinedReturn(3000000, 0);
    Json withholding = Json::array();
    // Five rows are one more than the first page takes, which forces a second page. Their tax adds
    // up to 5 x 10210 = 51050, the total expected below.
    for (int i = 1; i <= 5; ++i) withholding.push_back(withholdingRow(("w" + std::to_string(i)).c_str(), 100000, 10210));
    r.details["withholding"] = withholding;
    r.extra["special_relatives"] = Json::array({familyMember("s1", "子", "2005-05-05", 800000)});
    pugi::xml_document xml;
    parseDocument(xml, written(r));
    const auto returnForm = contents(xml).child("KOA020");
    // ASSERT and not EXPECT: the lines below compare the first page with the second and mean
    // nothing if there aren't two.
    ASSERT_EQ(countNamed(returnForm, "KOA020-2"), 2u);
    const auto first = returnForm.child("KOA020-2");
    const auto second = first.next_sibling("KOA020-2");
    EXPECT_EQ(countNamed(first, "ABD00010"), 4u);
    EXPECT_EQ(countNamed(second, "ABD00010"), 1u);
    // The withholding total stands once, behind the rows of the first page.
    EXPECT_EQ(text(first, "ABD00000/ABD00070"), "51050");
    EXPECT_EQ(countNamed(second, "ABD00070"), 0u);
    EXPECT_EQ(text(first, "ABD00000/ABD00010/ABD00020"), "営業等");
    // The special relative: counted on the first sheet, a row in units of 10,000 yen.
    EXPECT_EQ(text(returnForm, "KOA020-1/ABB00000/ABB00420/ABB00542/ABB00546"), "1");
    EXPECT_FALSE(returnForm.first_element_by_path("KOA020-1/ABB00000/ABB00420/ABB00542/ABB00544"));
    // In those units 63 reads as 630000 yen.
    EXPECT_EQ(text(first, "ABY00000/ABY00150/ABY00253"), "63");
}

// Shares with a listed loss against dividends, an inherited annuity beside
// a public pension, medical receipts: every form on one return.
CombinedReturn richReturn() {
    CombinedReturn r = combinedReturn(3000000, 400000);
    r.extra["medical"] = medicalSection(Json::array({medicalReceipt("m1", 250000, 0)}));
    r.extra["medical_applicable"] = true;
    // The shares lose 200000 (1000000 less 1200000), more than the dividends of 150000 with their
    // 20000 of debt interest can absorb.
    r.extra["extensions2026"]["investments"] = core::parseJson(R"({"confirmed":true,
        "accounts":[{"id":"a1","broker":"Corretora Alfa","address":"Tóquio","account_kind":"withholding",
                     "certificate_confirmed":true,"proceeds":1000000,"cost":1200000}],
        "dividends":[{"id":"d1","year":2026,"certificate_confirmed":true,"listed":true,"separate_taxation":true,
                      "payer":"Empresa Beta","address":"Osaka","gross":150000,"debt_interest":20000}]})");
    // The annuity figures agree with each other: 120000 a year over a term of 240 months, or 20
    // years, makes the contract total of 2400000.
    Json annuity = core::parseJson(R"({"id":"p1","kind":"inherited","payer":"Seguradora","address":"Tóquio",
        "year":2026,"included_elsewhere":false,"social_excluded_from_other_claims":true,"contract_reference":"C-1",
        "tax":0,"social":0,"inherited_right_confirmed":true,"certificate_confirmed":true,
        "gross":120000,"start_date":"2024-04-01","annuity_kind":"fixed","contract_total":2400000,
        "contract_premiums_total":2000000,"premium_payment_total":2400000,"premium_allocation_confirmed":true,
        "inherited_calculation":"contract","contract_terms_confirmed":true,"term_months":240,
        "inheritance_law":"new","inheritance_valuation":1277040,
        "payments":[{"date":"2026-04-01","months":12,"amount":120000}]})");
    r.extra["extensions2026"]["pensions"] = Json::array({annuity});
    r.extra["extensions2026"]["birth"] = "1970-05-05";
    return r;
}

TEST(CombinedXmlDocument, RichReturnHoldsEveryForm) {
    for (const bool paperOnly : {false, true}) {
        const std::string doc = written(richReturn(), paperOnly);
        expectBanner(doc);
        pugi::xml_document xml;
        parseDocument(xml, doc);
        expectCatalogMatchesForms(xml);
        std::vector<std::string> forms;
        for (const auto& form : contents(xml).children()) forms.push_back(form.name());
        // The exact list fixes both which forms appear and their order, with the header IT first,
        // and it is the same in both modes.
        EXPECT_EQ(forms, (std::vector<std::string>{"IT", "KOA020", "KOA090", "KOA110", "KOB560", "KOB890", "KOC080"}));
        EXPECT_TRUE(contents(xml).first_element_by_path("KOA020/KOA020-3/ABL00000/ABL00010/ABL00020/ABL00100/ABL00130"));
        EXPECT_TRUE(contents(xml).first_element_by_path("KOA020/KOA020-2/ABD00000/ABD00010"));
    }
}

// change is applied to a fresh return, so its one alteration is what causes the refusal. paperOnly
// stays false unless a case sets it.
struct Refusal {
    const char* name;
    std::function<void(CombinedReturn&)> change;
    std::string message;
    bool paperOnly = false;
};

TEST(CombinedXmlDocument, Refusals) {
    // The first case adds an empty relief row and still expects the message about the mode, so the
    // electronic document is refused before the fields of the row matter.
    const std::vector<Refusal> cases = {
        {"a relief row outside the paper document",
         [](CombinedReturn& r) { r.extra["extensions2026"]["asset_reliefs"] = Json::array({Json::object()}); },
         "Esta modalidade está disponível nos espelhos; a serialização eletrônica específica não foi habilitada "
         "nesta rodada."},
        {"ten special relatives",
         [](CombinedReturn& r) {
             Json rows = Json::array();
             for (int i = 0; i < 10; ++i) rows.push_back(familyMember("s" + std::to_string(i), "子", "2005-05-05", 700000));
             r.extra["special_relatives"] = rows;
         },
         "Contagem 特定親族 superior ao limite oficial implementado."},
        {"a use-history line beyond the official field",
         [](CombinedReturn& r) {
             // The name alone is 490 characters long and there are no periods, so the limit is
             // exceeded by the name part of the line.
             r.extra["business_details"]["asset_use_history"] =
                 Json::array({{{"name", std::string(490, 'x')}, {"periods", Json::array()}}});
         },
         "転用履歴の１行が公式欄の上限を超えています。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CombinedReturn r = combinedReturn(3000000, 0);
        c.change(r);
        // ADD_FAILURE covers a writer that returns normally. An exception of an unrelated type
        // isn't caught here and fails the test as well.
        try {
            written(r, c.paperOnly);
            ADD_FAILURE() << "accepted";
        } catch (const core::FormatException& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(CombinedXmlDocument, EngineIssuesRefuseTheWrite) {
    CombinedReturn r = combinedReturn(3000000, 0);
    // The calculation must refuse this year for the return. The test asks just for some message
    // and leaves its wording open.
    r.base["year"] = 2025;
    try {
        written(r);
        ADD_FAILURE() << "accepted";
    } catch (const core::FormatException& e) {
        EXPECT_FALSE(e.message().empty());
    }
    // The refusal keeps the calculation's cause, so the user is led to it and not to the form.
    CombinedReturn unknown = combinedReturn(3000000, 0);
    // A single unknown key is refused rather than ignored, so a misspelt field can't drop out of
    // the return unnoticed.
    unknown.extra["bonus"] = 1;
    try {
        written(unknown);
        ADD_FAILURE() << "accepted";
    } catch (const CodedRefusal& e) {
        // The code is checked beside the text because a caller can act on it without reading the
        // message.
        EXPECT_EQ(e.code(), IssueCode::returnContract);
        EXPECT_EQ(std::string(e.what()), "Contrato combinado incompleto ou campo desconhecido.");
    }
}

// A relief is written only in the printable document.
TEST(CombinedXmlDocument, ReliefStatementsOnPaperOnly) {
    // The other side of this rule, the refusal in the electronic document, is the first case of
    // Refusals.
    CombinedReturn r = combinedReturn(3000000, 0);
    Json relief = caseFile("asset_relief_2026_exchange").at("input");
    // The relief of the case file is completed with names, addresses and dates. Each text repeats
    // its key, which makes a value in the wrong field easy to spot in the output.
    for (const char* key : {"property_address", "replacement_address", "counterparty_name", "counterparty_address",
                            "old_seller_name", "old_seller_address", "new_seller_name", "new_seller_address",
                            "new_area_m2"}) {
        relief[key] = std::string("Texto ") + key;
    }
    for (const char* key : {"contract_date", "replacement_contract_date", "replacement_acquired", "replacement_use_date"}) {
        relief[key] = "2026-04-01";
    }
    relief["old_fiscal_acquisition_cost"] = 5000000;
    r.extra["extensions2026"]["asset_reliefs"] = Json::array({relief});
    pugi::xml_document xml;
    parseDocument(xml, written(r, true));
    // The relief form must come last, behind all other forms of CONTENTS.
    EXPECT_STREQ(contents(xml).last_child().attribute("id").value(), "KOC050-RELIEF-1");
    expectCatalogMatchesForms(xml);
}

} // namespace
} // namespace etax::testing
