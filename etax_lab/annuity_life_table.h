#pragma once

#include <cstdint>

namespace etax {

// Statutory life-expectancy years by age at the start of a life annuity.
// Ages outside 0..150 throw FormatException; ages above 97 count as 97.
int annuityLifeYears(std::int64_t startAge, bool female);

} // namespace etax
