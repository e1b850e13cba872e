// Version history, offers, acknowledgements, device links and the mesh file.
#include "app/store/sync_state.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_map>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "app/i18n/refusal.h"
#include "app/store/contact_repository.h"
#include "app/store/plain_files.h"
#include "app/store/record_folder_batch.h"
#include "app/store/record_folder_changes.h"
#include "app/store/record_names.h"
#include "app/store/record_validation.h"
#include "app/store/sync_files.h"
#include "core/civil_time.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace fs = std::filesystem;

std::optional<std::string> linkValue(const SyncLink& link, std::string_view key) {
    for (const auto& [name, value] : link) {
        if (name == key) return value;
    }
    return std::nullopt;
}

std::string syncPlatform() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#else
    return "linux";
#endif
}

void setLinkValue(SyncLink& link, const std::string& key, const std::string& value) {
    for (auto& [name, present] : link) {
        if (name == key) {
            present = value;
            return;
        }
    }
    link.emplace_back(key, value);
}

namespace sync_files {
namespace {

constexpr std::size_t kMaxParents = 128;

// What a record file's last reading gave: its version entry, and the
// envelope fingerprint for that entry.
struct KnownRecord {
    FileStamp stamp;
    core::Json entry;
    std::string fingerprint;
};

// Per data folder, by record name. A folder's own map is used only inside
// its exclusive section; the mutex guards the outer map.
std::mutex cacheMutexSyncState;
std::unordered_map<std::string, KnownRecord>& knownRecords(const fs::path& folder) {
    static std::map<std::string, std::unordered_map<std::string, KnownRecord>> folders;
    std::lock_guard lock(cacheMutexSyncState);
    return folders[folder.string()];
}

// What the last passes over a link found: the record files whose present
// envelope the link's peer may not hold yet, in name order, and the files
// left out. Between full passes only the files the folder's change notices
// name are looked at again, so a pass costs the records that changed or
// wait, not the size of the books. A full pass still runs now and then.
struct LinkScan {
    std::uint64_t cursor = 0;
    std::chrono::steady_clock::time_point fullPass;
    std::set<std::string> waiting;
    std::set<std::string> left;
};
constexpr std::chrono::seconds kFullRecheck{300};

std::unordered_map<std::string, LinkScan>& linkScans() {
    static std::unordered_map<std::string, LinkScan> scans;
    return scans;
}

} // namespace

bool isLinkKey(std::string_view text) noexcept { return text.size() == 32 && core::isLowerHex(text); }

void requireLinkKey(const std::string& link) {
    if (!isLinkKey(link)) throw core::ArgumentError("Invalid argument", link);
}

namespace {

// A link key is a secret, and a folder's names are seen by whoever may list
// it: the file of a link is named by a digest of its key. An older version
// named it by the key itself; that file is moved when found (a look at two
// names, as a restored older folder may bring it back).
std::string linkFile(const fs::path& folder, std::string_view prefix, const std::string& link) {
    requireLinkKey(link);
    const std::string digest = core::wifiFingerprint(std::string(prefix) + link).substr(0, 32);
    const std::string name = std::string(prefix) + digest + ".json";
    moveJournaled(folder, std::string(prefix) + link + ".json", name);
    return name;
}

} // namespace

std::string ackFile(const fs::path& folder, const std::string& link) {
    return linkFile(folder, "enviados-unificados-", link);
}

std::string wifiAckFile(const fs::path& folder, const std::string& link) {
    return linkFile(folder, "enviados-wifi-", link);
}

void writeSecretFile(const fs::path& folder, const std::string& name, std::string_view text) {
    std::error_code ignored;
    if (fs::create_directories(folder, ignored)) fs::permissions(folder, fs::perms::owner_all, ignored);
    // The one durable replace: the file flushed, renamed, and the folder
    // flushed, so a power cut after the call never loses the links.
    DurableBatch batch;
    batch.putOwnerOnly(folder / name, std::string(text));
    batch.commit();
}

core::Json recordVersion(const std::string& name, const std::string& canonical, MemberEdit& state) {
    const std::string hash = core::wifiFingerprint(canonical);
    const core::Json* old = state.find(name);
    if (old != nullptr && core::stringAt(*old, "hash") == hash) return *old;

    std::vector<std::string> parents;
    auto add = [&](const std::string& parent) {
        if (parents.size() < kMaxParents && std::find(parents.begin(), parents.end(), parent) == parents.end()) {
            parents.push_back(parent);
        }
    };
    if (old != nullptr) {
        if (const core::Json* oldHash = core::find(*old, "hash"); oldHash != nullptr && oldHash->is_string()) {
            add(oldHash->get<std::string>());
        }
        if (const core::Json* oldParents = core::find(*old, "parents"); oldParents != nullptr) {
            if (!oldParents->is_array()) throw core::TypeError("Sync state key \"parents\" is not a list");
            for (const core::Json& parent : *oldParents) add(parent.get<std::string>());
        }
    }
    core::Json entry = core::Json::object();
    entry["hash"] = hash;
    entry["parents"] = parents;
    entry["revision"] = core::DateTime::nowUtc().microsecondsSinceEpoch();
    state.set(name, entry);
    return entry;
}

std::string envelopeText(const std::string& canonical, const core::Json& version) {
    core::Json envelope = core::Json::object();
    envelope["contents"] = canonical;
    envelope["parents"] = core::valueAt(version, "parents");
    envelope["revision"] = core::valueAt(version, "revision");
    return core::compactJson(envelope);
}

void rememberEnvelope(const fs::path& folder, const std::string& name, const core::Json& version,
                      const std::string& fingerprint, const std::string& bytes) {
    std::unordered_map<std::string, KnownRecord>& known = knownRecords(folder);
    known.erase(name);
    // The stamp stands for those bytes only if the file showed them between
    // two equal stamps.
    const std::optional<FileStamp> before = stampOf(folder / name);
    if (!before) return;
    std::string present;
    try {
        present = RecordFolder::readText(folder / name);
    } catch (const std::exception&) {
        return;
    }
    const std::optional<FileStamp> after = stampOf(folder / name);
    if (present == bytes && after && *after == *before) known[name] = {*before, version, fingerprint};
}

} // namespace sync_files

