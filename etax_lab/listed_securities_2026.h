#pragma once

#include <cstdint>

#include "core/json.h"

namespace etax {

// The 2026 separate taxation of listed shares: the year's gain or loss, the
// loss set against separately taxed dividends, the listed-share losses of
// earlier years (each usable for three years after its own) and the loss
// that goes on to 2027. sales and prior are lists of row maps.
core::Json listedSecurities2026(const core::Json& sales, std::int64_t dividends, const core::Json& prior);

} // namespace etax
