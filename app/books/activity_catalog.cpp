/*
 * Filters activities and official classifications for a searched list and prepares what a
 * registration dialog edits. Search text and candidates go through one shared normalisation, so
 * the list filters, the section's open state and the duplicate-name check agree on which texts are
 * equal or blank. A draft begins in newActivityDraft, its name is judged by activityNameProblem
 * against the existing list, and registrationOf turns it into the values to store. Only
 * ClassificationSection remembers anything between calls: the last side, whether a search was
 * active, and whether it is open.
 */
#include "app/books/activity_catalog.h"

#include "app/i18n/app_language.h"
#include "core/text.h"

namespace app {

bool catalogMatches(std::string_view search, std::string_view candidate) {
    const std::string wanted = normalizeClassificationText(search);
    // Leaving early only saves normalising the candidate: find would report an empty text at
    // position 0 anyway.
    if (wanted.empty()) return true;
    return normalizeClassificationText(candidate).find(wanted) != std::string::npos;
}

std::string activitySearchText(const Activity& activity) {
    return activity.portuguese + " " + activity.japanese + " " + activity.displayGroup().value_or("") + " " +
           activity.displayExample();
}

std::optional<std::string> activityCardDetail(const Activity& activity) {
    std::optional<std::string> group = activity.displayGroup();
    const std::string example = activity.displayExample();
    // Group "A" with example "B" gives "A · B"; with one of them missing the other stands alone,
    // without the separator.
    if (!group) return example.empty() ? std::nullopt : std::optional(example);
    return example.empty() ? *group : *group + " · " + example;
}

std::vector<std::size_t> matchingActivities(const std::vector<Activity>& activities, bool isIncome,
                                            std::string_view search) {
    // The results index the list passed in, so they go stale once that list is reordered or loses
    // entries.
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < activities.size(); ++i) {
        const Activity& activity = activities[i];
        if (activity.isIncome == isIncome && catalogMatches(search, activitySearchText(activity))) found.push_back(i);
    }
    return found;
}

std::vector<std::string> matchingClassifications(bool isIncome, std::string_view search) {
    std::vector<std::string> found;
    for (const auto& [key, description] : categoriesFor(isIncome)) {
        std::string label = categoryLabel(isIncome, key);
        if (catalogMatches(search, label)) found.push_back(std::move(label));
    }
    return found;
}

bool ClassificationSection::follow(bool isIncome, std::string_view search) {
    const bool searching = !normalizeClassificationText(search).empty();
    const std::pair<bool, bool> now{isIncome, searching};
    // shown_ starts empty and so differs from the first pair, which lets the first call set open_.
    // Typing on from "a" to "ab" leaves the pair unchanged, so a toggle made by hand survives.
    if (shown_ != now) {
        shown_ = now;
        open_ = searching;
    }
    return open_;
}

const CategoryMap& incomeAccountKeys() {
    static const CategoryMap keys{
        {"売上（収入）金額", "Vendas e serviços"},
        {"その他の収入", "Outras receitas da atividade"},
        {"販売金額", "Venda de produtos agrícolas"},
        {"雑収入", "Receitas diversas da atividade agrícola"},
        {"賃貸料", "Aluguéis recebidos"},
        {"礼金・権利金", "Pagamento de ingresso ou por direito de locação"},
        {"更新料", "Taxa de renovação de locação"},
        {"名義書換料", "Taxa de alteração de titularidade da locação"},
        {"その他（不動産）", "Outras receitas imobiliárias"},
    };
    return keys;
}

std::string incomeKeyChoiceLabel(std::string_view key, std::string_view portuguese) {
    if (AppLanguage::isJapanese()) return std::string(key);
    return std::string(key) + " · " + translateFiscal(AppLanguage::selected(), portuguese);
}

ActivityDraft newActivityDraft(bool isIncome, bool classifications) {
    ActivityDraft draft;
    draft.isIncome = isIncome;
    // Takes the first entry of incomeAccountKeys, so reordering that list changes the preselected
    // key.
    if (isIncome && classifications) draft.fiscalCategory = incomeAccountKeys().front().first;
    return draft;
}

std::optional<std::string> activityNameProblem(const std::vector<Activity>& activities, bool isIncome,
                                               std::string_view name) {
    const std::string wanted = normalizeClassificationText(name);
    if (wanted.empty()) return tr("Informe um nome.");
    for (const Activity& activity : activities) {
        // Only the Portuguese name is compared, and the same name may exist once on the income
        // side and once on the expense side.
        if (activity.isIncome == isIncome && normalizeClassificationText(activity.portuguese) == wanted) {
            return tr("Esse nome já existe nesta lista.");
        }
    }
    return std::nullopt;
}

ActivityDraft registrationOf(const ActivityDraft& draft, bool japaneseSelected) {
    ActivityDraft out = draft;
    // Trimming comes before cutting so that leading blanks do not use up the limit. The Japanese
    // name below copies this finished value, so this line must run first.
    out.portuguese = core::cutUtf16(core::trim(draft.portuguese), kActivityNameLimit);
    out.japanese =
        japaneseSelected ? out.portuguese : core::cutUtf16(core::trim(draft.japanese), kActivityNameLimit);
    out.example = core::cutUtf16(core::trim(draft.example), kActivityExampleLimit);
    // The dialog offers a key on the income side only.
    if (!draft.isIncome) out.fiscalCategory.reset();
    return out;
}

} // namespace app
