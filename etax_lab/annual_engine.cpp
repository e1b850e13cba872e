/*
 * Works out the 2026 income tax of one narrow profile from the business data and the annual
 * declarations. The profile is checked first, then the business result is evaluated and tried
 * against KOA110, and only then are deductions, tax and surtax computed. A step that cannot go on
 * throws, and the engine turns the refusal into the result's issue. Values are filled in along the
 * way, so a blocked result can still carry the ones reached before the refusal.
 */
#include "etax_lab/annual_engine.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/errors.h"
#include "etax_lab/fiscal_engine.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/koa110_adapter.h"

namespace etax {

namespace {

constexpr std::int64_t annualDomainLimit = 330000000;

// Absent keys and values of another type count as not true: the text "true" does not pass.
bool isTrue(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    return value && value->is_boolean() && value->get<bool>();
}

// A missing amount is not equal to zero, so a zero has to be declared.
bool isIntegerEqual(const core::Json& map, std::string_view key, std::int64_t expected) {
    const auto value = core::intAt(map, key);
    return value && *value == expected;
}

[[noreturn]] void refuse(const std::string& message) { throw core::FormatException(message); }

void checkProfile(const core::Json& profile) {
    // A key outside this list blocks the return, so that no declared fact is dropped unseen. A new
    // key needs the array size raised, and a rule below that uses it.
    static const std::array<std::string_view, 20> allowed = {
        "synthetic", "year", "resident_full_year", "regular_return", "shiroiro", "annual_data_complete",
        "filing_date", "other_income", "other_deductions", "tax_credits", "withholding", "prepayments",
        "family_deduction", "loss_carryforward", "separate_tax_income", "special_tax_adjustments",
        "social_insurance_paid", "social_eligibility_confirmed", "social_insurance_label",
        "social_excluded_from_business_expenses"};
    if (!profile.is_object()) {
        refuse("Campo anual não reconhecido; não será ignorado.");
    }
    for (const auto& item : profile.items()) {
        if (std::find(allowed.begin(), allowed.end(), item.key()) == allowed.end()) {
            refuse("Campo anual não reconhecido; não será ignorado.");
        }
    }
    if (!isTrue(profile, "synthetic") || !isIntegerEqual(profile, "year", 2026) ||
        !isTrue(profile, "resident_full_year") || !isTrue(profile, "regular_return") ||
        !isTrue(profile, "shiroiro") || !isTrue(profile, "annual_data_complete")) {
        refuse("Perfil anual/sintético, exercício ou completude não confirmados.");
    }
    if (!isTrue(profile, "social_excluded_from_business_expenses")) {
        refuse("Seguro pessoal não pode ser deduzido novamente como despesa comercial.");
    }
    // A missing date goes to dateOnly as null. The text is then read through the pointer without a
    // test, so this relies on dateOnly throwing for anything but a date text.
    const core::Json* filing = core::find(profile, "filing_date");
    dateOnly(filing ? *filing : core::Json(), "filing_date");
    const std::string& filingText = filing->get_ref<const std::string&>();
    // Dates in year-month-day form sort as text. "2026-12-15" passes this test and is refused by
    // the next one; "2027-01-01" passes both.
    if (filingText < "2026-12-01") {
        refuse("Regra Reiwa 8 ainda não aplicável nessa data.");
    }
    if (filingText < "2027-01-01") {
        refuse("Perfil regular do exercício completo exige ano encerrado.");
    }
    // The calculation has no place for these amounts, so each must be present and exactly zero.
    for (const char* key : {"other_income", "other_deductions", "tax_credits", "withholding", "prepayments",
                            "family_deduction", "loss_carryforward", "separate_tax_income",
                            "special_tax_adjustments"}) {
        if (!isIntegerEqual(profile, key, 0)) {
            refuse(std::string("Campo ausente, desconhecido ou fora do perfil: ") + key);
        }
    }
    const auto social = core::intAt(profile, "social_insurance_paid");
    // Zero is accepted, but it must be written out and its eligibility confirmed like any other
    // amount.
    if (!social || *social < 0 || *social > maxXmlMoney || !isTrue(profile, "social_eligibility_confirmed")) {
        refuse("Seguro social deve ser explícito e elegível.");
    }
    // The annual XML writes this same label as fixed text, so another insurance type must not get
    // through here.
    if (core::stringAt(profile, "social_insurance_label") != std::optional<std::string>("国民健康保険")) {
        refuse("Tipo de seguro fora do primeiro perfil implementado.");
    }
}

void compute(const core::Json& business, const core::Json& profile, bool lossAllowed, core::Json& values) {
    checkProfile(profile);
    const FiscalResult result = FiscalEngine().evaluate(business);
    if (result.status() != "calculated") {
        refuse("Apuração comercial incompleta/inválida.");
    }
    // The document itself is dropped. The conversion is tried so that a return KOA110 cannot hold
    // is refused here, before the XML writer converts the same data.
    if (!Koa110Adapter().convert(business, result).document) {
        refuse("KOA110 fora do contrato anterior.");
    }
    const auto income = result.value("income_before_family_deduction");
    const auto revenue = result.value("revenue");
    if (!income || !revenue) {
        refuse("Rendimento desconhecido.");
    }
    // Stored before the loss test, so a refused loss still shows its revenue and income.
    values["business_revenue"] = *revenue;
    values["business_income"] = *income;
    if (*income < 0 && !lossAllowed) {
        refuse("Prejuízo preservado; quarta tabela/compensação ainda não implementada.");
    }
    // An allowed loss takes the deduction for income 0, which is 1,040,000, because negative
    // income is outside the function's domain.
    const std::int64_t basic = basicDeduction2026(*income < 0 ? 0 : *income);
    const std::int64_t social = *core::intAt(profile, "social_insurance_paid");
    const std::int64_t totalDeductions = social + basic;
    checkXmlMoney(totalDeductions);
    // Income 5,000,000 with insurance of 300,500 gets a basic deduction of 670,000. That leaves
    // 4,029,500, cut to 4,029,000, since the tax function takes only multiples of 1,000. The tax
    // is 378,300, the surtax 7,944 after dropping the fraction, together 386,244, and 386,200 is
    // payable.
    std::int64_t taxable = *income > totalDeductions ? *income - totalDeductions : 0;
    taxable -= taxable % 1000;
    const std::int64_t incomeTax = ordinaryIncomeTax(taxable);
    const std::int64_t surtax = incomeTax * 21 / 1000;
    const std::int64_t combined = incomeTax + surtax;
    values["basic_deduction"] = basic;
    values["social_deduction"] = social;
    values["total_deductions"] = totalDeductions;
    values["taxable_income"] = taxable;
    values["income_tax"] = incomeTax;
    values["reconstruction_tax"] = surtax;
    values["combined_tax"] = combined;
    values["payable"] = combined - combined % 100;
}

} // namespace

std::int64_t basicDeduction2026(std::int64_t income) {
    if (income < 0 || income > annualDomainLimit) {
        throw core::FormatException("Fora do domínio anual implementado.");
    }
    // Upper bounds are inclusive and the amount drops in steps: 4,890,000 gives 1,040,000 and
    // 4,890,001 gives 670,000.
    if (income <= 4890000) return 1040000;
    if (income <= 6550000) return 670000;
    if (income <= 23500000) return 620000;
    if (income <= 24000000) return 480000;
    if (income <= 24500000) return 320000;
    if (income <= 25000000) return 160000;
    return 0;
}

std::int64_t ordinaryIncomeTax(std::int64_t taxableIncome) {
    if (taxableIncome < 0 || taxableIncome > annualDomainLimit || taxableIncome % 1000 != 0) {
        throw core::FormatException("Base exige ienes inteiros, múltiplo de mil, dentro do perfil.");
    }
    struct Row {
        std::int64_t upper;
        std::int64_t rate;
        std::int64_t subtraction;
    };
    // Upper bounds are exclusive here, so the last one is one above the domain limit to take in
    // 330,000,000 itself. The subtraction makes one rate on the whole income equal to the tax by
    // slices: 3,300,000 gives 660,000 less 427,500, or 232,500, which is 97,500 plus 135,000.
    static constexpr std::array<Row, 7> rows{{{1950000, 5, 0},
                                              {3300000, 10, 97500},
                                              {6950000, 20, 427500},
                                              {9000000, 23, 636000},
                                              {18000000, 33, 1536000},
                                              {40000000, 40, 2796000},
                                              {330000001, 45, 4796000}}};
    for (const Row& row : rows) {
        if (taxableIncome < row.upper) {
            // Nothing is lost in the division, because a multiple of 1,000 times a whole rate is
            // divisible by 100.
            return taxableIncome * row.rate / 100 - row.subtraction;
        }
    }
    return 0; // unreachable: the domain test bounds the income
}

// The experimental and export flags are fixed, whatever the outcome. Values are given for a
// blocked result too, so a reader must look at the status first.
core::Json AnnualResult::toJson() const {
    core::Json out = core::Json::object();
    out["year"] = 2026;
    out["experimental"] = true;
    out["export_ready"] = false;
    out["status"] = issues.empty() ? "calculated_subset" : "blocked";
    out["issues"] = issues;
    out["values"] = values;
    return out;
}

AnnualResult AnnualEngine::evaluate(const core::Json& business, const core::Json& profile, bool lossAllowed) const {
    AnnualResult result;
    try {
        compute(business, profile, lossAllowed, result.values);
    } catch (const core::FormatException& refusal) {
        // Both lists are filled together, so the first coded issue belongs to the first text.
        result.coded.push_back(issueOf(refusal, IssueCode::returnSummary));
        result.issues.push_back(refusal.what());
    } catch (const FiscalInputException& refusal) {
        result.coded.push_back(issueOf(refusal, IssueCode::returnSummary));
        result.issues.push_back(refusal.what());
    } catch (const Koa110Exception& refusal) {
        result.coded.push_back(issueOf(refusal, IssueCode::returnSummary));
        result.issues.push_back(refusal.what());
    }
    return result;
}

} // namespace etax
