// Journaled object files of the sync state.
#include "app/store/sync_journal.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "app/store/file_lock.h"
#include "app/store/plain_files.h"
#include "app/store/record_folder.h"
#include "app/store/record_folder_batch.h"
#include "app/store/sync_state_names.h"
#include "core/errors.h"
#include "core/text.h"

namespace app::sync_files {

namespace fs = std::filesystem;

namespace {

// A journal is folded once it is larger than its file, and never below this.
constexpr std::uintmax_t kMinimumFold = 64 * 1024;

} // namespace

// What one process knows of one journaled file: the object, the file it was
// read from and how far the journal has been applied.
struct JournalCache {
    bool loaded = false;
    std::optional<FileStamp> base;
    std::uint64_t journalNode = 0;
    std::uintmax_t applied = 0;
    JournaledObject value;
};

namespace {

std::mutex cacheMutex;

// Nodes of a map keep their place, so an entry may be used after the lock is
// let go: the folder's exclusive section keeps other callers off it.
JournalCache& cacheOf(const fs::path& path) {
    static std::map<std::string, JournalCache> caches;
    std::lock_guard lock(cacheMutex);
    return caches[path.string()];
}

#ifndef _WIN32
std::string readFrom(const fs::path& path, std::uintmax_t offset, std::uintmax_t end) {
    const int fd = openPlainFile(path, O_RDONLY);
    std::string text(static_cast<std::size_t>(end - offset), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string reason = std::strerror(errno);
            ::close(fd);
            throw core::FileSystemException("Cannot read file", path.string(), reason);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    return text;
}
#else
std::string readFrom(const fs::path& path, std::uintmax_t offset, std::uintmax_t end) {
    const std::string whole = readPlainFile(path);
    if (offset >= whole.size()) return {};
    return whole.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(end - offset));
}
#endif

// Applies the complete lines of a journal piece; returns how many bytes they
// took. A line that does not decode is where a crash cut the journal: it and
// what follows are left out.
std::size_t applyLines(JournaledObject& object, std::string_view text) {
    std::size_t used = 0;
    while (used < text.size()) {
        const std::size_t end = text.find('\n', used);
        if (end == std::string_view::npos) break;
        try {
            core::Json line = core::parseJson(text.substr(used, end - used));
            if (!line.is_array() || line.size() != 2 || !line[0].is_string()) break;
            object.set(line[0].get<std::string>(), std::move(line[1]));
        } catch (const core::Error&) {
            break;
        } catch (const core::Json::exception&) {
            break;
        }
        used = end + 1;
    }
    return used;
}

JournalCache& refreshed(const fs::path& folder, const std::string& name) {
    const fs::path path = folder / name;
    const fs::path journal = folder / journalName(name);
    JournalCache& cache = cacheOf(path);
    const std::optional<FileStamp> base = stampOf(path);
    const std::optional<FileStamp> log = stampOf(journal);
    const bool journalReplaced =
        log ? (cache.applied > 0 && (log->node != cache.journalNode || log->size < cache.applied)) : cache.applied > 0;
    if (!cache.loaded || cache.base != base || journalReplaced) {
        cache.value = JournaledObject();
        if (base) {
            const core::Json stored = core::parseObject(RecordFolder::readText(path));
            for (const auto& item : stored.items()) cache.value.set(item.key(), item.value());
        }
        cache.base = base;
        cache.applied = 0;
        cache.loaded = true;
    }
    if (log && log->size > cache.applied) {
        const std::string tail = readFrom(journal, cache.applied, log->size);
        cache.applied += applyLines(cache.value, tail);
        cache.journalNode = log->node;
    }
    return cache;
}

#ifndef _WIN32
void append(const fs::path& path, std::uintmax_t at, std::string_view text, Flush flush, std::uint64_t& node) {
    // A link or a pipe under the journal's name is refused, never written
    // through or waited on.
    // Readable by the owner only, as the file it belongs to.
    const int fd = openPlainFile(path, O_WRONLY | O_CREAT, 0600);
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    const bool created = ok && info.st_size == 0 && at == 0;
    // Whatever lies past the applied lines is a torn line: writing over it
    // keeps the next line whole.
    if (ok && static_cast<std::uintmax_t>(info.st_size) != at) ok = ::ftruncate(fd, static_cast<off_t>(at)) == 0;
    std::size_t written = 0;
    while (ok && written < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + written, text.size() - written, static_cast<off_t>(at + written));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += static_cast<std::size_t>(n);
    }
    ok = ok && (flush == Flush::later || ::fdatasync(fd) == 0);
    const int reason = errno;
    ::close(fd);
    if (!ok) throw core::FileSystemException("Cannot write file", path.string(), std::strerror(reason));
    node = static_cast<std::uint64_t>(info.st_ino);
    if (created && flush == Flush::now) syncFolder(path.parent_path());
}
#else
void append(const fs::path& path, std::uintmax_t at, std::string_view text, Flush, std::uint64_t& node) {
    std::error_code error;
    if (fs::exists(path, error) && fs::file_size(path, error) != at) fs::resize_file(path, at, error);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) throw core::FileSystemException("Cannot write file", path.string(), "write failed");
    node = 0;
}
#endif

} // namespace

