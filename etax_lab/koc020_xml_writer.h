#pragma once

#include <string>

#include "core/json.h"
#include "etax_lab/etax_structure.h"

namespace etax {

// The statement of transfer income for general assets (KOC020) of the
// year's sales and exchanges: one page per asset, ordered by asset id, and
// continuation pages past three receipts or three expense rows. The empty
// text when nothing was sold or exchanged.
std::string writeKoc020(const core::Json& disposalYear, const SyntheticIdentity& identity, bool fullHeader);

} // namespace etax
