/*
 * Validates a telephone number entered in three parts and supplies its block title.
 * firstPhoneProblem walks phoneParts and applies phonePartProblem to each, and the resulting pair
 * picks its language only when text() is called.
 */
#include "app/shell/phone_fields.h"

#include "app/i18n/app_language.h"
#include "core/text.h"

namespace app {

std::string FieldProblem::text() const {
    return AppLanguage::pick(portuguese, japanese);
}

std::optional<FieldProblem> phonePartProblem(const std::string& text) {
    // The part is checked as it will be stored: trimmed.
    const std::string part = core::trim(text);
    if (part.empty()) return FieldProblem{"Preencha este campo", "入力してください"};
    bool digits = part.size() <= 4;
    for (char c : part) digits = digits && c >= '0' && c <= '9';
    if (!digits) return FieldProblem{"De 1 a 4 algarismos", "数字1～4桁で入力してください"};
    return std::nullopt;
}

std::optional<FieldProblem> firstPhoneProblem(const std::map<std::string, std::string>& parts) {
    for (const auto& part : phoneParts) {
        auto it = parts.find(part.key);
        // A part missing from the map is checked as empty text, so it reports the required-field
        // problem.
        if (auto problem = phonePartProblem(it == parts.end() ? std::string() : it->second)) return problem;
    }
    return std::nullopt;
}

std::string phoneTitle() {
    if (AppLanguage::isJapanese()) return "電話番号";
    return tr("Telefone") + " / 電話番号";
}

} // namespace app
