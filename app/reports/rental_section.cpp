/*
 * Reads the rental part of a declaration draft and answers what belongs to it. declarationRental
 * turns the JSON into a RentalSection, rentalTakesCharge tests an asset against that section, and
 * the category lookups use a fixed table without needing a draft.
 */
#include "app/reports/rental_section.h"

#include <array>
#include <utility>

namespace app {

namespace {

struct IncomeKey {
    std::string_view category;
    std::string_view key;
};

// Matched by exact text. Categories may share a key, as 礼金・権利金 and 更新料 do, so a key does not lead
// back to a single category.
constexpr std::array<IncomeKey, 5> rentalIncomeKeys{{
    {"賃貸料", "rent"},
    {"礼金・権利金", "key_premium_renewal"},
    {"更新料", "key_premium_renewal"},
    {"名義書換料", "other"},
    {"その他（不動産）", "other"},
}};

// The texts of a list; anything else in it is skipped.
std::vector<std::string> textsOf(const core::Json& list) {
    std::vector<std::string> texts;
    if (!list.is_array()) return texts;
    for (const core::Json& item : list)
        if (item.is_string()) texts.push_back(item.get<std::string>());
    return texts;
}

} // namespace

std::optional<RentalSection> declarationRental(const core::Json& draft) {
    const core::Json& rental =
        core::valueAt(core::valueAt(core::valueAt(core::valueAt(draft, "input"), "extra"), "extensions2026"), "rental");
    // An empty object still gives a section, with both lists empty.
    if (!rental.is_object()) return std::nullopt;
    RentalSection section;
    section.expenseEntryIds = textsOf(core::valueAt(rental, "expense_entry_ids"));
    // The set drops repeated ids, while expenseEntryIds keeps repeats and order.
    for (std::string& id : textsOf(core::valueAt(rental, "asset_ids"))) section.assetIds.insert(std::move(id));
    return section;
}

bool rentalTakesCharge(const std::optional<RentalSection>& rental, const FixedAsset& asset) {
    return rental && rental->assetIds.contains(asset.id) && asset.method != DepreciationMethod::immediate;
}

std::optional<std::string_view> rentalIncomeKey(std::string_view category) noexcept {
    for (const IncomeKey& row : rentalIncomeKeys)
        if (row.category == category) return row.key;
    return std::nullopt;
}

bool isRentalIncomeCategory(std::string_view category) noexcept { return rentalIncomeKey(category).has_value(); }

} // namespace app
