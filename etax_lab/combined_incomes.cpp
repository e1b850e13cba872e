// Salary, pension, business and rental income of the complete 2026 return.

#include <array>
#include <string>
#include <vector>

#include "core/errors.h"
#include "etax_lab/aoiro_2026.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/calculator_readers.h"
#include "etax_lab/combined_stages.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/extended_income_2026.h"
#include "etax_lab/inventory_disaster_2026.h"
#include "etax_lab/production_mode.h"
#include "etax_lab/rental_2026.h"
#include "etax_lab/salary_reconciliation.h"
#include "etax_lab/issue_codes.h"

namespace etax::combined {

namespace {

using core::Json;

// Meant for results of the rule functions, whose keys must be present; a missing key throws and is
// not read as zero.
std::int64_t integerAtCombinedIncomes(const Json& map, const char* key) { return map.at(key).get<std::int64_t>(); }

// A text id claimed in one of the evaluation's id sets; false when it is not
// a non-empty text or was claimed before.
bool claimNonEmpty(const Json& value, std::set<std::string>& seen) {
    // The checks run from left to right, so a value that is not text or is empty never enters the
    // set.
    return value.is_string() && !value.get_ref<const std::string&>().empty() &&
           seen.insert(value.get<std::string>()).second;
}

// The persons claimed for personal deductions, in the order both the salary
// adjustment and the blue-return section read them.
Json familyRegister(const ReturnState& state) {
    // Works on a copy, so the state's dependents stay unchanged. Nobody is merged or dropped here:
    // a person entered in two lists appears twice, which salaryAdjustmentPersons relies on to
    // detect repeats.
    Json persons = state.dependents;
    for (const Json& person : records(valueAt(state.extra, "under16"))) persons.push_back(person);
    for (const Json& person : records(valueAt(state.extra, "special_relatives"))) persons.push_back(person);
    if (!valueAt(state.details, "spouse").is_null()) persons.push_back(record(valueAt(state.details, "spouse")));
    if (!valueAt(state.extra, "special_spouse").is_null()) {
        persons.push_back(record(valueAt(state.extra, "special_spouse")));
    }
    return persons;
}

// The kind counts only together with the disabled flag.
bool specialDisability(const Json& person) {
    return flagAt(person, "disabled") && textIsOneOf(person, "disability_kind", {"special"});
}

bool spouseRelationCombinedIncomes(const Json& person) { return textIsOneOf(person, "relation", {"配偶者"}); }

// One row of the salary table: below the bound (exclusive) the income is
// gross / divisor x multiplier x numerator / denominator + offset; a
// divisor of 0 gives a fixed amount (the offset).
struct SalaryRow {
    std::int64_t below;
    // Also the rounding step: the integer division drops whatever is left below a full multiple of
    // it.
    std::int64_t divisor;
    std::int64_t multiplier;
    std::int64_t numerator;
    std::int64_t denominator;
    std::int64_t offset;
};

// Gross above 8,500,000 comes first: g - 1,950,000.
constexpr std::int64_t salaryTop = 8500000;
// Rows must stay in ascending order, because the first bound above the gross wins. The last bound
// is one above salaryTop, so exactly 8,500,000 still matches: 7,650,000 - 1,100,000 = 6,550,000,
// the same as 8,500,000 - 1,950,000.
constexpr std::array<SalaryRow, 8> salaryRows = {{
    {741000, 0, 0, 0, 1, 0},
    {2191000, 1, 1, 1, 1, -740000},
    {2193000, 0, 0, 0, 1, 1451000},
    {2196000, 0, 0, 0, 1, 1453000},
    {2200000, 0, 0, 0, 1, 1456000},
    {3600000, 4000, 2800, 1, 1, -80000},
    {6600000, 4000, 3200, 1, 1, -440000},
    {salaryTop + 1, 1, 1, 9, 10, -1100000},
}};

} // namespace

// Gross above the top is refused unless rules18852 is set. Gross below 741,000 gives an income of
// 0.
std::int64_t salaryIncome2026(std::int64_t gross, bool rules18852) {
    if (gross > salaryTop) {
        require(rules18852, "Salário acima de 8,5 milhões: ajuste de renda ainda não implementado.");
        return gross - 1950000;
    }
    for (const SalaryRow& row : salaryRows) {
        if (gross < row.below) {
            if (row.divisor == 0) return row.offset;
            // The order of operations matters, since each division cuts off the remainder. Both
            // 3,000,000 and 3,001,999 give 750 after the division by 4000, then 2,100,000, and
            // after the offset 2,020,000.
            return gross / row.divisor * row.multiplier * row.numerator / row.denominator + row.offset;
        }
    }
    return gross - 1950000; // not reached: the last row covers the top
}

// Claims ids in the same set as the salary slips, so an id used by both kinds of record is
// refused. The tax goes into the same running total as the tax on salaries.
void commercialWithholding(ReturnState& state) {
    for (const Json& row : state.withholdingRows) {
        require(valueAt(row, "id").is_string() && state.slipIds.insert(row.at("id").get<std::string>()).second,
                "Retenção comercial duplicada.");
        state.withholdingTotal = addMoney(state.withholdingTotal, amountAt(row, "tax"));
    }
}

// Checks the reconciled slips and adds them to the running totals. Slip, employer and social
// source ids are claimed in separate sets, so after reconciliation each employer may appear only
// once. Must run before salaryIncome, which reads the gross total.
void salarySlips(ReturnState& state) {
    const Json slips = reconcileSalarySlips(records(valueAt(state.extra, "salaries")));
    for (const Json& slip : slips) {
        require(claimNonEmpty(valueAt(slip, "id"), state.slipIds) &&
                    claimNonEmpty(valueAt(slip, "employer_id"), state.employerIds),
                "Comprovante/empregador duplicado ou não identificado.");
        const Json& socialSource = valueAt(slip, "social_source_id");
        // Claiming the social source id keeps one contribution from being deducted through two
        // slips.
        require(integerEqualsAt(slip, "year", 2026) && flagAt(slip, "certificate_confirmed") &&
                    explicitlyFalseAt(slip, "includes_previous_employer") &&
                    explicitlyFalseAt(slip, "included_in_business_revenue") &&
                    flagAt(slip, "social_excluded_from_other_claims") && socialSource.is_string() &&
                    state.socialIds.insert(socialSource.get<std::string>()).second,
                "Comprovante salarial incompleto, consolidado anterior ou dupla receita/dedução social.");
        require(acceptedIdentity(valueAt(slip, "payer")) && acceptedIdentity(valueAt(slip, "address")),
                "Identificação salarial incompleta.");
        const std::int64_t gross = amountAt(slip, "gross");
        const std::int64_t tax = amountAt(slip, "tax");
        const std::int64_t social = amountAt(slip, "social");
        // Equality passes. A gross of 300,000 with tax of 20,000 and social contributions of
        // 45,000 is accepted, as 65,000 is within it.
        require(gross >= addMoney(tax, social), "Retenções/contribuições superiores ao salário.");
        state.payrollSocial = addMoney(state.payrollSocial, social);
        state.withholdingTotal = addMoney(state.withholdingTotal, tax);
        state.salaryGross = addMoney(state.salaryGross, gross);
    }
}

// Only compares and changes no state. Persons are matched by name and birth date; one not found in
// the register is accepted, two matches are refused, and a single match must agree on income,
// residence, spouse role and disability.
void salaryAdjustmentPersons(ReturnState& state) {
    const Json& section = valueAt(state.extensions, "salary_adjustment");
    if (!section.is_object()) return;
    const Json persons = records(salaryAdjustmentPersons2026(record(section)));
    const Json registered = familyRegister(state);
    for (const Json& person : persons) {
        const Json* match = nullptr;
        int matches = 0;
        for (const Json& candidate : registered) {
            if (core::jsonEquals(valueAt(candidate, "name"), valueAt(person, "name")) &&
                core::jsonEquals(valueAt(candidate, "birth"), valueAt(person, "birth"))) {
                match = &candidate;
                ++matches;
            }
        }
        require(matches <= 1, "Familiar repetido no cadastro e no ajuste salarial.");
        if (!match) continue;
        // The section's disabled flag is compared with special disability in the register, so a
        // registered person with another kind of disability must have the flag unset here.
        require(core::jsonEquals(valueAt(*match, "income"), valueAt(person, "income")) &&
                    core::jsonEquals(valueAt(*match, "resident"), valueAt(person, "resident")) &&
                    spouseRelationCombinedIncomes(*match) == spouseRelationCombinedIncomes(person) &&
                    specialDisability(*match) == flagAt(person, "disabled"),
                "Os dados do familiar no ajuste divergem do cadastro de familiares.");
    }
}

// Either a review or at least one disaster row triggers the validation. Nothing is stored in the
// state here.
void inventoryReview(ReturnState& state) {
    if (!valueAt(state.extensions, "inventory_review").is_null() ||
        !rowsAt(state.extensions, "inventory_disasters").empty()) {
        validateInventoryReview2026(state.business, state.extra);
    }
}

// Without the section, state.rental stays empty, and blueReturn reads that as no rental activity.
// It must therefore run before blueReturn, which may replace the offset set here.
void rentalIncome(ReturnState& state) {
    const Json& section = valueAt(state.extensions, "rental");
    if (!section.is_object()) return;
    state.rental = rentalIncome2026(record(section));
    state.rentalOffset = integerAtCombinedIncomes(*state.rental, "income_for_offset");
}

// Takes the business and rental incomes found so far and replaces both with the results of the
// blue-return rules. A second call would apply the rules to figures already adjusted, so it must
// run once, after rentalIncome and before pensions.
void blueReturn(ReturnState& state) {
    if (!state.blue) return;
    const Json section = record(valueAt(state.extensions, "aoiro"));
    if (!state.rental) {
        for (const Json& worker : rowsAt(section, "workers")) {
            if (textIsOneOf(worker, "activity", {"rental"})) {
                throw CodedRefusal(IssueCode::blueWorkerWithoutRental, "extra.extensions2026.aoiro.workers",
                                   "Cadastre a atividade imobiliária antes de deduzir os salários de seus familiares.");
            }
        }
    }
    const Json claims = familyRegister(state);
    const auto rentalAmount = [&](const char* key) { return state.rental ? integerAtCombinedIncomes(*state.rental, key) : 0; };
    // An empty optional means no rental activity, which differs from a rental income of zero; the
    // other rental amounts simply fall back to 0.
    const std::optional<std::int64_t> rentalBook =
        state.rental ? std::optional<std::int64_t>(rentalAmount("income")) : std::nullopt;
    const Json blue = aoiro2026(section, state.businessIncome, rentalBook, state.rentalOffset, rentalAmount("land_interest"),
                                rentalAmount("wages"), claims);
    const Json callerExpenses = record(valueAt(state.callerDetails, "expenses"));
    // Amounts marked as already recorded must fit within the caller's own figures. Family wages of
    // 600,000 and a provision of 50,000 need miscellaneous expenses of at least 650,000; a larger
    // amount passes.
    require(amountAt(state.business, "other_revenue") >= integerAtCombinedIncomes(blue, "provision_reversal_already_recorded") &&
                amountAt(callerExpenses, "misc") >=
                    addMoney(integerAtCombinedIncomes(blue, "family_already_recorded"),
                           integerAtCombinedIncomes(blue, "provision_addition_already_recorded")),
            "Aoiro: a provisão/salário marcado como já lançado deve coincidir com outras receitas/despesas diversas "
            "do livro.");
    state.businessIncome = integerAtCombinedIncomes(blue, "business_income");
    state.rentalOffset = integerAtCombinedIncomes(blue, "rental_income");
    state.blueResult = blue;
}

// The table is applied once to the gross of all slips together, not to each slip, because its
// bounds and offsets would give another result on the parts.
void salaryIncome(ReturnState& state) {
    state.salaryIncome = salaryIncome2026(yen(Json(state.salaryGross)), state.rules18852);
}

// Pension income depends on the other income, and the final salary adjustment depends on pension
// income. This pass breaks the circle by assuming a pension of 0; its result serves the pension
// assessment, and the qualifying flag is kept for the second pass.
void salaryAdjustmentFirstPass(ReturnState& state) {
    bool qualifies = false;
    Json family = state.dependents;
    for (const Json& person : records(valueAt(state.extra, "under16"))) family.push_back(person);
    if (!valueAt(state.details, "spouse").is_null()) family.push_back(record(valueAt(state.details, "spouse")));
    for (const Json& person : family) {
        // One person is enough. A child of 22 with an income of 620,000 who is not a family worker
        // qualifies; at 23 only special disability would do. A spouse never qualifies through age.
        if (amountAt(person, "income") <= 620000 && explicitlyFalseAt(person, "family_worker") &&
            ((!spouseRelationCombinedIncomes(person) && age2026(person) < 23) || specialDisability(person))) {
            qualifies = true;
            break;
        }
    }
    const Json& disability = valueAt(state.extra, "disability");
    qualifies = qualifies || (disability.is_object() && textIsOneOf(disability, "kind", {"special"}));
    const Json& section = valueAt(state.extensions, "salary_adjustment");
    qualifies = qualifies || (section.is_object() && qualifyingSalaryFamily2026(record(section)));
    state.qualifyingFamily = qualifies;
    const Json first = salaryAdjustments2026(state.salaryGross, state.salaryIncome, 0, qualifies);
    state.firstPassSalaryIncome = integerAtCombinedIncomes(first, "salary_income");
}

// Needs the rental, business and first-pass salary incomes in their final form for this stage,
// along with the short, long and share results held in the state. Without pension rows the birth
// date is not read and the age stays 0.
void pensions(ReturnState& state) {
    const Json rows = rowsAt(state.extensions, "pensions");
    std::int64_t age = 0;
    if (!rows.empty()) {
        // The caller copies the birth date from the profile; without one the
        // age is as unknown as a malformed date.
        const Json& birth = valueAt(state.extensions, "birth");
        age = fiscalAge2026(birth.is_string() ? birth.get_ref<const std::string&>() : std::string());
    }
    std::int64_t other = addMoney(state.rentalOffset, state.businessIncome);
    other = addMoney(other, state.firstPassSalaryIncome);
    other = addMoney(addMoney(other, state.shortNet), state.longNet);
    other = addMoney(other, state.shareBeforeCarry);
    state.pension = assessPensions2026(rows, age, other);
}

// Starts again from the unadjusted salary income, so the first adjustment is not deducted twice,
// and now uses the assessed pension income. Without rules18852 the family flag is cleared first,
// whatever the first pass found.
void salaryAdjustmentSecondPass(ReturnState& state) {
    if (!state.rules18852) state.qualifyingFamily = false;
    state.secondAdjustment = salaryAdjustments2026(state.salaryGross, state.salaryIncome,
                                                   integerAtCombinedIncomes(state.pension, "pension_income"), state.qualifyingFamily);
    state.finalSalaryIncome = integerAtCombinedIncomes(state.secondAdjustment, "salary_income");
}

} // namespace etax::combined
