#pragma once

#include <cstdint>

#include "core/json.h"
#include "etax_lab/expanded_annual.h"

namespace etax {

// The eligibility rules of one family member; throws at the first one broken.
void person(const core::Json& record);

// The deduction for one dependant (380,000, 480,000, 580,000 or 630,000).
std::int64_t dependentDeduction2026(const core::Json& record);

// The spouse deduction (0 to 480,000) at the taxpayer's income.
std::int64_t spouseDeduction2026(std::int64_t taxpayerIncome, const core::Json& record);

// The second annual layer: runs the first and adds social insurance rows,
// spouse, dependants, family workers, withheld business receipts,
// prepayments and the expense breakdown. Refusals become the single issue.
class ExpandedAnnualEngine {
public:
    ExpandedResult evaluate(const core::Json& business, const core::Json& profile, const core::Json& details,
                            bool lossAllowed) const;
};

} // namespace etax
