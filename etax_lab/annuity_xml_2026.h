#pragma once

#include <string>

#include "core/json.h"

namespace etax {

class SyntheticIdentity;

// The calculation statements of the taxable part of every inherited annuity
// among the pension rows: KOB890 for a right valued under the new
// inheritance rules (first), KOB900 under the old ones, numbered together.
// A split certified by the insurer is left out of the printable document
// and refused otherwise. The empty text when no row gives a statement.
std::string inheritedAnnuityForms2026(const core::Json& pensions, const SyntheticIdentity& identity, bool paperOnly);

} // namespace etax
