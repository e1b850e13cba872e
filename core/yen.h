#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include "core/checked_int.h"
#include "core/errors.h"

namespace core {

// The one failure of an amount whose exact value does not fit in 64 bits.
// It stays a StateError (and is named so in diagnostics); a layer that shows
// amounts turns it into its own text in one place.
class YenOverflow : public StateError {
public:
    YenOverflow() : StateError("Amount out of range") {}
};

// How a quotient of yen becomes a whole yen.
enum class YenRounding { towardZero, down, up, halfUp, halfAwayFromZero };

// A whole number of yen, signed, in 64 bits. Sums, differences and shares
// are checked, never wrapped or clamped: the operators, sum and share throw
// YenOverflow, and plus/minus give nullopt to callers that refuse with a
// text of their own.
class Yen {
public:
    // Largest amount one record holds, either sign: twelve digits. Sums of
    // records may pass it; only 64 bits bound them.
    static constexpr std::int64_t recordLimit = 999'999'999'999;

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
    constexpr bool withinRecordLimit() const noexcept { return within(recordLimit); }

    // amount × percent / 100 rounded as asked; YenOverflow when the whole yen
    // does not fit (never for a percent between 0 and 100).
    Yen share(std::int64_t percent, YenRounding rounding) const;

    // The exact total of the amounts (Yen or whole numbers of yen), or of
    // amountOf(item) over the items; YenOverflow when the total does not fit,
    // whatever the partial sums on the way.
    template <class Range>
    static Yen sum(const Range& amounts) {
        return sum(amounts, [](const auto& amount) { return amount; });
    }
    template <class Range, class AmountOf>
    static Yen sum(const Range& items, AmountOf amountOf) {
        // Fewer than 2^64 terms of 64 bits cannot leave 128 bits.
        Int128 total = 0;
        for (const auto& item : items) total += static_cast<Yen>(amountOf(item)).value();
        return fromTotal(total);
    }

    // numerator / denominator (not zero) rounded as asked; nullopt when the
    // whole yen does not fit in 64 bits.
    static std::optional<Yen> quotient(Int128 numerator, Int128 denominator, YenRounding rounding) noexcept;

    friend constexpr bool operator==(const Yen&, const Yen&) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(const Yen&, const Yen&) noexcept = default;

private:
    static Yen fromTotal(Int128 total);

    std::int64_t amount_ = 0;
};

} // namespace core
