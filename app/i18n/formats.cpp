/*
 * Turns amounts and moments into display text, asking for the selected language at each call, so
 * text made earlier does not follow a later change of language.
 */
#include "app/i18n/formats.h"

#include <cstdio>

#include "app/i18n/app_language.h"

namespace app {

std::string yen(std::int64_t amount) {
    // The magnitude is taken unsigned so that the most negative amount has one too.
    const std::uint64_t magnitude =
        amount < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
    const std::string digits = std::to_string(magnitude);
    const char separator = AppLanguage::isJapanese() ? ',' : '.';

    std::string text = amount < 0 ? "\u2212\u00A5 " : "\u00A5 ";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits left are a multiple of three: 1234567 gets one
        // before "2" and one before "5". The test on i keeps "123" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += separator;
        text += digits[i];
    }
    return text;
}

std::string reportDate(const core::DateTime& moment) {
    const core::DateTime local = moment.toLocal();
    char text[48];
    if (AppLanguage::isJapanese()) {
        std::snprintf(text, sizeof text, "%d年%d月%d日", local.year(), local.month(), local.day());
    } else {
        std::snprintf(text, sizeof text, "%02d/%02d/%d", local.day(), local.month(), local.year());
    }
    return text;
}


} // namespace app
