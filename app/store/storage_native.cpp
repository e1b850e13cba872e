#include "app/store/storage_native.h"

#include <cstdlib>

namespace app {

namespace {

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

} // namespace

std::optional<std::filesystem::path> initializeStorage() {
#ifdef _WIN32
    return std::nullopt;
#else
    // LOCALAPPDATA, when set, is honoured on every platform; otherwise the
    // XDG data home is the natural place on Linux.
    if (nonEmptyEnv("LOCALAPPDATA") != nullptr) return std::nullopt;
    if (const char* xdg = nonEmptyEnv("XDG_DATA_HOME")) {
        return std::filesystem::path(xdg) / "RezivoZerazozu";
    }
    if (const char* home = nonEmptyEnv("HOME")) {
        return std::filesystem::path(home) / ".local" / "share" / "RezivoZerazozu";
    }
    return std::nullopt;
#endif
}

} // namespace app
