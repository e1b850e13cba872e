#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/fixed_asset.h"
#include "core/json.h"

namespace app {

// What the return's rental section (不動産所得) takes out of the business:
// the rental income, the expenses linked to it and the rental assets'
// depreciation. Every place that shows the business figures reads the same
// section, so none counts the rental as business.
struct RentalSection {
    // The linked expenses, in the section's order.
    std::vector<std::string> expenseEntryIds;
    std::set<std::string> assetIds;

    friend bool operator==(const RentalSection&, const RentalSection&) = default;
};

// The rental section of a declaration draft: none when its input holds no
// rental section (an empty draft, or one sealed by the extra password).
std::optional<RentalSection> declarationRental(const core::Json& draft);

// Whether the rental section takes the asset's charge: one of its assets, not
// expensed at once (such an asset's cost stays a business expense).
bool rentalTakesCharge(const std::optional<RentalSection>& rental, const FixedAsset& asset);

// The engine's key of a rental income category (賃貸料 "rent", …); none for
// any other category.
std::optional<std::string_view> rentalIncomeKey(std::string_view category) noexcept;
// Whether the category is one of the rental section's five income categories.
bool isRentalIncomeCategory(std::string_view category) noexcept;

} // namespace app
