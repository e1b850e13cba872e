#include "app/store/crash_leftovers.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/store/file_lock.h"
#include "app/store/plain_files.h"
#include "app/store/record_generations.h"
#include "app/store/record_transaction.h"
#include "app/store/record_validation.h"
#include "app/store/root_entries.h"
#include "app/store/sync_files.h"
#include "core/log.h"
#include "core/text.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBackupTemporaryPrefix = ".quorrelantiva-";
// A save of a backup file takes seconds; a folder this old is no save's.
constexpr auto kBackupLeftoverAge = std::chrono::hours(1);

bool hexNamed(std::string_view name, std::string_view prefix) noexcept {
    return name.size() == prefix.size() + 32 && core::startsWith(name, prefix) &&
           core::isLowerHex(name.substr(prefix.size()));
}

// The plain files of a folder, or none when it holds anything else (a
// subfolder, a link): such a folder is not provably ours and stays.
std::optional<std::vector<fs::path>> onlyPlainFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!isPlainFile(*it)) return std::nullopt;
        files.push_back(it->path());
    }
    if (error) return std::nullopt;
    return files;
}

void removeFolderOfFiles(const fs::path& folder, const std::vector<fs::path>& files) {
    for (const fs::path& file : files) fs::remove(file);
    fs::remove(folder);
}

// "declaracao-" + year + ".dpapi", with its ".pending" or ".previous" copy:
// the protected declaration drafts at the root, replaced under the folder's
// section as the records are.
bool isDraftFileName(std::string_view name) noexcept {
    constexpr std::string_view front = "declaracao-";
    constexpr std::string_view back = ".dpapi";
    for (const std::string_view copy : {"", ".pending", ".previous"}) {
        if (!core::endsWith(name, copy)) continue;
        const std::string_view file = name.substr(0, name.size() - copy.size());
        if (file.size() == front.size() + 4 + back.size() && core::startsWith(file, front) && core::endsWith(file, back) &&
            std::all_of(file.begin() + front.size(), file.begin() + front.size() + 4,
                        [](char c) { return c >= '0' && c <= '9'; })) {
            return true;
        }
    }
    return false;
}

// Names of the files the store itself replaces in a data folder: its hidden
// state files, the records, the sync files, the device links and the
// protected drafts.
bool isStoreFileName(std::string_view name) noexcept {
    return (!name.empty() && name.front() == '.') || isRecordFileName(name) ||
           sync_files::isJournaledStateName(name) || name == sync_files::kLinksFile || isDraftFileName(name);
}

// The temporary of a replacement the store made: another program's
// "<name>.<hex>.tmp" beside the records is the user's and stays.
bool isStoreTemporary(std::string_view name) noexcept {
    if (!isReplacementTemporary(name)) return false;
    return isStoreFileName(name.substr(0, name.size() - (1 + 32 + std::string_view(".tmp").size())));
}

void removeTemporaries(const std::vector<fs::path>& entries) {
    std::error_code error;
    std::vector<fs::path> found;
    for (const fs::path& entry : entries) {
        if (isStoreTemporary(entry.filename().string()) && isPlainFile(entry)) found.push_back(entry);
    }
    for (const fs::path& file : found) fs::remove(file, error);
}

} // namespace

bool isReplacementTemporary(std::string_view name) noexcept {
    constexpr std::string_view suffix = ".tmp";
    constexpr std::size_t tail = 1 + 32 + suffix.size();
    if (name.size() <= tail || !core::endsWith(name, suffix)) return false;
    const std::string_view marked = name.substr(name.size() - tail, 33);
    return marked[0] == '.' && core::isLowerHex(marked.substr(1));
}

void removeCrashLeftovers(const RecordFolder& folder, const std::vector<fs::path>& rootEntries) {
    const fs::path& root = folder.root();
    std::error_code missing;
    if (!fs::is_directory(root, missing)) return;
    const fs::path active = folder.directory();
    clearUnfinishedStamp(active);
    removeTransactionLeftovers(root, rootEntries);
    removeTemporaries(rootEntries);
    if (active != root) removeTemporaries(nonRecordEntries(active));

    std::vector<fs::path> unfinished;
    for (const fs::path& path : rootEntries) {
        if (!RecordFolder::isGenerationName(path.filename().string()) || path == active) continue;
        std::error_code emptyError;
        const bool empty = fs::is_empty(path, emptyError) && !emptyError;
        if (isPlainFolder(path) && (isPlainFile(path / kUnfinishedGenerationStamp) || empty)) {
            unfinished.push_back(path); // an empty one was cut off before its stamp
        }
    }
    for (const fs::path& generation : unfinished) {
        try {
            if (const auto files = onlyPlainFiles(generation)) removeFolderOfFiles(generation, *files);
        } catch (...) {
            core::logCaught("tolvek.store", "removing a generation that was never finished");
        }
    }
}

void removeBackupLeftovers(const fs::path& folder) noexcept {
    try {
        const auto oldest = fs::file_time_type::clock::now() - kBackupLeftoverAge;
        std::error_code error;
        std::vector<fs::path> leftovers;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const fs::path path = it->path();
            if (!hexNamed(path.filename().string(), kBackupTemporaryPrefix) || !isPlainFolder(path)) continue;
            std::error_code timeError;
            const auto written = fs::last_write_time(path, timeError);
            if (!timeError && written < oldest) leftovers.push_back(path);
        }
        for (const fs::path& path : leftovers) {
            const auto files = onlyPlainFiles(path);
            if (files && files->size() <= 1) removeFolderOfFiles(path, *files);
        }
    } catch (...) {
        core::logCaught("tolvek.store", "removing the leftovers of interrupted backup saves");
    }
}

} // namespace app
