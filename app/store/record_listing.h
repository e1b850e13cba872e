#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/json.h"

namespace app {

// One listing of a folder of records and the text of each JSON file in it,
// taken once and shared by every reader of one opening: each file is listed
// and read a single time however many kinds are read from it. Immutable once
// taken; safe to read from any thread.
class RecordListing {
public:
    struct File {
        std::string name;
        std::string text;
        bool backupRecord = false; // a record name on a plain file (not a link)
    };

    // Inside a section held by the caller. A missing folder lists nothing;
    // a folder that cannot be listed or a file that cannot be read throws
    // core::FileSystemException.
    static std::shared_ptr<const RecordListing> take(const std::filesystem::path& folder);

    // Every "<prefix>*.json" file, in listing order, parsed; one malformed
    // file fails the whole read with its decoder's error.
    std::vector<std::pair<std::string, core::Json>> records(std::string_view prefix) const;
    // The same files unparsed.
    std::vector<const File*> files(std::string_view prefix) const;
    // The files of the backup record set, in listing order.
    std::vector<const File*> backupFiles() const;

private:
    std::vector<File> files_;
    // Kind ("lancamento-", "empresa.json" …: the name up to its first "-") to
    // the positions of its files, in listing order.
    std::unordered_map<std::string, std::vector<std::size_t>> byKind_;
};

// The kind part of a record name by which listings are bucketed: up to and
// including the first "-", or the whole name when it has none.
std::string_view recordKindOf(std::string_view name) noexcept;

} // namespace app
