#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/store/record_folder.h"
#include "core/json.h"

namespace app {

// A device link: text keys to texts ("link", "side", "usage", "profile",
// "remote", "mesh").
using SyncLink = std::vector<std::pair<std::string, std::string>>;

std::optional<std::string> linkValue(const SyncLink& link, std::string_view key);

// The platform text of this build, as the mesh and the preserved versions
// name the device: "windows", "macos" or "linux".
std::string syncPlatform();
void setLinkValue(SyncLink& link, const std::string& key, const std::string& value);

// One record offered to a link: its file name and its envelope text.
struct SyncOffer {
    std::string name;
    std::string envelope;
};

// One record as a link's peer sent it: its file name and its envelope text.
struct SyncIncoming {
    std::string name;
    std::string envelope;
};

// What receiving one record did: whether the stored record changed, or why
// it was not taken.
struct SyncReceipt {
    bool changed = false;
    std::exception_ptr failure;
};

// One preserved version of a record, as the preserved-versions list shows it.
struct SyncConflict {
    std::string key;
    std::string id;
    std::string contents;
    std::optional<std::string> date;
    std::optional<std::string> origin;
    std::optional<std::string> platform;
};

// The store's side of the exchange between linked devices: the version
// history of every record, what each link's peer acknowledged, the device
// links and the mesh file, receiving, merging and preserving versions.
//
// Every public call runs inside the folder's exclusive section. The version
// history is kept incremental: a record is read and hashed again only when
// its file changed (size, time or file identity), so a fully acknowledged
// link costs a listing of the folder, and the version history and the
// acknowledgements grow by journal lines rather than by rewrites.
class SyncRepository {
public:
    explicit SyncRepository(const RecordFolder& folder) : folder_(folder) {}

    // The first record (in name order) whose present envelope the peer of the
    // link has not acknowledged, skipping those that `skip` names with the
    // same envelope fingerprint; none when everything is acknowledged.
    using SkipTest = std::function<bool(const std::string& name, const std::string& fingerprint)>;
    std::optional<SyncOffer> nextSyncRecord(const std::string& link, const SkipTest& skip = {}) const;
    // Up to `count` such records in one pass, for a sender that keeps
    // several records in flight.
    std::vector<SyncOffer> nextSyncRecords(const std::string& link, const SkipTest& skip, std::size_t count) const;
    // The same, naming in `skipped` the record files left out: links (never
    // sent, as the books and the backup never read them) and files that are
    // no readable record, which hold up none of the others; and stopping
    // once the envelopes given reach `maxBytes` (one at least). Between full
    // passes, now and then, only the files the folder's change notices name
    // and those still waiting for the peer are looked at, so a pass costs
    // what changed, not the size of the books, and an idle link costs the
    // same with any number of records.
    std::vector<SyncOffer> nextSyncRecords(const std::string& link, const SkipTest& skip, std::size_t count,
                                           std::vector<std::string>* skipped,
                                           std::size_t maxBytes = static_cast<std::size_t>(-1)) const;
    void confirmSyncRecord(const std::string& link, const std::string& name, const std::string& fingerprint) const;
    // Several (name, envelope fingerprint) acknowledgements in one section;
    // one that is not valid refuses them all.
    void confirmSyncRecords(const std::string& link,
                            const std::vector<std::pair<std::string, std::string>>& confirmed) const;
    // Writes the journaled sync files whole and drops their journals, as
    // the engine does when it closes.
    void foldSyncJournals() const;

    void addSyncLink(const SyncLink& link) const;
    static SyncLink validateSyncLink(SyncLink link);
    std::vector<SyncLink> readSyncLinks(bool legacySideA) const;
    void removeSyncLink(const std::string& link, const std::set<std::string>& remotes) const;
    std::optional<core::Json> readSyncMesh() const;
    void saveSyncMesh(const core::Json& mesh) const;

    // True when the stored record changed.
    bool receiveSyncRecord(const std::string& link, const std::string& name, const std::string& envelope,
                           const std::optional<std::string>& platform) const;
    // The records of one frame burst, in order, in one section: each one
    // taken as receiveSyncRecord would take it after the ones before it, a
    // refused one changing nothing and not holding up the others; then every
    // record file written in one durable batch, and only then the version
    // history, so an acknowledgement sent after this returns is never lost.
    // A record stored just as it came is known to be held by the peer, and
    // is not offered back to it.
    // A receipt per record; a failure to write the batch throws.
    std::vector<SyncReceipt> receiveSyncRecords(const std::string& link, const std::vector<SyncIncoming>& records,
                                                const std::optional<std::string>& platform) const;
    std::vector<SyncConflict> readSyncConflicts() const;
    void recoverSyncVersion(const std::string& key) const;

    // The eight kinds merged field by field.
    static bool isWifiRecordId(std::string_view name) noexcept;
    // The compact re-encoding that version hashes are taken over.
    static std::string canonicalText(std::string_view recordText);

private:
    const RecordFolder& folder_;
};

} // namespace app
