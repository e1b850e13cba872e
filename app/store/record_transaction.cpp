#include "app/store/record_transaction.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/i18n/refusal.h"
#include "app/store/backup_repository.h"
#include "app/store/plain_files.h"
#include "app/store/record_folder.h"
#include "app/store/record_intent.h"
#include "app/store/record_validation.h"
#include "app/store/transaction_ahead.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRunningLock = kTransactionRunningLock;

using FileIds = std::unordered_map<std::string, std::uint64_t>;

std::string readChecked(const fs::path& path, const std::string& name) { return readTransactionRecord(path, name); }

std::optional<std::uint64_t> idOf(const std::optional<FileIds>& ids, const std::string& name) {
    if (!ids) return std::nullopt;
    const auto found = ids->find(name);
    if (found == ids->end()) return std::nullopt;
    return found->second;
}

// The record files of a folder by name, each with its file id when the
// system gives one.
struct Listing {
    std::vector<std::string> records;
    std::vector<fs::path> others; // plain files of no record name
    std::optional<FileIds> ids;
};

void sortName(Listing& listing, const fs::path& folder, const std::string& name) {
    if (isRecordFileName(name)) {
        listing.records.push_back(name);
    } else {
        listing.others.push_back(folder / name);
    }
}

// `work`: the transaction's own folder, which holds nothing but files.
Listing listFolder(const fs::path& folder, bool work) {
    Listing listing;
    bool onlyFiles = true;
    listing.ids = plainFileIds(folder, &onlyFiles);
    if (listing.ids) {
        if (work && !onlyFiles) throw core::StateError("Unexpected entry in the transaction folder");
        for (const auto& item : *listing.ids) sortName(listing, folder, item.first);
        return listing;
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!isPlainFile(entry)) {
            // Nothing of the store's making is a folder or a link there.
            if (work) throw core::StateError("Unexpected entry in the transaction folder: " + name);
            continue;
        }
        sortName(listing, folder, name);
    }
    return listing;
}

[[noreturn]] void refuseChangedMeanwhile() {
    throw Refusal("Os dados mudaram durante a preparação. Tente restaurar novamente.");
}

} // namespace

RecordTransaction::RecordTransaction(const fs::path& root) : root_(root) {
    // The work left by the transaction before (its pruning, this one's
    // work folder) is done first.
    transaction_ahead::waitIdle();
    const RecordFolder main(root_);
    main.exclusive([&] {
        removeTransactionLeftovers(root_);
        const fs::path active = main.directory();
        if (std::optional<transaction_ahead::StartingWork> prepared = transaction_ahead::adoptSpare(root_, active)) {
            work_ = std::move(prepared->folder);
            running_ = std::move(prepared->running);
            starting_ = std::move(prepared->starting);
            linked_ = std::move(prepared->linked);
            return;
        }
        start(active);
    });
}

void RecordTransaction::start(const fs::path& active) {
    const RecordFolder main(root_);
    starting_ = BackupRepository(main).readBackupRecordsInSection();
    work_ = root_ / newTransactionFolderName();
    fs::create_directory(work_);
    try {
        link(active);
    } catch (...) {
        std::error_code ignored;
        running_.release();
        fs::remove_all(work_, ignored);
        throw;
    }
}

bool RecordTransaction::large() const noexcept { return starting_.size() >= transaction_ahead::threshold(); }

void RecordTransaction::link(const fs::path& active) {
    running_ = FileLock::acquire(work_ / kRunningLock);
    for (const auto& [name, text] : starting_) {
        std::error_code error;
        fs::create_hard_link(active / name, work_ / name, error);
        if (error) writeFileUnsynced(work_ / name, text);
    }
    // The links were made in this section, from the very files just read.
    const std::optional<FileIds> ids = plainFileIds(work_);
    const std::optional<FileIds> activeIds = plainFileIds(active);
    if (!ids || !activeIds) return;
    for (const auto& record : starting_) {
        const std::optional<std::uint64_t> id = idOf(ids, record.first);
        if (id && id == idOf(activeIds, record.first)) linked_.emplace(record.first, *id);
    }
}

RecordTransaction::~RecordTransaction() {
    if (work_.empty()) return;
    // Without file ids (nothing linked to tell) a kept folder could not be
    // told apart from the data.
    if (large() && running_.held() && !linked_.empty()) {
        // The links stay for the next operation: after a commit they are
        // the data's; what a refused one changed there is mended when the
        // next one starts.
        try {
            transaction_ahead::keepAsSpare(root_, {work_, std::move(running_), std::move(starting_), std::move(linked_)});
            return;
        } catch (...) {
            core::logCaught("tolvek.store", "keeping a transaction folder for the next one");
        }
    }
    running_.release();
    std::error_code error;
    fs::remove_all(work_, error);
    // A folder left behind goes at the next transaction or opening.
    if (error) core::logWarning("tolvek.store", "a transaction folder stays until the next opening");
}

void RecordTransaction::put(const std::string& name, std::string_view text) const {
    // A name is a file inside the work folder, never a path.
    if (!isRecordFileName(name)) throw core::ArgumentError("Not a record name", name);
    // Removed first: the file may be a link to a record of the data.
    fs::remove(work_ / name);
    writeFileUnsynced(work_ / name, text);
}

