/*
 * Reads the draft's chosen accounts by entry id and drops a choice when the category recorded with
 * it differs from the entry's present one.
 */
#include "app/declaration/projection_choices.h"

namespace app::projection {

std::unordered_map<std::string, std::string> classificationChoices(const core::Json& draft, EntryIndex& entries) {
    auto choices = textMap(requiredMapOrNone(draft, "classifications"), "classification");
    if (const core::Json* basis = requiredMapOrNone(draft, "classification_basis")) {
        for (const auto& [id, basisText] : basis->items()) {
            const Entry* entry = entries.find(id);
            if (entry == nullptr) continue;
            const std::optional<std::string>& category = entry->category;
            const core::Json now = category ? core::Json(*category) : core::Json();
            // A null basis matches an entry without a category. A choice with no basis recorded is
            // kept.
            if (basisText != now) choices.erase(id);
        }
    }
    return choices;
}

} // namespace app::projection
