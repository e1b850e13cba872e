/*
 * Drives the annual engine with small JSON inputs and compares whole results: the computed
 * figures, the status and the exact refusal texts. Every evaluation starts from profile(), which
 * the engine accepts as it stands, so a case that changes one key ties the expected issue to that
 * key. Refusals of the engine come back in the result's issues list, whereas the two table
 * functions, called directly in the last test, throw core::FormatException.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "etax_lab/annual_engine.h"

namespace {

using core::Json;

// Parses a fresh object on each call, so a case may alter its copy without affecting the next one.
// The filing date must lie after the end of 2026, because a date inside that year is refused by
// itself.
Json profile() {
    return core::parseJson(R"({"synthetic":true,"year":2026,"resident_full_year":true,"regular_return":true,
        "shiroiro":true,"annual_data_complete":true,"filing_date":"2027-02-16","other_income":0,
        "other_deductions":0,"tax_credits":0,"withholding":0,"prepayments":0,"family_deduction":0,
        "loss_carryforward":0,"separate_tax_income":0,"special_tax_adjustments":0,"social_insurance_paid":0,
        "social_eligibility_confirmed":true,"social_insurance_label":"国民健康保険",
        "social_excluded_from_business_expenses":true})");
}

// A summary whose business income is exactly `income` (negative through expenses).
Json business(std::int64_t income) {
    Json b = core::parseJson(R"({"other_revenue":0,"household_consumption":0,"inventory_applicable":false,
        "depreciation":0})");
    // Only one side is ever non-zero: -5000 gives sales 0 and expenses 5000, which is why the loss
    // test sees a revenue of 0 beside an income of -5000.
    b["sales"] = income >= 0 ? income : 0;
    b["expenses_excluding_depreciation"] = income >= 0 ? 0 : -income;
    return b;
}

TEST(AnnualEngine, WorkedExamples) {
    struct Case {
        std::int64_t income;
        std::int64_t social;
        std::int64_t basic, taxable, tax, surtax, combined, payable;
    };
    // Rounding goes down at each step. 2,989,999 less 1,040,000 is 1,949,999, cut to 1,949,000; 5
    // % is 97,450; 2.1 % of that, 2,046.45, is cut to 2,046; the sum 99,496 is cut to 99,400. In
    // the third row the sum of 51 is below 100, so nothing is payable. The rows at 4,890,000 and
    // 4,890,001 stand on either side of a step in the basic deduction.
    const std::vector<Case> cases = {
        {3000000, 0, 1040000, 1960000, 98500, 2068, 100568, 100500},
        {2989999, 0, 1040000, 1949000, 97450, 2046, 99496, 99400},
        {1041999, 0, 1040000, 1000, 50, 1, 51, 0},
        {4890000, 0, 1040000, 3850000, 342500, 7192, 349692, 349600},
        {4890001, 0, 670000, 4220000, 416500, 8746, 425246, 425200},
        {25000001, 0, 0, 25000000, 7204000, 151284, 7355284, 7355200},
        {3000000, 200000, 1040000, 1760000, 88000, 1848, 89848, 89800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.income);
        Json p = profile();
        p["social_insurance_paid"] = c.social;
        const auto result = etax::AnnualEngine().evaluate(business(c.income), p, false);
        ASSERT_TRUE(result.issues.empty()) << result.issues.front();
        const Json expected = {{"business_revenue", c.income},    {"business_income", c.income},
                               {"basic_deduction", c.basic},      {"social_deduction", c.social},
                               {"total_deductions", c.basic + c.social}, {"taxable_income", c.taxable},
                               {"income_tax", c.tax},             {"reconstruction_tax", c.surtax},
                               {"combined_tax", c.combined},      {"payable", c.payable}};
        // Comparing the serialized text checks the order of the keys as well, and a missing or
        // additional figure fails too.
        EXPECT_EQ(core::compactJson(result.values), core::compactJson(expected));
        EXPECT_EQ(result.toJson()["status"], "calculated_subset");
    }
}

TEST(AnnualEngine, LossFlag) {
    // With the last argument false a loss stops the calculation once the business income is known:
    // the values hold two figures and no deduction or tax.
    const auto refused = etax::AnnualEngine().evaluate(business(-5000), profile(), false);
    EXPECT_EQ(refused.issues, std::vector<std::string>{"Prejuízo preservado; quarta tabela/compensação ainda não implementada."});
    EXPECT_EQ(core::compactJson(refused.values), R"({"business_revenue":0,"business_income":-5000})");
    EXPECT_EQ(refused.toJson()["status"], "blocked");

    // With the flag true the same loss runs to the end. The taxable income stops at 0 instead of
    // going negative, while business_income keeps the -5000.
    const auto admitted = etax::AnnualEngine().evaluate(business(-5000), profile(), true);
    ASSERT_TRUE(admitted.issues.empty());
    EXPECT_EQ(admitted.values["basic_deduction"], 1040000);
    EXPECT_EQ(admitted.values["taxable_income"], 0);
    EXPECT_EQ(admitted.values["payable"], 0);
    EXPECT_EQ(admitted.values["business_income"], -5000);
}

TEST(AnnualEngine, RefusalsOfProfileAndBusiness) {
    struct Case {
        const char* key;
        Json value; // a discarded Json means "remove the key"
        std::string issue;
    };
    const Json remove = Json::value_t::discarded;
    // Reals are refused even where they equal the accepted integer, as 2026.0 and 0.0 show. The
    // dates fail for three different reasons: too early for the rule, before the year has closed,
    // and not a calendar day. A social insurance of 999999999999999 passes the eligibility check
    // that stops 1000000000000000, and meets the 15-digit money limit instead.
    const std::vector<Case> cases = {
        {"nickname", 1, "Campo anual não reconhecido; não será ignorado."},
        {"shiroiro", false, "Perfil anual/sintético, exercício ou completude não confirmados."},
        {"year", 2026.0, "Perfil anual/sintético, exercício ou completude não confirmados."},
        {"social_excluded_from_business_expenses", remove,
         "Seguro pessoal não pode ser deduzido novamente como despesa comercial."},
        {"filing_date", "2026-11-30", "Regra Reiwa 8 ainda não aplicável nessa data."},
        {"filing_date", "2026-12-15", "Perfil regular do exercício completo exige ano encerrado."},
        {"filing_date", "2027-02-30", "invalid_date (filing_date): Data civil inexistente."},
        {"tax_credits", 0.0, "Campo ausente, desconhecido ou fora do perfil: tax_credits"},
        {"tax_credits", remove, "Campo ausente, desconhecido ou fora do perfil: tax_credits"},
        {"special_tax_adjustments", 1, "Campo ausente, desconhecido ou fora do perfil: special_tax_adjustments"},
        {"social_insurance_paid", -1, "Seguro social deve ser explícito e elegível."},
        {"social_insurance_paid", 1000000000000000, "Seguro social deve ser explícito e elegível."},
        {"social_eligibility_confirmed", remove, "Seguro social deve ser explícito e elegível."},
        {"social_insurance_label", "国民年金", "Tipo de seguro fora do primeiro perfil implementado."},
        {"social_insurance_paid", 999999999999999,
         "xml_money_limit: Campo monetário exige inteiro com até 15 dígitos, sinal separado."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + (c.value.is_discarded() ? "<removed>" : c.value.dump()));
        Json p = profile();
        if (c.value.is_discarded()) {
            p.erase(c.key);
        } else {
            p[c.key] = c.value;
        }
        const auto result = etax::AnnualEngine().evaluate(business(3000000), p, false);
        // Comparing the whole list also proves that one fault yields one issue, with no follow-up
        // messages.
        EXPECT_EQ(result.issues, std::vector<std::string>{c.issue});
    }
    // The first day after the year closes is already accepted, the counterpart of the 2026-12-15
    // refusal above.
    EXPECT_TRUE(etax::AnnualEngine().evaluate(business(3000000), [] {
        Json p = profile();
        p["filing_date"] = "2027-01-01";
        return p;
    }(), false).issues.empty());

    // Here the profile stays valid and the business summary is at fault. The last input lacks
    // nothing but earns 330,000,001, one yen above the highest income the tables take.
    const std::vector<std::pair<std::string, std::string>> businesses = {
        {R"({"sales":1})", "Apuração comercial incompleta/inválida."},
        {R"({"year":2025,"sales":1})", "Apuração comercial incompleta/inválida."},
        {R"({"sales":1,"mixed_expense":0,"business_percentage":0,"personal_only":0})",
         "KOA110 fora do contrato anterior."},
        {R"({"inventory_applicable":false})", "Rendimento desconhecido."},
        {R"({"sales":330000001,"other_revenue":0,"household_consumption":0,"inventory_applicable":false,
             "expenses_excluding_depreciation":0,"depreciation":0})",
         "Fora do domínio anual implementado."},
    };
    for (const auto& [input, issue] : businesses) {
        SCOPED_TRACE(input);
        EXPECT_EQ(etax::AnnualEngine().evaluate(core::parseJson(input), profile(), false).issues,
                  std::vector<std::string>{issue});
    }
}

TEST(AnnualTables, BasicDeductionAndIncomeTax) {
    // Incomes come in pairs around each step, so an edge belongs to the lower band: 6,550,000
    // still gives 670,000 and one yen more gives 620,000.
    const std::vector<std::pair<std::int64_t, std::int64_t>> basic = {
        {0, 1040000},        {4890000, 1040000},  {4890001, 670000},   {6550000, 670000}, {6550001, 620000},
        {23500000, 620000},  {23500001, 480000},  {24000001, 320000},  {24500001, 160000}, {25000000, 160000},
        {25000001, 0},       {330000000, 0}};
    for (const auto& [income, deduction] : basic) {
        EXPECT_EQ(etax::basicDeduction2026(income), deduction) << income;
    }
    for (std::int64_t bad : {std::int64_t{-1}, std::int64_t{330000001}}) {
        try {
            etax::basicDeduction2026(bad);
            // Reached only when nothing was thrown; it does not end the test, so the other value
            // is still tried.
            ADD_FAILURE() << bad;
        } catch (const core::FormatException& e) {
            EXPECT_STREQ(e.what(), "Fora do domínio anual implementado.");
        }
    }
    // The bands join without a jump: 1,950,000 gives 97,500 both at 5 % and at 10 % less 97,500.
    const std::vector<std::pair<std::int64_t, std::int64_t>> tax = {
        {0, 0},             {1949000, 97450},   {1950000, 97500},   {3299000, 232400}, {3300000, 232500},
        {6950000, 962500},  {9000000, 1434000}, {18000000, 4404000}, {40000000, 13204000},
        {330000000, 143704000}};
    for (const auto& [taxable, expected] : tax) {
        EXPECT_EQ(etax::ordinaryIncomeTax(taxable), expected) << taxable;
    }
    // One value for each condition in the message: not a multiple of 1000, negative, and one step
    // above 330,000,000.
    for (std::int64_t bad : {std::int64_t{1500}, std::int64_t{-1000}, std::int64_t{330001000}}) {
        try {
            etax::ordinaryIncomeTax(bad);
            ADD_FAILURE() << bad;
        } catch (const core::FormatException& e) {
            EXPECT_STREQ(e.what(), "Base exige ienes inteiros, múltiplo de mil, dentro do perfil.");
        }
    }
}

} // namespace
