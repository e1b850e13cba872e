/*
 * Reads amounts, flags and ids out of JSON maps for the calculators and narrows 128-bit results
 * back to 64-bit money. The two id claims record into the caller's set, so one set has to live
 * across all the rows whose ids must differ.
 */
#include "etax_lab/calculator_readers.h"

#include <optional>

#include "etax_lab/calculator_checks.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/koa110_adapter.h"

namespace etax {

std::int64_t optionalAmountAt(const core::Json& map, std::string_view key) {
    const core::Json& value = valueAt(map, key);
    return value.is_null() ? 0 : yen(value);
}

bool explicitlyFalseAt(const core::Json& map, std::string_view key) noexcept {
    const core::Json* value = core::find(map, key);
    return value != nullptr && value->is_boolean() && !value->get<bool>();
}

bool integerEqualsAt(const core::Json& map, std::string_view key, std::int64_t expected) noexcept {
    return core::intAt(map, key) == std::optional<std::int64_t>(expected);
}

bool claimTextId(const core::Json& row, std::set<std::string>& seen) {
    const std::optional<std::string> id = textAt(row, "id");
    return id && seen.insert(*id).second;
}

bool claimNonBlankId(const core::Json& row, std::set<std::string>& seen) {
    // The blank test runs first, so a blank id is refused without entering the set.
    return nonBlankTextAt(row, "id") && claimTextId(row, seen);
}

std::int64_t computedMoney(core::Int128 value) {
    // The range is tested at 128 bits; once narrowed, an overflow could look like a valid amount.
    if (value < 0 || value > maxXmlMoney) throw MoneyLimitExceeded();
    return static_cast<std::int64_t>(value);
}

} // namespace etax
