#pragma once

#include <string>
#include <string_view>

#include "app/i18n/app_language.h"
#include "core/errors.h"

namespace app {

// A refusal meant for the user, thrown with its Portuguese source text and
// arguments (or, for the few texts worded in both languages in the code, the
// Portuguese and Japanese texts). message() translates it into the language
// selected when it is shown, so a screen shows message() as it is; what()
// keeps the text as translated when thrown, for diagnostics.
class Refusal : public core::FormatException {
public:
    explicit Refusal(std::string_view portuguese, TrArgs args = {});
    static Refusal picked(std::string_view portuguese, std::string_view japanese);

    std::string message() const override;
    const std::string& source() const noexcept { return source_; }
    const TrArgs& args() const noexcept { return args_; }

private:
    Refusal(std::string_view portuguese, std::string_view japanese, std::string shown);

    std::string source_;
    TrArgs args_;
    std::string japanese_; // set for a picked text
    bool picked_ = false;
};

} // namespace app
