#include "app/store/sync_change_mark.h"

#include <chrono>

namespace app::sync_files {

namespace {

// Timestamps of a file system move in steps of the kernel's clock tick, and
// some only in seconds; two seconds cover both.
constexpr std::int64_t kSettledSeconds = 2;

std::int64_t nowInStampUnits() {
#ifndef _WIN32
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
#else
    return static_cast<std::int64_t>(std::filesystem::file_time_type::clock::now().time_since_epoch().count());
#endif
}

constexpr std::int64_t unitsPerSecond() {
#ifndef _WIN32
    return 1000000000;
#else
    return 10000000;
#endif
}

bool old(const std::optional<FileStamp>& stamp, std::int64_t now) {
    return !stamp || now - stamp->modified >= kSettledSeconds * unitsPerSecond();
}

} // namespace

ChangeMark changeMark(const std::filesystem::path& folder, const std::vector<std::string>& names) {
    ChangeMark mark;
    mark.folder = stampOf(folder);
    mark.files.reserve(names.size());
    for (const std::string& name : names) mark.files.push_back(stampOf(folder / name));
    return mark;
}

bool settled(const ChangeMark& mark) {
    const std::int64_t now = nowInStampUnits();
    if (!old(mark.folder, now)) return false;
    for (const std::optional<FileStamp>& stamp : mark.files) {
        if (!old(stamp, now)) return false;
    }
    return true;
}

} // namespace app::sync_files
