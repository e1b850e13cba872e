#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "core/checked_int.h"
#include "core/json.h"

namespace etax {

// Small readers that several calculators share beside those of
// calculator_checks.h.

// An optional amount: absent or null counts as 0, anything else is read by yen.
std::int64_t optionalAmountAt(const core::Json& map, std::string_view key);

// An explicit false: the key holds the boolean false (absent does not do).
bool explicitlyFalseAt(const core::Json& map, std::string_view key) noexcept;

// The key holds an integer equal to expected (2026.0 and "2026" do not).
bool integerEqualsAt(const core::Json& map, std::string_view key, std::int64_t expected) noexcept;

// Records the row's "id" among the ids seen; false when it is not a text
// (claimTextId) or not a non-blank text (claimNonBlankId), or was seen before.
bool claimTextId(const core::Json& row, std::set<std::string>& seen);
bool claimNonBlankId(const core::Json& row, std::set<std::string>& seen);

// A computed amount that must still fit a money field; beyond 15 digits (or
// negative) it is Koa110Exception "xml_money_limit".
std::int64_t computedMoney(core::Int128 value);

} // namespace etax
