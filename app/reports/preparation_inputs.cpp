#include "app/reports/preparation_inputs.h"

#include <charconv>

#include "app/assets/asset_mirror_fields.h"

namespace app {

EditingValue PreparationAmountFormatter::formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const {
    const std::u16string& text = newValue.text;
    if (text.size() > amountInputLength) return oldValue;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') continue;
        if (allowNegative_ && c == u'-' && i == 0) continue;
        return oldValue;
    }
    return newValue;
}

std::optional<std::int64_t> typedAmount(std::string_view text) {
    if (text.empty() || text == "-") return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

MirrorAssetRows preparationAssetRows(const AssetInventoryReport& report, bool fromAssets, bool blueReturn) {
    if (!fromAssets) return {};
    std::vector<const AssetYear*> rows;
    for (const AssetYear* row : report.validRows()) {
        const DepreciationMethod method = row->asset.method;
        if (method == DepreciationMethod::immediate || method == DepreciationMethod::none) continue;
        if (row->opening <= 0 && row->closing <= 0 && row->charge <= 0) continue;
        rows.push_back(row);
    }
    return MirrorAssetRows{rows.size(), assetMirrorFields(rows, blueReturn)};
}

BlueInputs filledFromAssetRegister(BlueInputs values, const SideAmounts& opening, const SideAmounts& closing) {
    for (const auto& [side, amounts] : {std::pair{"opening", &opening}, std::pair{"closing", &closing}})
        for (const auto& [category, amount] : *amounts) values["asset." + category + "." + side] = amount;
    return values;
}

BlueInputs blankBalancesConfirmed(BlueInputs values, const std::vector<std::string>& balanceKeys) {
    for (const std::string& key : balanceKeys) values.emplace(key, 0);
    return values;
}

} // namespace app
