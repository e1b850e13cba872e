#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace app {

// The stages of opening the data, in the order they run.
inline constexpr const char* openingStages[] = {"open", "language", "company", "records", "assets", "finance", "backup"};

// The start-up code shown after a failed opening: "INIT-", the stage, "-"
// and the failure's type name reduced to [A-Za-z0-9_] ("Error" when nothing
// is left). An unknown stage is reported as "open". Never translated.
std::string safeInitializationDiagnostic(std::string_view stage, const std::exception& error);
std::string safeInitializationDiagnostic(std::string_view stage, std::string_view typeName);

} // namespace app
