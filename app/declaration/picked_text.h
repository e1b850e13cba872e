#pragma once

#include <string>
#include <string_view>

#include "app/i18n/app_language.h"

namespace app {

// A fixed Portuguese/Japanese pair of the declaration's tables, shown
// through AppLanguage::pick (the other languages translate the Portuguese).
struct PickedText {
    std::string_view portuguese;
    std::string_view japanese;

    std::string text() const { return AppLanguage::pick(portuguese, japanese); }
    // Japanese when asked for, else as text() does.
    std::string text(bool japaneseWanted) const {
        return japaneseWanted ? std::string(japanese) : text();
    }
};

} // namespace app