using namespace sync_files;

namespace {


// The record files to offer, in name order. A link under a record's name is
// no record, as for the books and the backup: it is left out, and named in
// `skipped` so the sender can say which file stays behind.
std::vector<std::string> recordNames(const fs::path& folder, std::vector<std::string>* skipped) {
    std::vector<std::string> names;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return names;
    for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
        std::string name = item.path().filename().string();
        if (!isRecordFileName(name)) continue;
        if (isPlainFile(item)) {
            names.push_back(std::move(name));
        } else if (skipped != nullptr && isLink(item)) {
            skipped->push_back(std::move(name));
        }
    }
    if (skipped != nullptr) std::sort(skipped->begin(), skipped->end());
    std::sort(names.begin(), names.end());
    return names;
}

// The canonical text of a record file; a file that is no JSON object is no
// record.
std::string canonicalRecord(const fs::path& path) {
    const core::Json record = core::parseJson(RecordFolder::readText(path));
    if (!record.is_object()) throw core::TypeError("A record is not an object");
    return core::compactJson(record);
}

std::string linksText(const std::vector<SyncLink>& links) {
    core::Json list = core::Json::array();
    for (const SyncLink& link : links) {
        core::Json item = core::Json::object();
        for (const auto& [key, value] : link) item[key] = value;
        list.push_back(std::move(item));
    }
    return core::compactJson(list);
}

SyncLink linkFromJson(const core::Json& item) {
    if (!item.is_object()) throw core::TypeError("A device link is not an object");
    SyncLink link;
    for (const auto& [key, value] : item.items()) {
        if (!value.is_string()) throw core::TypeError("Device link key \"" + key + "\" is not a text");
        link.emplace_back(key, value.get<std::string>());
    }
    return link;
}

std::vector<SyncLink> readLinkList(const fs::path& path) {
    const core::Json list = core::parseJson(RecordFolder::readText(path));
    if (!list.is_array()) throw core::TypeError("The device links are not a list");
    std::vector<SyncLink> links;
    for (const core::Json& item : list) links.push_back(SyncRepository::validateSyncLink(linkFromJson(item)));
    return links;
}

