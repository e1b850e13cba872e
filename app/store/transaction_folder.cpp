/*
 * Names new work folders, identifies plain files by inode and reads records, refusing invalid
 * UTF-8.
 */
#include "app/store/transaction_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "app/store/plain_files.h"
#include "app/store/record_folder.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace fs = std::filesystem;

std::string newTransactionFolderName() { return std::string(kTransactionPrefix) + RecordFolder::newId(); }

std::optional<std::uint64_t> plainFileId(const fs::path& path) noexcept {
#ifndef _WIN32
    struct stat status {};
    // lstat does not follow symbolic links, so one gets no id even when it points to a regular
    // file.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_ino);
#else
    (void)path;
    // Without an id sharedFile returns 0, so relink indexes the record as sharing no file.
    return std::nullopt;
#endif
}

std::string readTransactionRecord(const fs::path& path, const std::string& name) {
    std::string text = readRecordFile(path);
    if (!core::isValidUtf8(text)) throw core::FormatException("Invalid UTF-8 text in record " + name);
    return text;
}

} // namespace app
