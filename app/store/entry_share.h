#pragma once

#include <cstdint>
#include <optional>

namespace app {

// The business share of an expense is a whole percent from 1 to 100.
bool isBusinessPercent(std::int64_t percent) noexcept;
// A stored share as the entry readers take it: refused with the record
// rules' "Lançamento inválido." when out of range.
std::optional<std::int64_t> checkedBusinessPercent(std::optional<std::int64_t> percent);

} // namespace app
