#pragma once

#include "core/json.h"
#include "etax_lab/expanded_annual.h"

namespace etax {

// The complete 2026 return of one taxpayer: business (white or blue return),
// salaries, pensions, rentals, disposals, land and building sales, shares,
// prior losses, every personal deduction, the separate taxes, withholding,
// prepayments and the settlement. The second annual layer computes the
// business income and checks the rows it knows.
//
// A FormatException, FiscalInputException or Koa110Exception raised by any
// stage becomes the result's only issue, with no values; anything else (a
// programming fault) propagates. The arguments are never changed.
class CombinedAnnualEngine {
public:
    ExpandedResult evaluate(const core::Json& business, const core::Json& base, const core::Json& details,
                            const core::Json& extra, bool rules18845, bool rules18846, bool rules18850,
                            bool rules18852) const;
};

} // namespace etax
