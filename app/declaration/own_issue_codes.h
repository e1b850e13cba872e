#pragma once

#include <span>
#include <string_view>

namespace app {

// The codes of the issues the program raises itself (the projection of the
// books, the asset report), routed through the same table as the engine's.
// A check that answers one of these texts names its code, never its words.
namespace own_issue {
inline constexpr std::string_view rentalExpenseMissing = "rental_expense_missing";
inline constexpr std::string_view rentalUnregistered = "rental_unregistered";
inline constexpr std::string_view inventoryMissing = "inventory_missing";
inline constexpr std::string_view classification = "classification_pending";
inline constexpr std::string_view otherRevenue = "other_revenue_outdated";
inline constexpr std::string_view onlyYear = "fiscal_year_only";
inline constexpr std::string_view noInput = "fiscal_input_missing";
inline constexpr std::string_view salaryWithBusiness = "salary_with_business";
inline constexpr std::string_view aoiroBalance = "blue_balance_assets";
inline constexpr std::string_view aoiroWages = "blue_wage_links";
inline constexpr std::string_view customers = "customers_total";
inline constexpr std::string_view suppliers = "suppliers_total";
inline constexpr std::string_view reliefBasis = "relief_basis";
inline constexpr std::string_view reliefPair = "relief_pair";
inline constexpr std::string_view wages = "wages_unreported";
inline constexpr std::string_view vehicleMissing = "vehicle_record_missing";
inline constexpr std::string_view familySalaryUnlinked = "family_salary_unlinked";
inline constexpr std::string_view familySalaryWhite = "family_salary_white";
inline constexpr std::string_view scrapLoss = "scrap_loss_link";
inline constexpr std::string_view assetRecord = "asset_record";
} // namespace own_issue

// Every code of the program's own issues, each once.
std::span<const std::string_view> ownIssueCodes();

} // namespace app
