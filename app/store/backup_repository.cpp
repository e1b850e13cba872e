// Whole-ledger operations: the record set, the backup status and the
// replacement of every record by switching to a new generation folder.
#include "app/store/backup_repository.h"
#include "app/store/record_names.h"
#include "app/store/asset_repository.h"
#include "app/store/business_repository.h"
#include "app/store/contact_repository.h"
#include "app/store/entry_repository.h"
#include "app/store/record_file_refusal.h"
#include "app/store/record_validation.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "app/store/fixed_asset.h"
#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/file_lock.h"
#include "app/store/file_system.h"
#include "app/store/plain_files.h"
#include "app/store/record_generations.h"
#include "core/crypto.h"
#include "core/sha256_stream.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "core/log.h"

namespace app {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLastBackup = ".last-backup";
constexpr const char* kLastBackupFingerprint = ".last-backup-fingerprint";
constexpr const char* kRecoveryBackup = ".pre-restore.rovezidurera";

// A small state file of the root or a generation; anything but a plain file
// there is a failure of the file system, not an empty text.
std::string readStateFile(const fs::path& path) {
    return readPlainFile(path);
}

// Runs a piece of file work, reporting the library's failures as the store's.
template <class F>
decltype(auto) fileWork(F&& work) {
    try {
        return std::forward<F>(work)();
    } catch (const fs::filesystem_error& e) {
        throw core::FileSystemException(e.what(), e.path1().string(), e.code().message());
    }
}

bool sameRecords(const RecordSet& current, const RecordSet& expected) {
    if (current.size() != expected.size()) return false;
    std::unordered_map<std::string_view, std::string_view> byName;
    byName.reserve(current.size());
    for (const auto& [name, text] : current) byName.emplace(name, text);
    if (byName.size() != current.size()) return false;
    for (const auto& [name, text] : expected) {
        const auto found = byName.find(name);
        if (found == byName.end() || found->second != text) return false;
        byName.erase(found); // a name listed twice in expected cannot match twice
    }
    return true;
}

// Feeds a text as a JSON string, escaped as the JSON writer escapes it (the
// two quotes, the backslash and the control characters), run by run without
// building the escaped copy.
void addJsonString(core::Sha256Stream& hash, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    hash.add("\"");
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        hash.add(text.substr(run, i - run));
        run = i + 1;
        switch (c) {
        case '"': hash.add("\\\""); break;
        case '\\': hash.add("\\\\"); break;
        case '\b': hash.add("\\b"); break;
        case '\f': hash.add("\\f"); break;
        case '\n': hash.add("\\n"); break;
        case '\r': hash.add("\\r"); break;
        case '\t': hash.add("\\t"); break;
        default: {
            const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            hash.add(std::string_view(escaped, sizeof escaped));
        }
        }
    }
    hash.add(text.substr(run));
    hash.add("\"");
}

using NamedText = std::pair<std::string_view, std::string_view>;

// The fingerprint of the records as one JSON object of name to text, by
// name, fed one record at a time. Every text must be valid UTF-8.
std::string fingerprintOf(std::vector<NamedText> records) {
    std::sort(records.begin(), records.end(), [](const NamedText& a, const NamedText& b) { return a.first < b.first; });
    core::Sha256Stream hash;
    hash.add("{");
    bool first = true;
    for (const auto& [name, text] : records) {
        if (!first) hash.add(",");
        first = false;
        addJsonString(hash, name);
        hash.add(":");
        addJsonString(hash, text);
    }
    hash.add("}");
    return hash.finishHex();
}

void requireUtf8(const std::string& name, std::string_view text) {
    if (!core::isValidUtf8(text)) throw core::FormatException("Invalid UTF-8 text in record " + name);
}

} // namespace

