/*
 * Completes and tests the statement's hand-filled lines, and picks out the family salary entries
 * by category and year.
 */
#include "app/declaration/projection_statement.h"

#include <string_view>

#include "app/declaration/projection_support.h"

namespace app::projection {

ManualValues withAssetDepreciation(ManualValues manual, const FiscalView& view) {
    // Replaces a depreciation already in the map. While the report is incomplete, the map comes
    // back as it was given.
    if (view.assetReport().complete()) manual[DeclarationLine::depreciation] = view.businessDepreciation();
    return manual;
}

bool inventoryGiven(const ManualValues& manual) {
    return manual.contains(DeclarationLine::openingInventory) && manual.contains(DeclarationLine::closingInventory) &&
           manual.contains(DeclarationLine::ownUse);
}

std::vector<std::string> familySalaryEntries(const EntryView& business, int year) {
    std::vector<std::string> ids;
    // The year is that of the local date, as in the disposal checks.
    for (const Entry& entry : business)
        if (!entry.isIncome && entry.category == familySalaryKey && localYear(entry) == year) ids.push_back(entry.id);
    return ids;
}

} // namespace app::projection
