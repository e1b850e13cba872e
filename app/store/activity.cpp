/*
 * Chooses the texts shown for an activity from its id prefix, its official key and the app
 * language. Official lines take their label from ntaLabel and fall back to the activity's own
 * names when it has none.
 */
#include "app/store/activity.h"

#include "app/i18n/app_language.h"
#include "app/i18n/nta_names.h"
#include "core/text.h"

namespace app {

bool Activity::isNta() const { return core::startsWith(id, "nta-") && fiscalCategory.has_value(); }

// Names under "local-" are the user's own text, so they skip translation.
std::string Activity::shownName() const {
    if (core::startsWith(id, "local-")) return portuguese;
    return translateFiscal(AppLanguage::selected(), portuguese);
}

std::string Activity::label() const {
    if (isNta()) {
        if (auto official = ntaLabel(*fiscalCategory)) return *official;
    }
    if (AppLanguage::isJapanese()) return japanese.empty() ? portuguese : japanese;
    return japanese.empty() ? shownName() : shownName() + " · " + japanese;
}

// Puts the Japanese name first, the reverse of label(): "家賃 · Aluguel" here, "Aluguel · 家賃" there.
std::string Activity::classificationLabel() const {
    if (isNta()) {
        if (auto official = ntaLabel(*fiscalCategory)) return *official;
    }
    if (japanese.empty()) return shownName();
    if (AppLanguage::isJapanese()) return japanese;
    return japanese + " · " + shownName();
}

std::optional<std::string> Activity::displayGroup() const {
    // Official lines have no group, even when one is stored.
    if (!group || isNta()) return std::nullopt;
    return tr(*group);
}

std::string Activity::displayExample() const {
    if (core::startsWith(id, "vehicle-") && AppLanguage::isJapanese()) {
        return "車両台帳から取引を登録すると、履歴・在庫・支払いに一度だけ反映されます。";
    }
    if (core::startsWith(id, "local-")) return example;
    return tr(example);
}


ActivityMap activityMapOf(const std::vector<Activity>& activities) {
    ActivityMap map;
    for (const Activity& activity : activities) map.insert_or_assign(activity.id, activity);
    return map;
}

} // namespace app