RecordSet BackupRepository::readBackupRecordsInSection() const {
    const fs::path folder = folder_.directory();
    return fileWork([&] {
        RecordSet records;
        std::error_code error;
        fs::directory_iterator listing(folder, error);
        if (error) {
            if (!fs::exists(folder)) return records;
            throw core::FileSystemException("Cannot list directory", folder.string(), error.message());
        }
        for (const auto& entry : listing) {
            std::string name = entry.path().filename().string();
            if (!isRecordFileName(name) || !isRecordEntry(entry)) continue;
            std::string text = readRecordFile(entry.path());
            if (!core::isValidUtf8(text)) throw core::FormatException("Invalid UTF-8 text in record " + name);
            records.emplace_back(std::move(name), std::move(text));
        }
        return records;
    });
}

RecordSet BackupRepository::backupRecords() const {
    return folder_.exclusive([&] { return readBackupRecordsInSection(); });
}

std::string BackupRepository::recordsFingerprint(const RecordSet& records) {
    std::vector<NamedText> named;
    named.reserve(records.size());
    for (const auto& [name, text] : records) {
        if (!core::isValidUtf8(name) || !core::isValidUtf8(text)) {
            // Throws the JSON writer's own refusal of the text.
            core::compactJson(core::Json(name));
            core::compactJson(core::Json(text));
        }
        named.emplace_back(name, text);
    }
    return fingerprintOf(std::move(named));
}

std::optional<core::DateTime> BackupRepository::readBackupDate() const {
    const fs::path path = folder_.root() / kLastBackup;
    try {
        if (!isPlainFile(path)) return std::nullopt;
        return core::DateTime::tryParse(readStateFile(path));
    } catch (const core::FileSystemException&) {
        return std::nullopt;
    } catch (const fs::filesystem_error&) {
        return std::nullopt;
    }
}

BackupStatus BackupRepository::backupStatus() const {
    return folder_.exclusive([&] {
        BackupStatus status;
        // Views into the texts: the records read from the disk must outlive them.
        RecordSet read;
        std::vector<NamedText> records;
        if (const RecordListing* listing = folder_.listing()) {
            // The texts this opening already read.
            for (const RecordListing::File* file : listing->backupFiles()) {
                requireUtf8(file->name, file->text);
                records.emplace_back(file->name, file->text);
            }
            status.changed = storedFingerprintDiffers(records);
        } else {
            read = readBackupRecordsInSection();
            for (const auto& [name, text] : read) records.emplace_back(name, text);
            status.changed = storedFingerprintDiffers(records);
        }
        status.date = readBackupDate();
        status.hasData = std::any_of(records.begin(), records.end(),
                                     [](const NamedText& record) { return record.first != "empresa.json"; });
        return status;
    });
}

bool BackupRepository::storedFingerprintDiffers(const std::vector<std::pair<std::string_view, std::string_view>>& records) const {
    const fs::path fingerprintFile = folder_.root() / kLastBackupFingerprint;
    // Anything under that name but a plain file (a folder, a link) is a
    // failure of the folder, not a missing backup.
    std::error_code missing;
    if (fs::symlink_status(fingerprintFile, missing).type() == fs::file_type::not_found) return true;
    return readStateFile(fingerprintFile) != fingerprintOf(records);
}

void BackupRepository::saveBackupDate(const core::DateTime& date, const RecordSet& records) const {
    folder_.exclusive([&] {
        RecordFolder::replaceFile(folder_.root(), kLastBackup, date.toUtc().toIso8601String(), folder_.fileSystem());
        RecordFolder::replaceFile(folder_.root(), kLastBackupFingerprint, recordsFingerprint(records),
                                  folder_.fileSystem());
    });
}

fs::path BackupRepository::recoveryBackup() const { return folder_.root() / kRecoveryBackup; }

