/*
 * Works out a 2026 income tax result on top of the one AnnualEngine gives, adding family, social
 * insurance, withholding and prepayment details. evaluate hands compute an empty values map;
 * compute fills it step by step and throws at the first broken rule, which evaluate turns into the
 * one issue of a blocked result. The order of steps matters: the family worker deduction lowers
 * the business income on which the spouse and basic deductions then depend. One SeenPersons set
 * spans workers, spouse and dependants, so nobody is claimed twice. Yes/no answers and amounts
 * must be stated outright; null is refused rather than read as no or 0.
 */
#include "etax_lab/expanded_annual_engine.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/annual_engine.h"
#include "etax_lab/family_documents.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/koa110_adapter.h"
#include "etax_lab/salary_reconciliation.h"
#include "etax_lab/xml_text.h"
#include "etax_lab/issue_codes.h"

namespace etax {

namespace {

// Within evaluate this becomes the issue of a blocked result. A direct caller of person or of the
// two deduction functions gets the exception itself.
[[noreturn]] void refuse(const std::string& message) { throw core::FormatException(message); }

// True only for an explicit boolean true. An absent, null or non-boolean value fails both here and
// in isFalse, so a negated call does not mean that the answer was no; rules that need a stated no
// call isFalse.
bool isTrueExpandedAnnualEngine(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    return value && value->is_boolean() && value->get<bool>();
}

bool isFalse(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    return value && value->is_boolean() && !value->get<bool>();
}

// Tells an answered question from an open one, whichever way it was answered.
bool isBoolean(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    return value && value->is_boolean();
}

bool textIs(const core::Json& map, std::string_view key, std::string_view expected) {
    const core::Json* value = core::find(map, key);
    return value && value->is_string() && value->get_ref<const std::string&>() == expected;
}

const auto& at = core::valueAt;

// An ASCII letter, then ASCII letters, digits, '_' or '-': "p-1" passes, "1p" and an empty text do
// not.
bool isPersonId(const core::Json& value) {
    if (!value.is_string()) {
        return false;
    }
    const auto& text = value.get_ref<const std::string&>();
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (text.empty() || !letter(text.front())) {
        return false;
    }
    return std::all_of(text.begin(), text.end(),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-'; });
}

const std::array<std::string_view, 11> relations = {"配偶者", "子", "父", "母", "祖父", "祖母",
                                                    "孫",     "兄", "弟", "姉", "妹"};

// The text must match a listed relation exactly. Workers and dependants are narrowed further by
// their own rules.
bool knownRelation(const core::Json& record) {
    const core::Json& relation = at(record, "relation");
    return relation.is_string() &&
           std::find(relations.begin(), relations.end(), relation.get_ref<const std::string&>()) != relations.end();
}

// Rounds down for values from 0 up: floorTo(3765433, 1000) is 3765000. A negative value would move
// towards 0 instead, so the callers pass only amounts already known to be 0 or more.
std::int64_t floorTo(std::int64_t value, std::int64_t unit) { return value - value % unit; }

// Ids and name-with-birth keys already claimed in one evaluation.
struct SeenPersons {
    std::set<std::string> ids;
    std::set<std::string> names;

    // person runs first, so the id is known to be text before it is read. A record that breaks a
    // rule is refused before it claims an id.
    void unique(const core::Json& record) {
        person(record);
        const std::string id = at(record, "id").get<std::string>();
        const auto birth = core::stringAt(record, "birth");
        const std::string key = at(record, "name").get<std::string>() + "|" + birth.value_or("");
        // Either match refuses: an id used before, or the same name and birth under a new id. This
        // also stops a family worker from being claimed again as spouse or dependant.
        if (!ids.insert(id).second || !names.insert(key).second) {
            refuse("Pessoa duplicada em deduções pessoais/empresariais.");
        }
    }
};

constexpr std::array<std::string_view, 11> detailKeys = {
    "social",     "spouse",      "spouse_applicable",   "dependents", "workers", "withholding",
    "prepayments", "prepayment_notified", "expenses", "family_wages_excluded", "personal_deductions_excluded"};

// Depreciation is not a heading here; the sum of these six is compared with the expenses that
// exclude it.
constexpr std::array<std::string_view, 6> expenseHeadings = {"rent", "repairs", "supplies",
                                                             "travel", "utilities", "misc"};

// Equal size together with the presence of each key leaves no room for extra ones, so an unknown
// key is refused just like an absent one.
template <std::size_t N>
bool hasExactlyKeys(const core::Json& map, const std::array<std::string_view, N>& keys) {
    if (!map.is_object() || map.size() != N) {
        return false;
    }
    return std::all_of(keys.begin(), keys.end(), [&](std::string_view key) { return core::find(map, key); });
}

// Writes into the caller's values as it goes instead of returning them, so what was stored before
// a refusal is still there for evaluate to pick from.
void compute(const core::Json& business, const core::Json& profile, const core::Json& details, bool lossAllowed,
             core::Json& values) {
    SeenPersons seen;
    const AnnualResult first = AnnualEngine().evaluate(business, profile, lossAllowed);
    // The first layer's leading issue supplies the code, path and arguments, while the message
    // joins the texts of all its issues.
    if (first.blocked()) {
        const EngineIssue& cause = first.coded.front();
        throw CodedRefusal(cause.code, cause.path, core::join(first.issues, "; "), cause.args);
    }
    // Both amounts must be stated as integers, because the expense breakdown is later compared
    // with the second one.
    if (!core::asInt64(at(business, "depreciation")) || !core::asInt64(at(business, "expenses_excluding_depreciation"))) {
        refuse("Detalhes comerciais ampliados exigem resumo explícito com depreciação.");
    }
    // Social insurance is deducted from the rows below, so the profile's own amount must be an
    // explicit 0; otherwise the same payments would lower the income twice.
    if (!hasExactlyKeys(details, detailKeys) || core::intAt(profile, "social_insurance_paid") != 0 ||
        !isTrueExpandedAnnualEngine(details, "family_wages_excluded") || !isTrueExpandedAnnualEngine(details, "personal_deductions_excluded")) {
        refuse("Contrato ampliado incompleto ou dupla dedução com perfil anterior/despesas.");
    }
    const bool spouseNull = at(details, "spouse").is_null();
    // The flag and the record must agree: true with a null spouse is refused, and so is false with
    // a spouse given. A null alone therefore never passes for "no spouse".
    if (!isBoolean(details, "spouse_applicable") || (isTrueExpandedAnnualEngine(details, "spouse_applicable") == spouseNull)) {
        refuse("Situação de cônjuge desconhecida/contraditória; null não presume ausência.");
    }
    const std::int64_t revenue = first.values["business_revenue"].get<std::int64_t>();
    const std::int64_t incomeBeforeFamily = first.values["business_income"].get<std::int64_t>();
    // Stored ahead of the detail checks, because these two values are the ones evaluate keeps when
    // a later rule refuses.
    values["business_revenue"] = revenue;
    values["income_before_family"] = incomeBeforeFamily;

    const core::Json social = records(at(details, "social"));
    const core::Json dependents = records(at(details, "dependents"));
    const core::Json workers = records(at(details, "workers"));
    const core::Json withholding = records(at(details, "withholding"));
    // Empty lists pass; the upper limits are 3 social rows, 4 dependants, 2 workers and 4
    // withholding rows.
    if (social.size() > 3 || dependents.size() > 4 || workers.size() > 2 || withholding.size() > 4) {
        refuse("Quantidade fora da primeira página de detalhes implementada.");
    }

    std::int64_t socialDeduction = 0;
    std::set<std::string> socialIds;
    const auto& kinds = socialInsuranceKinds();
    for (const auto& row : social) {
        validateSeparateSocial(row);
        const auto id = core::stringAt(row, "id");
        const auto kind = core::stringAt(row, "kind");
        // The insert both tests and claims the id, and the empty test before it keeps an empty id
        // out of the set.
        if (!id || id->empty() || !socialIds.insert(*id).second || !kind ||
            std::find(kinds.begin(), kinds.end(), *kind) == kinds.end() || core::intAt(row, "year") != 2026 ||
            !isTrueExpandedAnnualEngine(row, "actually_paid") || !isTrueExpandedAnnualEngine(row, "eligible") || !isFalse(row, "in_business_expenses") ||
            !isTrueExpandedAnnualEngine(row, "certificate_confirmed")) {
            refuse("Contribuição social desconhecida, duplicada ou não comprovada.");
        }
        socialDeduction += yen(core::find(row, "paid"));
    }

    const std::int64_t income = incomeBeforeFamily;
    // A loss leaves nothing to share out among workers. From here on, income is at least 0
    // whenever there is a worker.
    if (income < 0 && !workers.empty()) {
        refuse("Prejuízo com trabalhador familiar ainda não implementado.");
    }
    std::int64_t familyDeduction = 0;
    int spouseWorkers = 0;
    // The taxpayer counts as one share: with two workers the income is divided by three.
    const std::int64_t shares = static_cast<std::int64_t>(workers.size()) + 1;
    for (const auto& worker : workers) {
        seen.unique(worker);
        const auto months = core::intAt(worker, "months");
        const bool spouseRelation = textIs(worker, "relation", "配偶者");
        // Work must cover 7 to 12 months, and the spouse flag must agree with the relation, since
        // the flag picks the cap below.
        if (age2026(worker) < 15 || !isTrueExpandedAnnualEngine(worker, "family_worker") || !isTrueExpandedAnnualEngine(worker, "relationship_confirmed") ||
            !isTrueExpandedAnnualEngine(worker, "exclusive_work") || !months || *months < 7 || *months > 12 ||
            !isBoolean(worker, "spouse") || !(spouseRelation || textIs(worker, "relation", "子")) ||
            isTrueExpandedAnnualEngine(worker, "spouse") != spouseRelation) {
            refuse("Trabalhador familiar fora dos requisitos Shiroiro comprovados.");
        }
        const bool spouse = isTrueExpandedAnnualEngine(worker, "spouse");
        spouseWorkers += spouse ? 1 : 0;
        const std::int64_t cap = spouse ? 860000 : 500000;
        // A remainder matters only while the share is below the cap. With one child, shares is 2
        // and the cap 500,000: an income of 900,001 is refused, but 1,000,001 passes because the
        // cap applies anyway.
        if (income < shares * cap && income % shares != 0) {
            refuse("Arredondamento fracionário da dedução familiar não comprovado; bloqueado.");
        }
        // With one spouse worker, an income of 1,500,000 gives 750,000, and 3,000,000 gives the
        // cap of 860,000.
        familyDeduction += std::min(income / shares, cap);
    }
    if (spouseWorkers > 1) {
        refuse("Mais de um cônjuge empresarial.");
    }
    // This reduced income, not the one before family, is what the spouse and basic deductions and
    // the taxable income are worked out from.
    const std::int64_t businessIncome = income - familyDeduction;

    std::int64_t spouseDeduction = 0;
    if (!spouseNull) {
        const core::Json spouse = record(at(details, "spouse"));
        // Claimed in the same set as the workers, so a spouse listed there is refused here.
        seen.unique(spouse);
        spouseDeduction = spouseDeduction2026(businessIncome, spouse);
    }
    std::int64_t dependentDeduction = 0;
    for (const auto& dependent : dependents) {
        seen.unique(dependent);
        dependentDeduction += dependentDeduction2026(dependent);
    }

    const core::Json expenses = record(at(details, "expenses"));
    if (!hasExactlyKeys(expenses, expenseHeadings)) {
        refuse("Rubricas comerciais incompletas ou não classificadas.");
    }
    std::int64_t expenseSum = 0;
    for (auto heading : expenseHeadings) {
        expenseSum += yen(core::find(expenses, heading));
    }
    // The breakdown is only compared with the total, never subtracted, because the first layer's
    // income already reflects the expenses.
    if (core::asInt64(at(business, "expenses_excluding_depreciation")) != expenseSum) {
        throw CodedRefusal(IssueCode::expenseDetails, "details.expenses",
                           "Detalhes de despesa não conferem com o motor; não será deduzido novamente.");
    }

    std::int64_t grossTotal = 0;
    std::int64_t withholdingTotal = 0;
    std::set<std::string> withholdingIds;
    for (const auto& row : withholding) {
        const auto id = core::stringAt(row, "id");
        // Each receipt must state that it is already part of the business revenue; its gross is
        // checked against that revenue below and not added to it.
        if (!id || id->empty() || !withholdingIds.insert(*id).second || core::intAt(row, "year") != 2026 ||
            !isTrueExpandedAnnualEngine(row, "included_in_business_revenue") || !acceptedIdentity(at(row, "payer")) ||
            !acceptedIdentity(at(row, "address"))) {
            refuse("Retenção duplicada/desconhecida ou renda não vinculada.");
        }
        const std::int64_t gross = yen(core::find(row, "gross"));
        const std::int64_t tax = yen(core::find(row, "tax"));
        // The escaped texts are dropped. The calls matter only for a refusal they may raise, so
        // that it comes up during the calculation and not while the XML is written.
        escapeXml(at(row, "payer").get_ref<const std::string&>());
        escapeXml(at(row, "address").get_ref<const std::string&>());
        grossTotal += gross;
        withholdingTotal += tax;
        if (gross < tax) {
            refuse("Retenção excede receita da operação no perfil.");
        }
    }
    // The receipts are a part of the revenue, so together they may equal it but not exceed it.
    if (revenue < grossTotal) {
        refuse("Receita detalhada já incluída excede receita do motor.");
    }

    const std::int64_t prepayments = yen(core::find(details, "prepayments"));
    // Whole hundreds are needed so that subtracting the prepayments from a tax rounded to 100
    // leaves whole hundreds.
    if (!isTrueExpandedAnnualEngine(details, "prepayment_notified") || prepayments % 100 != 0) {
        refuse("Antecipação deve vir da notificação; valores não múltiplos de 100 fora do perfil.");
    }

    // A loss is looked up as an income of 0.
    const std::int64_t basic = basicDeduction2026(businessIncome < 0 ? 0 : businessIncome);
    const std::int64_t totalDeductions = socialDeduction + basic + spouseDeduction + dependentDeduction;
    // Never below 0, then cut to whole thousands: an income of 5,000,000 less deductions of
    // 1,234,567 leaves 3,765,433, which becomes 3,765,000.
    const std::int64_t taxable =
        floorTo(businessIncome > totalDeductions ? businessIncome - totalDeductions : 0, 1000);
    const std::int64_t incomeTax = ordinaryIncomeTax(taxable);
    // This is 2.1 percent in integer arithmetic with the fraction dropped. A tax of 97,500 gives
    // 2,047, and so a combined tax of 99,547.
    const std::int64_t surtax = incomeTax * 21 / 1000;
    const std::int64_t combined = incomeTax + surtax;

    const std::int64_t balance = combined - withholdingTotal;
    // With prepayments, a positive balance must already be in whole hundreds, as it would
    // otherwise depend on whether rounding or subtraction came first. A balance of 99,547 is
    // refused here but passes when there are no prepayments.
    if (prepayments > 0 && balance > 0 && balance % 100 != 0) {
        refuse("Antecipação com saldo positivo fracionário: ordem de arredondamento 2026 não suficientemente "
               "comprovada.");
    }
    // Only tax still owed is rounded: 99,547 becomes 99,500. A negative balance keeps its exact
    // yen, so a combined tax of 99,547 with 120,000 withheld stays at -20,453.
    const std::int64_t declarationTax = balance > 0 ? floorTo(balance, 100) : balance;
    const std::int64_t due = declarationTax - prepayments;
    // At most one of payable and refund is above 0. With a declaration tax of -20,453 and
    // prepayments of 10,000, due is -30,453, so payable is 0 and the refund 30,453.
    const std::int64_t payable = due > 0 ? floorTo(due, 100) : 0;
    const std::int64_t refund = due < 0 ? -due : 0;

    values["income_before_family"] = incomeBeforeFamily;
    values["family_deduction"] = familyDeduction;
    values["business_income"] = businessIncome;
    values["basic_deduction"] = basic;
    values["social_deduction"] = socialDeduction;
    values["spouse_deduction"] = spouseDeduction;
    values["dependent_deduction"] = dependentDeduction;
    values["total_deductions"] = totalDeductions;
    values["taxable_income"] = taxable;
    values["income_tax"] = incomeTax;
    values["reconstruction_tax"] = surtax;
    values["combined_tax"] = combined;
    values["withholding"] = withholdingTotal;
    values["prepayments"] = prepayments;
    values["declaration_tax"] = declarationTax;
    values["payable"] = payable;
    values["refund"] = refund;
    // Runs over the finished map, so the two values stored early are checked as well.
    for (const auto& item : values.items()) {
        checkXmlMoney(item.value());
    }
}

} // namespace

// Checks in a fixed order and changes nothing, so repeated calls are harmless: SeenPersons runs
// it, and the deduction functions run it again so that they also hold when called alone.
void person(const core::Json& record) {
    if (!isPersonId(at(record, "id")) || !acceptedIdentity(at(record, "name")) || !isBoolean(record, "resident") ||
        !isTrueExpandedAnnualEngine(record, "same_household") || !isTrueExpandedAnnualEngine(record, "eligibility_confirmed") ||
        !isFalse(record, "claimed_elsewhere") || !isBoolean(record, "disabled") || !knownRelation(record)) {
        refuse("Identificação ou elegibilidade familiar desconhecida, duplicada ou não comprovada.");
    }
    // A disability counts as stated only with its certificate and one of two kinds; when disabled
    // is false, neither is looked at.
    if (isTrueExpandedAnnualEngine(record, "disabled") &&
        (!isTrueExpandedAnnualEngine(record, "disability_certificate_confirmed") ||
         !(textIs(record, "disability_kind", "ordinary") || textIs(record, "disability_kind", "special")))) {
        refuse("Deficiência familiar exige classificação e certificado confirmados.");
    }
    // The cohabiting flag needs a special disability, residence and a confirmation of its own, so
    // it cannot stand on the disability fields alone.
    if (isTrueExpandedAnnualEngine(record, "cohabiting_special") &&
        (!isTrueExpandedAnnualEngine(record, "disabled") || !textIs(record, "disability_kind", "special") ||
         !isTrueExpandedAnnualEngine(record, "resident") || !isTrueExpandedAnnualEngine(record, "cohabitation_confirmed"))) {
        refuse("Confirme convivência habitual e classificação especial; não inferir internação ou parentesco.");
    }
    const int age = age2026(record);
    // The code itself is not used here; the call lets foreignRelativeCode judge a relative who is
    // not resident.
    if (isFalse(record, "resident")) {
        foreignRelativeCode(record, age);
    }
    escapeXml(at(record, "name").get_ref<const std::string&>());
    // Texts in YYYY-MM-DD form sort in date order, so a plain comparison works. It comes after
    // age2026, which has already read the birth as a date. The limit is the first day of the
    // oldest era the XML writer knows.
    if (at(record, "birth").get_ref<const std::string&>() < "1926-12-25") {
        refuse("Data fora das eras implementadas neste perfil.");
    }
    // Called for its refusal only: the income must be a stated whole amount, with 0 written out.
    yen(core::find(record, "income"));
}

// The age sets the band: 16 to 18 and 23 to 69 give 380,000, 19 to 22 give 630,000, and from 70 it
// is 480,000, or 580,000 for a cohabiting parent or grandparent.
std::int64_t dependentDeduction2026(const core::Json& record) {
    person(record);
    if (textIs(record, "relation", "配偶者")) {
        refuse("Cônjuge não é dependente familiar ordinário.");
    }
    const int age = age2026(record);
    // An income of exactly 620,000 still passes. Being a family worker must be denied outright, so
    // an open answer refuses.
    if (!isTrueExpandedAnnualEngine(record, "relationship_confirmed") || !isFalse(record, "family_worker") ||
        yen(core::find(record, "income")) > 620000 || age < 16) {
        refuse("Dependente fora da dedução ordinária; menores de 16/特定親族 especial fora do perfil.");
    }
    if (age < 70) {
        return age >= 19 && age <= 22 ? 630000 : 380000;
    }
    if (isFalse(record, "resident") && isTrueExpandedAnnualEngine(record, "cohabiting_ascendant")) {
        refuse("Familiar no exterior não é ascendente convivente no Japão.");
    }
    // The answer is required only from age 70, since it does not affect the younger bands.
    if (!isBoolean(record, "cohabiting_ascendant")) {
        refuse("Convivência/ascendência desconhecida.");
    }
    const bool cohabiting = isTrueExpandedAnnualEngine(record, "cohabiting_ascendant");
    // The higher amount is for parents and grandparents; a sibling of 70 marked as cohabiting is
    // refused, not lowered to 480,000.
    if (cohabiting && !(textIs(record, "relation", "父") || textIs(record, "relation", "母") ||
                        textIs(record, "relation", "祖父") || textIs(record, "relation", "祖母"))) {
        refuse("同居老親 exige ascendência confirmada.");
    }
    return cohabiting ? 580000 : 480000;
}

// The taxpayer's income picks the step and the spouse's age the column. Each limit belongs to the
// lower step: at 9,000,000 a spouse under 70 gives 380,000, at 9,000,001 only 260,000.
std::int64_t spouseDeduction2026(std::int64_t taxpayerIncome, const core::Json& record) {
    person(record);
    if (!textIs(record, "relation", "配偶者")) {
        refuse("Relação incompatível com cônjuge.");
    }
    if (!isTrueExpandedAnnualEngine(record, "legal_marriage") || !isFalse(record, "family_worker") ||
        yen(core::find(record, "income")) > 620000) {
        refuse("Cônjuge não elegível ou dedução especial de cônjuge ainda não implementada.");
    }
    const bool elderly = age2026(record) >= 70;
    if (taxpayerIncome <= 9000000) return elderly ? 480000 : 380000;
    if (taxpayerIncome <= 9500000) return elderly ? 320000 : 260000;
    if (taxpayerIncome <= 10000000) return elderly ? 160000 : 130000;
    // Above 10,000,000 the spouse is still valid but gives no deduction, so this is a result and
    // not a refusal.
    return 0;
}

// Only the three refusal types are turned into an issue; other exceptions pass through to the
// caller.
ExpandedResult ExpandedAnnualEngine::evaluate(const core::Json& business, const core::Json& profile,
                                              const core::Json& details, bool lossAllowed) const {
    core::Json values = core::Json::object();
    std::vector<EngineIssue> issues;
    try {
        compute(business, profile, details, lossAllowed, values);
    } catch (const core::FormatException& refusal) {
        issues.push_back(issueOf(refusal, IssueCode::returnSummary));
    } catch (const FiscalInputException& refusal) {
        issues.push_back(issueOf(refusal, IssueCode::returnSummary));
    } catch (const Koa110Exception& refusal) {
        issues.push_back(issueOf(refusal, IssueCode::returnSummary));
    }
    // A refusal may come after further values were stored, so the map is cut back to the two taken
    // from the first layer. If that layer itself was blocked, neither exists and the map stays
    // empty.
    if (!issues.empty()) {
        core::Json kept = core::Json::object();
        for (const char* key : {"business_revenue", "income_before_family"}) {
            if (const core::Json* value = core::find(values, key)) {
                kept[key] = *value;
            }
        }
        values = std::move(kept);
    }
    return ExpandedResult(std::move(values), std::move(issues));
}

} // namespace etax
