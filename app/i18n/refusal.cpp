/*
 * Builds refusals that keep their source text beside the wording made at construction, so message
 * can word them again later. The flags and the context decide which way.
 */
#include "app/i18n/refusal.h"

namespace app {

// The base is initialised before the members, so tr reads args before it is moved into args_.
Refusal::Refusal(std::string_view portuguese, TrArgs args)
    : core::Error(tr(portuguese, args)), source_(portuguese), args_(std::move(args)) {}

Refusal::Refusal(std::string_view portuguese, std::string_view japanese, std::string shown)
    : core::Error(shown), source_(portuguese), japanese_(japanese), picked_(true) {}

Refusal::Refusal(std::string_view context, std::string_view portuguese, TrArgs args, std::string shown)
    : core::Error(shown), source_(portuguese), args_(std::move(args)), context_(context) {}

Refusal Refusal::picked(std::string_view portuguese, std::string_view japanese) {
    return Refusal(portuguese, japanese, AppLanguage::pick(portuguese, japanese));
}

Refusal Refusal::inContext(std::string_view context, std::string_view portuguese, TrArgs args) {
    // Worded in its own statement because the next line moves args away.
    std::string shown = trIn(context, portuguese, args);
    return Refusal(context, portuguese, std::move(args), std::move(shown));
}

Refusal Refusal::worded(std::string shown) {
    // Borrows the constructor for picked texts, then corrects the flags, so that message returns
    // source_ untouched.
    Refusal refusal(shown, std::string_view(), shown);
    refusal.picked_ = false;
    refusal.worded_ = true;
    return refusal;
}

std::string Refusal::message() const {
    if (worded_) return source_;
    if (picked_) return AppLanguage::pick(source_, japanese_);
    return context_.empty() ? tr(source_, args_) : trIn(context_, source_, args_);
}

} // namespace app