#ifndef _WIN32
namespace {

FileStamp stampFrom(const struct stat& info) {
    return FileStamp{static_cast<std::uintmax_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                     static_cast<std::uint64_t>(info.st_ino) ^ (static_cast<std::uint64_t>(info.st_ctim.tv_nsec) << 20),
                     static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace
#endif

std::optional<FileStamp> stampOf(const fs::path& path) {
#ifndef _WIN32
    // The entry itself: a link is stamped as a link, and refused when read.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return stampFrom(info);
#else
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) return std::nullopt;
    const auto time = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    return FileStamp{size, static_cast<std::int64_t>(time.time_since_epoch().count()), 0, 0};
#endif
}

FolderStamps::FolderStamps(fs::path folder) : folder_(std::move(folder)) {
#ifndef _WIN32
    descriptor_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
}

FolderStamps::~FolderStamps() {
#ifndef _WIN32
    if (descriptor_ >= 0) ::close(descriptor_);
#endif
}

std::optional<FileStamp> FolderStamps::of(const std::string& name) const {
#ifndef _WIN32
    if (descriptor_ >= 0) {
        struct stat info {};
        if (::fstatat(descriptor_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        return stampFrom(info);
    }
#endif
    return stampOf(folder_ / name);
}

std::string journalName(const std::string& name) { return name + kJournalSuffix; }

std::optional<std::string> journalTarget(std::string_view name) {
    if (!core::endsWith(name, kJournalSuffix) || name.size() == std::string_view(kJournalSuffix).size()) {
        return std::nullopt;
    }
    return std::string(name.substr(0, name.size() - std::string_view(kJournalSuffix).size()));
}

const core::Json* JournaledObject::find(const std::string& key) const {
    auto found = members_.find(key);
    return found == members_.end() ? nullptr : &found->second;
}

void JournaledObject::set(const std::string& key, core::Json value) {
    auto [place, added] = members_.try_emplace(key);
    if (added) order_.push_back(key);
    place->second = std::move(value);
}

core::Json JournaledObject::toJson() const {
    core::Json object = core::Json::object();
    object.get_ref<core::Json::object_t&>().reserve(order_.size());
    for (const std::string& key : order_) object[key] = members_.at(key);
    return object;
}

const JournaledObject& readJournaled(const fs::path& folder, const std::string& name) {
    return refreshed(folder, name).value;
}

void writeMembers(const fs::path& folder, const std::string& name, const std::vector<MemberChange>& changes,
                  Flush flush) {
    if (changes.empty()) return;
    JournalCache& cache = refreshed(folder, name);
    std::string text;
    for (const auto& [key, value] : changes) {
        text += core::compactJson(core::Json::array({key, value}));
        text += '\n';
    }
    append(folder / journalName(name), cache.applied, text, flush, cache.journalNode);
    for (const auto& [key, value] : changes) cache.value.set(key, value);
    cache.applied += text.size();
    if (cache.applied > std::max(kMinimumFold, cache.base ? cache.base->size : 0)) foldJournal(folder, name);
}

void foldJournal(const fs::path& folder, const std::string& name) {
    JournalCache& cache = refreshed(folder, name);
    const fs::path journal = folder / journalName(name);
    std::error_code error;
    if (cache.applied == 0 && !fs::exists(journal, error)) return;
    // The file first: a crash before the journal is gone replays lines the
    // file already holds, which changes nothing.
    DurableBatch batch;
    batch.putOwnerOnly(folder / name, core::compactJson(cache.value.toJson()));
    batch.commit();
    fs::remove(journal, error);
    if (error) throw core::FileSystemException("Cannot remove file", journal.string(), error.message());
    cache.base = stampOf(folder / name);
    cache.applied = 0;
    cache.journalNode = 0;
}

void moveJournaled(const fs::path& folder, const std::string& from, const std::string& to) {
    // Only plain files are moved: a link or a pipe under an old name is
    // never followed, read or given new permissions.
    auto plain = [&](const std::string& name) {
        std::error_code ignored;
        return fs::symlink_status(folder / name, ignored).type() == fs::file_type::regular;
    };
    if (!plain(from) && !plain(journalName(from))) return;
    std::error_code error;
    if (!stampOf(folder / to) && !stampOf(folder / journalName(to))) {
        // Nothing under the new name yet: the old files become it whole.
        // The journal goes first: after a crash between the two renames the
        // old file is merged under the newer lines on the next call.
        for (const auto& [source, target] : {std::pair{journalName(from), journalName(to)}, std::pair{from, to}}) {
            if (!plain(source)) continue;
            fs::rename(folder / source, folder / target, error);
            if (error) {
                throw core::FileSystemException("Cannot rename file", (folder / source).string(), error.message());
            }
            fs::permissions(folder / target, fs::perms::owner_read | fs::perms::owner_write, error);
        }
        syncFolder(folder);
        return;
    }
    // Both names hold members: what only the old one knows joins the new
    // one, flushed before the old files go.
    const core::Json old = readJournaled(folder, from).toJson();
    MemberEdit edit(folder, to);
    for (const auto& item : old.items()) {
        if (edit.find(item.key()) == nullptr) edit.set(item.key(), item.value());
    }
    edit.write(Flush::now);
    for (const std::string& source : {journalName(from), from}) {
        if (!plain(source)) continue;
        fs::remove(folder / source, error);
        if (error) throw core::FileSystemException("Cannot remove file", (folder / source).string(), error.message());
    }
    syncFolder(folder);
}

MemberEdit::MemberEdit(fs::path folder, std::string name)
    : folder_(std::move(folder)), name_(std::move(name)), stored_(&readJournaled(folder_, name_)) {}

const core::Json* MemberEdit::find(const std::string& key) const {
    auto found = changed_.find(key);
    if (found != changed_.end()) return &changes_[found->second].second;
    return stored_->find(key);
}

void MemberEdit::set(const std::string& key, core::Json value) {
    auto [place, added] = changed_.try_emplace(key, changes_.size());
    if (added) changes_.emplace_back(key, std::move(value));
    else changes_[place->second].second = std::move(value);
}

std::optional<core::Json> MemberEdit::change(const std::string& key) const {
    auto found = changed_.find(key);
    if (found == changed_.end()) return std::nullopt;
    return changes_[found->second].second;
}

void MemberEdit::restore(const std::string& key, std::optional<core::Json> change) {
    if (change) {
        set(key, std::move(*change));
        return;
    }
    auto found = changed_.find(key);
    if (found == changed_.end()) return;
    const std::size_t at = found->second;
    changes_.erase(changes_.begin() + static_cast<std::ptrdiff_t>(at));
    changed_.erase(found);
    for (auto& [name, index] : changed_) {
        if (index > at) --index;
    }
}

void MemberEdit::write(Flush flush) {
    if (changes_.empty()) return;
    writeMembers(folder_, name_, changes_, flush);
    changes_.clear();
    changed_.clear();
    stored_ = &readJournaled(folder_, name_);
}

} // namespace app::sync_files
