/*
 * Converts the bookkeeping mode between stored text and enum, and labels it for display.
 */
#include "app/store/usage.h"

#include "app/i18n/app_language.h"

namespace app {

Usage usageFromStorage(const core::Json* stored) noexcept {
    // is_string comes first: get_ref throws on another type, which would end the program in this
    // noexcept function.
    if (stored != nullptr && stored->is_string() && stored->get_ref<const std::string&>() == "personal") {
        return Usage::personal;
    }
    return Usage::commercial;
}

const char* usageName(Usage usage) noexcept {
    return usage == Usage::personal ? "personal" : "commercial";
}

std::string usageLabel(Usage usage) {
    if (usage == Usage::personal) return tr("Uso pessoal · 家計簿");
    return tr("Uso comercial · 事業用");
}

} // namespace app
