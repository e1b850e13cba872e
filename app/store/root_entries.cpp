/*
 * Filters one listing of a folder down to the names isRecordFileName rejects, judging by name
 * alone and without descending into subfolders.
 */
#include "app/store/root_entries.h"

#include <string>
#include <system_error>

#include "app/store/plain_files.h"
#include "app/store/record_validation.h"

namespace app {

namespace fs = std::filesystem;

std::vector<fs::path> nonRecordEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code missing;
    // The error_code form keeps a missing folder from throwing; a path that is no folder also
    // gives an empty list.
    if (!fs::is_directory(folder, missing)) return entries;
#ifndef _WIN32
    forEachListed(folder, [&](std::string_view name, ListedType, std::uint64_t) {
        if (!isRecordFileName(name)) entries.push_back(folder / std::string(name));
    });
#else
    for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
        if (!isRecordFileName(item.path().filename().string())) entries.push_back(item.path());
    }
#endif
    return entries;
}

} // namespace app
