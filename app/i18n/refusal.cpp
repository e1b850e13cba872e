#include "app/i18n/refusal.h"

namespace app {

Refusal::Refusal(std::string_view portuguese, TrArgs args)
    : core::FormatException(tr(portuguese, args)), source_(portuguese), args_(std::move(args)) {}

Refusal::Refusal(std::string_view portuguese, std::string_view japanese, std::string shown)
    : core::FormatException(shown), source_(portuguese), japanese_(japanese), picked_(true) {}

Refusal Refusal::picked(std::string_view portuguese, std::string_view japanese) {
    return Refusal(portuguese, japanese, AppLanguage::pick(portuguese, japanese));
}

std::string Refusal::message() const {
    return picked_ ? AppLanguage::pick(source_, japanese_) : tr(source_, args_);
}

} // namespace app
