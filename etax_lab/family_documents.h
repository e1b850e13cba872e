#pragma once

#include <cstdint>
#include <optional>

#include "core/json.h"

namespace etax {

// Medical receipts grouped by patient, provider and category, in the order
// the groups first appear. More than 16 groups are refused unless the
// statement is presented separately.
core::Json groupedMedicalRows(const core::Json& receipts, bool separateStatement = false);

// The paper plan of a separate medical statement, or nullopt when none is due.
std::optional<core::Json> medicalDocumentPlan(const core::Json& extra);

// One paper proof plan per relative abroad whose proofs were not already
// presented to an employer.
core::Json foreignFamilyDocumentPlans(const core::Json& details, const core::Json& extra);

// The category code (1 to 5) of a relative living abroad; throws
// FormatException when the proofs are missing or do not qualify.
int foreignRelativeCode(const core::Json& person, std::int64_t age);

// Whether a business loss stays within what the engine's own forms cover.
bool ordinaryLossScope(const core::Json& base, const core::Json& extra);
bool ordinaryLossScope2026(const core::Json& base, const core::Json& extra);

} // namespace etax
