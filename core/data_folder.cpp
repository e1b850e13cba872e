/*
 * Asks the environment in a fixed order on each call, without creating the folder or checking that
 * it exists.
 */
#include "core/data_folder.h"

#include <cstdlib>

namespace core {
namespace {

constexpr const char* kFolderName = "RezivoZerazozu";

// A variable set to an empty text counts as unset; otherwise the folder would come out as a
// relative path.
const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

} // namespace

std::optional<std::filesystem::path> defaultDataFolder() {
    if (const char* local = nonEmptyEnv("LOCALAPPDATA")) return std::filesystem::path(local) / kFolderName;
#ifndef _WIN32
    if (const char* xdg = nonEmptyEnv("XDG_DATA_HOME")) return std::filesystem::path(xdg) / kFolderName;
    if (const char* home = nonEmptyEnv("HOME")) return std::filesystem::path(home) / ".local" / "share" / kFolderName;
#endif
    return std::nullopt;
}

} // namespace core
