/*
 * Builds the JSON parts of one tax return so that a test can start from a consistent whole and
 * change a single fact. The entry point takes sales and expenses and passes each amount to the
 * builders that need it, so summary and detail agree. The remaining builders make single records,
 * such as a relative, a salary slip or a receipt, which a test places into the return itself. Each
 * call returns fresh values, so changes in one test do not reach another.
 */
#pragma once

// A small complete 2026 return to vary in tests: a white-return business
// with no income of its own, no family and no deductions besides the basic
// one, under revision 18852.

#include <cstdint>
#include <string>

#include "core/json.h"

namespace etax::testing {

// The four JSON parts come first and share one type, so swapping two of them in a brace
// initializer still compiles. The rule flags follow with defaults, which lets combinedReturn leave
// them out and get true for all four.
struct CombinedReturn {
    core::Json business;
    core::Json base;
    core::Json details;
    core::Json extra;
    bool rules18845 = true;
    bool rules18846 = true;
    bool rules18850 = true;
    bool rules18852 = true;
};

// Prepayments also appear in returnDetails, and both start at 0. A test that changes the amount in
// one place leaves the other as it was.
inline core::Json annualBase() {
    return core::parseJson(R"({"synthetic":true,"year":2026,"resident_full_year":true,"regular_return":true,
        "shiroiro":true,"annual_data_complete":true,"filing_date":"2027-02-16","other_income":0,
        "other_deductions":0,"tax_credits":0,"withholding":0,"prepayments":0,"family_deduction":0,
        "loss_carryforward":0,"separate_tax_income":0,"special_tax_adjustments":0,"social_insurance_paid":0,
        "social_eligibility_confirmed":true,"social_insurance_label":"国民健康保険",
        "social_excluded_from_business_expenses":true})");
}

// Sales from one customer row; the expenses all in misc.
inline core::Json summaryBusiness(std::int64_t sales, std::int64_t expenses) {
    core::Json b = core::parseJson(R"({"other_revenue":0,"household_consumption":0,"inventory_applicable":false,
        "purchases":0,"depreciation":0})");
    b["sales"] = sales;
    b["expenses_excluding_depreciation"] = expenses;
    return b;
}

// Puts the whole amount in misc and leaves the other expense lines at 0, so the lines add up to
// the summary's expense figure when both get the same number.
inline core::Json returnDetails(std::int64_t misc) {
    core::Json d = core::parseJson(R"({"social":[],"spouse":null,"spouse_applicable":false,"dependents":[],
        "workers":[],"withholding":[],"prepayments":0,"prepayment_notified":true,
        "expenses":{"rent":0,"repairs":0,"supplies":0,"travel":0,"utilities":0,"misc":0},
        "family_wages_excluded":true,"personal_deductions_excluded":true})");
    d["expenses"]["misc"] = misc;
    return d;
}

// Zero or negative sales give an empty array, not a row with amount 0. With sales of 500000 there
// is one row for 500000, so the rows add up to the summary's sales.
inline core::Json customerRows(std::int64_t sales) {
    core::Json rows = core::Json::array();
    if (sales > 0) {
        rows.push_back({{"id", "cliente-1"}, {"year", 2026}, {"included_in_summary", true},
                        {"name", "Cliente Um"}, {"address", "Nagoya"}, {"amount", sales}});
    }
    return rows;
}

inline core::Json returnExtra(std::int64_t sales) {
    core::Json e = core::parseJson(R"({"salaries":[],"life":[],"earthquake":[],"special_spouse":null,
        "special_relatives":[],"under16":[],"disability":null,"medical":null,"medical_applicable":false,
        "special_spouse_applicable":false,
        "extra_expenses":{"outsourcing":0,"bad_debts":0,"interest":0,"business_taxes":0,"shipping":0,
          "communications":0,"advertising":0,"entertainment":0,"property_insurance":0,"employee_welfare":0},
        "business_details":{"revenue_rows":[],"purchase_rows":[],"asset_rows":[]},
        "all_slips_complete":true,"all_personal_claims_complete":true,"extensions2026":{}})");
    e["business_details"]["revenue_rows"] = customerRows(sales);
    return e;
}

