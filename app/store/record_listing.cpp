#include "app/store/record_listing.h"

#include <system_error>

#include "app/store/plain_files.h"
#include "app/store/record_validation.h"
#include "core/errors.h"
#include "core/parallel_indexes.h"
#include "core/text.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Below this many files per thread, starting threads costs more than it saves.
constexpr std::size_t minimumFilesPerThread = 256;

} // namespace

std::string_view recordKindOf(std::string_view name) noexcept {
    const std::size_t dash = name.find('-');
    return dash == std::string_view::npos ? name : name.substr(0, dash + 1);
}

std::shared_ptr<const RecordListing> RecordListing::take(const fs::path& folder) {
    auto listing = std::make_shared<RecordListing>();
    std::error_code error;
    if (!fs::is_directory(folder, error)) return listing;
    try {
        for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
            std::string name = item.path().filename().string();
            // The same files the record readers take: plain files under a
            // record's name, bounded in size; a link is never a record.
            if (!isRecordFileName(name) || !isRecordEntry(item)) continue;
            listing->byKind_[std::string(recordKindOf(name))].push_back(listing->files_.size());
            listing->files_.push_back(File{std::move(name), {}, true});
        }
        // Read after the listing, on a few threads: a big book is tens of
        // thousands of small files.
        core::forEachIndex(listing->files_.size(), minimumFilesPerThread, [&](std::size_t i) {
            File& file = listing->files_[i];
            file.text = readRecordFile(folder / file.name);
        });
    } catch (const fs::filesystem_error& e) {
        throw core::FileSystemException(e.what(), e.path1().string(), e.code().message());
    }
    return listing;
}

std::vector<const RecordListing::File*> RecordListing::files(std::string_view prefix) const {
    std::vector<const File*> found;
    if (prefix.find('-') == std::string_view::npos) {
        for (const File& file : files_) {
            if (core::startsWith(file.name, prefix)) found.push_back(&file);
        }
        return found;
    }
    const auto bucket = byKind_.find(std::string(recordKindOf(prefix)));
    if (bucket == byKind_.end()) return found;
    found.reserve(bucket->second.size());
    for (std::size_t index : bucket->second) {
        const File& file = files_[index];
        if (core::startsWith(file.name, prefix)) found.push_back(&file);
    }
    return found;
}

std::vector<std::pair<std::string, core::Json>> RecordListing::records(std::string_view prefix) const {
    std::vector<std::pair<std::string, core::Json>> records;
    for (const File* file : files(prefix)) records.emplace_back(file->name, core::parseObject(file->text));
    return records;
}

std::vector<const RecordListing::File*> RecordListing::backupFiles() const {
    std::vector<const File*> found;
    found.reserve(files_.size());
    for (const File& file : files_) {
        if (file.backupRecord) found.push_back(&file);
    }
    return found;
}

} // namespace app
