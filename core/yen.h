#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include "core/checked_int.h"

namespace core {

// How a quotient of yen becomes a whole yen.
enum class YenRounding { towardZero, down, up, halfUp, halfAwayFromZero };

// A whole number of yen, signed, in 64 bits. Sums and differences are
// checked, never wrapped or clamped: the operators throw StateError "Amount
// out of range", and plus/minus give nullopt to callers that refuse with a
// text of their own.
class Yen {
public:
    constexpr Yen() noexcept = default;
    constexpr explicit Yen(std::int64_t amount) noexcept : amount_(amount) {}

    constexpr std::int64_t value() const noexcept { return amount_; }

    std::optional<Yen> plus(Yen other) const noexcept;
    std::optional<Yen> minus(Yen other) const noexcept;
    Yen& operator+=(Yen other);
    Yen& operator-=(Yen other);
    friend Yen operator+(Yen a, Yen b) { return a += b; }
    friend Yen operator-(Yen a, Yen b) { return a -= b; }
    Yen operator-() const { return Yen() - *this; }

    // Whether the amount lies within -limit .. limit.
    constexpr bool within(std::int64_t limit) const noexcept { return amount_ >= -limit && amount_ <= limit; }

    // numerator / denominator (not zero) rounded as asked; nullopt when the
    // whole yen does not fit in 64 bits.
    static std::optional<Yen> quotient(Int128 numerator, Int128 denominator, YenRounding rounding) noexcept;

    friend constexpr bool operator==(const Yen&, const Yen&) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(const Yen&, const Yen&) noexcept = default;

private:
    std::int64_t amount_ = 0;
};

} // namespace core
