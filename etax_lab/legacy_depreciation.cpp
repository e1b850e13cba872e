/*
 * Computes yearly depreciation under the old straight-line and declining-balance methods, counts
 * months of use, and estimates the remaining life of an asset bought used. The three public
 * functions are independent and keep no state: the caller passes in the months and the book value
 * and carries the new book value to the next year. Products are formed in 128 bits and divided
 * once at the end, so that a charge is rounded a single time.
 */
#include "etax_lab/legacy_depreciation.h"

#include <algorithm>
#include <array>

#include "core/checked_int.h"
#include "core/errors.h"
#include "core/yen.h"

namespace etax {

namespace {

// Both rates are whole numbers per mille, so 206 means 0.206; the divisors in legacyAnnualCharge
// rely on that scale.
struct OldRates {
    int straightLine;
    int declining;
};

// Rates per mille of the old methods; row n - 2 is the useful life n.
constexpr std::array<OldRates, 99> oldRates{{
    {500, 684}, {333, 536}, {250, 438}, {200, 369}, {166, 319}, {142, 280}, {125, 250}, {111, 226}, {100, 206},
    {90, 189},  {83, 175},  {76, 162},  {71, 152},  {66, 142},  {62, 134},  {58, 127},  {55, 120},  {52, 114},
    {50, 109},  {48, 104},  {46, 99},   {44, 95},   {42, 92},   {40, 88},   {39, 85},   {37, 82},   {36, 79},
    {35, 76},   {34, 74},   {33, 72},   {32, 69},   {31, 67},   {30, 66},   {29, 64},   {28, 62},   {27, 60},
    {27, 59},   {26, 57},   {25, 56},   {25, 55},   {24, 53},   {24, 52},   {23, 51},   {23, 50},   {22, 49},
    {22, 48},   {21, 47},   {21, 46},   {20, 45},   {20, 44},   {20, 43},   {19, 43},   {19, 42},   {19, 41},
    {18, 40},   {18, 40},   {18, 39},   {17, 38},   {17, 38},   {17, 37},   {17, 36},   {16, 36},   {16, 35},
    {16, 35},   {16, 34},   {15, 34},   {15, 33},   {15, 33},   {15, 32},   {14, 32},   {14, 32},   {14, 31},
    {14, 31},   {14, 30},   {14, 30},   {13, 30},   {13, 29},   {13, 29},   {13, 28},   {13, 28},   {13, 28},
    {12, 27},   {12, 27},   {12, 26},   {12, 26},   {12, 26},   {12, 26},   {12, 26},   {12, 25},   {11, 25},
    {11, 25},   {11, 25},   {11, 24},   {11, 24},   {11, 24},   {11, 23},   {11, 23},   {11, 23},   {10, 23},
}};

// The quotient a / b rounded up (b > 0, a >= 0), as a whole yen.
std::int64_t ceilYen(core::Int128 a, core::Int128 b) {
    // The operands are 128 bits wide, but the result must fit 64. Failing that is reported as a
    // StateError, apart from the FormatException used for bad input.
    const std::optional<core::Yen> quotient = core::Yen::quotient(a, b, core::YenRounding::up);
    if (!quotient) {
        throw core::StateError("depreciation quotient beyond 64 bits");
    }
    return quotient->value();
}

// The boundary of month m after the use date: the same day m months later,
// or the first day of the next month when that month is too short.
core::CivilDate monthBoundary(const core::CivilDate& from, int m) {
    // One month after 31 January there is no 31 February, so the boundary becomes 1 March.
    // Counting from the original date each time keeps a short month from shifting the later
    // boundaries.
    const auto target = std::chrono::year_month{from.year(), from.month()} + std::chrono::months{m};
    const core::CivilDate sameDay{target.year(), target.month(), from.day()};
    if (sameDay.ok()) {
        return sameDay;
    }
    const auto next = target + std::chrono::months{1};
    return core::CivilDate{next.year(), next.month(), std::chrono::day{1}};
}

} // namespace

// Works in two phases chosen by the book value alone: the yearly rate while it is above the floor,
// then the five-year write-down to the memo value.
core::Json legacyAnnualCharge(std::int64_t cost, bool oldDeclining, std::int64_t life, std::int64_t months,
                              std::int64_t bookValue, std::int64_t memoValue, std::int64_t year) {
    // The limits on life also keep the table index below within its 99 rows, from life 2 at index
    // 0 to life 100 at index 98.
    const bool admitted = memoValue >= 1 && cost >= memoValue && bookValue >= 0 && bookValue <= cost &&
                          months >= 0 && months <= 12 && life >= 2 && life <= 100;
    if (!admitted) {
        throw core::FormatException("Dados de depreciação antiga inválidos.");
    }
    const auto& rates = oldRates[static_cast<std::size_t>(life - 2)];
    const std::int64_t rate = oldDeclining ? rates.declining : rates.straightLine;
    // The old methods stop at 5 % of the cost, and never below the memo value.
    const std::int64_t floor = std::max<std::int64_t>(cost / 20, memoValue);

    core::Json out = core::Json::object();
    if (bookValue > floor) {
        // The straight-line base is nine tenths of the cost; the 9 stays in the product and the 10
        // moves into the divisor 120000, with 1000 for the rate and 12 for the months. A cost of
        // 1000000 over 10 years gives 9000000 * 100 * 12 / 120000 = 90000. Declining balance works
        // on the book value, giving 206000 for the same figures in a first full year. The cap
        // stops the charge exactly at the floor.
        const core::Int128 product =
            (oldDeclining ? core::Int128{bookValue} : core::Int128{cost} * 9) * rate * months;
        const std::int64_t charge = std::min(ceilYen(product, oldDeclining ? 12000 : 120000), bookValue - floor);
        out["charge"] = charge;
        // Reported rounded down; the charge does not depend on this rounding.
        out["basis"] = oldDeclining ? bookValue : static_cast<std::int64_t>(core::Int128{cost} * 9 / 10);
        out["rate"] = rate;
        out["five_year"] = 0;
        return out;
    }
    // Five-year phase: what is left above the memo value is written down over
    // 60 months, from 2008 on.
    const std::int64_t basis = std::max<std::int64_t>(floor - memoValue, 0);
    // With a cost of 1000000 and a memo value of 1 the basis is 49999, and twelve months give
    // 9999.8, rounded up to 10000. After four such years 10000 is left, and the minimum cuts the
    // fifth charge to 9999, so the memo value remains.
    std::int64_t charge = 0;
    if (year >= 2008) {
        charge = std::min(std::max<std::int64_t>(bookValue - memoValue, 0),
                          ceilYen(core::Int128{basis} * months, 60));
    }
    out["charge"] = charge;
    out["basis"] = basis;
    out["rate"] = 0;
    out["five_year"] = 1;
    return out;
}

int legacyUseMonths(const core::CivilDate& useFrom, const core::CivilDate& periodEnd) {
    if (periodEnd < useFrom) {
        return 0;
    }
    // Calendar days throughout: a day is a day, whatever the clock does.
    const core::CivilDate dayAfter = core::addDays(periodEnd, 1);
    int m = (static_cast<int>(dayAfter.year()) - static_cast<int>(useFrom.year())) * 12 +
            (static_cast<int>(static_cast<unsigned>(dayAfter.month())) -
             static_cast<int>(static_cast<unsigned>(useFrom.month())));
    while (m > 0 && monthBoundary(useFrom, m) > dayAfter) {
        --m;
    }
    return m + (dayAfter > monthBoundary(useFrom, m) ? 1 : 0);
}

std::int64_t simplifiedUsedLife(std::int64_t cost, std::int64_t improvements, std::int64_t ageMonths,
                                std::int64_t statutoryLife) {
    const bool admitted = statutoryLife >= 2 && statutoryLife <= 100 && ageMonths >= 0 && ageMonths <= 2400 &&
                          cost >= 1 && improvements >= 0;
    if (!admitted) {
        throw core::FormatException("Informe vida útil legal, idade na compra e valores válidos.");
    }
    // Doubling in 128 bits avoids both overflow and the rounding of a halved cost; improvements of
    // exactly half are still accepted.
    if (core::Int128{improvements} * 2 > cost) {
        throw core::FormatException(
            "Melhorias superiores a50% do custo de aquisição: método simplificado não permitido.");
    }
    // The remaining life plus a fifth of the age, with the months scaled so that one division
    // rounds down once. A life of 22 years at 100 months gives (1320 - 400) / 60 = 15 years. Once
    // the statutory life has fully passed, a fifth of it counts, here 4 years.
    const std::int64_t years = ageMonths < statutoryLife * 12 ? (statutoryLife * 60 - ageMonths * 4) / 60
                                                              : statutoryLife / 5;
    return std::max<std::int64_t>(years, 2);
}

} // namespace etax