namespace {

// Whether the root's marker names that generation now.
bool namesGeneration(const RecordFolder& folder, const std::string& generation) noexcept {
    try {
        return generationName(folder.directory()) == generation;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void BackupRepository::restoreRecords(const RecordSet& records, const RecordSet& expected, const RestoreOptions& options) const {
    folder_.exclusive([&] {
        fileWork([&] {
            verifyRecordFiles(records);
            if (!sameRecords(readBackupRecordsInSection(), expected)) {
                throw Refusal("Os dados mudaram durante a preparação. Tente restaurar novamente.");
            }

            const fs::path active = folder_.directory();
            // A generation left stamped by a crash right after its switch is
            // finished: it must not look unfinished once it is an earlier one.
            clearUnfinishedStamp(active);
            std::optional<std::string> previousGeneration;
            if (options.vehicleOperation) previousGeneration = replacedByVehicleOperation(active);

            const std::string generation = ".restore-" + RecordFolder::newId();
            const fs::path folder = folder_.root() / generation;
            FileSystem& files = folder_.fileSystem();
            fs::create_directories(folder_.root());
            fs::create_directory(folder);
            try {
                // Stamped until it becomes active, so that a crash before the
                // switch leaves a folder that the next opening knows to remove.
                writeFileWith(files, folder / kUnfinishedGenerationStamp, "", false);
                // A vehicle transaction changes a few records of many: the
                // others are the very files of the active folder (just compared
                // with expected), linked instead of written again. Every write
                // replaces a file by a rename, so a linked file never changes
                // under the other generation. The rest is written unflushed and
                // made durable in one pass below.
                std::map<std::string_view, std::string_view> unchanged;
                if (options.vehicleOperation) {
                    for (const auto& [name, text] : expected) unchanged.emplace(name, text);
                }
                const auto goOn = [&options, total = records.size()](std::size_t written) {
                    if (options.progress && !options.progress(written, total))
                        throw Refusal("Restauração cancelada. Os dados atuais continuam como estavam.");
                };
                std::size_t written = 0;
                goOn(written);
                for (const auto& [name, text] : records) {
                    // A step's count before its write: a cancel is heard between two files.
                    if (written % 16 == 0 && written > 0) goOn(written);
                    ++written;
                    const auto same = unchanged.find(name);
                    if (same != unchanged.end() && same->second == text) {
                        std::error_code error;
                        fs::create_hard_link(active / name, folder / name, error);
                        if (!error) continue;
                    }
                    writeFileWith(files, folder / name, text, false);
                }
                if (options.preserveSyncState) {
                    for (const auto& entry : fs::directory_iterator(active)) {  // the section made the root
                        if (isPlainFile(entry) && isSyncStateName(entry.path().filename().string())) {
                            fs::copy_file(entry.path(), folder / entry.path().filename());
                        }
                    }
                }
                if (options.vehicleOperation) markVehicleGeneration(folder, active);

                // The new folder must open before it becomes the data.
                const RecordFolder probe(folder);
                BusinessRepository(probe).readBusiness();
                EntryRepository(probe).readEntries();
                ContactRepository(probe).readContacts();
                BusinessRepository(probe).readActivities();
                AssetRepository(probe).readAssets();

                // Everything the switch points at is on the disk before it.
                syncFolderFilesWith(files, folder);
                syncFolderWith(files, folder_.root());
                goOn(records.size());
                if (options.recoveryBytes) {
                    RecordFolder::replaceBytes(folder_.root() / kRecoveryBackup, *options.recoveryBytes, files);
                }
                folder_.activateGeneration(generation);
            } catch (...) {
                // A switch renamed into place whose flush then failed has made
                // the new folder the data: it stays (the failure is still
                // reported, the switch not being known durable), else the
                // marker would name a folder that is gone.
                if (namesGeneration(folder_, generation)) {
                    core::logCaught("tolvek.store", "flushing the switch to a new generation; it stays the data");
                    clearUnfinishedStamp(folder);
                } else {
                    core::logCaught("tolvek.store", "installing a new generation; it is removed");
                    removeUnfinishedGeneration(folder);
                }
                throw;
            }
            clearUnfinishedStamp(folder);

            if (previousGeneration) prunePreviousGeneration(folder_.root(), *previousGeneration, generation, generationName(active));
        });
    });
}

} // namespace app
