/*
 * Builds the start-up code from a stage checked against openingStages and a type name stripped to
 * plain characters; the exception overload only supplies the type name.
 */
#include "app/shell/init_diagnostic.h"

#include <algorithm>

#include "core/errors.h"

namespace app {

std::string safeInitializationDiagnostic(std::string_view stage, std::string_view typeName) {
    const bool known = std::any_of(std::begin(openingStages), std::end(openingStages),
                                   [&](const char* s) { return stage == s; });
    std::string kind;
    for (char c : typeName) {
        // Dropping the other characters turns "core::FormatException" into "coreFormatException",
        // so a name adds no further "-" to the code.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') kind += c;
    }
    if (kind.empty()) kind = "Error";
    return "INIT-" + std::string(known ? stage : "open") + "-" + kind;
}

std::string safeInitializationDiagnostic(std::string_view stage, const std::exception& error) {
    return safeInitializationDiagnostic(stage, core::typeNameOf(error));
}

} // namespace app
