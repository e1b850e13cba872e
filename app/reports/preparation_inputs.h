#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/assets/asset_report.h"
#include "app/reports/blue_tax_mirror.h"
#include "app/reports/rental_section.h"
#include "app/shell/text_editing.h"

namespace app {

// The preparation's amount fields take the program's amount input at 12
// signs (digits and, where negatives are allowed, the minus; a paste is cut).
Formatters preparationAmountFormatters(bool allowNegative);

inline constexpr std::size_t amountInputLength = 12;

// The field's text as a number; nothing (pending) when empty, a lone "-" or
// not a whole number (amountFieldProblem says why).
std::optional<std::int64_t> typedAmount(std::string_view text);
// The message under a field whose text is not a whole number (decimals,
// misplaced separators or sign); none while it is empty or a lone "-".
std::optional<std::string> amountFieldProblem(std::string_view text);

// The depreciation rows the mirrors print: none unless taken from the
// assets; without immediately expensed or undepreciated assets and rows
// with nothing left to show.
// The rental section's assets are the rental statement's, not the business's.
MirrorAssetRows preparationAssetRows(const AssetInventoryReport& report, bool fromAssets, bool blueReturn,
                                     const std::optional<RentalSection>& rental = std::nullopt);

using SideAmounts = std::vector<std::pair<std::string, std::int64_t>>;
// The asset accounts of both sides from the asset register, replacing what
// was typed there; every other key stays.
BlueInputs filledFromAssetRegister(BlueInputs values, const SideAmounts& opening, const SideAmounts& closing);
// Every balance key still blank confirmed as 0; typed values stay, and so
// does a key whose field holds a text it could not take (refused): that is
// no blank balance, and a zero would replace what the user typed.
BlueInputs blankBalancesConfirmed(BlueInputs values, const std::vector<std::string>& balanceKeys,
                                  const std::set<std::string>& refused = {});

} // namespace app
