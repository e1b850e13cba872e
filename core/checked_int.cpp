/*
 * Does 64-bit and 128-bit integer arithmetic that reports overflow as an empty optional, divides
 * with an explicit rounding direction, and converts 128-bit values to and from decimal text. The
 * division helpers return plain values and rely on the caller for a non-zero divisor and operands
 * whose results fit. Parsing runs on the checked 128-bit helpers, so a number with too many digits
 * ends in nullopt.
 */
#include "core/checked_int.h"

#include <limits>

namespace core {

std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t r;
    // The builtin works out the exact result and returns true when it does not fit r, so a wrapped
    // value never leaves the function.
    if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
    return r;
}

std::optional<std::int64_t> checkedSub(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t r;
    if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
    return r;
}

std::optional<std::int64_t> checkedMul(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    return r;
}

std::optional<Int128> checkedAdd128(Int128 a, Int128 b) noexcept {
    Int128 r;
    if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
    return r;
}

std::optional<Int128> checkedMul128(Int128 a, Int128 b) noexcept {
    Int128 r;
    if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    return r;
}

std::optional<std::int64_t> narrowToInt64(Int128 value) noexcept {
    // Both limits widen to Int128 for the comparison, so the test is exact and the cast below
    // loses nothing.
    if (value < std::numeric_limits<std::int64_t>::min() || value > std::numeric_limits<std::int64_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

Int128 truncDiv(Int128 a, Int128 b) noexcept {
    return a / b;
}

Int128 floorDiv(Int128 a, Int128 b) noexcept {
    Int128 q = a / b;
    // Division truncates toward zero, which lies above the floor only for an inexact negative
    // quotient: -7 / 2 gives -3, corrected to -4.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

Int128 ceilDiv(Int128 a, Int128 b) noexcept {
    Int128 q = a / b;
    // Only an inexact positive quotient needs the step up: 7 / 2 gives 3, corrected to 4, while -7
    // / 2 is already -3.
    if ((a % b != 0) && ((a < 0) == (b < 0))) ++q;
    return q;
}

Int128 roundHalfUpDiv(Int128 a, Int128 b) noexcept {
    // Moving the sign to the numerator keeps the quotient and gives the remainder test a positive
    // divisor.
    if (b < 0) {
        a = -a;
        b = -b;
    }
    // floor((2a + b) / 2b) without overflowing 2a for the magnitudes we use.
    const Int128 q = floorDiv(a, b);
    const Int128 r = a - q * b; // 0 <= r < b
    // For -5 / 2 the floor is -3 and r is 1, so the half goes up to -2.
    return (2 * r >= b) ? q + 1 : q;
}

Int128 roundHalfAwayDiv(Int128 a, Int128 b) noexcept {
    if (b < 0) {
        a = -a;
        b = -b;
    }
    const bool negative = a < 0;
    // Rounding the magnitude sends halves away from zero: for -5 / 2, 5 / 2 rounds to 3 and the
    // result is -3.
    const Int128 m = negative ? -a : a;
    const Int128 q = m / b;
    const Int128 r = m % b;
    const Int128 rounded = (2 * r >= b) ? q + 1 : q;
    return negative ? -rounded : rounded;
}

std::string toDecimalString(Int128 value) {
    // The digit loop writes nothing for zero.
    if (value == 0) return "0";
    const bool negative = value < 0;
    // Work with the unsigned magnitude so the minimum value is handled.
    unsigned __int128 m = negative ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(value)
                                   : static_cast<unsigned __int128>(value);
    // Digits arrive lowest first and the sign last, so the final copy runs backwards.
    std::string digits;
    while (m > 0) {
        digits += static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    }
    if (negative) digits += '-';
    return std::string(digits.rbegin(), digits.rend());
}

std::optional<Int128> parseDecimal128(const std::string& text) noexcept {
    if (text.empty()) return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
    }
    // A lone "-" has no digits and is refused.
    if (i == text.size()) return std::nullopt;
    Int128 v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        auto m = checkedMul128(v, 10);
        if (!m) return std::nullopt;
        // Negative numbers are built downwards, because the minimum has no positive counterpart:
        // "-12" goes 0, -1, -12.
        auto s = checkedAdd128(*m, negative ? -(c - '0') : (c - '0'));
        if (!s) return std::nullopt;
        v = *s;
    }
    return v;
}

} // namespace core
