/*
 * Builds the JSON inputs that the writer tests start from and holds the assertions they run on the
 * produced text. Builders return fresh values, so a test can alter one key without disturbing
 * another test. The details inputs are layered: the household variant starts from the plain one
 * and fills its lists with the single-row builders. On the output side, a document is parsed first
 * and element paths are then looked up in the parsed tree, while the banner check reads the raw
 * text.
 */
#pragma once

// Inputs and checks shared by the tests of the e-Tax writers.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

#include "core/json.h"

namespace etax::testing {

// The office name, address and creator carry ampersands, angle brackets and quotes on purpose: a
// writer that fails to escape them produces a malformed or altered document.
inline core::Json identityInput() {
    return core::parseJson(R"({"synthetic":true,"export_ready":false,"year":2026,"procedure":"RKO0010",
        "procedure_version":"26.0.0","it_version":"1.5","office_code":"01234","office_name":"Kojimachi & Centro",
        "user_id":"0000000000000000","name":"Sato Hanako","address":"Chiyoda 1-1 <Bloco \"A\">",
        "creation_date":"2027-03-15","software":"Tolvek LAB","creator":"Sato & Filhos"})");
}

// The year matches the one in the identity and in the row builders, so a test that changes it here
// has to change it there too.
inline core::Json annualProfile() {
    return core::parseJson(R"({"synthetic":true,"year":2026,"resident_full_year":true,"regular_return":true,
        "shiroiro":true,"annual_data_complete":true,"filing_date":"2027-02-16","other_income":0,
        "other_deductions":0,"tax_credits":0,"withholding":0,"prepayments":0,"family_deduction":0,
        "loss_carryforward":0,"separate_tax_income":0,"special_tax_adjustments":0,"social_insurance_paid":0,
        "social_eligibility_confirmed":true,"social_insurance_label":"国民健康保険",
        "social_excluded_from_business_expenses":true})");
}

// Income before the family deduction: sales - 1,900,000 - 100,000.
inline core::Json businessSummary(std::int64_t sales = 8000000) {
    // With the default sales this gives 8,000,000 - 1,900,000 - 100,000 = 6,000,000.
    core::Json b = core::parseJson(R"({"other_revenue":0,"household_consumption":0,"inventory_applicable":false,
        "expenses_excluding_depreciation":1900000,"depreciation":100000})");
    b["sales"] = sales;
    return b;
}

// The defaults describe a relative with no income and no other claim; the id also ends up in the
// name, so "c1" becomes "Pessoa c1" and rows stay distinguishable in the output.
inline core::Json person(const char* id, const char* relation, const char* birth) {
    core::Json p = core::parseJson(R"({"income":0,"resident":true,"same_household":true,
        "eligibility_confirmed":true,"claimed_elsewhere":false,"disabled":false,"relationship_confirmed":true,
        "family_worker":false})");
    p["id"] = id;
    p["name"] = std::string("Pessoa ") + id;
    p["relation"] = relation;
    p["birth"] = birth;
    return p;
}

inline core::Json spouseWorker() {
    // Starts from an ordinary relative, then overrides family_worker and adds the keys that only
    // workers carry.
    core::Json w = person("w1", "配偶者", "1980-05-05");
    w["family_worker"] = true;
    w["exclusive_work"] = true;
    w["months"] = 12;
    w["spouse"] = true;
    return w;
}

inline core::Json socialRow(const char* id, std::int64_t paid) {
    core::Json row = core::parseJson(R"({"kind":"国民年金","year":2026,"actually_paid":true,"eligible":true,
        "in_business_expenses":false,"certificate_confirmed":true,"paid_via_gensen":false,
        "already_in_other_claim":false})");
    row["id"] = id;
    row["paid"] = paid;
    return row;
}

inline core::Json withholdingRow(const char* id, std::int64_t gross, std::int64_t tax) {
    core::Json row = core::parseJson(R"({"year":2026,"included_in_business_revenue":true,"payer":"Cliente K.K.",
        "address":"Tóquio"})");
    row["id"] = id;
    row["gross"] = gross;
    row["tax"] = tax;
    return row;
}

// No second-sheet rows at all.
inline core::Json plainDetails() {
    // The six expenses add up to 1,900,000, the expenses_excluding_depreciation of
    // businessSummary; change one side and the other must follow.
    return core::parseJson(R"({"social":[],"spouse":null,"spouse_applicable":false,"dependents":[],"workers":[],
        "withholding":[],"prepayments":0,"prepayment_notified":true,
        "expenses":{"rent":600000,"utilities":250000,"travel":300000,"repairs":150000,"supplies":200000,
                    "misc":400000},
        "family_wages_excluded":true,"personal_deductions_excluded":true})");
}

// One spouse worker, social 300,000, one child aged 20, one withholding slip.
inline core::Json householdDetails() {
    core::Json d = plainDetails();
    // The spouse appears only as a worker: "spouse" stays null and "spouse_applicable" false, as
    // set by the plain details.
    d["workers"] = core::Json::array({spouseWorker()});
    d["social"] = core::Json::array({socialRow("s1", 300000)});
    d["dependents"] = core::Json::array({person("c1", "子", "2006-06-01")});
    d["withholding"] = core::Json::array({withholdingRow("r1", 1000000, 100000)});
    return d;
}

// Parses a produced document; a malformed one fails the test.
inline void parseDocument(pugi::xml_document& xml, const std::string& text) {
    // pugixml drops comments by default, so parse_comments is needed to keep them in the tree.
    const auto parsed = xml.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_comments);
    // A fatal assertion returns from this helper only; the calling test carries on.
    ASSERT_TRUE(parsed) << parsed.description() << " at offset " << parsed.offset;
}

// "DATA/RKO0010/..." down to the first element of that name, "" when none.
inline std::string pathOf(const pugi::xml_document& xml, const std::string& name) {
    const auto node = xml.find_node([&](pugi::xml_node n) { return name == n.name(); });
    if (!node) {
        return "";
    }
    std::string path = node.name();
    // The climb stops at the document node, which is not an element, so the path begins with the
    // root element and has no leading slash.
    for (auto up = node.parent(); up && up.type() == pugi::node_element; up = up.parent()) {
        path = std::string(up.name()) + "/" + path;
    }
    return path;
}

// Every document the writers produce says it is experimental and not ready
// for export.
inline void expectBanner(const std::string& text) {
    EXPECT_NE(text.find("export_ready=false"), std::string::npos);
    EXPECT_NE(text.find("EXPERIMENTAL PARCIAL."), std::string::npos);
}

} // namespace etax::testing
