/*
 * Passes on the answer of core::defaultDataFolder unchanged; no folder is created here.
 */
#include "app/store/storage_native.h"

#include "core/data_folder.h"

namespace app {

std::optional<std::filesystem::path> initializeStorage() { return core::defaultDataFolder(); }

} // namespace app
