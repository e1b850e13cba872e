/*
 * Multiplies and divides amounts so that neither an overflow nor a lost fraction passes unnoticed.
 * An inexact quotient is accepted only when the row supplies a whole value next to it together
 * with a reference text.
 */
#include "etax_lab/exact_quotient.h"

#include <optional>
#include <string>

#include "core/errors.h"
#include "etax_lab/calculator_checks.h"

namespace etax {

core::Int128 checkedProduct(std::initializer_list<core::Int128> factors) {
    // Each partial product must fit in 128 bits, so a zero late in the list does not rescue an
    // earlier overflow. An empty list gives 1.
    core::Int128 product = 1;
    for (core::Int128 factor : factors) {
        std::optional<core::Int128> next = core::checkedMul128(product, factor);
        if (!next) throw core::StateError("Produto fiscal excede 128 bits.");
        product = *next;
    }
    return product;
}

std::int64_t certifiedQuotient(core::Int128 numerator, core::Int128 denominator,
                               const core::Json& row, std::string_view key,
                               std::string_view missingMessage, std::string_view mismatchMessage) {
    if (denominator <= 0) throw core::FormatException("Denominador fiscal inválido.");
    const core::Int128 quotient = core::truncDiv(numerator, denominator);
    std::optional<std::int64_t> whole = core::narrowToInt64(quotient);
    if (!whole) throw core::StateError("Quociente fiscal excede 64 bits.");
    // An exact quotient returns here, and any certified value in the row is ignored.
    if (quotient * denominator == numerator) return *whole;

    const core::Json* certified = core::find(row, "certified_" + std::string(key));
    std::optional<std::int64_t> value = certified ? core::asInt64(*certified) : std::nullopt;
    if (!value || *value < 0 || !nonBlankTextAt(row, "fractional_assessment_reference")) {
        throw core::FormatException(std::string(missingMessage));
    }
    // The certified value may only settle the rounding: for 7 / 2 the truncated quotient is 3, so
    // 3 and 4 are accepted and 5 is refused.
    if (*value != *whole && *value != *whole + 1) {
        throw core::FormatException(std::string(mismatchMessage));
    }
    return *value;
}

} // namespace etax