// The other saved links whose remote device is the one this link reaches.
std::vector<std::string> linksToTheSameDevice(const fs::path& root, const std::string& link) {
    std::error_code error;
    if (!fs::exists(root / kLinksFile, error)) return {};
    std::vector<SyncLink> links;
    try {
        links = readLinkList(root / kLinksFile);
    } catch (const std::exception&) {
        // Unreadable links hold up no offer: this link's own answers count.
        return {};
    }
    std::optional<std::string> remote;
    for (const SyncLink& saved : links) {
        if (linkValue(saved, "link") == link) remote = linkValue(saved, "remote");
    }
    std::vector<std::string> others;
    for (const SyncLink& saved : links) {
        if (linkValue(saved, "link") != link) continue;
        for (const std::string& key : core::split(linkValue(saved, "follows").value_or(""), ",")) {
            if (isLinkKey(key) && key != link) others.push_back(key);
        }
    }
    if (!remote || remote->empty()) return others;
    for (const SyncLink& saved : links) {
        const std::string key = linkValue(saved, "link").value_or("");
        if (key != link && linkValue(saved, "remote") == remote && isLinkKey(key)) others.push_back(key);
    }
    return others;
}

} // namespace

std::string SyncRepository::canonicalText(std::string_view recordText) {
    return core::compactJson(core::parseJson(recordText));
}

bool SyncRepository::isWifiRecordId(std::string_view name) noexcept {
    for (const RecordKindName& row : kRecordKinds) {
        if (isHexRecordName(name, row.prefix)) return true;
    }
    return false;
}

std::optional<SyncOffer> SyncRepository::nextSyncRecord(const std::string& link, const SkipTest& skip) const {
    std::vector<SyncOffer> offers = nextSyncRecords(link, skip, 1);
    if (offers.empty()) return std::nullopt;
    return std::move(offers.front());
}

std::vector<SyncOffer> SyncRepository::nextSyncRecords(const std::string& link, const SkipTest& skip,
                                                       std::size_t count) const {
    return nextSyncRecords(link, skip, count, nullptr);
}

std::vector<SyncOffer> SyncRepository::nextSyncRecords(const std::string& link, const SkipTest& skip,
                                                       std::size_t count, std::vector<std::string>* skipped,
                                                       std::size_t maxBytes) const {
    requireLinkKey(link);
    return folder_.exclusive([&] {
        const fs::path folder = folder_.directory();
        const auto now = std::chrono::steady_clock::now();
        LinkScan* scan = nullptr;
        {
            std::lock_guard lock(cacheMutexSyncState);
            scan = &linkScans()[folder.string() + "|" + link];
        }
        // Read before the pass: a change made during it is named next time.
        const FolderChanges changes = folder_changes::since(folder, scan->cursor);
        bool full = changes.everything || now - scan->fullPass >= kFullRecheck;
        scan->cursor = changes.cursor;
        if (!full) {
            // A record file changed into a version this store did not just
            // write itself (an edit of the books, another program) is looked
            // over with all the others: a file may also have changed behind
            // the folder's back, through a second name elsewhere.
            std::unordered_map<std::string, KnownRecord>& known = knownRecords(folder);
            full = std::any_of(changes.names.begin(), changes.names.end(), [&](const std::string& name) {
                if (!isRecordFileName(name)) return false;
                const auto last = known.find(name);
                const std::optional<FileStamp> stamp = stampOf(folder / name);
                return last == known.end() || !stamp || !(last->second.stamp == *stamp);
            });
        }
        if (!full && changes.names.empty() && scan->waiting.empty()) {
            if (skipped != nullptr) skipped->assign(scan->left.begin(), scan->left.end());
            return std::vector<SyncOffer>{};
        }
        try {
            ContactRepository(folder_).migrateContacts();
        } catch (const std::exception&) {
            // A file the migration cannot read (named below when it is a
            // record) holds up no offer; the migration runs again next time.
        }
        if (full) {
            std::vector<std::string> links;
            const std::vector<std::string> names = recordNames(folder, &links);
            scan->waiting = std::set<std::string>(names.begin(), names.end());
            scan->left = std::set<std::string>(links.begin(), links.end());
            scan->fullPass = now;
        } else {
            for (const std::string& name : changes.names) {
                if (!isRecordFileName(name)) continue;
                scan->left.erase(name);
                scan->waiting.erase(name);
                std::error_code error;
                const fs::directory_entry item(folder / name, error);
                if (error) continue;
                if (isPlainFile(item)) scan->waiting.insert(name);
                else if (isLink(item)) scan->left.insert(name);
            }
        }

        // What the device at the other end holds, acknowledged on this link
        // or on another one to the same device (the mesh link that takes
        // over from the link a pairing saved).
        std::vector<const JournaledObject*> held = {&readJournaled(folder, ackFile(folder, link))};
        for (const std::string& other : linksToTheSameDevice(folder_.root(), link)) {
            held.push_back(&readJournaled(folder, ackFile(folder, other)));
        }
        auto holds = [&](const std::string& name, const std::string& fingerprint) {
            return std::any_of(held.begin(), held.end(), [&](const JournaledObject* acks) {
                const core::Json* acked = acks->find(name);
                return acked != nullptr && acked->is_string() && acked->get_ref<const std::string&>() == fingerprint;
            });
        };
        MemberEdit state(folder, kStateFile);
        std::unordered_map<std::string, KnownRecord>& known = knownRecords(folder);
        const FolderStamps stamps(folder);
        std::vector<SyncOffer> offers;
        std::size_t bytes = 0;
        try {
            for (auto it = scan->waiting.begin(); it != scan->waiting.end();) {
                if (offers.size() >= count || (!offers.empty() && bytes >= maxBytes)) break;
                const std::string& name = *it;
                const std::optional<FileStamp> stamp = stamps.of(name);
                std::string fingerprint;
                std::string envelope;
                if (stamp) {
                    const core::Json* entry = state.find(name);
                    auto last = known.find(name);
                    if (entry != nullptr && last != known.end() && last->second.stamp == *stamp &&
                        last->second.entry == *entry) {
                        fingerprint = last->second.fingerprint;
                    }
                }
                if (fingerprint.empty()) {
                    std::string canonical;
                    try {
                        canonical = canonicalRecord(folder / name);
                    } catch (const std::exception&) {
                        // One unreadable record file holds up none of the
                        // others: it is left out and named, until it changes.
                        scan->left.insert(name);
                        it = scan->waiting.erase(it);
                        continue;
                    }
                    core::Json version = recordVersion(name, canonical, state);
                    envelope = envelopeText(canonical, version);
                    fingerprint = core::wifiFingerprint(envelope);
                    if (stamp) known[name] = {*stamp, std::move(version), fingerprint};
                }
                if (holds(name, fingerprint)) {
                    // The peer holds it: it waits again only once it changes.
                    it = scan->waiting.erase(it);
                    continue;
                }
                if (skip && skip(name, fingerprint)) {
                    ++it;
                    continue;
                }
                if (envelope.empty()) {
                    const std::string canonical = canonicalRecord(folder / name);
                    envelope = envelopeText(canonical, recordVersion(name, canonical, state));
                }
                bytes += envelope.size();
                offers.push_back(SyncOffer{name, std::move(envelope)});
                ++it;
            }
        } catch (...) {
            // Versions recorded before the failure stay recorded; the next
            // pass looks at every file again.
            scan->cursor = 0;
            state.write();
            throw;
        }
        state.write();
        if (skipped != nullptr) skipped->assign(scan->left.begin(), scan->left.end());
        return offers;
    });
}

