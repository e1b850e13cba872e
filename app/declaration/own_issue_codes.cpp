/*
 * Gathers the codes of the program's own issues into one constant list that callers can walk.
 */
#include "app/declaration/own_issue_codes.h"

#include <array>

#include "app/assets/asset_report.h"

namespace app {

// Stops the build if the asset report's code and this one drift apart.
static_assert(own_issue::assetRecord == AssetInventoryReport::problemCode);

std::span<const std::string_view> ownIssueCodes() {
    using namespace own_issue;
    // Static, because the returned span points into it.
    static constexpr std::array<std::string_view, 20> codes = {
        rentalExpenseMissing, rentalUnregistered, inventoryMissing, classification, otherRevenue,
        onlyYear,             noInput,            salaryWithBusiness, aoiroBalance, aoiroWages,
        customers,            suppliers,          reliefBasis,       reliefPair,   wages,
        vehicleMissing,       familySalaryUnlinked, familySalaryWhite, scrapLoss,  assetRecord,
    };
    return codes;
}

} // namespace app
