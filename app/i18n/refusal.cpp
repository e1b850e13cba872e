#include "app/i18n/refusal.h"

namespace app {

Refusal::Refusal(std::string_view portuguese, TrArgs args)
    : core::Error(tr(portuguese, args)), source_(portuguese), args_(std::move(args)) {}

Refusal::Refusal(std::string_view portuguese, std::string_view japanese, std::string shown)
    : core::Error(shown), source_(portuguese), japanese_(japanese), picked_(true) {}

Refusal Refusal::picked(std::string_view portuguese, std::string_view japanese) {
    return Refusal(portuguese, japanese, AppLanguage::pick(portuguese, japanese));
}

Refusal Refusal::worded(std::string shown) {
    Refusal refusal(shown, std::string_view(), shown);
    refusal.picked_ = false;
    refusal.worded_ = true;
    return refusal;
}

std::string Refusal::message() const {
    if (worded_) return source_;
    return picked_ ? AppLanguage::pick(source_, japanese_) : tr(source_, args_);
}

} // namespace app
