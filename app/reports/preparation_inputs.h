#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/assets/asset_report.h"
#include "app/reports/blue_tax_mirror.h"
#include "app/shell/text_editing.h"

namespace app {

// Whole yen typed in an amount field: at most 12 signs, digits only or, when
// negatives are allowed, one leading minus; anything else keeps the previous
// text.
class PreparationAmountFormatter : public TextInputFormatter {
public:
    explicit PreparationAmountFormatter(bool allowNegative) : allowNegative_(allowNegative) {}
    Kind kind() const override { return Kind::imeSafe; }
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;

private:
    bool allowNegative_;
};

inline constexpr std::size_t amountInputLength = 12;

// The field's text as a number; nothing (pending) when empty or a lone "-".
std::optional<std::int64_t> typedAmount(std::string_view text);

// The depreciation rows the mirrors print: none unless taken from the
// assets; without immediately expensed or undepreciated assets and rows
// with nothing left to show.
MirrorAssetRows preparationAssetRows(const AssetInventoryReport& report, bool fromAssets, bool blueReturn);

using SideAmounts = std::vector<std::pair<std::string, std::int64_t>>;
// The asset accounts of both sides from the asset register, replacing what
// was typed there; every other key stays.
BlueInputs filledFromAssetRegister(BlueInputs values, const SideAmounts& opening, const SideAmounts& closing);
// Every balance key still blank confirmed as 0; typed values stay.
BlueInputs blankBalancesConfirmed(BlueInputs values, const std::vector<std::string>& balanceKeys);

} // namespace app
