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

const std::string specialPeriodTooShort =
    "Período especial inferior a um ano: a regra oficial não define a unidade neste caso. Escolha o cálculo "
    "pelo demonstrativo da seguradora e informe a parcela tributável e os prêmios certificados.";

std::string describe(const AnnuityUnit& unit) {
    return toDecimalString(unit.numerator) + "/" + toDecimalString(unit.denominator) + " limit " +
           std::to_string(unit.limit) + (unit.minusOne ? " minus-one" : "");
}

TEST(AnnuityUnit, Records) {
    struct Case {
        const char* name;
        bool oldLaw;
        std::int64_t total;
        std::int64_t valuation;
        std::int64_t years;
        std::string expected;
    };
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
    EXPECT_EQ(formatRefusal([] { annuityUnit(true, 1000, 0, 0); }), "Prazo da pensão fora da tabela legal.");
    EXPECT_EQ(formatRefusal([] { annuityUnit(false, 1000, 0, 151); }), "Prazo da pensão fora da tabela legal.");
    EXPECT_EQ(formatRefusal([] { annuityUnit(false, 1000, 100, 4); }), specialPeriodTooShort);
    EXPECT_EQ(formatRefusal([] { annuityUnit(false, 1000, 100, 5); }), "<accepted>");
}

TEST(AnnuityUnit, PaymentNumerators) {
    struct Case {
        const char* name;
        AnnuityUnit unit;
        std::int64_t elapsed;
        std::int64_t months;
        std::int64_t amount;
        std::string expected;
    };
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
    const AnnuityUnit oldFiveYears = annuityUnit(true, 1000, 0, 5);
    EXPECT_EQ(toDecimalString(oldFiveYears.yearNumerator(0)), "0");
    EXPECT_EQ(toDecimalString(oldFiveYears.yearNumerator(7)), "1440000");
    // 30 % of 1,000 yen is taxable over the five years: 700 yen stay exempt.
    EXPECT_EQ(toDecimalString(annuityExemptRemainder(oldFiveYears, 5, 1000)), "8400000");
    const AnnuityUnit minusOne{1000, 10, 1, true};
    EXPECT_EQ(toDecimalString(minusOne.yearNumerator(3)), "11880");
    EXPECT_EQ(toDecimalString(AnnuityUnit{5, 10, 0, true}.yearNumerator(3)), "0");
}

TEST(InheritedAnnuityTables, TaxPercentAndSpecialPeriodFactor) {
    struct Case {
        std::int64_t valuation;
        std::int64_t total;
        int percent;
        int factor;
    };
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
    EXPECT_EQ(inheritedTaxPercent2026(980000000000000, 999999999999999), 0);
    for (const auto& [valuation, total] : std::vector<std::pair<std::int64_t, std::int64_t>>{{11, 10}, {-1, 10}, {0, 0}}) {
        EXPECT_EQ(formatRefusal([&] { inheritedTaxPercent2026(valuation, total); }), "Avaliação sucessória inválida.");
    }
}

} // namespace
} // namespace etax
