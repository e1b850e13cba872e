/*
 * Reads, replaces and marks as deleted the JSON record files of a data folder, which lie in the
 * root or in the generation folder its marker names. A Section gives one thread the root: first a
 * ticket in a queue inside the process, then a file lock, then the finishing of any interrupted
 * change. Reads come from disk or from an attached listing, and replacements go through
 * DurableBatch. Queues and change counts are shared under one mutex, while the list of sections
 * held belongs to each thread.
 */
#include "app/store/record_folder.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>


#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/plain_files.h"
#include "app/store/record_file_refusal.h"
#include "app/store/record_folder_batch.h"
#include "app/store/record_folder_changes.h"
#include "app/store/record_intent.h"
#include "app/store/record_validation.h"
#include "app/store/storage_native.h"
#include "core/civil_time.h"
#include "core/errors.h"
#include "core/parallel_indexes.h"
#include "core/text.h"
#include "core/log.h"

namespace app {

namespace fs = std::filesystem;

namespace {

const char* const kMarkerName = ".active-generation";
const char* const kLockName = "lancamentos.lock";

core::FileSystemException fileSystemError(const fs::filesystem_error& e) {
    return core::FileSystemException(e.what(), e.path1().string(), e.code().message());
}

// Below this many files per thread, starting threads costs more than it saves.
constexpr std::size_t minimumFilesPerThreadRecordFolder = 256;

// The chain of one root folder: tickets are served in the order taken.
struct SectionQueue {
    // A thread takes nextTicket and waits until serving equals it. With tickets 0, 1 and 2 taken
    // and serving at 1, ticket 0 has left, 1 is inside and 2 waits.
    std::uint64_t nextTicket = 0;
    std::uint64_t serving = 0;
    std::condition_variable turn;
};

std::mutex queuesMutex;
std::map<std::string, std::shared_ptr<SectionQueue>> queues; // only while pending
thread_local std::vector<std::string> keysHeldByThread;
// Sections of each root that replaced a file, for changeMark; guarded by
// queuesMutex and kept for the life of the process (one per folder used).
std::map<std::string, std::uint64_t> changeCounts;

std::string sectionKey(const fs::path& root) {
    fs::path absolute = fs::absolute(root).lexically_normal();
    // A trailing separator leaves an empty last component: "/data/books/" becomes "/data/books",
    // so both spellings share one queue and one change count.
    if (absolute.filename().empty() && absolute.has_parent_path() && absolute != absolute.root_path()) {
        absolute = absolute.parent_path();
    }
    return absolute.string();
}

// To be called once for each ticket taken: a missing call leaves later tickets waiting forever,
// and an extra one lets two threads in.
void leaveQueue(const std::string& key) {
    std::lock_guard lock(queuesMutex);
    auto found = queues.find(key);
    if (found == queues.end()) return;
    SectionQueue& queue = *found->second;
    ++queue.serving;
    // Equal counters mean that nobody holds or awaits a ticket. Tickets are taken under the same
    // mutex, so none can appear between this test and the erase.
    if (queue.serving == queue.nextTicket) {
        queues.erase(found);
    } else {
        // Every waiter has to wake, since each knows only its own ticket; waking a single one
        // could pick a thread whose turn it is not.
        queue.turn.notify_all();
    }
}

} // namespace

RecordFolder::Section::Section(const fs::path& root) : key_(sectionKey(root)) {
    // A second entry would wait for a ticket that only this same thread could release. It is
    // refused before a ticket is taken, so there is nothing to undo.
    if (std::find(keysHeldByThread.begin(), keysHeldByThread.end(), key_) != keysHeldByThread.end()) {
        throw core::StateError("The exclusive section of " + key_ + " was entered again from inside itself");
    }
    {
        std::unique_lock lock(queuesMutex);
        std::shared_ptr<SectionQueue>& slot = queues[key_];
        if (!slot) slot = std::make_shared<SectionQueue>();
        std::shared_ptr<SectionQueue> queue = slot;
        const std::uint64_t ticket = queue->nextTicket++;
        // The wait gives up the mutex, so sections of other roots go on meanwhile.
        queue->turn.wait(lock, [&] { return queue->serving == ticket; });
    }
    try {
        // The books and the link keys are the owner's alone.
        if (fs::create_directories(root)) fs::permissions(root, fs::perms::owner_all);
        // The lock file lies inside the root, so the folder has to exist first. The ticket keeps
        // out this process's other threads, and the file lock other processes.
        lock_ = FileLock::acquire(root / kLockName);
    } catch (const fs::filesystem_error& e) {
        // A constructor that throws gets no destructor call, so each failure from here on has to
        // give the ticket back itself.
        leaveQueue(key_);
        throw fileSystemError(e);
    } catch (...) {
        core::logCaught("tolvek.store", "taking the lock of a data folder");
        leaveQueue(key_);
        throw;
    }
    // Recorded before the recovery below, so that an attempt to enter this root again from there
    // is refused instead of waiting forever.
    keysHeldByThread.push_back(key_);
    // Taken before the recovery, so that renames the recovery begins on this thread also count as
    // a change.
    renamesAtStart_ = DurableBatch::renamesBegunOnThisThread();
    // A change of several records lives only inside a section: an intent
    // found here was cut short (a crash, another process killed), and is
    // finished before anyone reads or writes the records.
    try {
        record_intent::recover(root, [&root] { return RecordFolder(root).directory(); });
    } catch (...) {
        core::logCaught("tolvek.store", "finishing a change of several records cut short");
        lock_.release();
        keysHeldByThread.pop_back();
        leaveQueue(key_);
        throw;
    }
}

RecordFolder::Section::~Section() {
    if (DurableBatch::renamesBegunOnThisThread() != renamesAtStart_) {
        // Counted while the lock is still held: a mark taken after the
        // section sees it.
        std::lock_guard lock(queuesMutex);
        ++changeCounts[key_];
    }
    // The file lock goes before the ticket, so that the next thread in the queue does not find it
    // still held by this one.
    lock_.release();
    // Searched for rather than popped, because a thread holding sections of several roots may end
    // them in any order.
    auto held = std::find(keysHeldByThread.begin(), keysHeldByThread.end(), key_);
    if (held != keysHeldByThread.end()) keysHeldByThread.erase(held);
    leaveQueue(key_);
}

RecordFolder::RecordFolder(fs::path root, FileSystem& files) : root_(std::move(root)), files_(&files) {}

// No marker means the records lie in the root itself. A marker that cannot be examined is refused
// along with links and folders, rather than falling back to the root and showing other records.
fs::path RecordFolder::directory() const {
    const fs::path marker = root_ / kMarkerName;
    std::error_code error;
    const fs::file_type markerType = fs::symlink_status(marker, error).type();
    if (markerType == fs::file_type::not_found) return root_;
    if (markerType != fs::file_type::regular) throw Refusal("Geração de dados inválida.");
    const std::string name = readText(marker);
    // The text is compared as read, without trimming: a line break after the name makes it too
    // long and the marker is refused.
    if (!isGenerationName(name)) throw Refusal("Geração de dados inválida.");
    // A generation that is a link would move the whole books outside the root.
    const fs::path generation = root_ / name;
    if (!isPlainFolder(generation)) throw Refusal("Geração de dados ausente.");
    return generation;
}

// Meant for comparison only: this process's count of changing sections, the folder in use, then
// the watcher's position or else the folder's time. Three changes and position 17 give
// "3|/data/books|n17". The folder is part of it, so switching generations changes the mark too.
std::string RecordFolder::changeMark() const {
    std::uint64_t count = 0;
    {
        const std::string key = sectionKey(root_);
        std::lock_guard lock(queuesMutex);
        const auto found = changeCounts.find(key);
        if (found != changeCounts.end()) count = found->second;
    }
    std::string mark = std::to_string(count);
    fs::path folder;
    try {
        folder = directory();
    } catch (const std::exception&) {
        // A bad marker is the reader's failure to report, not the mark's.
        return mark.append("|?");
    }
    mark.append(1, '|').append(folder.string()).append(1, '|');
    if (const std::optional<std::uint64_t> position = folder_changes::position(folder)) {
        return mark.append(1, 'n').append(std::to_string(*position));
    }
    // Unwatched: another process's write shows in the folder's time.
    std::error_code error;
    const auto modified = fs::last_write_time(folder, error);
    mark.append(error ? std::string("?") : std::to_string(modified.time_since_epoch().count()));
    return mark;
}

// The marker is looked at on each call, so a path kept across activateGeneration still points into
// the earlier generation.
fs::path RecordFolder::file(std::string_view name) const {
    return directory() / fs::path(std::string(name));
}

std::string RecordFolder::readText(const fs::path& path) { return readPlainFile(path); }

core::Json RecordFolder::readRecord(const fs::path& path) {
    return core::parseObject(readRecordFile(path));
}

// The listing serves readRecords and forEachText only; file, markDeleted and changeMark on the
// returned object still go to the disk.
RecordFolder RecordFolder::readingFrom(std::shared_ptr<const RecordListing> listing) const {
    RecordFolder reading(root_, *files_);
    reading.listing_ = std::move(listing);
    return reading;
}

std::vector<RecordFolder::Record> RecordFolder::readRecords(std::string_view prefix) const {
    if (listing_) return listing_->records(prefix);
    std::vector<Record> records;
    forEachText(prefix, [&](const std::string& name, std::string_view text) {
        // forEachText wraps the visit in inRecordFile as well; the refusal made here already names
        // the file, so it passes through the outer one unchanged.
        records.emplace_back(name, inRecordFile(name, [&] { return core::parseObject(text); }));
    });
    return records;
}

void RecordFolder::forEachText(std::string_view prefix,
                               const std::function<void(const std::string&, std::string_view)>& visit) const {
    if (listing_) {
        for (const RecordListing::File* file : listing_->files(prefix)) {
            inRecordFile(file->name, [&] { visit(file->name, file->text); });
        }
        return;
    }
    const fs::path folder = directory();
    std::error_code error;
    // A folder that is absent or cannot be examined counts as having no records: nothing is
    // visited and nothing is thrown.
    if (!fs::is_directory(folder, error)) return;
    std::vector<std::string> names;
    try {
        for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
            std::string name = item.path().filename().string();
            // The name is tested before the entry, so that a link under some unrelated name does
            // not reach the log.
            if (!core::startsWith(name, prefix) || !isRecordFileName(name)) continue;
            if (!isRecordEntry(item)) continue;
            names.push_back(std::move(name));
        }
    } catch (const fs::filesystem_error& e) {
        throw fileSystemError(e);
    }
    // Read on a few threads, then visited in order: a file that cannot be
    // read fails the visit when its turn comes, as a loop in order would.
    std::vector<std::string> texts(names.size());
    // Each index writes only its own text and failure, so the threads need no lock. The exceptions
    // are kept here and thrown again on the calling thread.
    std::vector<std::exception_ptr> failures(names.size());
    core::forEachIndex(names.size(), minimumFilesPerThreadRecordFolder, [&](std::size_t i) {
        try {
            texts[i] = readRecordFile(folder / names[i]);
        } catch (const fs::filesystem_error& e) {
            failures[i] = std::make_exception_ptr(fileSystemError(e));
        } catch (...) {
            failures[i] = std::current_exception();
        }
    });
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Files earlier in the order have been visited by now, so a visitor may have done part of
        // its work when this throws.
        if (failures[i]) std::rethrow_exception(failures[i]);
        inRecordFile(names[i], [&] { visit(names[i], texts[i]); });
        // Swapping with an empty string gives the memory back at once, where clear() may keep it;
        // a large folder's texts are thus let go one by one.
        std::string().swap(texts[i]);
    }
}

