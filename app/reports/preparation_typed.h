#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/reports/blue_tax_mirror.h"
#include "app/reports/preparation_rules.h"
#include "app/reports/report_data.h"

namespace app {

// What is typed on the Prepare screen for one period beside what the store
// holds of it, and the review mark over them: every change of a typed value
// asks for the review again.
class PreparationTyped {
public:
    bool reviewed() const noexcept { return reviewed_; }
    void setReviewed(bool reviewed) noexcept { reviewed_ = reviewed; }
    // The depreciation taken from the registered assets, or typed.
    bool assetAuto() const noexcept { return assetAuto_; }
    void setAssetAuto(bool on) noexcept;
    const ManualValues& adjustments() const noexcept { return adjustments_; }
    const BlueInputs& blueValues() const noexcept { return blueValues_; }
    std::optional<std::int64_t> adjustment(DeclarationLine line) const;
    std::optional<std::int64_t> blueValue(const std::string& key) const;
    // A typed value (none: blank, pending).
    void type(DeclarationLine line, std::optional<std::int64_t> value);
    void type(const std::string& key, std::optional<std::int64_t> value);
    // The blue values as a rule filled or confirmed them.
    void replaceBlueValues(BlueInputs values);
    // Something typed differs from what the store holds.
    bool differsFromStored() const;
    PreparationValues values() const { return {adjustments_, blueValues_, assetAuto_}; }
    // The store now holds these values.
    void stored(const PreparationValues& values);
    // The store's values read: they fill in over what is typed, and the
    // switch of the depreciation is the store's.
    void read(PreparationValues values);
    // Blank fields, nothing held by the store, not reviewed.
    void clear();

private:
    bool reviewed_ = false;
    bool assetAuto_ = true;
    ManualValues adjustments_;
    BlueInputs blueValues_;
    ManualValues storedAdjustments_;
    BlueInputs storedBlueValues_;
};

} // namespace app
