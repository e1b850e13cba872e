#pragma once

#include <cstdint>

#include "core/checked_int.h"
#include "core/json.h"

namespace etax {

// Splits what an heir received in 2026 from an inherited life-insurance
// annuity (one pension row of kind "inherited") into its taxable and exempt
// parts, apportions the premiums to the taxable part and returns the income.
core::Json inheritedAnnuity2026(const core::Json& row);

// The payments of the year: the row's "payments" whose "due_year" is absent,
// null or 2026, in input order.
core::Json annuityPayments2026(const core::Json& row);

// The statutory unit method of an inherited life-insurance annuity: the
// amount spread (numerator, possibly times a percentage) over a number of
// units (denominator); a payment after k whole years carries k units, up to
// limit. With minusOne, a year past the limit counts one yen less.
struct AnnuityUnit {
    core::Int128 numerator = 0;
    core::Int128 denominator = 1;
    std::int64_t limit = 0;
    bool minusOne = false;

    // The taxable numerator of a year after k elapsed years, in units of
    // 1 / (12 x denominator) yen.
    core::Int128 yearNumerator(std::int64_t k) const;
    // The taxable numerator of one payment, in twelfths of a yen; never the
    // whole payment.
    core::Int128 paymentNumerator(std::int64_t elapsed, std::int64_t months, std::int64_t amount) const;
};

// The unit record of an annuity of total yen over years (1 to 150), valued
// under the old inheritance rules or, under the new ones, at valuation.
AnnuityUnit annuityUnit(bool oldLaw, std::int64_t total, std::int64_t valuation, std::int64_t years);

// What stays exempt of total over count years, in the unit's 1 / (12 x
// denominator) yen.
core::Int128 annuityExemptRemainder(const AnnuityUnit& unit, std::int64_t count, std::int64_t total);

// Of a right valued at up to half the total: the percentage of the years
// that makes the special period (20, 40, 60, 80 or 100).
int inheritedSpecialPeriodFactor2026(std::int64_t valuation, std::int64_t total);

// The taxable percentage of the total for a valuation of the right: 100 up
// to half the total, then falling with the valuation to 0 above 98 %.
int inheritedTaxPercent2026(std::int64_t valuation, std::int64_t total);

} // namespace etax