// Sales go to both the summary and the customer rows, and expenses to both the summary and misc.
// For example, combinedReturn(500000, 200000) gives sales 500000 with one row of 500000, and
// expenses 200000 with misc 200000. Changing one side afterwards breaks that match.
inline CombinedReturn combinedReturn(std::int64_t sales = 0, std::int64_t expenses = 0) {
    return {summaryBusiness(sales, expenses), annualBase(), returnDetails(expenses), returnExtra(sales)};
}

// The flags start the same for any relation, so a child also carries legal_marriage as true. A
// test for a refused claim overwrites the flag it needs on the returned object.
inline core::Json familyMember(const std::string& id, const std::string& relation, const std::string& birth,
                               std::int64_t income = 0) {
    core::Json p = core::parseJson(R"({"resident":true,"same_household":true,"eligibility_confirmed":true,
        "claimed_elsewhere":false,"disabled":false,"relationship_confirmed":true,"family_worker":false,
        "legal_marriage":true,"reciprocal_claim":false,"withholding_claim_conditions_confirmed":true})");
    p["id"] = id;
    p["name"] = "Familiar " + id;
    p["relation"] = relation;
    p["birth"] = birth;
    p["income"] = income;
    return p;
}

// Employer and social source ids are derived from the slip id: "1" gives "empregador-1" and
// "fonte-1". Slips with different ids therefore count as different employers even though the payer
// name is the same; to model two slips from one employer, overwrite employer_id.
inline core::Json salarySlip(const std::string& id, std::int64_t gross, std::int64_t tax, std::int64_t social) {
    core::Json s = core::parseJson(R"({"year":2026,"certificate_confirmed":true,"includes_previous_employer":false,
        "included_in_business_revenue":false,"social_excluded_from_other_claims":true,"payer":"Empregador K.K.",
        "address":"Nagoya"})");
    s["id"] = id;
    s["employer_id"] = "empregador-" + id;
    s["social_source_id"] = "fonte-" + id;
    s["gross"] = gross;
    s["tax"] = tax;
    s["social"] = social;
    return s;
}

// Shared base of the life and earthquake records, so a changed default here reaches both.
inline core::Json insuranceRecord(const std::string& id, std::int64_t paid) {
    core::Json r = core::parseJson(R"({"year":2026,"eligible":true,"actually_paid":true,"certificate_confirmed":true,
        "in_business_expenses":false,"net_after_refunds_confirmed":true,"already_in_other_claim":false})");
    r["id"] = id;
    r["paid"] = paid;
    return r;
}

inline core::Json lifeRecord(const std::string& id, const std::string& kind, std::int64_t paid) {
    core::Json r = insuranceRecord(id, paid);
    r["kind"] = kind;
    r["contract_regime"] = "new";
    return r;
}

inline core::Json earthquakeRecord(const std::string& id, std::int64_t paid) {
    core::Json r = insuranceRecord(id, paid);
    r["old_long_term"] = false;
    return r;
}

// Paid and compensated are stored as given, with no subtraction: 50000 paid and 20000 compensated
// stay two separate figures.
inline core::Json medicalReceipt(const std::string& id, std::int64_t paid, std::int64_t compensated) {
    core::Json r = core::parseJson(R"({"year":2026,"same_household":true,"actually_paid":true,"eligible":true,
        "in_business_expenses":false,"category":"treatment","patient":"Titular","provider":"Clínica Sakura"})");
    r["id"] = id;
    r["paid"] = paid;
    r["compensated"] = compensated;
    return r;
}

// Expects an array of receipts, even for one. The result goes under medical in the extra part,
// where returnExtra starts with null and a separate medical_applicable of false that this function
// does not touch.
inline core::Json medicalSection(const core::Json& receipts) {
    core::Json m = core::parseJson(R"({"self_medication":false,"notification_used":false,
        "all_compensation_final":true,"receipts_retained":true,"detail_mode":"embedded"})");
    m["receipts"] = receipts;
    return m;
}

} // namespace etax::testing
