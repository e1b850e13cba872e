#pragma once

#include <filesystem>
#include <optional>

namespace app {

// The platform's own data folder for the books, when it names one. When it
// names none, the store falls back to LOCALAPPDATA.
std::optional<std::filesystem::path> initializeStorage();

} // namespace app
