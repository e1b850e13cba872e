#pragma once

#include <optional>
#include <string>

namespace app {

// The check of the fiscal password dialog's "Continuar": with a password,
// it must not be empty and, when asked twice, the repeat must be exactly the
// same (nothing trimmed; any length will do). The problem's Portuguese text.
std::optional<std::string> fiscalPasswordProblem(bool usePassword, bool confirm, const std::string& password,
                                                 const std::string& repeat);

} // namespace app