void RecordFolder::write(const std::string& name, const core::Json& record) const {
    // The folder is looked up inside the exclusive step, so the record goes to the generation in
    // use at that moment and not to one seen before waiting.
    exclusive([&] { replaceFile(directory(), name, core::compactJson(record), *files_); });
}

// Enters no section itself: write wraps it in exclusive, while markDeleted and activateGeneration
// leave that to their callers.
void RecordFolder::replaceFile(const fs::path& folder, const std::string& name, std::string_view text,
                               FileSystem& files) {
    replaceBytes(folder / name, text, files);
}

void RecordFolder::replaceBytes(const fs::path& path, const core::Bytes& bytes, FileSystem& files) {
    replaceBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), files);
}

void RecordFolder::replaceBytes(const fs::path& path, std::string_view bytes, FileSystem& files) {
    DurableBatch batch(files);
    batch.put(path, std::string(bytes));
    batch.commit();
}

std::string RecordFolder::newId() {
    return core::newRandomId();
}

// Gives a revision above the record's present one even when the clock has gone back. At time 1000,
// a record at 900 gets 1000, one at 1000 gets 1001 and one at 5000 gets 5001. No record, or one
// without a revision, counts as 0.
std::int64_t RecordFolder::newRevision(const core::Json* record) {
    const std::int64_t now = core::DateTime::nowUtc().microsecondsSinceEpoch();
    const std::int64_t present = record != nullptr ? core::intAt(*record, "wifiRevision").value_or(0) : 0;
    if (present < now) return now;
    // Adding one to the largest value would overflow, so the change is refused instead.
    if (present == std::numeric_limits<std::int64_t>::max()) {
        throw core::StateError("Record revision cannot grow any further");
    }
    return present + 1;
}

