/*
 * Turns typed text into whole-yen amounts and prepares the values handed to the mirrors. One
 * reader, readWholeYen, decides both the number taken and the message shown under a field, so the
 * two cannot disagree. The remaining functions choose the asset rows to print and merge balances
 * into a copy of the typed map, leaving the caller's map as it was.
 */
#include "app/reports/preparation_inputs.h"

#include <memory>

#include "app/assets/asset_mirror_fields.h"
#include "app/i18n/app_language.h"
#include "app/shell/date_input.h"

namespace app {

Formatters preparationAmountFormatters(bool allowNegative) {
    return numberFormatters(
        {std::make_shared<AmountInputFormatter>(amountInputLength, allowNegative, AmountOverflow::cut)});
}

std::optional<std::int64_t> typedAmount(std::string_view text) {
    if (text.empty() || text == "-") return std::nullopt;
    const YenReading reading = readWholeYen(text);
    if (!reading.ok()) return std::nullopt;
    return reading.value;
}

std::optional<std::string> amountFieldProblem(std::string_view text) {
    if (text.empty() || text == "-") return std::nullopt;
    const YenReading reading = readWholeYen(text);
    if (reading.ok()) return std::nullopt;
    return yenFormatProblem(reading).value_or(tr("Informe um valor inteiro em ienes."));
}

MirrorAssetRows preparationAssetRows(const AssetInventoryReport& report, bool fromAssets, bool blueReturn,
                                     const std::optional<RentalSection>& rental) {
    if (!fromAssets) return {};
    std::vector<const AssetYear*> rows;
    for (const AssetYear* row : report.validRows()) {
        const DepreciationMethod method = row->asset.method;
        if (method == DepreciationMethod::immediate || method == DepreciationMethod::none) continue;
        // One figure above zero keeps the row: opening 0, closing 80000, charge 20000 stays, while
        // 0, 0, 0 is dropped.
        if (row->opening <= 0 && row->closing <= 0 && row->charge <= 0) continue;
        if (rentalTakesCharge(rental, row->asset)) continue;
        rows.push_back(row);
    }
    MirrorAssetRows mirrorRows{rows.size(), assetMirrorFields(rows, blueReturn), {}};
    // The rows are copied by value, so this list does not point into the report.
    for (const AssetYear* row : rows) mirrorRows.rows.push_back(*row);
    return mirrorRows;
}

BlueInputs filledFromAssetRegister(BlueInputs values, const SideAmounts& opening, const SideAmounts& closing) {
    // Category "cash" on the opening side becomes "asset.cash.opening"; the assignment overwrites
    // a typed value under that key.
    for (const auto& [side, amounts] : {std::pair{"opening", &opening}, std::pair{"closing", &closing}})
        for (const auto& [category, amount] : *amounts) values["asset." + category + "." + side] = amount;
    return values;
}

BlueInputs blankBalancesConfirmed(BlueInputs values, const std::vector<std::string>& balanceKeys,
                                  const std::set<std::string>& refused) {
    for (const std::string& key : balanceKeys) {
        // emplace leaves an existing key alone: a typed 5000 stays 5000, and a missing key becomes
        // 0.
        if (!refused.contains(key)) values.emplace(key, 0);
    }
    return values;
}

} // namespace app