void RecordTransaction::commit(const std::function<void(record_intent::Step)>& observe) {
    const RecordFolder main(root_);
    main.exclusive([&] {
        const Listing work = listFolder(work_, true);
        std::unordered_map<std::string_view, std::string_view> startingText;
        startingText.reserve(starting_.size());
        for (const auto& [name, text] : starting_) startingText.emplace(name, text);

        // What the work changed: a file that is no longer the one linked at
        // the start is read and checked; the rest is the data's own.
        RecordSet changed;
        std::unordered_set<std::string_view> kept;
        std::unordered_set<std::string_view> inWork;
        std::vector<std::string> rewrittenAlike;
        for (const std::string& name : work.records) {
            inWork.insert(name);
            const auto link = linked_.find(name);
            if (link != linked_.end() && idOf(work.ids, name) == link->second) {
                kept.insert(link->first);
                continue;
            }
            std::string text = readChecked(work_ / name, name);
            const auto before = startingText.find(name);
            if (before == startingText.end() || before->second != text) {
                changed.emplace_back(name, std::move(text));
            } else {
                rewrittenAlike.push_back(name);
            }
        }
        verifyRecords(changed);
        std::vector<std::string> removed;
        for (const auto& record : starting_) {
            if (!inWork.count(record.first)) removed.push_back(record.first);
        }

        // The active folder must still hold the starting records. A record
        // linked into the work folder and still linked there is compared by
        // its file alone: the link keeps that file, so no other can take
        // its place under the same id.
        const fs::path active = main.directory();
        const Listing now = listFolder(active, false);
        if (now.records.size() != starting_.size()) refuseChangedMeanwhile();
        for (const std::string& name : now.records) {
            const auto before = startingText.find(name);
            if (before == startingText.end()) refuseChangedMeanwhile();
            const auto link = linked_.find(name);
            if (kept.count(name) && idOf(now.ids, name) == link->second) continue;
            if (readChecked(active / name, name) != before->second) refuseChangedMeanwhile();
        }

        for (const fs::path& other : work.others) {
            if (other.filename() != kRunningLock) fs::remove(other);
        }
        // In name order: the same change is carried out the same way.
        std::sort(changed.begin(), changed.end());
        std::vector<record_intent::Put> puts;
        puts.reserve(changed.size());
        for (const auto& record : changed) puts.push_back({record.first, work_ / record.first});
        record_intent::apply(root_, active, puts, removed, observe);
        takeCommitted(active, work.ids, std::move(changed), removed, rewrittenAlike);
    });
}

void RecordTransaction::takeCommitted(const fs::path& active, const std::optional<FileIds>& workIds, RecordSet changed,
                                      const std::vector<std::string>& removed,
                                      const std::vector<std::string>& rewrittenAlike) {
    // From here the work folder is a starting point for the next
    // transaction: its records and links are made those of the data now.
    for (const std::string& name : rewrittenAlike) linked_.erase(name);
    std::unordered_map<std::string, std::size_t> at;
    at.reserve(starting_.size());
    for (std::size_t i = 0; i < starting_.size(); ++i) at.emplace(starting_[i].first, i);
    for (auto& [name, text] : changed) {
        std::error_code error;
        const bool shared = fs::equivalent(work_ / name, active / name, error) && !error;
        linked_.erase(name);
        // The commit linked the work file itself into the data.
        if (const std::optional<std::uint64_t> id = idOf(workIds, name); shared && id) linked_.emplace(name, *id);
        const auto found = at.find(name);
        if (found != at.end()) {
            starting_[found->second].second = std::move(text);
        } else {
            at.emplace(name, starting_.size());
            starting_.emplace_back(name, std::move(text));
        }
    }
    if (removed.empty()) return;
    const std::unordered_set<std::string> gone(removed.begin(), removed.end());
    for (const std::string& name : removed) linked_.erase(name);
    starting_.erase(std::remove_if(starting_.begin(), starting_.end(),
                                   [&](const auto& record) { return gone.count(record.first) > 0; }),
                    starting_.end());
}

void removeTransactionLeftovers(const fs::path& root) noexcept {
    try {
        std::error_code error;
        std::vector<fs::path> leftovers;
        for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
            if (isTransactionFolderName(it->path().filename().string()) && isPlainFolder(it->path())) {
                leftovers.push_back(it->path());
            }
        }
        for (const fs::path& folder : leftovers) {
            // Its transaction still runs (or the folder is kept for the
            // next one): a look at the lock alone, not at every record.
            const fs::path lock = folder / kRunningLock;
            if (isPlainFile(lock) && !FileLock::tryAcquire(lock).held()) continue;
            // Only plain files of its own: anything else is not provably ours.
            std::vector<fs::path> files;
            bool plain = true;
            for (const auto& entry : fs::directory_iterator(folder)) {
                plain = plain && isPlainFile(entry);
                files.push_back(entry.path());
            }
            if (!plain) continue;
            for (const fs::path& file : files) fs::remove(file);
            fs::remove(folder);
        }
    } catch (...) {
        core::logCaught("tolvek.store", "removing the folders of interrupted transactions");
    }
}

} // namespace app
