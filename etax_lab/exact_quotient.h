#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "core/checked_int.h"
#include "core/json.h"

namespace etax {

// The product of the factors in 128 bits; a product past 128 bits is an
// internal error (StateError), never a wrapped value.
core::Int128 checkedProduct(std::initializer_list<core::Int128> factors);

// numerator / denominator when it divides exactly. A fraction of a yen is
// never rounded here: the row must then carry "certified_" + key, a whole
// yen amount equal to the truncated quotient or one more, and a non-blank
// "fractional_assessment_reference". A missing certification refuses with
// missingMessage, a certified amount off the fraction with mismatchMessage,
// and a denominator not above 0 with "Denominador fiscal inválido.".
std::int64_t certifiedQuotient(core::Int128 numerator, core::Int128 denominator,
                               const core::Json& row, std::string_view key,
                               std::string_view missingMessage, std::string_view mismatchMessage);

} // namespace etax
