#pragma once

#include <filesystem>
#include <optional>

namespace app {

// The data folder for the books the platform names (core::defaultDataFolder),
// or none.
std::optional<std::filesystem::path> initializeStorage();

} // namespace app
