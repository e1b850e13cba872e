#pragma once

#include <cstdint>
#include <optional>

#include "core/json.h"

// What a preview puts in place of rows the user has not made complete yet,
// so that its forms can be drawn (as drafts).
namespace app::projection {

// The wage rows in place of incomplete ones: one stand-in row for the
// employees' share of the wages line (none when it is 0). A blue return's
// share is the line less the family pay its links account for; none then
// when the links are unsound or the family pay passes the line.
struct WageLine {
    std::int64_t line = 0;
    bool blue = false;
    bool blueReady = true;
    std::int64_t familyLinked = 0;
    std::int64_t familyBooked = 0;
};
std::optional<core::Json> standInWageRows(const WageLine& wages);

// The profile's rent rows in place of the typed ones when their deductible
// part is not the rent expense: one stand-in row for it (none when it is 0).
// None when the typed rows make it. A row that is not a map is a type failure.
std::optional<core::Json> standInRents(const core::Json& profile, std::int64_t rent);

} // namespace app::projection