// The file stays, with its other fields, as a record marked deleted under a new revision. Returns
// the text written, or none when there was no plain file or it was already marked; in that case
// nothing is written and the revision stays.
std::optional<std::string> RecordFolder::markDeleted(const std::string& name) const {
    const fs::path folder = directory();
    const fs::path path = folder / name;
    if (!isPlainFile(path)) return std::nullopt;
    core::Json record = readRecord(path);
    if (isDeleted(record)) return std::nullopt;
    core::setKeepingPlace(record, "wifiRevision", newRevision(&record));
    core::setKeepingPlace(record, "wifiDeleted", true);
    std::string text = core::compactJson(record);
    replaceFile(folder, name, text, *files_);
    return text;
}

bool RecordFolder::isGenerationName(std::string_view name) noexcept {
    constexpr std::string_view prefix = ".restore-";
    // Exactly 41 characters: the 9 of the prefix and 32 lowercase hex digits. No separator or ".."
    // can pass, so the name joined to the root stays directly under it.
    return name.size() == prefix.size() + 32 && core::startsWith(name, prefix) &&
           core::isLowerHex(name.substr(prefix.size()));
}

// The marker is written in the root, not in directory(), and replacing it switches all later
// lookups. The name is not checked here: directory() refuses a malformed one or a missing folder,
// so the generation has to be in place first.
void RecordFolder::activateGeneration(const std::string& generation) const {
    replaceFile(root_, kMarkerName, generation, *files_);
}

bool RecordFolder::isDeleted(const core::Json& record) noexcept {
    // Only a value equal to true marks a record; an absent one compares unequal and leaves it
    // live.
    return core::boolAt(record, "wifiDeleted") == true;
}

} // namespace app
