// Personal deductions of the complete 2026 return.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "core/checked_int.h"
#include "core/errors.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/calculator_readers.h"
#include "etax_lab/combined_stages.h"
#include "etax_lab/commercial_rules.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/expanded_annual_engine.h"
#include "etax_lab/extended_income_2026.h"
#include "etax_lab/family_documents.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/personal_casualty_2026.h"
#include "etax_lab/production_mode.h"
#include "etax_lab/salary_reconciliation.h"

namespace etax::combined {

namespace {

using core::Json;

// Turns the claims for personal deductions into yen amounts on the shared ReturnState and refuses,
// through require, a claim whose conditions are not confirmed. Sets of ids kept in the state stop
// one person, contract or receipt from being claimed twice, and since sets and several totals
// accumulate, a stage must not be repeated on the same state. Order matters: social contributions
// come before life insurance, which seeds the id set that earthquake insurance and medical
// receipts extend. Spouse amounts depend on totalIncome, while the casualty and medical stages
// depend on incomeAfterCarry.
bool spouseRelation(const Json& person) { return textIsOneOf(person, "relation", {"配偶者"}); }

bool specialKind(const Json& person) { return textIsOneOf(person, "disability_kind", {"special"}); }

// Tests two keys, the id and the name joined with the birth date, so the same person entered under
// two different ids is still refused. The sets live in the state, which makes the check work
// across all the lists passed through here.
void uniquePerson(ReturnState& state, const Json& record) {
    person(record);
    const std::string key = record.at("name").get<std::string>() + "|" + record.at("birth").get<std::string>();
    require(state.personIds.insert(record.at("id").get<std::string>()).second && state.personNames.insert(key).second,
            "Pessoa duplicada entre deduções/cônjuge/trabalhador.");
}

// A date text as a lenient reader takes it: "YYYY-MM-DD" with a month and a
// day in range, optionally followed by a time part. Whether the day exists is
// left to dateOnly, which refuses with the path of the field.
bool looseDate(const Json& value) {
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    // The length test must come first: it makes the fixed positions read below exist.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    const int month = (text[5] - '0') * 10 + (text[6] - '0');
    const int day = (text[8] - '0') * 10 + (text[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
           (text.size() == 10 || text[10] == 'T' || text[10] == ' ');
}

// Plain text order equals date order only for zero-padded year-first dates, so callers test
// looseDate first. The bound is excluded: "2011-12-31T23:59" is before "2012-01-01", but
// "2012-01-01" is not.
bool textBefore(const Json& value, std::string_view bound) {
    return value.is_string() && value.get_ref<const std::string&>() < bound;
}

// The check shared by life and earthquake insurance records.
void insurance(ReturnState& state, const Json& row) {
    const Json& id = valueAt(row, "id");
    // The set already holds the social contribution ids and later receives the medical receipt
    // ids, so an id used for one kind of claim cannot return in another. The insertion sits behind
    // the empty-text test, so an empty id is never stored.
    require(id.is_string() && !id.get_ref<const std::string&>().empty() &&
                state.insuranceIds.insert(id.get<std::string>()).second && integerEqualsAt(row, "year", 2026) &&
                flagAt(row, "eligible") && flagAt(row, "actually_paid") && flagAt(row, "certificate_confirmed") &&
                explicitlyFalseAt(row, "in_business_expenses") && flagAt(row, "net_after_refunds_confirmed") &&
                explicitlyFalseAt(row, "already_in_other_claim"),
            "Seguro duplicado, elegibilidade não comprovada ou dupla despesa.");
}

// Special spouse deduction by spouse income (rows) and taxpayer income
// (columns up to 9,000,000, 9,500,000 and 10,000,000).
struct SpouseRow {
    // Inclusive upper bound. Rows must stay in ascending order because the first match wins.
    std::int64_t upTo;
    // One amount for each entry of taxpayerColumns, in the same order.
    std::array<std::int64_t, 3> amounts;
};
// Inclusive bounds; the position found here is the index into SpouseRow::amounts.
constexpr std::array<std::int64_t, 3> taxpayerColumns = {9000000, 9500000, 10000000};
// The first row in effect starts at 620,001, because specialSpouseAmount2026 refuses lower
// incomes. The bound of the last row also serves as the upper limit of eligibility.
constexpr std::array<SpouseRow, 9> specialSpouseRows = {{
    {950000, {380000, 260000, 130000}},
    {1000000, {360000, 240000, 120000}},
    {1050000, {310000, 210000, 110000}},
    {1100000, {260000, 180000, 90000}},
    {1150000, {210000, 140000, 70000}},
    {1200000, {160000, 110000, 60000}},
    {1250000, {110000, 80000, 40000}},
    {1300000, {60000, 40000, 20000}},
    {1330000, {30000, 20000, 10000}},
}};

// A row applies to incomes above the previous row's bound, up to and including its own.
struct BracketRow {
    std::int64_t upTo;
    std::int64_t amount;
};
// The last bound, 1,230,000, is also the income limit tested in specialRelative2026, so adding or
// removing a final row changes who is eligible.
constexpr std::array<BracketRow, 9> specialRelativeRows = {{
    {850000, 630000},
    {900000, 610000},
    {950000, 510000},
    {1000000, 410000},
    {1050000, 310000},
    {1100000, 210000},
    {1150000, 110000},
    {1200000, 60000},
    {1230000, 30000},
}};

// New-regime life insurance by paid amount: up to each bound, paid /
// divisor + addend; above the last bound, the cap.
struct LifeRow {
    std::int64_t upTo;
    std::int64_t divisor;
    std::int64_t addend;
};
struct LifeTable {
    std::array<LifeRow, 3> rows;
    std::int64_t cap;
};
// The pieces meet at their bounds, so the deduction never jumps: 40,000 paid gives 30,000 by the
// second row and would give 30,000 by the third, and 80,000 reaches the cap of 40,000 exactly.
constexpr LifeTable lifeTable = {{{{20000, 1, 0}, {40000, 2, 10000}, {80000, 4, 20000}}}, 40000};
// Used for the general category alone, when lifeInsurance finds a dependant or child under 23.
constexpr LifeTable lifeChildTable = {{{{30000, 1, 0}, {60000, 2, 15000}, {120000, 4, 30000}}}, 60000};
// Applies to the sum of the three categories. With the child limit the new-contract caps add up to
// 60,000 + 40,000 + 40,000 = 140,000, which is cut to 120,000.
constexpr std::int64_t lifeTotalCap = 120000;
constexpr std::int64_t earthquakeCap = 50000;

// Medical threshold: one twentieth of the income below 2,000,000, a flat
// 100,000 from there.
constexpr std::int64_t medicalFlatFrom = 2000000;
// Equals one twentieth of 2,000,000, so the threshold has no jump where the flat amount begins.
constexpr std::int64_t medicalFlatThreshold = 100000;
constexpr std::int64_t medicalIncomeDivisor = 20;
constexpr std::int64_t medicalDeductionCap = 2000000;

// Disability amounts by kind.
struct DisabilityRow {
    std::string_view kind;
    bool cohabiting;
    std::int64_t amount;
};
// The functions below pick these rows by position, so the order is part of the contract:
// reordering them would silently change the amounts.
constexpr std::array<DisabilityRow, 3> familyDisabilityRows = {{
    {"special", true, 750000},
    {"special", false, 400000},
    {"ordinary", false, 270000},
}};

// Divides the claims: under16 children and disabled family members must be at or below it, while
// the special spouse and special relative deductions need an income above it.
constexpr std::int64_t familyIncomeLimit = 620000;

} // namespace

// Uses the 400,000 row for "special", never the cohabiting one. Any other text falls to 270,000,
// so the kind must be validated first, as taxpayerDisability does.
std::int64_t taxpayerDisabilityAmount2026(const std::string& kind) {
    return kind == "special" ? familyDisabilityRows[1].amount : familyDisabilityRows[2].amount;
}

std::int64_t familyDisabilityAmount2026(const Json& person) {
    if (!specialKind(person)) return familyDisabilityRows[2].amount;
    // The cohabiting flag counts only for the special kind; for other members it is not looked at.
    return flagAt(person, "cohabiting_special") ? familyDisabilityRows[0].amount : familyDisabilityRows[1].amount;
}

// Finds the column by taxpayer income and the row by spouse income. A taxpayer with 9,200,000 and
// a spouse with 1,020,000 use the second column of the 1,050,000 row, which gives 210,000.
std::int64_t specialSpouseAmount2026(std::int64_t taxpayerIncome, std::int64_t spouseIncome) {
    require(spouseIncome > familyIncomeLimit && spouseIncome <= specialSpouseRows.back().upTo,
            "Renda fora da dedução especial de cônjuge 2026.");
    // Besides giving zero to high incomes, this return keeps the column search below inside the
    // array.
    if (taxpayerIncome > taxpayerColumns.back()) return 0;
    std::size_t column = 0;
    while (taxpayerIncome > taxpayerColumns[column]) ++column;
    for (const SpouseRow& row : specialSpouseRows) {
        if (spouseIncome <= row.upTo) return row.amounts[column];
    }
    return 0; // not reached: the income was checked against the last row
}

std::int64_t specialSpouse2026(std::int64_t taxpayerIncome, const Json& record) {
    person(record);
    require(spouseRelation(record) && flagAt(record, "legal_marriage") && explicitlyFalseAt(record, "family_worker") &&
                explicitlyFalseAt(record, "reciprocal_claim") &&
                flagAt(record, "withholding_claim_conditions_confirmed"),
            "Elegibilidade da dedução especial de cônjuge não comprovada.");
    // The spouse's income range is checked inside this call, and an income outside it is refused,
    // not answered with zero.
    return specialSpouseAmount2026(taxpayerIncome, amountAt(record, "income"));
}

// Only looks up the bracket: an income of 620,000 or less would still get 630,000, and one above
// the last bound gets zero. Eligibility is enforced in specialRelative2026.
std::int64_t specialRelativeAmount2026(std::int64_t income) {
    for (const BracketRow& row : specialRelativeRows) {
        if (income <= row.upTo) return row.amount;
    }
    return 0;
}

std::int64_t specialRelative2026(const Json& record) {
    person(record);
    const int age = age2026(record);
    const std::int64_t income = amountAt(record, "income");
    // Both age bounds are inclusive, while the income must be strictly above the family limit.
    require(age >= 19 && age <= 22 && !spouseRelation(record) && explicitlyFalseAt(record, "family_worker") &&
                flagAt(record, "relationship_confirmed") && flagAt(record, "withholding_claim_conditions_confirmed") &&
                income > familyIncomeLimit && income <= specialRelativeRows.back().upTo,
            "Elegibilidade de 特定親族特別控除 não comprovada.");
    return specialRelativeAmount2026(income);
}

// The first row that holds the paid amount decides: 50,000 gives 50,000 / 4 + 20,000 = 32,500, or
// 50,000 / 2 + 15,000 = 40,000 with the child limit.
std::int64_t newLifeDeduction2026(std::int64_t paidValue, bool childLimit, bool rules18845) {
    const std::int64_t paid = yen(Json(paidValue));
    const LifeTable& table = childLimit ? lifeChildTable : lifeTable;
    for (const LifeRow& row : table.rows) {
        if (paid <= row.upTo) {
            // A division with a remainder is accepted only under rules18845 and then rounds up:
            // 20,001 / 2 becomes 10,001, plus 10,000 gives 20,001.
            if (paid % row.divisor != 0) {
                require(rules18845, "Fração de iene no seguro de vida: arredondamento ainda não comprovado.");
            }
            return static_cast<std::int64_t>(core::ceilDiv(paid, row.divisor)) + row.addend;
        }
    }
    return table.cap;
}

std::int64_t earthquakeDeduction2026(std::int64_t earthquakePaid, std::int64_t oldDamagePaid, bool rules18845) {
    // The earthquake premium counts in full and the old damage premium through its own formula;
    // the cap applies to the sum, so 45,000 plus an old part of 10,000 gives 50,000.
    return std::min(addMoney(oldDamageDeduction(Json(oldDamagePaid), rules18845), earthquakePaid), earthquakeCap);
}

// An income of 1,500,000 gives 75,000, and a negative income gives zero. An income such as
// 1,500,010 is refused because it does not divide evenly by twenty.
std::int64_t medicalThreshold2026(std::int64_t income) {
    if (income < 0) return 0;
    if (income >= medicalFlatFrom) return medicalFlatThreshold;
    require(income % medicalIncomeDivisor == 0, "Limiar médico com fração de iene: arredondamento não comprovado.");
    return income / medicalIncomeDivisor;
}

void taxpayerDisability(ReturnState& state) {
    const Json& value = valueAt(state.extra, "disability");
    if (value.is_null()) return;
    const Json disability = record(value);
    require(textIsOneOf(disability, "subject", {"self"}) && integerEqualsAt(disability, "year", 2026) &&
                flagAt(disability, "eligible") && flagAt(disability, "certificate_confirmed") &&
                explicitlyFalseAt(disability, "already_in_other_claim") &&
                textIsOneOf(disability, "kind", {"ordinary", "special"}),
            "Deficiência: somente titular com elegibilidade/certificado confirmados neste recorte.");
    // Assigns, whereas familyDisability adds to the same field, so this stage must run first or it
    // would erase the family amounts.
    state.disabilityAmount = taxpayerDisabilityAmount2026(disability.at("kind").get<std::string>());
}

// Registers everyone named in the return before testing the under16 conditions, so a person listed
// in two roles is refused whichever lists are involved.
void personsAndDependants(ReturnState& state) {
    for (const Json& worker : records(valueAt(state.details, "workers"))) uniquePerson(state, worker);
    const Json& spouseValue = valueAt(state.details, "spouse");
    if (!spouseValue.is_null()) uniquePerson(state, record(spouseValue));
    for (const Json& dependant : state.dependents) uniquePerson(state, dependant);

    const Json specialRelatives = records(valueAt(state.extra, "special_relatives"));
    const Json under16 = records(valueAt(state.extra, "under16"));
    require(specialRelatives.size() <= 9, "Contagem 特定親族 superior ao limite oficial implementado.");
    for (const Json& relative : specialRelatives) uniquePerson(state, relative);
    for (const Json& child : under16) uniquePerson(state, child);

    const Json& specialSpouse = valueAt(state.extra, "special_spouse");
    if (!specialSpouse.is_null()) {
        // Because the two spouse records exclude each other, the spouse stage can assign the
        // special amount without losing an ordinary one.
        require(spouseValue.is_null(), "Cônjuge ordinário e especial simultâneos.");
        uniquePerson(state, record(specialSpouse));
    }
    for (const Json& child : under16) {
        // These children add no dependant amount in this code, but they count for family
        // disability and for the higher life insurance limit.
        require(age2026(child) <= 15 && explicitlyFalseAt(child, "family_worker") &&
                    amountAt(child, "income") <= familyIncomeLimit && !spouseRelation(child) &&
                    flagAt(child, "relationship_confirmed"),
                "Dependente informativo menor de 16 não elegível.");
    }
}

void socialContributions(ReturnState& state) {
    for (const Json& row : state.social) {
        validateSeparateSocial(row);
        const Json& id = valueAt(row, "id");
        // The same set later seeds the ids seen by the insurance and medical checks.
        require(id.is_string() && state.socialIds.insert(id.get<std::string>()).second, "Contribuição social duplicada.");
        state.socialPaid = addMoney(state.socialPaid, amountAt(row, "paid"));
    }
}

void spouse(ReturnState& state) {
    const Json& ordinary = valueAt(state.details, "spouse");
    // Depends on totalIncome, so it must follow that stage. The figure is the one before
    // prior-year losses are deducted.
    state.spouseAmount = ordinary.is_null() ? 0 : spouseDeduction2026(state.totalIncome, record(ordinary));
    const Json& special = valueAt(state.extra, "special_spouse");
    if (!special.is_null()) state.spouseAmount = specialSpouse2026(state.totalIncome, record(special));
}

void dependantsAndSpecialRelatives(ReturnState& state) {
    for (const Json& dependant : state.dependents) {
        // Adds to the state instead of assigning, so a second run would double the amount.
        state.dependentAmount = addMoney(state.dependentAmount, dependentDeduction2026(dependant));
    }
    for (const Json& relative : records(valueAt(state.extra, "special_relatives"))) {
        state.specialRelativeAmount = addMoney(state.specialRelativeAmount, specialRelative2026(relative));
    }
}

void familyDisability(ReturnState& state) {
    // Works on a copy, so the children and the spouse appended below do not become dependants in
    // the state. Special spouses and special relatives are left out; their own deductions require
    // an income above the limit tested here.
    Json family = state.dependents;
    for (const Json& child : records(valueAt(state.extra, "under16"))) family.push_back(child);
    const Json& spouseValue = valueAt(state.details, "spouse");
    if (!spouseValue.is_null()) family.push_back(record(spouseValue));
    for (const Json& member : family) {
        // Members without the flag are skipped before the checks, so their income cannot cause a
        // refusal here.
        if (!flagAt(member, "disabled")) continue;
        require(state.rules18846 && amountAt(member, "income") <= familyIncomeLimit &&
                    explicitlyFalseAt(member, "family_worker"),
                "Deficiência familiar fora do perfil comprovado.");
        state.disabilityAmount = addMoney(state.disabilityAmount, familyDisabilityAmount2026(member));
    }
}

void lifeInsurance(ReturnState& state) {
    bool under23 = false;
    // One dependant or child under 23 is enough, and the effect is limited to the general
    // category.
    for (const Json& dependant : state.dependents) under23 = under23 || age2026(dependant) < 23;
    for (const Json& child : records(valueAt(state.extra, "under16"))) under23 = under23 || age2026(child) < 23;

    std::int64_t newPaid[3] = {0, 0, 0}; // general, care, pension
    std::int64_t oldPaid[3] = {0, 0, 0}; // general, -, pension
    // Replaces the set, so this stage must run after socialContributions and before the earthquake
    // and medical stages; run later, it would drop the ids they had stored.
    state.insuranceIds = state.socialIds;
    for (const Json& row : records(valueAt(state.extra, "life"))) {
        insurance(state, row);
        const bool oldContract = textIsOneOf(row, "contract_regime", {"old"});
        // An old contract must be general or pension insurance, verified, and dated before 2012.
        // Old care contracts are refused, which is why oldPaid[1] stays zero.
        require(textIsOneOf(row, "kind", {"general", "care", "pension"}) &&
                    (textIsOneOf(row, "contract_regime", {"new"}) ||
                     (oldContract && textIsOneOf(row, "kind", {"general", "pension"}) &&
                      flagAt(row, "old_contract_verified") && looseDate(valueAt(row, "contract_date")) &&
                      textBefore(valueAt(row, "contract_date"), "2012-01-01"))),
                "Regime/data/condições do contrato antigo não comprovados.");
        if (oldContract) dateOnly(valueAt(row, "contract_date"), "old_contract_date");
        const std::string kind = row.at("kind").get<std::string>();
        const int slot = kind == "general" ? 0 : kind == "care" ? 1 : 2;
        // A reference, so the sum below is written back to the chosen array slot.
        std::int64_t& paid = oldContract ? oldPaid[slot] : newPaid[slot];
        paid = addMoney(paid, amountAt(row, "paid"));
    }
    std::int64_t total = 0;
    for (int slot = 0; slot < 3; ++slot) {
        const bool childLimit = slot == 0 && under23;
        // General premiums of 100,000 give 55,000 with the child limit and the cap of 40,000
        // without it.
        std::int64_t amount = newLifeDeduction2026(newPaid[slot], childLimit, state.rules18845);
        // The new part goes in as a finished deduction, the old part as premiums paid. Care is
        // skipped because it has no old contracts.
        if (slot != 1) amount = mixedLifeDeduction(Json(amount), Json(oldPaid[slot]), childLimit, state.rules18845);
        total = addMoney(total, amount);
    }
    state.lifeDeduction = std::min(total, lifeTotalCap);
    // These are the premiums paid, before any formula or cap, kept next to the resulting
    // deduction.
    state.lifeGeneralPaid = newPaid[0];
    state.lifeCarePaid = newPaid[1];
    state.lifePensionPaid = newPaid[2];
    state.lifeOldGeneralPaid = oldPaid[0];
    state.lifeOldPensionPaid = oldPaid[2];
}

void earthquakeInsurance(ReturnState& state) {
    const Json rows = records(valueAt(state.extra, "earthquake"));
    const bool anyOld = std::any_of(rows.begin(), rows.end(), [](const Json& row) { return flagAt(row, "old_long_term"); });
    // One old contract makes contract_id mandatory for every row, since an earthquake row without
    // it could belong to the same contract unnoticed.
    if (anyOld) {
        for (const Json& row : rows) {
            const Json& id = valueAt(row, "contract_id");
            require(id.is_string() && !id.get_ref<const std::string&>().empty(),
                    "Identifique todos os contratos para impedir dupla dedução.");
        }
    }
    for (const Json& row : rows) {
        insurance(state, row);
        const bool old = flagAt(row, "old_long_term");
        const Json& contractDate = valueAt(row, "contract_date");
        const Json& coverageStart = valueAt(row, "coverage_start");
        const std::optional<std::int64_t> term = core::intAt(row, "term_years");
        // A row is either explicitly not old or meets every transitional condition, including both
        // dates before 2007 and a term of ten years or more. The term is tested for presence
        // before it is read.
        require(explicitlyFalseAt(row, "old_long_term") ||
                    (old && flagAt(row, "old_contract_verified") && valueAt(row, "contract_id").is_string() &&
                     looseDate(contractDate) && looseDate(coverageStart) && textBefore(contractDate, "2007-01-01") &&
                     textBefore(coverageStart, "2007-01-01") && flagAt(row, "unchanged_since_2007") &&
                     flagAt(row, "maturity_refund") && term && *term >= 10),
                "Seguro antigo exige condições transitórias comprovadas.");
        const Json& contractId = valueAt(row, "contract_id");
        // An absent contract_id gets this far only when no row is old, because the loop above has
        // already refused the other case.
        if (!contractId.is_null()) {
            // A contract named by anything but a text cannot be told apart
            // from another one.
            require(contractId.is_string(), "Identifique todos os contratos para impedir dupla dedução.");
            require(state.contractIds.insert(contractId.get<std::string>()).second,
                    "Um contrato não pode deduzir simultaneamente terremoto e danos antigos.");
        }
        if (old) {
            dateOnly(contractDate, "old_damage_date");
            dateOnly(coverageStart, "old_damage_start");
        }
        // The two kinds are summed separately because only the old damage premiums pass through
        // oldDamageDeduction.
        std::int64_t& paid = old ? state.oldDamagePaid : state.earthquakePaid;
        paid = addMoney(paid, amountAt(row, "paid"));
    }
    state.earthquakeDeduction = earthquakeDeduction2026(state.earthquakePaid, state.oldDamagePaid, state.rules18845);
}

void medicalExpenses(ReturnState& state) {
    const Json& value = valueAt(state.extra, "medical");
    // Leaves the medical fields untouched, which lets selfMedication fill them instead.
    if (value.is_null()) return;
    const Json medical = record(value);
    require(explicitlyFalseAt(medical, "self_medication") && explicitlyFalseAt(medical, "notification_used") &&
                flagAt(medical, "all_compensation_final") && flagAt(medical, "receipts_retained"),
            "Regime médico/notificação/compensações não comprovado.");
    const Json receipts = records(valueAt(medical, "receipts"));
    const std::size_t limit = state.rules18845 ? 10000 : 16;
    require(!receipts.empty() && receipts.size() <= limit,
            "Detalhe médico deve ter 1 a 16 linhas; continuação médica não implementada.");
    std::int64_t paid = 0;
    std::int64_t compensated = 0;
    for (const Json& receipt : receipts) {
        const Json& id = valueAt(receipt, "id");
        // Receipt ids share the set with insurance and social contributions, so a receipt cannot
        // repeat an id used there.
        require(id.is_string() && state.insuranceIds.insert(id.get<std::string>()).second &&
                    integerEqualsAt(receipt, "year", 2026) && flagAt(receipt, "same_household") &&
                    flagAt(receipt, "actually_paid") && flagAt(receipt, "eligible") &&
                    explicitlyFalseAt(receipt, "in_business_expenses") &&
                    textIsOneOf(receipt, "category", {"treatment"}) && acceptedIdentity(valueAt(receipt, "patient")) &&
                    acceptedIdentity(valueAt(receipt, "provider")),
                "Despesa médica desconhecida, duplicada, não elegível ou fora do recorte tratamento.");
        const std::int64_t receiptPaid = amountAt(receipt, "paid");
        paid = addMoney(paid, receiptPaid);
        // Compensation is limited to the receipt it belongs to. With 10,000 paid and 15,000
        // compensated, only 10,000 counts, and the extra 5,000 does not reduce other receipts.
        compensated = addMoney(compensated, std::min(amountAt(receipt, "compensated"), receiptPaid));
    }
    if (state.rules18845) {
        groupedMedicalRows(receipts, textIsOneOf(medical, "detail_mode", {"separate_statement"}));
    }
    state.medicalPaid = paid;
    state.medicalCompensated = compensated;
    // Uses the income after prior-year losses, so incomeAfterCarryForward must have run.
    state.medicalThreshold = medicalThreshold2026(state.incomeAfterCarry);
    const std::int64_t net = subMoney(subMoney(paid, compensated), state.medicalThreshold);
    // Paid 300,000, compensated 50,000 and a threshold of 75,000 give 175,000. A negative net
    // becomes zero and a large one stops at 2,000,000.
    state.medicalDeduction = std::clamp<std::int64_t>(net, 0, medicalDeductionCap);
}

void selfMedication(ReturnState& state) {
    const Json& section = valueAt(state.extensions, "self_medication");
    if (!section.is_object()) return;
    // Both methods write the same four fields, so accepting both would let this one overwrite the
    // medicalExpenses result.
    require(valueAt(state.extra, "medical").is_null(), "Escolha somente uma modalidade de dedução médica.");
    const Json result = selfMedication2026(record(section));
    state.medicalDeduction = result.at("medical_deduction").get<std::int64_t>();
    state.medicalPaid = result.at("medical_paid").get<std::int64_t>();
    state.medicalCompensated = result.at("medical_compensated").get<std::int64_t>();
    state.medicalThreshold = result.at("medical_threshold").get<std::int64_t>();
}

void casualtyLosses(ReturnState& state) {
    // Needs incomeAfterCarry. The whole result is kept, not just the deduction, because
    // currentYearLosses reads its rows to work out what carries on.
    state.casualty = personalCasualty2026(rowsAt(state.extensions, "personal_casualties"), state.incomeAfterCarry);
    state.casualtyDeduction = state.casualty.at("deduction").get<std::int64_t>();
}

} // namespace etax::combined
