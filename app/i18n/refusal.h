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
class Refusal : public core::Error {
public:
    explicit Refusal(std::string_view portuguese, TrArgs args = {});
    static Refusal picked(std::string_view portuguese, std::string_view japanese);
    // A text whose Japanese depends on where it is refused (see trIn).
    static Refusal inContext(std::string_view context, std::string_view portuguese, TrArgs args = {});
    // A text already worded for the user where it was made (joined from
    // translated parts, or a tax engine's own wording): shown as it is.
    static Refusal worded(std::string shown);

    std::string message() const override;
    // The start-up and sync diagnostics have always named a refusal so, and
    // support reads those codes: the name stays.
    const char* typeName() const noexcept override { return "FormatException"; }
    const std::string& source() const noexcept { return source_; }
    const TrArgs& args() const noexcept { return args_; }

private:
    Refusal(std::string_view portuguese, std::string_view japanese, std::string shown);
    Refusal(std::string_view context, std::string_view portuguese, TrArgs args, std::string shown);

    std::string source_;
    TrArgs args_;
    std::string japanese_; // set for a picked text
    std::string context_;  // set for a text given a context
    bool picked_ = false;
    bool worded_ = false;
};

// Runs a step of a tax engine, which refuses with a core::FormatException
// worded for the user: that refusal goes on as a Refusal with the same text.
template <class Step>
decltype(auto) engineStep(Step&& step) {
    try {
        return step();
    } catch (const core::FormatException& e) {
        throw Refusal::worded(e.message());
    }
}

} // namespace app
