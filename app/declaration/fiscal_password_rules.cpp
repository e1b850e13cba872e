/*
 * Refuses an empty password or a repeat that differs when confirm is set, with one message for
 * both; usePassword false skips everything.
 */
#include "app/declaration/fiscal_password_rules.h"

namespace app {

std::optional<std::string> fiscalPasswordProblem(bool usePassword, bool confirm, const std::string& password,
                                                 const std::string& repeat) {
    if (!usePassword) return std::nullopt;
    if (password.empty() || (confirm && repeat != password)) return "Confira a senha e a confirmação.";
    return std::nullopt;
}

} // namespace app
