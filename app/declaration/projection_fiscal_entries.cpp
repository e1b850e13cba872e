/*
 * Derives the declaration's entries from the books by giving each commercial entry its remaining
 * amount and its settled category. The disposals must be allocated beforehand, since their
 * remainders decide both the amount and whether an entry stays.
 */
#include "app/declaration/projection_fiscal_entries.h"

#include <optional>
#include <utility>

#include "app/assets/asset_report.h"

namespace app::projection {

std::shared_ptr<EntryView> declarationEntries(const EntryList& books, const std::vector<Activity>& activities,
                                              const std::unordered_map<std::string, std::string>& choices,
                                              const DisposalAllocation& disposals) {
    std::unordered_map<std::string, std::optional<std::string>> activityCategory;
    for (const Activity& activity : activities) activityCategory[activity.id] = activity.fiscalCategory;
    auto fiscal = std::make_shared<EntryView>();
    fiscal->keep(books.shared());
    for (const Entry& entry : books) {
        if (entry.usage != Usage::commercial) continue;
        const std::int64_t amount = disposals.remainingOf(entry);
        if (!countsInFiscalView(entry, amount)) continue;
        // The pointer leads into the entry, the choices or the activity map above, which all
        // outlive this turn of the loop.
        const std::string* category = entry.category ? &*entry.category : nullptr;
        if (const auto chosen = choices.find(entry.id); chosen != choices.end()) {
            category = &chosen->second;
        } else if (!entry.category && entry.activityId) {
            // An unknown activity, or one without a fiscal category, leaves the entry without a
            // category.
            if (const auto fixed = activityCategory.find(*entry.activityId);
                fixed != activityCategory.end() && fixed->second)
                category = &*fixed->second;
        }
        const bool sameCategory = category == nullptr ? !entry.category : entry.category == *category;
        if (amount == entry.amount && sameCategory) {
            fiscal->push_back(entry);
            continue;
        }
        // An entry of 1000 with 400 left is copied and the copy gets 400, so the books keep their
        // 1000.
        Entry counted = entry;
        counted.amount = amount;
        counted.category = category ? std::optional<std::string>(*category) : std::nullopt;
        fiscal->push_back(std::move(counted));
    }
    return fiscal;
}

} // namespace app::projection
