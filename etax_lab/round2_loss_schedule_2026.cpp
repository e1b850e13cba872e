/*
 * Gathers the figures the fourth sheet needs from two sides: the section's stored losses and the
 * annual calculation's values. The year's income by kind goes through the carry-forward first, and
 * its deduction must equal the one in the values, or nothing is returned. Casualties and inventory
 * disasters are then assessed and joined into the current-year carry. The open rows and the
 * five-year flag are derived last from both carries.
 */
#include "etax_lab/round2_forms_2026.h"

#include "core/errors.h"
#include "etax_lab/aoiro_2026.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/inventory_disaster_2026.h"
#include "etax_lab/loss_carry_2026.h"
#include "etax_lab/personal_casualty_2026.h"
#include "etax_lab/xml_text.h"

namespace etax {

namespace {

using core::Json;

// A value of the annual calculation; an absent key takes the fallback.
std::int64_t valueOrRound2LossSchedule2026(const Json& values, std::string_view key, std::int64_t fallback) {
    const Json* value = core::find(values, key);
    return value == nullptr ? fallback : wholeNumber(*value);
}

// An absent key falls back to total_income, which therefore has to be readable whenever the key is
// missing.
std::int64_t valueOrTotal(const Json& values, std::string_view key) {
    const Json* value = core::find(values, key);
    return value == nullptr ? wholeNumberAt(values, "total_income") : wholeNumber(*value);
}

// A list of the section; absent is empty, anything but a list refuses.
Json sectionRows(const Json& section, std::string_view key) {
    const Json* value = core::find(section, key);
    return value == nullptr ? Json::array() : records(*value);
}

// Both conditions must hold: a row that expires in 2026 with 1 yen available is open, while one
// that expired in 2025 is closed whatever it still holds.
bool open(const Json& row) {
    return wholeNumberAt(row, "expires") > 2025 && wholeNumberAt(row, "available") > 0;
}

} // namespace

Json lossSchedule2026(const Json& sectionValue, const Json& values) {
    const Json section = record(sectionValue);
    Json income = Json::object();
    income["ordinary"] = valueOrTotal(values, "ordinary_total_income");
    income["short"] = valueOrRound2LossSchedule2026(values, "separate_short_gain", 0);
    income["long"] = valueOrRound2LossSchedule2026(values, "separate_long_gain", 0);
    const Json* aoiro = core::find(section, "aoiro");
    Json carry = lossCarry2026(income, aoiroCarryRows2026(section), aoiro != nullptr && aoiro->is_object());
    // An absent deduction counts as 0, so a carry that deducts something refuses when the values
    // carry no deduction at all.
    if (wholeNumberAt(carry, "deduction") != valueOrRound2LossSchedule2026(values, "carryforward_deduction", 0)) {
        throw core::FormatException("Quarta folha divergente do cálculo anual (transporte).");
    }

    // The casualty assessment and the current-year carry both start from this same income, the one
    // left after the carry-forward.
    const std::int64_t incomeAfter = valueOrTotal(values, "income_after_carryforward");
    const Json casualty = personalCasualty2026(sectionRows(section, "personal_casualties"), incomeAfter);
    const Json disasters = assessInventoryDisasters2026(sectionRows(section, "inventory_disasters"));
    Json current = currentLossCarry2026(valueOrRound2LossSchedule2026(values, "casualty_deduction", 0), incomeAfter,
                                        core::valueAt(casualty, "rows"), core::valueAt(disasters, "details"),
                                        wholeNumberAt(values, "total_income"));

    Json rows = Json::array();
    bool special = false;
    // Only open rows can set the flag; a five-year loss that is used up or expired does not. The
    // rows are copied here, before carry is moved into the schedule.
    for (const Json& row : core::valueAt(carry, "rows")) {
        if (!open(row)) continue;
        special = special || core::valueAt(row, "special") == true;
        rows.push_back(row);
    }
    // A current-year flag counts only with an amount behind it: a special disaster whose carry is
    // 0 leaves the schedule ordinary.
    special = special ||
              (wholeNumberAt(current, "disaster_carry") > 0 && core::valueAt(current, "disaster_special") == true) ||
              (wholeNumberAt(current, "casualty_carry") >= 1 && core::valueAt(current, "casualty_special") == true);

    Json schedule = Json::object();
    schedule["carry"] = std::move(carry);
    schedule["rows"] = std::move(rows);
    schedule["current"] = std::move(current);
    schedule["special"] = special;
    return schedule;
}

} // namespace etax