void SyncRepository::confirmSyncRecord(const std::string& link, const std::string& name,
                                       const std::string& fingerprint) const {
    confirmSyncRecords(link, {{name, fingerprint}});
}

void SyncRepository::confirmSyncRecords(const std::string& link,
                                        const std::vector<std::pair<std::string, std::string>>& confirmed) const {
    requireLinkKey(link);
    for (const auto& [name, fingerprint] : confirmed) {
        if (!isRecordFileName(name) || fingerprint.size() != 64 || !core::isLowerHex(fingerprint)) {
            throw Refusal("Confirmação inválida.");
        }
    }
    folder_.exclusive([&] {
        const fs::path folder = folder_.directory();
        MemberEdit acks(folder, ackFile(folder, link));
        for (const auto& [name, fingerprint] : confirmed) {
            const core::Json* known = acks.find(name);
            if (known != nullptr && known->is_string() && known->get_ref<const std::string&>() == fingerprint) continue;
            acks.set(name, fingerprint);
        }
        acks.write(Flush::later);
    });
}

void SyncRepository::foldSyncJournals() const {
    folder_.exclusive([&] {
        const fs::path folder = folder_.directory();
        std::error_code error;
        if (!fs::is_directory(folder, error)) return;
        std::vector<std::string> targets;
        for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
            const std::optional<std::string> target = journalTarget(item.path().filename().string());
            if (target && isJournaledStateName(*target)) targets.push_back(*target);
        }
        for (const std::string& target : targets) foldJournal(folder, target);
    });
}

