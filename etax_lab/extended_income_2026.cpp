/*
 * Checks the 2026 pension, salary-adjustment and self-medication answers and turns them into yen
 * totals. Each function takes JSON rows or plain amounts, refuses bad input through fiscalRequire,
 * and returns its results as JSON under fixed keys, several of which the form writer reads by the
 * same names. Pension income is needed before the salary adjustments, since salary and pension
 * together decide the second one, while the family check supplies the answer to whether the first
 * applies. Nothing is kept between calls; ids and duplicate keys are tracked only within one list.
 */
#include "etax_lab/extended_income_2026.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "core/checked_int.h"
#include "core/errors.h"
#include "etax_lab/calculator_readers.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/family_documents.h"
#include "etax_lab/inherited_annuity_2026.h"
#include "etax_lab/koa110_adapter.h"

namespace etax {

namespace {

using core::Int128;
using core::Json;

// A birth that is not a text at all is malformed data, not an answer to
// correct.
const std::string& birthText(const Json& person) {
    // The returned reference points into person, so it must not outlive that object.
    const Json* birth = core::find(person, "birth");
    if (birth == nullptr || !birth->is_string()) throw core::TypeError("birth: texto esperado.");
    return birth->get_ref<const std::string&>();
}

// A kind that is not text becomes its compact JSON, for example 5 becomes "5". It then matches no
// known pension kind and gets the ordinary selection error instead of a type error.
std::string textForm(const Json& value) {
    return value.is_string() ? value.get<std::string>() : core::compactJson(value);
}

} // namespace

// By the year-end rule a birth on 1961-12-31 and one on 1962-01-01 both give 65, which matters at
// the age limits used below.
int fiscalAge2026(std::string_view birth) {
    const Json text = std::string(birth);
    return ageAtEndOf2026(requireExactDateInYears(&text, 1900, 2026, "Data de nascimento inválida."));
}

std::int64_t fiscalRatio(std::int64_t a, std::int64_t b, std::int64_t c, bool ceiling) {
    fiscalRequire(a >= 0 && b >= 0 && c > 0, "Parcela monetária inválida.");
    // Two non-negative 64-bit factors always fit in 128 bits, so only the quotient can be too
    // large, and that raises MoneyLimitExceeded. With 1 x 1 / 10 the result is 0, or 1 with
    // ceiling.
    const Int128 product = static_cast<Int128>(a) * b;
    const Int128 quotient = ceiling ? core::ceilDiv(product, c) : product / c;
    const std::optional<std::int64_t> narrowed = core::narrowToInt64(quotient);
    if (!narrowed) throw MoneyLimitExceeded();
    return *narrowed;
}

std::int64_t publicPensionIncome2026(std::int64_t gross, std::int64_t age, std::int64_t otherIncome) {
    yen(Json(gross));
    fiscalRequire(age >= 0 && age <= 126, "Idade inválida.");
    // Higher other income shrinks the pension deduction. The limits are inclusive: exactly
    // 10,000,000 gives no reduction, 10,000,001 gives 100,000 and anything above 20,000,000 gives
    // 200,000.
    const std::int64_t reduction = otherIncome <= 10000000 ? 0 : otherIncome <= 20000000 ? 100000 : 200000;
    const bool elderly = age >= 65;
    // Age changes only the lowest band; from the threshold up, both age groups share the same
    // formulas.
    const std::int64_t threshold = elderly ? 3300000 : 1300000;
    const std::int64_t fixedDeduction = elderly ? 1100000 : 600000;
    std::int64_t income = 0;
    // The bands meet without a jump, so a rate and its constant must change together. At 65 or
    // over, 3,300,000 gives 2,200,000 by either formula (less 1,100,000, or 75% less 275,000); at
    // 4,100,000 both neighbouring bands give 2,800,000.
    if (gross < threshold) {
        income = gross - fixedDeduction;
    } else if (gross < 4100000) {
        income = fiscalRatio(gross, 75, 100) - 275000;
    } else if (gross < 7700000) {
        income = fiscalRatio(gross, 85, 100) - 685000;
    } else if (gross < 10000000) {
        income = fiscalRatio(gross, 95, 100) - 1455000;
    } else {
        income = gross - 1955000;
    }
    // The reduction is added before the floor at zero. With no pension at all and other income
    // above 20,000,000, a person under 65 gets -600,000 + 200,000, hence 0; flooring first would
    // invent 200,000 of income.
    return std::max<std::int64_t>(income + reduction, 0);
}

Json assessPensions2026(const Json& rows, std::int64_t age, std::int64_t otherIncome) {
    std::int64_t publicGross = 0;
    std::int64_t privateGross = 0;
    std::int64_t privateIncome = 0;
    std::int64_t inheritedReceived = 0;
    std::int64_t inheritedExempt = 0;
    std::int64_t withholding = 0;
    std::int64_t social = 0;
    std::set<std::string> ids;
    std::set<std::string> duplicateKeys;
    for (const Json& row : records(rows)) {
        // Every row must pass these checks, whatever its kind, and one failing row stops the whole
        // assessment.
        fiscalRequire(claimTextId(row, ids) && integerEqualsAt(row, "year", 2026) && flagAt(row, "certificate_confirmed") &&
                          explicitlyFalseAt(row, "included_elsewhere"),
                      "Confira ano, comprovante e duplicidade da pensão.");
        fiscalRequire(nonBlankTextAt(row, "payer"), "Informe pagador e endereço da pensão.");
        fiscalRequire(nonBlankTextAt(row, "address"), "Informe pagador e endereço da pensão.");
        const std::int64_t gross = amountAt(row, "gross");
        const std::int64_t tax = amountAt(row, "tax");
        const std::int64_t rowSocial = amountAt(row, "social");
        const std::string kind = textForm(valueAt(row, "kind"));
        const std::string payer = *textAt(row, "payer");
        std::string duplicateKey;
        // An inherited annuity is identified by payer and contract, so the same contract is
        // refused even with other amounts. Other kinds compare payer and all three amounts: two
        // public rows from one payer pass if any amount differs.
        if (kind == "inherited") {
            fiscalRequire(nonBlankTextAt(row, "contract_reference"),
                          "Identifique o contrato da pensão herdada para impedir duplicidade.");
            duplicateKey = "inherited|" + payer + "|" + *textAt(row, "contract_reference");
        } else {
            duplicateKey = kind + "|" + payer + "|" + std::to_string(gross) + "|" + std::to_string(tax) + "|" +
                           std::to_string(rowSocial);
        }
        // This catches a pension entered twice under different ids, which the id check above lets
        // through.
        fiscalRequire(duplicateKeys.insert(duplicateKey).second,
                      "Pensão com o mesmo contrato ou com os mesmos valores e pagador já informada.");
        fiscalRequire(tax + rowSocial <= gross && flagAt(row, "social_excluded_from_other_claims"),
                      "Retenções/contribuições da pensão inconsistentes ou duplicadas.");

        if (kind == "public") {
            publicGross = addMoney(publicGross, gross);
        } else if (kind == "private") {
            const std::int64_t premiums = amountAt(row, "attributable_premiums");
            constexpr const char* premiumsMessage = "Confirme a parcela de prêmios correspondente à pensão privada.";
            fiscalRequire(flagAt(row, "premiums_confirmed"), premiumsMessage);
            // Premiums may not exceed the gross, which keeps the subtraction below from going
            // negative.
            fiscalRequire(flagAt(row, "policyholder_is_recipient") && premiums <= gross, premiumsMessage);
            privateGross = addMoney(privateGross, gross);
            privateIncome = addMoney(privateIncome, gross - premiums);
        } else if (kind == "inherited") {
            const Json annuity = inheritedAnnuity2026(row);
            // Only the taxable part joins the private totals. The full payment and the exempt part
            // are reported under their own keys, so private_pension_gross can be lower than the
            // money received.
            inheritedExempt = addMoney(inheritedExempt, annuity.at("exempt_payment").get<std::int64_t>());
            inheritedReceived = addMoney(inheritedReceived, gross);
            privateGross = addMoney(privateGross, annuity.at("taxable_payment").get<std::int64_t>());
            privateIncome = addMoney(privateIncome, annuity.at("income").get<std::int64_t>());
        } else {
            // Survivor and disability pensions add nothing to gross or income, and tax withheld on
            // them is refused. Their social contributions still count in the sum below.
            fiscalRequire(kind == "survivor" || kind == "disability",
                          "Selecione pensão pública, privada, de sobrevivência ou incapacidade.");
            fiscalRequire(flagAt(row, "exemption_confirmed") && tax == 0,
                          "Confirme a pensão isenta de sobrevivência/incapacidade.");
        }
        withholding = addMoney(withholding, tax);
        social = addMoney(social, rowSocial);
    }
    // Must wait until all rows are read, because private and inherited income count as other
    // income for the public pension. Other income of 9,900,000 plus 200,000 private makes
    // 10,100,000 and so costs 100,000 of the deduction.
    const std::int64_t pensionIncome = publicPensionIncome2026(publicGross, age, addMoney(otherIncome, privateIncome));
    return Json{{"pension_gross", publicGross},
                {"pension_income", pensionIncome},
                {"private_pension_gross", privateGross},
                {"private_pension_income", privateIncome},
                {"inherited_pension_received", inheritedReceived},
                {"inherited_pension_exempt", inheritedExempt},
                {"pension_withholding", withholding},
                {"pension_social", social}};
}

Json salaryAdjustments2026(std::int64_t salary, std::int64_t salaryIncome, std::int64_t pensionIncome,
                           bool qualifies) {
    // One tenth of the salary between 8,500,000 and 10,000,000, rounded up: 9,000,001 gives
    // 50,001, and from 10,000,000 on the result stays at 150,000.
    const std::int64_t family =
        qualifies && salary > 8500000 ? fiscalRatio(std::min<std::int64_t>(salary, 10000000) - 8500000, 1, 10, true)
                                      : 0;
    const std::int64_t afterFamily = salaryIncome - family;
    // Uses the salary income left after the family adjustment. Each side counts for at most
    // 100,000, so the result lies between 0 and 100,000: salary income of 3,000,000 with pension
    // income of 60,000 gives 60,000, while 30,000 with 50,000 falls below zero and gives 0.
    const std::int64_t pension = std::max<std::int64_t>(
        std::min<std::int64_t>(afterFamily, 100000) + std::min<std::int64_t>(pensionIncome, 100000) - 100000, 0);
    return Json{{"salary_family_adjustment", family},
                {"salary_pension_adjustment", pension},
                {"salary_income", afterFamily - pension}};
}

// False means only that the list is empty; a person who does not qualify raises an error instead.
// Callers may therefore use it purely as a check.
bool qualifyingSalaryFamily2026(const Json& salaryAdjustment) {
    fiscalRequire(flagAt(salaryAdjustment, "conditions_confirmed"), "Confirme as condições do ajuste salarial.");
    const Json persons = rowsAt(salaryAdjustment, "persons");
    std::set<std::string> ids;
    std::set<std::string> people;
    for (const Json& person : persons) {
        fiscalRequire(claimTextId(person, ids) && flagAt(person, "same_household") &&
                          explicitlyFalseAt(person, "family_worker") && nonBlankTextAt(person, "name"),
                      "Familiar do ajuste incompleto ou duplicado.");
        const std::int64_t income = amountAt(person, "income");
        const std::string& birth = birthText(person);
        const int age = fiscalAge2026(birth);
        // Name and birth date together mark a person, so a repeat under a new id is still caught.
        fiscalRequire(people.insert(*textAt(person, "name") + "|" + birth).second,
                      "A mesma pessoa foi informada duas vezes no ajuste salarial.");
        fiscalRequire(textIsOneOf(person, "relation", {"child", "spouse", "other_relative"}),
                      "Parentesco do ajuste desconhecido.");
        const bool spouse = textIsOneOf(person, "relation", {"spouse"});
        if (spouse) {
            fiscalRequire(flagAt(person, "legal_marriage"), "Confirme o casamento legal para o cônjuge do ajuste salarial.");
        }
        if (textIsOneOf(person, "relation", {"other_relative"})) {
            fiscalRequire(nonBlankTextAt(person, "relation_label"), "Informe o parentesco específico do familiar.");
        }
        fiscalRequire(answeredAt(person, "special_disability"), "Informe se há deficiência especial para o ajuste.");
        // A spouse qualifies only through special disability; others also by being under 23 at
        // year end. A child born on 2004-01-02 counts as 22 and passes, one born on 2004-01-01
        // counts as 23 and needs the disability.
        fiscalRequire(income <= 620000 && ((!spouse && age < 23) || flagAt(person, "special_disability")),
                      "O familiar não atende às condições do ajuste: confira a renda, a idade e a deficiência "
                      "especial.");
    }
    return !persons.empty();
}

Json salaryAdjustmentPersons2026(const Json& salaryAdjustment) {
    // Called for its errors alone. Once it returns, every relation is a known text and
    // other_relative has a label, which the code below relies on.
    qualifyingSalaryFamily2026(salaryAdjustment);
    const Json persons = rowsAt(salaryAdjustment, "persons");
    const auto spouses = std::count_if(persons.begin(), persons.end(),
                                       [](const Json& person) { return textIsOneOf(person, "relation", {"spouse"}); });
    // Two spouses with different names pass the duplicate check above, so they are counted here.
    fiscalRequire(spouses <= 1, "Cônjuge informado mais de uma vez no ajuste salarial.");

    Json listed = Json::array();
    for (const Json& person : persons) {
        // Works on a copy, so fields not overwritten below, such as name, birth and resident,
        // carry over.
        Json out = person;
        const std::string relation = *textAt(person, "relation");
        out["relation"] = relation == "child" ? Json("子") : relation == "spouse" ? Json("配偶者") : person.at("relation_label");
        const bool special = flagAt(person, "special_disability");
        out["adjustment_only"] = true;
        out["disabled"] = special;
        out["disability_kind"] = special ? "special" : "none";
        listed.push_back(std::move(out));
    }
    // A second pass, because the foreign-relative check receives the rewritten person with the
    // Japanese relation and the disability fields set above.
    for (const Json& person : listed) {
        fiscalRequire(answeredAt(person, "resident"), "Informe se o familiar reside no Japão.");
        if (flagAt(person, "resident")) continue;
        // The code itself is not kept; here the call can matter only by refusing the person.
        foreignRelativeCode(person, fiscalAge2026(birthText(person)));
        fiscalRequire(flagAt(person, "already_employer_presented") || flagAt(person, "paper_presentation_confirmed"),
                      "Confirme a apresentação dos comprovantes do familiar no exterior.");
    }
    return listed;
}

Json selfMedication2026(const Json& selfMedication) {
    fiscalRequire(integerEqualsAt(selfMedication, "health_action_year", 2026) &&
                      flagAt(selfMedication, "health_action_confirmed") &&
                      flagAt(selfMedication, "receipts_retained_five_years") &&
                      flagAt(selfMedication, "exclusive_choice_confirmed"),
                  "Confirme a medida preventiva de2026, comprovantes e escolha exclusiva da automedicação.");
    const Json receipts = records(core::find(selfMedication, "receipts"));
    fiscalRequire(!receipts.empty(), "Adicione ao menos uma compra elegível antes de escolher a automedicação.");
    std::set<std::string> ids;
    std::int64_t paid = 0;
    std::int64_t compensated = 0;
    for (const Json& receipt : receipts) {
        fiscalRequire(claimTextId(receipt, ids) && integerEqualsAt(receipt, "year", 2026) && flagAt(receipt, "eligible_otc") &&
                          flagAt(receipt, "actually_paid") && flagAt(receipt, "same_household") &&
                          explicitlyFalseAt(receipt, "in_business_expenses"),
                      "Compra OTC duplicada, não elegível ou já deduzida no livro.");
        const std::optional<core::CivilDate> date = exactDate(core::find(receipt, "date"));
        // The purchase date must itself fall in 2026, in addition to the year field tested above.
        fiscalRequire(nonBlankTextAt(receipt, "product") && nonBlankTextAt(receipt, "provider") && date &&
                          static_cast<int>(date->year()) == 2026,
                      "Informe produto, farmácia e data válida da compra.");
        const std::int64_t receiptPaid = amountAt(receipt, "paid");
        const std::int64_t receiptCompensated = amountAt(receipt, "compensated");
        paid = addMoney(paid, receiptPaid);
        // Compensation counts only up to the price of its own purchase. For 1,000 paid and 1,500
        // compensated, 1,000 is counted, and the surplus does not reduce other purchases.
        compensated = addMoney(compensated, std::min(receiptPaid, receiptCompensated));
    }
    // The first 12,000 yen are not deductible and the result stops at 88,000, reached at a net
    // 100,000. Paying 50,000 with 3,000 compensated gives 35,000; a net of 12,000 or less gives 0.
    const std::int64_t deduction = std::min<std::int64_t>(std::max<std::int64_t>(paid - compensated - 12000, 0), 88000);
    return Json{{"medical_paid", paid},
                {"medical_compensated", compensated},
                {"medical_threshold", 12000},
                {"medical_deduction", deduction}};
}

} // namespace etax
