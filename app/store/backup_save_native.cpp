#include "app/store/backup_save_native.h"

#include <fstream>
#include <system_error>

#include "core/errors.h"

namespace app {

namespace fs = std::filesystem;

void saveBackupFile(const fs::path& path, const std::string& suggestedName, const core::Bytes& bytes) {
    const fs::path folder = path.parent_path().empty() ? fs::current_path() : path.parent_path();
    const fs::path temporary = folder / (".quorrelantiva-" + core::newRandomId());
    const fs::path file = temporary / fs::path(suggestedName).filename();
    auto cleanUp = [&] {
        std::error_code ignored;
        fs::remove(file, ignored);
        fs::remove(temporary, ignored);
    };
    try {
        fs::create_directory(temporary);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            if (!out) throw core::FileSystemException("Cannot write the backup file", file.string());
        }
        fs::rename(file, path);
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

} // namespace app
