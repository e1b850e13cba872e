/*
 * Computes how the taxable part of an inherited annuity grows with the years since its start.
 * annuityUnit turns law, total, valuation and years into a numerator, a denominator and a cap,
 * consulting the two percentage tables for new-law rights. The AnnuityUnit methods then price a
 * full year or a single payment, and annuityExemptRemainder adds up full years to find what stays
 * untaxed.
 */
#include <algorithm>
#include <array>
#include <utility>

#include "etax_lab/calculator_checks.h"
#include "etax_lab/inherited_annuity_2026.h"

namespace etax {

// Every operand here is at most a 15-digit amount times percentages, years
// (up to 150), months and twelve, far inside 128 bits.

namespace {

using core::Int128;

Int128 ceilQuotient(Int128 a, Int128 b) { return (a + b - 1) / b; }

} // namespace

// Keeps the denominator unapplied, so years can be summed without rounding.
Int128 AnnuityUnit::yearNumerator(std::int64_t k) const {
    Int128 value = numerator * std::min(k, limit);
    if (minusOne && k > limit) value -= denominator;
    return std::max<Int128>(value, 0) * 12;
}

Int128 AnnuityUnit::paymentNumerator(std::int64_t elapsed, std::int64_t months, std::int64_t amount) const {
    // Unlike yearNumerator, a payment uses the unit cut to whole yen.
    const Int128 unit = numerator / denominator;
    Int128 base = unit * std::min(elapsed, limit);
    if (minusOne && elapsed > limit) base -= 1;
    const Int128 value = std::max<Int128>(base * months, 0);
    const Int128 twelfths = static_cast<Int128>(amount) * 12;
    if (value < twelfths || unit <= 0) return value;
    // With a step of 1 the formula below would turn a zero amount into -1.
    if (amount == 0) return 0;
    // The largest multiple of unit x months below the payment itself.
    const Int128 step = unit * months;
    // Example: unit 30, 5 elapsed years, 12 months and amount 100 give 1800 against 1200 twelfths;
    // the step is 360, 1199 / 360 is 3, and the result 1080 means 90 yen.
    return step * ((twelfths - 1) / step);
}

AnnuityUnit annuityUnit(bool oldLaw, std::int64_t total, std::int64_t valuation, std::int64_t years) {
    require(years >= 1 && years <= 150, "Prazo da pensão fora da tabela legal.");
    if (years == 1) return {0, 1, 0, false};
    if (oldLaw && years > 10) {
        // From 56 years on, the divisor 27 and cap 26 that 55 years reach are kept.
        if (years >= 56) return {total, static_cast<Int128>(years) * 27, 26, false};
        const std::int64_t step = years <= 15 ? 1 : years <= 25 ? 5 : years <= 35 ? 13 : 28;
        // Example: 20 years take step 5, so a total of 3000 is divided by 20 x 15 = 300, a unit of
        // 10 capped at 14.
        return {total, static_cast<Int128>(years) * (years - step), years - step - 1, false};
    }
    if (!oldLaw && static_cast<Int128>(valuation) * 100 <= static_cast<Int128>(total) * 50) {
        // Rounded up: 12 years at factor 20 are 2.4, so the period is 3, the denominator 24 and
        // the cap 2.
        const std::int64_t period = static_cast<std::int64_t>(
            ceilQuotient(static_cast<Int128>(years) * inheritedSpecialPeriodFactor2026(valuation, total), 100));
        // A period of 1 would make the denominator zero.
        require(period > 1,
                "Período especial inferior a um ano: a regra oficial não define a unidade neste caso. Escolha o "
                "cálculo pelo demonstrativo da seguradora e informe a parcela tributável e os prêmios certificados.");
        return {total, static_cast<Int128>(years) * (period - 1), period - 1, true};
    }
    // Over n years the units add up to n(n - 1) / 2, 45 for 10 years, so the full run taxes
    // exactly this percentage of the total.
    const int percent = !oldLaw ? inheritedTaxPercent2026(valuation, total) : years <= 5 ? 30 : 40;
    return {static_cast<Int128>(total) * percent, static_cast<Int128>(years) * 100 * (years - 1) / 2, years - 1,
            false};
}

Int128 annuityExemptRemainder(const AnnuityUnit& unit, std::int64_t count, std::int64_t total) {
    Int128 remainder = static_cast<Int128>(total) * unit.denominator * 12;
    for (std::int64_t k = 0; k < count; ++k) remainder -= unit.yearNumerator(k);
    return remainder;
}

int inheritedSpecialPeriodFactor2026(std::int64_t valuation, std::int64_t total) {
    const Int128 scaled = static_cast<Int128>(valuation) * 100;
    for (const auto& [share, factor] : std::array<std::pair<int, int>, 4>{{{10, 20}, {20, 40}, {30, 60}, {40, 80}}}) {
        // A share exactly on a bound takes the lower factor: 10 percent gives 20, anything above
        // it 40.
        if (static_cast<Int128>(total) * share >= scaled) return factor;
    }
    return 100;
}

int inheritedTaxPercent2026(std::int64_t valuation, std::int64_t total) {
    require(total >= 1 && valuation >= 0 && valuation <= total, "Avaliação sucessória inválida.");
    const Int128 scaled = static_cast<Int128>(valuation) * 100;
    if (scaled <= static_cast<Int128>(total) * 50) return 100;
    static constexpr std::array<std::pair<int, int>, 12> bounds{
        {{55, 45}, {60, 40}, {65, 35}, {70, 30}, {75, 25}, {80, 20}, {83, 17}, {86, 14}, {89, 11}, {92, 8},
         {95, 5}, {98, 2}}};
    for (const auto& [bound, percent] : bounds) {
        // Bounds are inclusive: of a total of 1000, a valuation of 600 gives 40 and 601 gives 35.
        if (scaled <= static_cast<Int128>(total) * bound) return percent;
    }
    return 0;
}

} // namespace etax
