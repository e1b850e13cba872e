#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"
#include "etax_lab/issue_codes.h"

namespace etax {

// The 2026 basic deduction by income. Throws FormatException outside 0 to
// 330,000,000.
std::int64_t basicDeduction2026(std::int64_t income);

// Progressive income tax before the reconstruction surtax. The taxable income
// must be a multiple of 1,000 from 0 to 330,000,000 (FormatException).
std::int64_t ordinaryIncomeTax(std::int64_t taxableIncome);

struct AnnualResult {
    core::Json values = core::Json::object(); // key -> integer yen, in put order
    std::vector<std::string> issues;
    std::vector<EngineIssue> coded; // the same issues as values

    bool blocked() const noexcept { return !issues.empty(); }
    core::Json toJson() const;
};

// The narrowest annual layer: business income only, National Health
// Insurance the only deduction besides the basic one. Refusals become the
// result's single issue; only unexpected failures propagate.
class AnnualEngine {
public:
    AnnualResult evaluate(const core::Json& business, const core::Json& profile, bool lossAllowed) const;
};

} // namespace etax
