/*
 * Keeps one period's typed values in two maps, one by statement line and one by string key, beside
 * copies of what the store last held. Typing a value, replacing the blue values or setting the
 * asset switch drops the review mark, and differsFromStored compares each map with its stored
 * copy.
 */
#include "app/reports/preparation_typed.h"

#include <utility>

namespace app {

void PreparationTyped::setAssetAuto(bool on) noexcept {
    assetAuto_ = on;
    reviewed_ = false;
}

std::optional<std::int64_t> PreparationTyped::adjustment(DeclarationLine line) const {
    const auto found = adjustments_.find(line);
    return found == adjustments_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::int64_t> PreparationTyped::blueValue(const std::string& key) const {
    const auto found = blueValues_.find(key);
    return found == blueValues_.end() ? std::nullopt : std::optional(found->second);
}

void PreparationTyped::type(DeclarationLine line, std::optional<std::int64_t> value) {
    // None erases the key instead of storing 0, so adjustment then answers none, while a typed 0
    // stays a value.
    if (value)
        adjustments_[line] = *value;
    else
        adjustments_.erase(line);
    reviewed_ = false;
}

void PreparationTyped::type(const std::string& key, std::optional<std::int64_t> value) {
    if (value)
        blueValues_[key] = *value;
    else
        blueValues_.erase(key);
    reviewed_ = false;
}

void PreparationTyped::replaceBlueValues(BlueInputs values) {
    blueValues_ = std::move(values);
    reviewed_ = false;
}

bool PreparationTyped::differsFromStored() const {
    return adjustments_ != storedAdjustments_ || blueValues_ != storedBlueValues_;
}

void PreparationTyped::stored(const PreparationValues& values) {
    storedAdjustments_ = values.adjustments;
    storedBlueValues_ = values.blueValues;
}

void PreparationTyped::read(PreparationValues values) {
    // Merged before the maps are moved from below. A typed line the store lacks survives: with
    // badDebt 500 typed and only ownUse 300 read, both stay and differsFromStored is true.
    for (const auto& [line, value] : values.adjustments) adjustments_[line] = value;
    for (const auto& [key, value] : values.blueValues) blueValues_[key] = value;
    assetAuto_ = values.assetAuto;
    storedAdjustments_ = std::move(values.adjustments);
    storedBlueValues_ = std::move(values.blueValues);
}

void PreparationTyped::clear() {
    adjustments_.clear();
    blueValues_.clear();
    storedAdjustments_.clear();
    storedBlueValues_.clear();
    reviewed_ = false;
}

} // namespace app
