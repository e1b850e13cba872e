/*
 * Checks how much of an inherited annuity received in 2026 is taxable, from the single unit up to
 * a whole pension row. annuityUnit picks a fraction by law, term and valuation, AnnuityUnit turns
 * it into the taxable part of a payment, and inheritedAnnuity2026 validates the row, chooses the
 * years, applies the unit to the payments and deducts the premiums. The later tests start from two
 * complete rows, fixedAnnuity and lifeAnnuity, and patch single fields. Their amounts must agree
 * with each other, because the calculation refuses a row whose totals do not match.
 */
#include "etax_lab/inherited_annuity_2026.h"

#include <gtest/gtest.h>

#include "core/checked_int.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/koa110_adapter.h"
#include "tests/etax_lab/calculator_test_support.h"
#include "tests/etax_lab/case_registry.h"

namespace etax {
namespace {

using core::Json;
using core::toDecimalString;
using testing::expectSubset;
using testing::formatRefusal;
using testing::patched;

// Expected both from annuityUnit directly and from a whole row, which shows that the message
// passes through the row calculation unchanged.
const std::string specialPeriodTooShort =
    "Período especial inferior a um ano: a regra oficial não define a unidade neste caso. Escolha o cálculo "
    "pelo demonstrativo da seguradora e informe a parcela tributável e os prêmios certificados.";

// The fraction is shown as stored, not reduced. That way the text reveals which formula produced
// it: 1000/10 and 100/1 are the same amount but would come from different terms.
std::string describe(const AnnuityUnit& unit) {
    return toDecimalString(unit.numerator) + "/" + toDecimalString(unit.denominator) + " limit " +
           std::to_string(unit.limit) + (unit.minusOne ? " minus-one" : "");
}

TEST(AnnuityUnit, Records) {
    struct Case {
        const char* name;
        bool oldLaw;
        // Matters under the new law only, where its share of total selects the formula. The
        // old-law rows pass 0.
        std::int64_t total;
        std::int64_t valuation;
        std::int64_t years;
        std::string expected;
    };
    // Two formulas appear. The table takes total * percent over 100 * n(n-1)/2 with limit n-1: for
    // 501 of 1,000 over 10 years, 1000 * 45 over 100 * 45. The special period p takes total over
    // n(p-1) with limit p-1: a valuation of 10 % gives p = 10 * 20 % = 2, hence 1000 over 10 * 1.
    // Under the old law p is n less the step, plus one for the limit's sake: 16 years with step 5
    // give 16 * 11 and limit 10. From 56 years on the factor stays at 27.
    const std::vector<Case> cases = {
        {"one year spreads nothing", false, 1000, 900, 1, "0/1 limit 0"},
        {"new law at exactly half takes the special period", false, 1000, 500, 10, "1000/90 limit 9 minus-one"},
        {"new law one yen above half takes the table", false, 1000, 501, 10, "45000/4500 limit 9"},
        {"special period of two years", false, 1000, 100, 10, "1000/10 limit 1 minus-one"},
        {"old law 15 years, step 1", true, 1500, 0, 15, "1500/210 limit 13"},
        {"old law 16 years, step 5", true, 1600, 0, 16, "1600/176 limit 10"},
        {"old law 35 years, step 13", true, 3500, 0, 35, "3500/770 limit 21"},
        {"old law 55 years, step 28", true, 5500, 0, 55, "5500/1485 limit 26"},
        {"old law 56 years", true, 5600, 0, 56, "5600/1512 limit 26"},
        {"old law 150 years", true, 5600, 0, 150, "5600/4050 limit 26"},
        {"old law 5 years at 30 %", true, 1000, 0, 5, "30000/1000 limit 4"},
        {"old law 6 years at 40 %", true, 1000, 0, 6, "40000/1500 limit 5"},
        {"old law 10 years at 40 %", true, 1000, 0, 10, "40000/4500 limit 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(annuityUnit(c.oldLaw, c.total, c.valuation, c.years)), c.expected);
    }
}

TEST(AnnuityUnit, Refusals) {
    // Terms of 1 to 150 years are accepted, as the rows above show. These two calls sit just
    // outside both ends.
    EXPECT_EQ(formatRefusal([] { annuityUnit(true, 1000, 0, 0); }), "Prazo da pensão fora da tabela legal.");
    EXPECT_EQ(formatRefusal([] { annuityUnit(false, 1000, 0, 151); }), "Prazo da pensão fora da tabela legal.");
    // A valuation of 10 % takes 20 % of the term: 4 years give 0.8 of a year, which is refused,
    // while the 6 years of the next line give 1.2 and pass.
    EXPECT_EQ(formatRefusal([] { annuityUnit(false, 1000, 100, 4); }), specialPeriodTooShort);
    EXPECT_EQ(formatRefusal([] { annuityUnit(false, 1000, 100, 6); }), "<accepted>");
}

TEST(AnnuityUnit, PaymentNumerators) {
    struct Case {
        const char* name;
        // Built directly as numerator, denominator, limit and minusOne, so these cases do not
        // depend on how annuityUnit chooses them.
        AnnuityUnit unit;
        std::int64_t elapsed;
        std::int64_t months;
        std::int64_t amount;
        // The taxable part in twelfths of a yen: the months are multiplied in and the division by
        // 12 is left for later, so nothing is lost payment by payment.
        std::string expected;
    };
    // The unit is rounded down to whole yen first, then multiplied by the elapsed years (up to the
    // limit) and by the months: 30000/1000 = 30, and 30 * 2 * 6 = 360. Past the limit with
    // minusOne, one yen is taken off before the months: (100 * 1 - 1) * 12 = 1188. The taxable
    // part must stay below the payment: five units of 1,000 would equal the 5,000 paid, so four
    // are used, and 4000 * 12 = 48000.
    const std::vector<Case> cases = {
        {"nothing in the first year", {30000, 1000, 4, false}, 0, 12, 1000, "0"},
        {"k units after k years", {30000, 1000, 4, false}, 2, 6, 1000, "360"},
        {"units stop growing at the limit", {30000, 1000, 4, false}, 9, 12, 1000, "1440"},
        {"the unit is whole yen", {1000, 3, 4, false}, 1, 1, 10000, "333"},
        {"past the limit with minus-one: one yen less", {1000, 10, 1, true}, 3, 12, 10000, "1188"},
        {"at the limit with minus-one: no yen less", {1000, 10, 1, true}, 1, 12, 10000, "1200"},
        {"reaching the payment is cut below it", {1000, 1, 10, false}, 5, 12, 5000, "48000"},
        {"a payment of 0 yen", {1000, 1, 10, false}, 5, 12, 0, "0"},
        {"one year records nothing", {0, 1, 0, false}, 3, 12, 1000, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toDecimalString(c.unit.paymentNumerator(c.elapsed, c.months, c.amount)), c.expected);
    }
}

TEST(AnnuityUnit, YearNumeratorsAndExemptRemainder) {
    // The unit is 30,000 / 1,000, or 30 yen, with a limit of 4. Over the five years 0 + 1 + 2 + 3
    // + 4 = 10 units become taxable, which is 300 yen.
    const AnnuityUnit oldFiveYears = annuityUnit(true, 1000, 0, 5);
    EXPECT_EQ(toDecimalString(oldFiveYears.yearNumerator(0)), "0");
    // Unlike paymentNumerator, this keeps the unit's denominator outside: 30000 * 4 * 12, to be
    // read over 1000 * 12. Seven elapsed years count as the limit of 4. The remainder below uses
    // the same scale, so 700 * 12000 = 8400000.
    EXPECT_EQ(toDecimalString(oldFiveYears.yearNumerator(7)), "1440000");
    // 30 % of 1,000 yen is taxable over the five years: 700 yen stay exempt.
    EXPECT_EQ(toDecimalString(annuityExemptRemainder(oldFiveYears, 5, 1000)), "8400000");
    const AnnuityUnit minusOne{1000, 10, 1, true};
    // The yen taken off past the limit is scaled by the denominator too: (1000 * 1 - 10) * 12 =
    // 11880, which is 99 yen for twelve months.
    EXPECT_EQ(toDecimalString(minusOne.yearNumerator(3)), "11880");
    // With a limit of 0 the yen taken off would make the result negative, so it stops at 0.
    EXPECT_EQ(toDecimalString(AnnuityUnit{5, 10, 0, true}.yearNumerator(3)), "0");
}

// Both functions read the same share, valuation over total, and each has an effect on one side of
// one half. Up to 50 % the percentage is a flat 100 and the factor shortens the term. Above it the
// factor is 100 and the percentage falls.
TEST(InheritedAnnuityTables, TaxPercentAndSpecialPeriodFactor) {
    struct Case {
        std::int64_t valuation;
        std::int64_t total;
        int percent;
        int factor;
    };
    // A boundary belongs to the bracket below it: exactly 10 % still has factor 20 and 10.01 % has
    // 40, exactly 50 % is taxed at 100 and 50.01 % at 45. The pairs one step apart would expose a
    // comparison turned from "up to" into "below".
    const std::vector<Case> cases = {
        {0, 10000, 100, 20},     {1000, 10000, 100, 20}, {1001, 10000, 100, 40}, {2000, 10000, 100, 40},
        {3000, 10000, 100, 60},  {4000, 10000, 100, 80}, {4001, 10000, 100, 100}, {4321, 10000, 100, 100},
        {5000, 10000, 100, 100}, {5001, 10000, 45, 100},  {5321, 10000, 45, 100},  {5500, 10000, 45, 100},
        {5501, 10000, 40, 100},  {6500, 10000, 35, 100},  {7000, 10000, 30, 100},  {7500, 10000, 25, 100},
        {8000, 10000, 20, 100},  {8300, 10000, 17, 100},  {8600, 10000, 14, 100},  {8900, 10000, 11, 100},
        {9200, 10000, 8, 100},   {9500, 10000, 5, 100},   {9800, 10000, 2, 100},   {9801, 10000, 0, 100},
        {10000, 10000, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.valuation) + " of " + std::to_string(c.total));
        EXPECT_EQ(inheritedTaxPercent2026(c.valuation, c.total), c.percent);
        EXPECT_EQ(inheritedSpecialPeriodFactor2026(c.valuation, c.total), c.factor);
    }
    // Exact at 98 %, not a rounded share: 98 % of 999,999,999,999,999 and one yen more.
    EXPECT_EQ(inheritedTaxPercent2026(979999999999999, 999999999999999), 2);
    // 98 % of the total is 979,999,999,999,999.02, so this valuation is above it by less than one
    // yen. Floating-point division or a rounded percentage could not be relied on to tell the two
    // apart.
    EXPECT_EQ(inheritedTaxPercent2026(980000000000000, 999999999999999), 0);
    // A valuation above the total, a negative one and a total of 0 are refused before a share is
    // taken, which also keeps the division away from zero.
    for (const auto& [valuation, total] : std::vector<std::pair<std::int64_t, std::int64_t>>{{11, 10}, {-1, 10}, {0, 0}}) {
        EXPECT_EQ(formatRefusal([&] { inheritedTaxPercent2026(valuation, total); }), "Avaliação sucessória inválida.");
    }
}

// Input: one pension row of kind "inherited".
TOLVEK_REGISTER_CASE("inheritedAnnuity2026", [](const Json& input) { return inheritedAnnuity2026(input); });

// The patch adds the optional fields of a payment, in these tests due_year.
Json payment(const std::string& date, std::int64_t months, std::int64_t amount, const Json& patch = Json::object()) {
    return patched({{"date", date}, {"months", months}, {"amount", amount}}, patch);
}

// A ten-year fixed annuity of 120,000 a year from 2020-04-01, valued at 60 %
// of its total under the new rules.
Json fixedAnnuity(const Json& patch = Json::object()) {
    // The fields depend on each other. contract_total is 120,000 * 120 / 12, premiums are 900,000
    // of 1,200,000, the payment equals gross, and twelve months are paid. A case that changes the
    // term, the total or a payment must change its partners as well, or it meets an earlier
    // refusal than the one it is about. A field patched with nullptr stands for an absent one.
    return patched({{"inherited_right_confirmed", true}, {"certificate_confirmed", true}, {"gross", 120000},
                    {"start_date", "2020-04-01"}, {"inheritance_law", "new"}, {"annuity_kind", "fixed"},
                    {"contract_total", 1200000}, {"contract_premiums_total", 900000},
                    {"premium_payment_total", 1200000}, {"premium_allocation_confirmed", true},
                    {"inheritance_valuation", 720000}, {"inherited_calculation", "contract"},
                    {"contract_terms_confirmed", true}, {"term_months", 120},
                    {"payments", {payment("2026-04-01", 12, 120000)}}},
                   patch);
}

// A life annuity of 100,000 a year for a man aged 59 at the start (20
// life-table years).
Json lifeAnnuity(const Json& patch = Json::object()) {
    // The life table gives 20 years for this man, so contract_total must be 100,000 * 20 and the
    // valuation of 1,200,000 is again 60 %. The term is removed, as a life annuity has none. The
    // caller's patch is applied last and therefore wins over the values set here.
    return patched(fixedAnnuity({{"annuity_kind", "life"}, {"term_months", nullptr}, {"birth_at_contract", "1960-06-15"},
                                 {"sex_at_contract", "male"}, {"annual_contract_amount", 100000},
                                 {"contract_total", 2000000}, {"inheritance_valuation", 1200000}, {"gross", 100000},
                                 {"payments", {payment("2026-04-01", 12, 100000)}}}),
                   patch);
}

TEST(InheritedAnnuity2026, FixedAnnuityResult) {
    const Json row = fixedAnnuity();
    // Kept to prove that the calculation leaves its argument as it was.
    const Json before = row;
    // The 60 % valuation is taxed at 40 %: 1,200,000 * 40 over 100 * 45. Then 10,666 * 6 * 12 =
    // 767,952 twelfths, or 63,996 yen. The premiums are 75 % of that, 47,997, and the income is
    // the difference, 15,999. What remains of the gross, 56,004, is exempt. Comparing the compact
    // text also fixes the key order and keeps the unit fractions as texts.
    const Json result = inheritedAnnuity2026(row);
    EXPECT_EQ(row, before);
    // unit 48,000,000 / 4,500 = 10,666 yen; six elapsed years; 75 % premium ratio.
    EXPECT_EQ(core::compactJson(result),
              R"({"taxable_payment":63996,"exempt_payment":56004,"attributable_premiums":47997,"income":15999,)"
              R"("contract_total":1200000,"calculation_total":1200000,"contract_premiums_total":900000,)"
              R"("premium_hundredths":75,"calculation_years":10,"initial_age":0,"life_years":0,)"
              R"("unit_numerator":"48000000","unit_denominator":"4500","inheritance_law":"new",)"
              R"("before_start_settlement":false,)"
              R"("payments":[{"date":"2026-04-01","months":12,"amount":120000,"elapsed":6,)"
              R"("taxable_numerator":"767952","denominator":12,"premiums_eligible":true}],)"
              R"("unit_limit":9,"minus_one":false})");
}

// Years come from the kind of annuity. A term is turned into years rounded up, so 90 months are 8.
// A temporary annuity uses the shorter of its term and the life years, and a guarantee beyond the
// life years replaces them: 300 months give 25 instead of 20. The life case then runs 2,000,000 *
// 40 over 100 * 190, a unit of 4,210 yen, and six elapsed years make 25,260.
TEST(InheritedAnnuity2026, Calculations) {
    struct Case {
        const char* name;
        Json row;
        // Holds just the keys that the case is about. The full result is pinned by the test above.
        Json expected;
    };
    // In the first case one payment falls the day before the anniversary and one on it, so they
    // count 5 and 6 elapsed years: 10,666 * 5 * 3 + 10,666 * 6 * 9 = 735,954 twelfths, or 61,329
    // yen after rounding down. The bonus of 5,000 is added to the taxable part afterwards and gets
    // no premiums: 75 % of 61,329 becomes 45,997. The premium ratio is rounded up to whole
    // hundredths, so 1 yen of 1,200,000 still counts as 1 %, or 640 yen.
    const std::vector<Case> cases = {
        {"the anniversary adds an elapsed year; the bonus is taxable in full",
         fixedAnnuity({{"gross", 125000}, {"policy_bonus", 5000},
                       {"payments", {payment("2026-03-31", 3, 30000), payment("2026-04-01", 9, 90000)}}}),
         {{"taxable_payment", 66329}, {"exempt_payment", 58671}, {"attributable_premiums", 45997}, {"income", 20332}}},
        {"premium ratio rounds up", fixedAnnuity({{"contract_premiums_total", 1}}),
         {{"premium_hundredths", 1}, {"attributable_premiums", 640}}},
        {"valuation at half takes the special period", fixedAnnuity({{"inheritance_valuation", 600000}}),
         {{"unit_numerator", "1200000"}, {"unit_denominator", "90"}, {"unit_limit", 9}, {"minus_one", true},
          {"taxable_payment", 79998}}},
        {"old rules ignore the valuation", fixedAnnuity({{"inheritance_law", "old"}, {"inheritance_valuation", "x"}}),
         {{"unit_numerator", "48000000"}, {"unit_denominator", "4500"}, {"inheritance_law", "old"}}},
        {"first year under the contract: only the bonus is taxable",
         fixedAnnuity({{"start_date", "2026-01-15"}, {"gross", 10100}, {"policy_bonus", 100},
                       {"payments", {payment("2026-02-15", 1, 10000)}}}),
         {{"taxable_payment", 100}, {"exempt_payment", 10000}, {"attributable_premiums", 0}, {"income", 100}}},
        {"a life annuity spreads the life-table years",
         lifeAnnuity(),
         {{"initial_age", 59}, {"life_years", 20}, {"calculation_years", 20}, {"unit_numerator", "80000000"},
          {"unit_denominator", "19000"}, {"taxable_payment", 25260}}},
        {"a woman's life-table years",
         lifeAnnuity({{"sex_at_contract", "female"}, {"contract_total", 2400000}, {"inheritance_valuation", 1440000}}),
         {{"life_years", 24}, {"calculation_years", 24}}},
        {"a temporary annuity within the life years uses its term",
         lifeAnnuity({{"annuity_kind", "temporary"}, {"term_months", 90}, {"contract_total", 750000},
                      {"inheritance_valuation", 450000}}),
         {{"calculation_years", 8}, {"calculation_total", 750000}}},
        {"a temporary annuity beyond the life years uses them",
         lifeAnnuity({{"annuity_kind", "temporary"}, {"term_months", 300}}), {{"calculation_years", 20}}},
        {"new law guarantee beyond the life years",
         lifeAnnuity({{"annuity_kind", "guaranteed_life"}, {"guarantee_months", 300}, {"contract_total", 2500000},
                      {"inheritance_valuation", 1500000}}),
         {{"calculation_years", 25}, {"calculation_total", 2500000}}},
        {"new law guarantee within the life years",
         lifeAnnuity({{"annuity_kind", "guaranteed_life"}, {"guarantee_months", 120}}), {{"calculation_years", 20}}},
        {"guaranteed temporary within the life years uses the term",
         lifeAnnuity({{"annuity_kind", "guaranteed_temporary"}, {"term_months", 180}, {"guarantee_months", 120},
                      {"contract_total", 1500000}, {"inheritance_valuation", 900000}}),
         {{"calculation_years", 15}}},
        {"old law: the long guarantee leaves more exempt",
         lifeAnnuity({{"inheritance_law", "old"}, {"annuity_kind", "guaranteed_life"}, {"guarantee_months", 300},
                      {"contract_total", 2500000}}),
         {{"calculation_years", 25}, {"unit_denominator", "500"}, {"unit_limit", 19}}},
        {"old law: the short guarantee leaves less exempt than the life basis",
         lifeAnnuity({{"inheritance_law", "old"}, {"annuity_kind", "guaranteed_temporary"}, {"term_months", 300},
                      {"guarantee_months", 120}}),
         {{"calculation_years", 20}, {"unit_denominator", "300"}, {"unit_limit", 14}}},
        {"one calculation year: nothing is taxable",
         fixedAnnuity({{"start_date", "2025-06-01"}, {"term_months", 12}, {"contract_total", 120000},
                       {"inheritance_valuation", 72000}, {"payments", {payment("2026-05-31", 12, 120000)}}}),
         {{"calculation_years", 1}, {"taxable_payment", 0}, {"unit_numerator", "0"}, {"unit_denominator", "1"}}},
        {"a late instalment is reported, not counted",
         fixedAnnuity({{"prior_year_arrears_confirmed", true},
                       {"payments", {payment("2026-01-20", 12, 50000, {{"due_year", 2025}}),
                                     payment("2026-04-01", 12, 120000, {{"due_year", 2026}})}}}),
         {{"prior_year_arrears", 50000}, {"taxable_payment", 63996}}},
        {"insurer certificate",
         fixedAnnuity({{"inherited_calculation", "insurer_certificate"}, {"insurer_tax_split_confirmed", true},
                       {"certified_taxable_payment", 30000}, {"certified_attributable_premiums", 10000},
                       {"payments", nullptr}, {"term_months", nullptr}}),
         {{"taxable_payment", 30000}, {"exempt_payment", 90000}, {"attributable_premiums", 10000}, {"income", 20000},
          {"calculation_total", 1200000}, {"calculation_years", 0}, {"unit_numerator", nullptr},
          {"unit_denominator", nullptr}, {"payments", Json::array()}, {"unit_limit", nullptr}, {"minus_one", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The late instalment case relies on gross leaving the arrears out: 120,000 matches the
        // 2026 payment alone, and the 50,000 due in 2025 are reported under their own key.
        expectSubset(inheritedAnnuity2026(c.row), c.expected);
    }
}

TEST(InheritedAnnuity2026, SettlementBeforeStart) {
    // A full settlement before the start is handled ahead of the ordinary calculation: the unknown
    // law would be refused there but is accepted here. The whole amount is exempt, and the result
    // carries a shorter set of keys without unit, years or totals, so code reading those keys must
    // look at before_start_settlement first.
    const Json row = fixedAnnuity({{"start_date", "2026-03-01"}, {"settlement_before_start", true},
                                   {"settlement_date", "2026-02-01"}, {"full_settlement_confirmed", true},
                                   {"tax", 0}, {"inheritance_law", "unknown"}});
    EXPECT_EQ(core::compactJson(inheritedAnnuity2026(row)),
              R"({"taxable_payment":0,"exempt_payment":120000,"attributable_premiums":0,"income":0,)"
              R"("before_start_settlement":true,"payments":[]})");
    const std::string message = "Confirme a substituição integral antes do início da pensão e a ausência de retenção.";
    // The settlement must fall in 2026 and strictly before the start, so the start date itself is
    // too late and December 2025 too early. It also needs the confirmation and a withheld tax of
    // 0. These conditions share one message, so the text does not tell which of them failed.
    EXPECT_EQ(formatRefusal([&] { inheritedAnnuity2026(patched(row, {{"settlement_date", "2026-03-01"}})); }), message);
    EXPECT_EQ(formatRefusal([&] { inheritedAnnuity2026(patched(row, {{"settlement_date", "2025-12-01"}})); }), message);
    EXPECT_EQ(formatRefusal([&] { inheritedAnnuity2026(patched(row, {{"full_settlement_confirmed", nullptr}})); }), message);
    EXPECT_EQ(formatRefusal([&] { inheritedAnnuity2026(patched(row, {{"tax", 1}})); }), message);
    // A date that cannot be read has its own message. The month needs two digits.
    EXPECT_EQ(formatRefusal([&] { inheritedAnnuity2026(patched(row, {{"settlement_date", "2026-2-01"}})); }),
              "Data da pensão inválida.");
}

TEST(InheritedAnnuity2026, AnnuityPaymentsOfTheYear) {
    // Payments due in another year are filtered out. An absent due_year counts as the year of the
    // payment, so amount 2 stays. The last payment is dropped although 2026.0 equals 2026 as a
    // number: the year has to be stored as an integer.
    const Json row = {{"payments", {payment("2026-01-01", 1, 1, {{"due_year", 2025}}), payment("2026-02-01", 1, 2),
                                    payment("2026-03-01", 1, 3, {{"due_year", 2026}}),
                                    payment("2026-04-01", 1, 4, {{"due_year", 2026.0}})}}};
    const Json payments = annuityPayments2026(row);
    // The remaining payments keep their input order, which the next two lines check by amount.
    ASSERT_EQ(payments.size(), 2u);
    EXPECT_EQ(payments[0].at("amount"), 2);
    EXPECT_EQ(payments[1].at("amount"), 3);
}

// Each row starts from a complete pension and breaks it in one respect, so the message shows which
// check stopped it. Where several fields are patched, the others keep the sums consistent up to
// the check in question.
TEST(InheritedAnnuity2026, Refusals) {
    // Used for absent, negative and wrongly typed amounts alike, so an absent amount is never read
    // as 0.
    const std::string amount = "Ienes inteiros não negativos explicitamente informados são obrigatórios.";
    const std::string totals =
        "Confira o total original, inclusive pagamentos ao falecido, e os prêmios atribuídos ao contrato, líquidos de "
        "restituições.";
    const std::string birth = "Confira o nascimento e o sexo usados na tabela legal na data inicial.";
    const std::string paymentDate = "Data de pagamento inválida ou repetida. Some parcelas pagas na mesma data.";
    const std::string lateYear = "Ano de vencimento da parcela atrasada inválido.";
    // The certificate route takes the taxable part and the premiums as given. It still inherits
    // the contract fields and payments of the fixed annuity, and the cases below patch it one step
    // further.
    const Json insurer = fixedAnnuity({{"inherited_calculation", "insurer_certificate"},
                                       {"insurer_tax_split_confirmed", true}, {"certified_taxable_payment", 30000},
                                       {"certified_attributable_premiums", 10000}});
    struct Case {
        const char* name;
        Json row;
        std::string expected;
    };
    // Some rows sit exactly on a limit. A term of 120 months from 2016-04-01 ends on 2026-04-01,
    // and a payment on that day is already too late. The 48-month case has a valuation of 10 %, so
    // its special period is 4 * 20 % = 0.8 of a year. In the old-law case the guarantee of 300
    // months calls for 2,500,000, while the row still says 2,000,000. The thirteen months add up
    // to the gross of 130,000, so it is the month count that is refused.
    const std::vector<Case> cases = {
        {"right not confirmed", fixedAnnuity({{"inherited_right_confirmed", nullptr}}),
         "Confirme o direito herdado e o comprovante da seguradora."},
        {"gross absent", fixedAnnuity({{"gross", nullptr}}), amount},
        {"bonus above gross", fixedAnnuity({{"policy_bonus", 120001}}), "Bonificação superior ao pagamento da pensão."},
        {"start date of a missing day", fixedAnnuity({{"start_date", "2026-02-29"}}), "Data da pensão inválida."},
        {"start after the year", fixedAnnuity({{"start_date", "2027-01-01"}}), "A pensão ainda não começou no exercício."},
        {"unknown law", fixedAnnuity({{"inheritance_law", "older"}}), "Regime sucessório da pensão desconhecido."},
        {"unknown kind", fixedAnnuity({{"annuity_kind", "perpetual"}}), "Selecione a modalidade contratual da pensão."},
        {"contract total 0", fixedAnnuity({{"contract_total", 0}}), totals},
        {"payment total 0", fixedAnnuity({{"premium_payment_total", 0}, {"contract_premiums_total", 0}}), totals},
        {"premiums above the payment total", fixedAnnuity({{"contract_premiums_total", 1200001}}), totals},
        {"premium allocation not confirmed", fixedAnnuity({{"premium_allocation_confirmed", false}}), totals},
        {"premiums as a text", fixedAnnuity({{"contract_premiums_total", "1"}}), amount},
        {"valuation above the total", fixedAnnuity({{"inheritance_valuation", 1200001}}),
         "Avaliação sucessória superior ao total dos pagamentos."},
        {"valuation absent under the new rules", fixedAnnuity({{"inheritance_valuation", nullptr}}), amount},
        {"unknown method", fixedAnnuity({{"inherited_calculation", "estimate"}}),
         "Confirme os termos contratuais usados no cálculo."},
        {"contract terms not confirmed", fixedAnnuity({{"contract_terms_confirmed", nullptr}}),
         "Confirme os termos contratuais usados no cálculo."},
        {"insurer split not confirmed", patched(insurer, {{"insurer_tax_split_confirmed", nullptr}}),
         "Confirme a separação tributável e isenta no demonstrativo da seguradora."},
        {"insurer taxable part in the first year", patched(insurer, {{"start_date", "2026-01-10"}}),
         "No primeiro ano a pensão herdada é isenta, exceto bonificações posteriores ao início. Confira a parcela "
         "certificada."},
        {"insurer taxable part above the gross", patched(insurer, {{"certified_taxable_payment", 120001}}),
         "Parcela tributável e bonificação superiores ao pagamento efetivo."},
        {"insurer premiums above the taxable part", patched(insurer, {{"certified_attributable_premiums", 30001}}),
         "Prêmios dedutíveis superiores à parcela tributável da pensão, sem a bonificação."},
        {"insurer premiums absent", patched(insurer, {{"certified_attributable_premiums", nullptr}}), amount},
        {"term months 0", fixedAnnuity({{"term_months", 0}}), "Confira meses contratuais."},
        {"term months past 1800", fixedAnnuity({{"term_months", 1801}}), "Confira meses contratuais."},
        {"guarantee months absent", lifeAnnuity({{"annuity_kind", "guaranteed_life"}}), "Confira meses garantidos."},
        {"guarantee beyond the term",
         lifeAnnuity({{"annuity_kind", "guaranteed_temporary"}, {"term_months", 120}, {"guarantee_months", 121}}),
         "A garantia não pode superar o prazo da pensão temporária."},
        {"birth after the start", lifeAnnuity({{"birth_at_contract", "2020-04-02"}}), birth},
        {"sex unknown", lifeAnnuity({{"sex_at_contract", "x"}}), birth},
        {"birth not a date", lifeAnnuity({{"birth_at_contract", "1960-6-15"}}), "Data da pensão inválida."},
        {"annual amount absent", lifeAnnuity({{"annual_contract_amount", nullptr}}), amount},
        {"calculation total 0", lifeAnnuity({{"annual_contract_amount", 0}}),
         "Total contratual de cálculo deve ser positivo."},
        {"life total one yen off", lifeAnnuity({{"contract_total", 2000001}}),
         "O total previsto no comprovante diverge do prazo e do valor anual contratual."},
        {"old law: the guarantee basis, not the life basis",
         lifeAnnuity({{"inheritance_law", "old"}, {"annuity_kind", "guaranteed_life"}, {"guarantee_months", 300}}),
         "O total previsto no comprovante diverge do prazo e do valor anual contratual."},
        {"special period under a year", fixedAnnuity({{"term_months", 48}, {"contract_total", 480000},
                                                      {"inheritance_valuation", 48000}}),
         specialPeriodTooShort},
        {"payments absent", fixedAnnuity({{"payments", nullptr}}), "Lista explícita obrigatória, mesmo vazia."},
        {"late instalment due in 2027", fixedAnnuity({{"prior_year_arrears_confirmed", true},
                                                      {"payments", {payment("2026-01-01", 1, 1, {{"due_year", 2027}})}}}),
         lateYear},
        {"late instalment due before the start", fixedAnnuity({{"prior_year_arrears_confirmed", true},
                                                               {"payments", {payment("2026-01-01", 1, 1, {{"due_year", 2019}})}}}),
         lateYear},
        {"late instalment due year as a text",
         fixedAnnuity({{"prior_year_arrears_confirmed", true},
                       {"payments", {payment("2026-01-01", 1, 1, {{"due_year", "2026"}})}}}),
         lateYear},
        {"late instalment not confirmed", fixedAnnuity({{"payments", {payment("2026-01-01", 1, 1, {{"due_year", 2025}})}}}),
         "Confirme, pelo demonstrativo da seguradora, o ano de vencimento das parcelas atrasadas; elas pertencem à "
         "declaração daquele ano."},
        {"no payment of the year", fixedAnnuity({{"payments", Json::array()}}),
         "Informe os pagamentos efetivos e os meses correspondentes."},
        {"payment date with a time", fixedAnnuity({{"payments", {payment("2026-04-01T00:00:00", 12, 120000)}}}),
         "Data da pensão inválida."},
        {"payment of 13 months", fixedAnnuity({{"payments", {payment("2026-04-01", 13, 120000)}}}),
         "Confira meses do pagamento."},
        {"payment amount negative", fixedAnnuity({{"payments", {payment("2026-04-01", 12, -1)}}}), amount},
        {"payment of 2025", fixedAnnuity({{"payments", {payment("2025-12-31", 12, 120000)}}}), paymentDate},
        {"payment before the start", fixedAnnuity({{"start_date", "2026-02-01"}, {"payments", {payment("2026-01-31", 12, 120000)}}}),
         paymentDate},
        {"repeated payment date",
         fixedAnnuity({{"payments", {payment("2026-04-01", 6, 60000), payment("2026-04-01", 6, 60000)}}}), paymentDate},
        {"one year already passed",
         fixedAnnuity({{"start_date", "2025-06-01"}, {"term_months", 12}, {"contract_total", 120000},
                       {"inheritance_valuation", 72000}, {"payments", {payment("2026-06-01", 12, 120000)}}}),
         "Pensão com expectativa legal de um ano já ultrapassada: a regra oficial não define a unidade. Escolha o "
         "cálculo pelo demonstrativo da seguradora e informe a parcela tributável e os prêmios certificados."},
        {"payment at the end of the term", fixedAnnuity({{"start_date", "2016-04-01"}}),
         "Pagamento posterior ao encerramento do prazo contratual."},
        {"payments off the gross", fixedAnnuity({{"gross", 120001}}),
         "Os pagamentos e bonificações não conferem com o valor bruto recebido."},
        {"thirteen months paid",
         fixedAnnuity({{"gross", 130000}, {"payments", {payment("2026-04-01", 12, 120000), payment("2026-05-01", 1, 10000)}}}),
         "Os meses dos pagamentos ultrapassam o exercício. Confira pagamentos repetidos; parcelas vencidas em anos "
         "anteriores devem ter o ano de vencimento informado."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole text is compared, so rewording a message in the calculation means changing it
        // here as well. A row that is no longer refused shows up as "<accepted>".
        EXPECT_EQ(formatRefusal([&] { inheritedAnnuity2026(c.row); }), c.expected);
    }
    // Checks the type of the exception, not its text: an amount of this size is refused with
    // Koa110Exception.
    EXPECT_THROW(inheritedAnnuity2026(fixedAnnuity({{"gross", 1000000000000000}})), Koa110Exception);
}

TEST(InheritedAnnuity2026, TermEndRollsIntoTheNextMonth) {
    // 2025-12-31 plus two months is "31 February", which rolls over to 3 March.
    const Json row = fixedAnnuity({{"start_date", "2025-12-31"}, {"term_months", 2}, {"contract_total", 20000},
                                   {"inheritance_valuation", 12000}, {"gross", 10000}});
    // The end of the term is the first day no longer covered, so 2 March is the last day on which
    // a payment passes. Clamping to the end of February instead would refuse it. The contract
    // total of 20,000 is two twelfths of 120,000.
    EXPECT_EQ(formatRefusal([&] { inheritedAnnuity2026(patched(row, {{"payments", {payment("2026-03-02", 1, 10000)}}})); }),
              "<accepted>");
    // One day later the payment falls on the rolled-over end date itself and is refused, which
    // fixes the boundary from both sides.
    EXPECT_EQ(formatRefusal([&] { inheritedAnnuity2026(patched(row, {{"payments", {payment("2026-03-03", 1, 10000)}}})); }),
              "Pagamento posterior ao encerramento do prazo contratual.");
}

} // namespace
} // namespace etax
