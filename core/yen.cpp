/*
 * Does arithmetic on amounts held in 64 bits so that a result out of range is reported instead of
 * wrapping. plus, minus and quotient answer with nullopt, while the operators, share and fromTotal
 * throw YenOverflow through outOfRange.
 */
#include "core/yen.h"

namespace core {

namespace {

[[noreturn]] void outOfRange() { throw YenOverflow(); }

} // namespace

std::optional<Yen> Yen::plus(Yen other) const noexcept {
    const std::optional<std::int64_t> sum = checkedAdd(amount_, other.amount_);
    if (!sum) return std::nullopt;
    return Yen(*sum);
}

std::optional<Yen> Yen::minus(Yen other) const noexcept {
    const std::optional<std::int64_t> difference = checkedSub(amount_, other.amount_);
    if (!difference) return std::nullopt;
    return Yen(*difference);
}

Yen& Yen::operator+=(Yen other) {
    const std::optional<Yen> sum = plus(other);
    // The check comes before the assignment, so the amount keeps its old value when this throws.
    if (!sum) outOfRange();
    return *this = *sum;
}

Yen& Yen::operator-=(Yen other) {
    const std::optional<Yen> difference = minus(other);
    if (!difference) outOfRange();
    return *this = *difference;
}

Yen Yen::share(std::int64_t percent, YenRounding rounding) const {
    // Widened before multiplying, so the product is not held to 64 bits. 10 percent of 105 is 1050
    // / 100: 10 towards zero, 11 up.
    const std::optional<Yen> part = quotient(Int128(amount_) * percent, 100, rounding);
    if (!part) outOfRange();
    return *part;
}

Yen Yen::fromTotal(Int128 total) {
    const std::optional<std::int64_t> narrow = narrowToInt64(total);
    if (!narrow) outOfRange();
    return Yen(*narrow);
}

std::optional<Yen> Yen::quotient(Int128 numerator, Int128 denominator, YenRounding rounding) noexcept {
    Int128 whole = 0;
    switch (rounding) {
    case YenRounding::towardZero: whole = truncDiv(numerator, denominator); break;
    case YenRounding::down: whole = floorDiv(numerator, denominator); break;
    case YenRounding::up: whole = ceilDiv(numerator, denominator); break;
    case YenRounding::halfUp: whole = roundHalfUpDiv(numerator, denominator); break;
    case YenRounding::halfAwayFromZero: whole = roundHalfAwayDiv(numerator, denominator); break;
    }
    // Only the rounded quotient must fit 64 bits; the numerator may be larger.
    const std::optional<std::int64_t> narrow = narrowToInt64(whole);
    if (!narrow) return std::nullopt;
    return Yen(*narrow);
}

} // namespace core