SyncLink SyncRepository::validateSyncLink(SyncLink link) {
    const std::string key = linkValue(link, "link").value_or("");
    const std::string side = linkValue(link, "side").value_or("");
    const std::string usage = linkValue(link, "usage").value_or("");
    if (!isLinkKey(key) || (side != "a" && side != "b") || (usage != "personal" && usage != "commercial")) {
        throw Refusal("Vínculo inválido.");
    }
    return link;
}

void SyncRepository::addSyncLink(const SyncLink& link) const {
    const SyncLink checked = validateSyncLink(link);
    folder_.exclusive([&] {
        const fs::path path = folder_.root() / kLinksFile;
        std::error_code error;
        std::vector<SyncLink> links = fs::exists(path, error) ? readLinkList(path) : std::vector<SyncLink>{};
        const std::string key = *linkValue(checked, "link");
        const std::optional<std::string> remote = linkValue(checked, "remote");
        // A link that takes over another to the same device follows it: what
        // that device acknowledged there still counts (a few, newest first).
        std::vector<std::string> follows;
        for (const SyncLink& old : links) {
            const std::string oldKey = linkValue(old, "link").value_or("");
            if (!remote || linkValue(old, "remote") != remote) continue;
            std::vector<std::string> chain = {oldKey};
            for (std::string& item : core::split(linkValue(old, "follows").value_or(""), ",")) chain.push_back(item);
            for (const std::string& item : chain) {
                if (isLinkKey(item) && item != key && std::find(follows.begin(), follows.end(), item) == follows.end() &&
                    follows.size() < 8) {
                    follows.push_back(item);
                }
            }
        }
        std::erase_if(links, [&](const SyncLink& old) {
            return linkValue(old, "link") == key || (remote && linkValue(old, "remote") == remote);
        });
        SyncLink saved = checked;
        if (!follows.empty()) setLinkValue(saved, "follows", core::join(follows, ","));
        links.push_back(std::move(saved));
        writeSecretFile(folder_.root(), kLinksFile, linksText(links));
    });
}

std::vector<SyncLink> SyncRepository::readSyncLinks(bool legacySideA) const {
    return folder_.exclusive([&] {
        const fs::path root = folder_.root();
        std::error_code error;
        if (fs::exists(root / kLinksFile, error)) return readLinkList(root / kLinksFile);
        std::vector<SyncLink> links;
        for (const char* legacy : {"vinculo-pwa.json", "vinculo-wifi.json"}) {
            if (!fs::exists(root / legacy, error)) continue;
            core::Json item = RecordFolder::readRecord(root / legacy);
            if (core::valueAt(item, "side").is_null()) item["side"] = legacySideA ? "a" : "b";
            if (core::valueAt(item, "profile").is_null()) item["profile"] = "Tolvek";
            SyncLink link = validateSyncLink(linkFromJson(item));
            const std::optional<std::string> key = linkValue(link, "link");
            if (std::none_of(links.begin(), links.end(), [&](const SyncLink& l) { return linkValue(l, "link") == key; })) {
                links.push_back(std::move(link));
            }
        }
        writeSecretFile(root, kLinksFile, linksText(links));
        return links;
    });
}

void SyncRepository::removeSyncLink(const std::string& link, const std::set<std::string>& remotes) const {
    folder_.exclusive([&] {
        const fs::path path = folder_.root() / kLinksFile;
        std::error_code error;
        if (!fs::exists(path, error)) return;
        std::vector<SyncLink> links = readLinkList(path);
        std::erase_if(links, [&](const SyncLink& old) {
            const std::optional<std::string> remote = linkValue(old, "remote");
            return linkValue(old, "link") == link || (remote && remotes.count(*remote) > 0);
        });
        writeSecretFile(folder_.root(), kLinksFile, linksText(links));
    });
}

std::optional<core::Json> SyncRepository::readSyncMesh() const {
    return folder_.exclusive([&]() -> std::optional<core::Json> {
        const fs::path path = folder_.root() / kMeshFile;
        std::error_code error;
        if (!fs::exists(path, error)) return std::nullopt;
        return core::parseJson(RecordFolder::readText(path));
    });
}

void SyncRepository::saveSyncMesh(const core::Json& mesh) const {
    folder_.exclusive([&] {
        const fs::path path = folder_.root() / kMeshFile;
        std::string text = core::compactJson(mesh);
        // Every start saves the mesh it read: rewriting the same bytes would
        // only cost a flush of the folder.
        std::error_code error;
        if (fs::is_regular_file(path, error) && RecordFolder::readText(path) == text) return;
        writeSecretFile(folder_.root(), kMeshFile, text);
    });
}

} // namespace app
