/*
 * Fills the hand-entered lines from several sources in falling order of precedence. Stored
 * adjustments are assigned first and the later sources only fill lines still missing, so moving a
 * block changes which value wins.
 */
#include "app/declaration/projection_manual_values.h"

#include <string>
#include <utility>

namespace app::projection {

using L = DeclarationLine;

ManualValues declarationManualValues(const core::Json& fiscalYear, const std::optional<core::Json>& working,
                                     const core::Json& draft, bool preview) {
    ManualValues manual;
    for (L line : declarationLines()) {
        const std::string key = "preparation.white.adjustment." + std::string(lineInfo(line).name);
        if (const auto value = core::intAt(fiscalYear, key)) manual[line] = *value;
    }
    // An existing value stays even when it is 0: a stored opening inventory of 0 is not replaced
    // by 500 from the working input.
    auto unset = [&](L line, std::int64_t value) { manual.try_emplace(line, value); };
    if (working) {
        const core::Json& extraExpenses = core::valueAt(core::valueAt(*working, "extra"), "extra_expenses");
        if (const auto badDebts = core::intAt(extraExpenses, "bad_debts")) unset(L::badDebt, *badDebts);
        const core::Json& business = core::valueAt(*working, "business");
        for (const auto& [line, key] : {std::pair{L::openingInventory, "opening_inventory"},
                                        std::pair{L::closingInventory, "closing_inventory"},
                                        std::pair{L::ownUse, "household_consumption"}})
            if (const auto value = core::intAt(business, key)) unset(line, *value);
    }
    // Only an explicit false counts; a missing answer leaves the inventories open. Figures set
    // above stand even then.
    if (core::boolAt(draft, "has_stock") == false) {
        unset(L::openingInventory, 0);
        unset(L::closingInventory, 0);
    }
    if (preview)
        for (L line : {L::openingInventory, L::closingInventory, L::ownUse, L::badDebt}) unset(line, 0);
    return manual;
}

} // namespace app::projection
