#pragma once

#include <cstdint>
#include <string_view>

#include <vector>

#include "core/civil_time.h"
#include "core/json.h"
#include "etax_lab/issue_codes.h"

namespace etax {

// A disposal date: "YYYY-MM-DD", optionally with a midnight time part
// ("T00:00:00" or "T00:00:00.000"), naming a real day.
core::CivilDate disposalDate(const core::Json& value);

// amount x percent / 100 without overflow; a fraction of a yen is refused
// with a message that starts with label.
std::int64_t businessShare(std::int64_t amount, std::int64_t percent, std::string_view label);

// Long-term when disposed of strictly after the fifth anniversary of the
// acquisition (29 February anniversaries fall on 28 February).
bool disposalLongTerm(const core::CivilDate& acquired, const core::CivilDate& disposed) noexcept;

// Assesses the year's disposals of ordinary depreciable business assets.
// A refused row becomes an issue of the result; only an amount beyond 15
// digits (Koa110Exception) or data of an unforeseen kind throw.
core::Json assessDisposals2026(const core::Json& input);
// The same; coded, when given, receives each of the result's "issues" and
// then each of its "document_issues" as a value with its code, in order.
core::Json assessDisposals2026(const core::Json& input, std::vector<EngineIssue>* coded);

// Offsets the year's short- and long-term transfer income of an assessment
// against the ordinary income of the return.
core::Json aggregateDisposalIncome(std::int64_t ordinaryIncome, const core::Json& assessment);

} // namespace etax
