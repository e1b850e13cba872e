#include "app/store/record_listing.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <system_error>

#include "app/store/plain_files.h"
#include "app/store/record_file_refusal.h"
#include "app/store/record_validation.h"
#include "core/errors.h"
#include "core/parallel_indexes.h"
#include "core/text.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Below this many files per thread, starting threads costs more than it saves.
constexpr std::size_t minimumFilesPerThreadRecordListing = 256;
// Files of one reading group: the disk gets that many reads at once from
// each thread; far below the descriptor limit.
constexpr std::size_t filesPerGroup = 64;

} // namespace

std::string_view recordKindOf(std::string_view name) noexcept {
    const std::size_t dash = name.find('-');
    return dash == std::string_view::npos ? name : name.substr(0, dash + 1);
}

std::shared_ptr<const RecordListing> RecordListing::take(const fs::path& folder) {
    auto listing = std::make_shared<RecordListing>();
    std::error_code error;
    if (!fs::is_directory(folder, error)) return listing;
    // Each file's number on the disk, from the listing: reading in that
    // order follows the file system's own layout, which is what a cold cache
    // needs (thousands of small files read in name order are random reads).
    std::vector<std::uint64_t> inodes;
    const auto keep = [&](std::string name, std::uint64_t inode) {
        listing->byKind_[std::string(recordKindOf(name))].push_back(listing->files_.size());
        listing->files_.push_back(File{std::move(name), {}, true});
        inodes.push_back(inode);
    };
    try {
#ifndef _WIN32
        forEachListed(folder, [&](std::string_view name, ListedType type, std::uint64_t inode) {
            // The same files the record readers take: plain files under a
            // record's name, bounded in size; a link is never a record.
            if (!isRecordFileName(name)) return;
            if (type != ListedType::regular && !isRecordEntry(fs::directory_entry(folder / std::string(name)))) return;
            keep(std::string(name), inode);
        });
#else
        for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
            std::string name = item.path().filename().string();
            if (!isRecordFileName(name) || !isRecordEntry(item)) continue;
            keep(std::move(name), 0);
        }
#endif
        std::vector<std::size_t> order(listing->files_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return inodes[a] < inodes[b]; });
        // Read after the listing, on a few threads and in groups: a big
        // book is tens of thousands of small files.
        const std::size_t groups = (order.size() + filesPerGroup - 1) / filesPerGroup;
        core::forEachIndex(groups, minimumFilesPerThreadRecordListing / filesPerGroup, [&](std::size_t group) {
            const std::size_t begin = group * filesPerGroup;
            const std::size_t end = std::min(order.size(), begin + filesPerGroup);
            std::vector<fs::path> paths;
            paths.reserve(end - begin);
            for (std::size_t i = begin; i < end; ++i) paths.push_back(folder / listing->files_[order[i]].name);
            std::vector<std::string> texts = readPlainFiles(paths, recordFileLimit());
            for (std::size_t i = begin; i < end; ++i) listing->files_[order[i]].text = std::move(texts[i - begin]);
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
    for (const File* file : files(prefix)) {
        records.emplace_back(file->name, inRecordFile(file->name, [&] { return core::parseObject(file->text); }));
    }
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
