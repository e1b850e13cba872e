#pragma once

#include <cstdint>

#include "core/json.h"

namespace etax {

// Statutory rule functions. Money arguments are engine values and pass yen
// first; where a division leaves a fraction of a yen the caller's rounding-up
// flag must allow rounding up, or the rule refuses (FormatException).

// Old long-term damage insurance premiums -> deduction.
std::int64_t oldDamageDeduction(const core::Json& premiums, bool roundUp);

// Old-contract life insurance premiums -> deduction.
std::int64_t oldLifeDeduction(const core::Json& premiums, bool roundUp);

// One kind of life insurance with new-contract deduction and old-contract
// premiums; childLimit raises the combined limit to 60,000.
std::int64_t mixedLifeDeduction(const core::Json& newDeduction, const core::Json& oldPremiums,
                                bool childLimit, bool roundUp);

// Yearly straight-line charge of an asset acquired from 2007-04-01 on:
// {"normal", "deductible", "closing_book"}.
core::Json straightLineCharge(const core::Json& asset);

// Ordinary dependant deduction of a family member living abroad:
// {"eligible", "ordinary_deduction", "xml_supported", "export_ready", "pending"}.
core::Json assessForeignDependent(const core::Json& dependent);

} // namespace etax
