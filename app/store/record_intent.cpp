#include "app/store/record_intent.h"

#include <optional>
#include <system_error>
#include <utility>

#include "app/store/file_lock.h"
#include "app/store/plain_files.h"
#include "app/store/record_folder_batch.h"
#include "app/store/record_validation.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/text.h"

namespace app::record_intent {

namespace fs = std::filesystem;

namespace {

template <class F>
decltype(auto) fileWork(F&& work) {
    try {
        return std::forward<F>(work)();
    } catch (const fs::filesystem_error& e) {
        throw core::FileSystemException(e.what(), e.path1().string(), e.code().message());
    }
}

// The name the intent gives the active folder: empty for the root itself.
std::string folderName(const fs::path& root, const fs::path& active) {
    return active == root ? std::string() : active.filename().string();
}

// A replacement temporary of the store's own naming: a change cut short
// before its intent leaves only these, and the opening removes them.
std::string stagedName(const std::string& name, const std::string& id) { return name + "." + id + ".tmp"; }

void tell(const std::function<void(Step)>& observe, Step step) {
    if (observe) observe(step);
}

// Renames what is still staged over its target and makes the removals, then
// the intent goes. Each step can run again after a crash: a temporary
// already renamed is simply gone, a record already removed is absent.
void carryOut(const fs::path& root, const fs::path& active, const std::string& id,
              const std::vector<std::string>& puts, const std::vector<std::string>& removals,
              const std::function<void(Step)>& observe) {
    DurableBatch::noteRenamesBegun();
    for (std::size_t i = 0; i < puts.size(); ++i) {
        const fs::path staged = active / stagedName(puts[i], id);
        if (isPlainFile(staged)) fs::rename(staged, active / puts[i]);
        if (i == 0 && puts.size() > 1) tell(observe, Step::firstRenamed);
    }
    for (const std::string& name : removals) {
        if (isPlainFile(active / name)) fs::remove(active / name);
    }
    syncFolder(active);
    tell(observe, Step::applied);
    fs::remove(root / kIntentName);
    syncFolder(root);
    tell(observe, Step::finished);
}

std::vector<std::string> namesAt(const core::Json& intent, std::string_view key) {
    std::vector<std::string> names;
    const core::Json* list = core::find(intent, key);
    if (!list || !list->is_array()) throw core::FormatException("The record intent has no list " + std::string(key));
    for (const core::Json& item : *list) {
        // A name is a file of the active folder, never a path.
        if (!item.is_string() || !isRecordFileName(item.get<std::string>())) {
            throw core::FormatException("The record intent names no record");
        }
        names.push_back(item.get<std::string>());
    }
    return names;
}

} // namespace

void apply(const fs::path& root, const fs::path& active, const std::vector<Put>& puts,
           const std::vector<std::string>& removals, const std::function<void(Step)>& observe) {
    if (puts.empty() && removals.empty()) return;
    fileWork([&] {
        const std::string id = core::newRandomId();
        std::vector<std::string> staged;
        std::vector<std::string> names;
        staged.reserve(puts.size());
        try {
            for (const Put& put : puts) {
                if (!isRecordFileName(put.name)) throw core::ArgumentError("Not a record name", put.name);
                const fs::path target = active / stagedName(put.name, id);
                std::error_code refused;
                fs::create_hard_link(put.source, target, refused);
                if (refused) writeFileUnsynced(target, readRecordFile(put.source));
                staged.push_back(target.filename().string());
                names.push_back(put.name);
            }
            for (const std::string& name : removals) {
                if (!isRecordFileName(name)) throw core::ArgumentError("Not a record name", name);
            }
            syncFolderFiles(active, staged);
            tell(observe, Step::staged);

            core::Json intent = core::Json::object();
            intent["id"] = id;
            intent["folder"] = folderName(root, active);
            intent["put"] = names;
            intent["remove"] = removals;
            DurableBatch batch;
            batch.put(root / kIntentName, core::compactJson(intent));
            batch.commit();
        } catch (...) {
            // Nothing is changed yet: only the temporaries go.
            for (const std::string& name : staged) {
                std::error_code ignored;
                fs::remove(active / name, ignored);
            }
            throw;
        }
        tell(observe, Step::intended);
        try {
            carryOut(root, active, id, names, removals, observe);
        } catch (...) {
            // The intent stands: a second try now, else the next recovery.
            core::logCaught("tolvek.store", "carrying out a change of several records; tried again");
            carryOut(root, active, id, names, removals, {});
        }
    });
}

void recover(const fs::path& root, const std::function<fs::path()>& activeFolder) {
    const fs::path intentPath = root / kIntentName;
    std::error_code missing;
    if (fs::symlink_status(intentPath, missing).type() == fs::file_type::not_found) return;
    fileWork([&] {
        const fs::path active = activeFolder();
        std::string id;
        std::vector<std::string> puts;
        std::vector<std::string> removals;
        bool usable = false;
        try {
            const core::Json intent = core::parseObject(readPlainFile(intentPath, recordFileLimit()));
            id = core::stringAt(intent, "id").value_or("");
            puts = namesAt(intent, "put");
            removals = namesAt(intent, "remove");
            usable = id.size() == 32 && core::isLowerHex(id) &&
                     core::stringAt(intent, "folder") == std::optional<std::string>(folderName(root, active));
        } catch (const std::exception& e) {
            core::logWarning("tolvek.store", std::string("an unreadable record intent is dropped: ") + e.what());
        }
        if (!usable) {
            // Not ours to carry out: its temporaries go with the crash leftovers.
            if (isPlainFile(intentPath)) fs::remove(intentPath);
            return;
        }
        carryOut(root, active, id, puts, removals, {});
    });
}

} // namespace app::record_intent
