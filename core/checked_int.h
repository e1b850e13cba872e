#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace core {

using Int128 = __int128;

// Overflow-checked arithmetic; nullopt when the exact result does not fit.
std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b) noexcept;
std::optional<std::int64_t> checkedSub(std::int64_t a, std::int64_t b) noexcept;
std::optional<std::int64_t> checkedMul(std::int64_t a, std::int64_t b) noexcept;
std::optional<Int128> checkedAdd128(Int128 a, Int128 b) noexcept;
std::optional<Int128> checkedMul128(Int128 a, Int128 b) noexcept;
std::optional<std::int64_t> narrowToInt64(Int128 value) noexcept;

// Explicit rounding of a quotient (divisor must not be zero).
Int128 floorDiv(Int128 a, Int128 b) noexcept;
Int128 ceilDiv(Int128 a, Int128 b) noexcept;
Int128 truncDiv(Int128 a, Int128 b) noexcept;       // toward zero
Int128 roundHalfUpDiv(Int128 a, Int128 b) noexcept; // halves away from negative infinity
Int128 roundHalfAwayDiv(Int128 a, Int128 b) noexcept; // halves away from zero

std::string toDecimalString(Int128 value);
std::optional<Int128> parseDecimal128(const std::string& digits) noexcept;

} // namespace core
