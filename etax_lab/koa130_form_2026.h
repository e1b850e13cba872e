#pragma once

#include <string>

#include "core/json.h"

namespace etax {

class SyntheticIdentity;

// Writes the white real-estate income statement (KOA130, with as many
// KOA130-1 and KOA130-2 sheets as its rows need) into the document, in place
// of an earlier one, and the real-estate revenue and offsettable income into
// the first sheet. The figures are those of rentalIncome2026 on the section.
std::string koa130Form2026(std::string document, const core::Json& section, const SyntheticIdentity& identity);

} // namespace etax
