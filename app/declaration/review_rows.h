#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace app {

class EtaxLedgerProjection;

// The figures of the review dialog, without the screen.

struct ReviewRow {
    std::string label;
    std::optional<std::int64_t> value; // none: "—"
};

struct ReviewGroup {
    std::string key; // "business-revenue", "business-costs", "salary", "deductions", "tax"
    std::string title;
    std::vector<ReviewRow> rows;
};

// The groups of the review in order: the two business groups (not for a
// salary declaration) from the statement, then salary, deductions and tax
// from the result's tax values.
std::vector<ReviewGroup> reviewGroups(const EtaxLedgerProjection& projection, const core::Json& result);
// The rows a group shows: a value of 0 only with showZero.
std::vector<ReviewRow> shownRows(const ReviewGroup& group, bool showZero);

// How a review amount is coloured.
enum class ReviewTone { plain, hint, negative, income, payable };
ReviewTone reviewAmountColor(std::string_view label, const std::optional<std::int64_t>& value);

// Name, address and "2026 — 白色申告" of the review's identity block.
std::string reviewIdentity(const EtaxLedgerProjection& projection, const core::Json& result);

// The result has tax.values as a map and a normalized_input that is absent
// or a map (else the review cannot be shown).
bool reviewableResult(const core::Json& result);

} // namespace app
