// Receiving a record from a linked device: ancestry, the field merge of the
// bookkeeping kinds, preserved versions and putting one of them back.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "app/i18n/refusal.h"
#include "app/store/contact.h"
#include "app/store/contact_repository.h"
#include "app/store/record_folder_batch.h"
#include "app/store/record_names.h"
#include "app/store/record_file_refusal.h"
#include "app/store/record_validation.h"
#include "app/store/sync_files.h"
#include "app/store/sync_state.h"
#include "core/civil_time.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace fs = std::filesystem;
using namespace sync_files;

namespace {

// Counted in UTF-16 units, not bytes, since it is compared with core::utf16Length: text with
// accented letters takes more bytes in UTF-8 than it counts here.
constexpr std::size_t kMaxEnvelope = 8388608;
// Bounds the ancestry both ways: an incoming envelope with more parents is refused, and the list
// stored and offered from here is cut to the same length, so a device running this check accepts
// it.
constexpr std::size_t kMaxParents = 128;

// The largest record text the field merge takes, per kind.
std::size_t fieldMergeLimit(std::string_view name) {
    // These limits apply only in receiveWifiRecord. A record of the same kind that descends from
    // the stored version, or is an ancestor of it, skips the field merge and is bound only by
    // kMaxEnvelope.
    if (core::startsWith(name, "veiculo-")) return 6291456;
    if (core::startsWith(name, "lancamento-") || core::startsWith(name, "bem-") || core::startsWith(name, "conta-")) {
        return 8000;
    }
    return 2400;
}

// Kinds where a deleted version beats a live one whatever the revisions.
bool deletionWins(std::string_view name) {
    // For these two kinds the higher revision decides first, and a deletion wins only a tie. A
    // contact deleted at revision 5 loses to a live one at revision 7, while a "lancamento-"
    // record deleted at 5 beats the live one at 7.
    return !core::startsWith(name, "contato-") && !core::startsWith(name, "atividade-local-");
}

bool isSha256Hex(const std::string& text) { return text.size() == 64 && core::isLowerHex(text); }

// A member holding null counts as missing, so an explicit null neither fails the type checks nor
// stops the merge from filling the field.
bool presentSyncReceive(const core::Json& record, std::string_view key) {
    const core::Json* value = core::find(record, key);
    return value != nullptr && !value->is_null();
}

// A record without a revision counts as revision 0, so any positive revision beats it.
std::int64_t revisionOf(const core::Json& record) { return core::intAt(record, "wifiRevision").value_or(0); }
bool deletedOf(const core::Json& record) { return core::boolAt(record, "wifiDeleted").value_or(false); }

// One burst of received records: the files they write, gathered for one
// durable batch and read back from it, and their version entries and
// acknowledgements, written once the files are saved.
struct Receiving {
    Receiving(const RecordFolder& records, const std::string& link)
        : folder(records), directory(records.directory()), root(records.root()), state(directory, kStateFile),
          wifiAcks(directory, wifiAckFile(directory, link)) {}

    // Files put in the batch are not in the folder until commit, so the batch is asked first.
    // Without that, a second record of the same burst would be compared with outdated content. An
    // error from the file system counts as absent.
    bool exists(const fs::path& path) const {
        std::error_code error;
        return files.pending(path) != nullptr || fs::exists(path, error);
    }
    std::string text(const fs::path& path) const {
        const std::string* pending = files.pending(path);
        return pending != nullptr ? *pending : RecordFolder::readText(path);
    }
    core::Json record(const fs::path& path) const {
        const std::string* pending = files.pending(path);
        return pending != nullptr ? core::parseObject(*pending) : RecordFolder::readRecord(path);
    }
    // The contacts as the folder will hold them once the batch is written.
    // The folder's own are read once per burst: nothing but this batch
    // writes them while the section is held.
    std::vector<RecordFolder::Record> contacts() const {
        // The cache holds only what is on disk. Pending texts are laid over a copy, because a
        // refused record's put is taken back later and must not linger in the cached list.
        if (!storedContacts) storedContacts = folder.readRecords("contato-");
        std::vector<RecordFolder::Record> list = *storedContacts;
        std::set<std::string> listed;
        for (RecordFolder::Record& contact : list) {
            listed.insert(contact.first);
            if (const std::string* pending = files.pending(directory / contact.first)) {
                contact.second = core::parseObject(*pending);
            }
        }
        // Contacts that exist only in the batch are added at the end; those already listed got
        // their pending text in the loop above.
        files.forEachPending(directory, "contato-", [&](const std::string& name, const std::string& bytes) {
            if (!listed.count(name)) list.emplace_back(name, core::parseObject(bytes));
        });
        return list;
    }

    const RecordFolder& folder;
    // Members are initialised in the order they are declared, and both edits are built from the
    // directory, so it has to stay above them.
    const fs::path directory;
    const fs::path root;
    DurableBatch files;
    MemberEdit state;
    MemberEdit wifiAcks;
    // Mutable because contacts() is const and fills it on first use. Empty means not read yet,
    // which differs from a folder without contacts.
    mutable std::optional<std::vector<RecordFolder::Record>> storedContacts;
};

// Either of two traces counts: a marker file named after the record, or an acknowledgement stored
// as the boolean true. The text fingerprints that confirmWifiRecord stores do not count.
bool wasTransferredBeforeBidirectionalSync(const Receiving& receiving, const std::string& name) {
    std::error_code error;
    if (fs::exists(receiving.directory / ("recebido-wifi-" + name), error)) return true;
    const core::Json* value = receiving.wifiAcks.find(name);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

void confirmWifiRecord(Receiving& receiving, const std::string& name, const std::string& fingerprint) {
    if (!SyncRepository::isWifiRecordId(name)) throw core::ArgumentError("Invalid argument", name);
    const core::Json* known = receiving.wifiAcks.find(name);
    // A repeat of the acknowledgement already held sets nothing, so receiving the same record
    // again adds no journal line for it.
    if (known != nullptr && known->is_string() && known->get_ref<const std::string&>() == fingerprint) return;
    receiving.wifiAcks.set(name, fingerprint);
}

// An entry named after an earlier name of a contact takes the contact's
// present name.
void followContactAlias(const Receiving& receiving, core::Json& entry) {
    const core::Json* contact = core::find(entry, "contact");
    if (contact == nullptr || !contact->is_string()) return;
    const std::string name = contact->get<std::string>();
    // Names are compared trimmed and in lower case. An entry for "ana " matches a contact now
    // called "Ana Lima" that lists the alias "Ana", and the entry's contact becomes "Ana Lima".
    const std::string wanted = core::toLowerUnicode(core::trim(name));
    const bool income = core::boolAt(entry, "isIncome").value_or(false);
    for (const RecordFolder::Record& record : receiving.contacts()) {
        const core::Json& other = record.second;
        if (deletedOf(other) || core::stringAt(other, "name") == name) continue;
        // Customers and other contacts are matched separately: an income entry follows only a
        // contact marked as customer, any other entry only one that is not.
        if (core::boolAt(other, "isCustomer").value_or(false) != income) continue;
        const core::Json* aliases = core::find(other, "aliases");
        if (aliases == nullptr || !aliases->is_array()) continue;
        const bool matches = std::any_of(aliases->begin(), aliases->end(), [&](const core::Json& alias) {
            return alias.is_string() && core::toLowerUnicode(core::trim(alias.get<std::string>())) == wanted;
        });
        if (!matches) continue;
        const std::optional<std::string> present = core::stringAt(other, "name");
        if (!present) continue;
        core::setKeepingPlace(entry, "contact", *present);
        // The entry's content now differs from what was received or stored, so it gets a new
        // revision of its own. The first matching contact ends the search.
        core::setKeepingPlace(entry, "wifiRevision", RecordFolder::newRevision(&entry));
        return;
    }
}

// The field merge of one bookkeeping record; true when the stored file changed.
bool receiveWifiRecord(Receiving& receiving, const std::string& name, const std::string& text) {
    if (!SyncRepository::isWifiRecordId(name) || core::utf16Length(text) > fieldMergeLimit(name)) {
        throw Refusal("Registro Wi-Fi inválido.");
    }
    verifyRecords({{name, text}});
    core::Json incoming = core::parseObject(text);
    if ((presentSyncReceive(incoming, "wifiRevision") && !core::isInteger(incoming["wifiRevision"])) ||
        (presentSyncReceive(incoming, "wifiDeleted") && !incoming["wifiDeleted"].is_boolean())) {
        throw Refusal("Versão do registro inválida.");
    }
    // A contact's file name is derived from its content, so the id is computed again from the
    // record; a mismatch would store one contact under the name of another.
    if (core::startsWith(name, "contato-") && contactFromRecord(incoming).id() != name) {
        throw Refusal("Registro incompatível com o vínculo.");
    }
    ContactRepository(receiving.folder).migrateContacts();

    const fs::path path = receiving.directory / name;
    std::optional<core::Json> local;
    std::string localText;
    if (receiving.exists(path)) {
        local = receiving.record(path);
        // The stored record is serialised again in compact form, so differences in spacing alone
        // neither decide a tie nor count as a change.
        localText = core::compactJson(*local);
    }
    const std::string incomingText = core::compactJson(incoming);
    const bool entry = core::startsWith(name, "lancamento-");

    core::Json result = incoming;
    if (local) {
        const std::int64_t vi = revisionOf(incoming);
        const std::int64_t vl = revisionOf(*local);
        const bool di = deletedOf(incoming);
        const bool dl = deletedOf(*local);
        // The tests run in order: a deletion where it takes precedence, then the higher revision,
        // then the larger text if both are live or both deleted, otherwise the deleted one. No
        // test depends on which side is local, so two devices that exchange the same pair choose
        // the same winner. Identical texts keep the local one.
        bool incomingWins;
        if (di != dl && deletionWins(name)) incomingWins = di;
        else if (vi != vl) incomingWins = vi > vl;
        else if (di == dl) incomingWins = incomingText > localText;
        else incomingWins = di;
        result = incomingWins ? incoming : *local;
        const core::Json& loser = incomingWins ? *local : incoming;
        // The winner replaces the whole record except for these two fields of a live entry. If it
        // lacks "category" and the loser has one, the loser's is carried over, unless the winner's
        // clearedFields names it, which marks the field as emptied on purpose.
        if (entry && !deletedOf(incoming) && !deletedOf(*local)) {
            const core::Json* cleared = core::find(result, "clearedFields");
            for (const char* field : {"category", "activityId"}) {
                const bool named = cleared != nullptr && cleared->is_array() &&
                                   std::find(cleared->begin(), cleared->end(), core::Json(field)) != cleared->end();
                if (!presentSyncReceive(result, field) && presentSyncReceive(loser, field) && !named) {
                    core::setKeepingPlace(result, field, loser.at(field));
                    // Adding a member may move the others in the object, so the pointer is looked
                    // up again before the next field uses it.
                    cleared = core::find(result, "clearedFields");
                }
            }
        }
    } else if (entry && wasTransferredBeforeBidirectionalSync(receiving, name)) {
        core::setKeepingPlace(result, "wifiDeleted", true);
        core::setKeepingPlace(result, "wifiRevision", RecordFolder::newRevision(&incoming));
    }
    // Runs on the merge result, so a local winner is renamed too, and before the text is built, so
    // the new name takes part in the change check.
    if (entry) followContactAlias(receiving, result);

    const std::string merged = core::compactJson(result);
    const bool changed = !local || merged != localText;
    if (changed) receiving.files.put(path, merged);
    // Acknowledged only when the result is exactly the text that was sent. If the merge kept the
    // local side, filled in a field or renamed a contact, no acknowledgement is set here.
    if (merged == text) confirmWifiRecord(receiving, name, core::wifiFingerprint(text));
    return changed;
}

void keepVersion(core::Json& conflicts, const std::string& name, const std::string& text, const char* origin,
                 const std::string& platform) {
    // The key covers both the record name and its text, so the same content met in a later
    // conflict is kept once, with its first date and origin.
    const std::string key = core::wifiFingerprint(name + ":" + text);
    if (core::find(conflicts, key) != nullptr) return;
    core::Json item = core::Json::object();
    item["id"] = name;
    item["contents"] = text;
    item["date"] = core::DateTime::nowUtc().toIso8601String();
    item["origin"] = origin;
    item["platform"] = platform;
    conflicts[key] = std::move(item);
}

// Reads this device's own entries leniently: a missing list gives no parents and members that are
// not texts are skipped. Parents in a received envelope are checked strictly in receiveOne
// instead.
std::vector<std::string> parentList(const core::Json& version) {
    std::vector<std::string> parents;
    if (const core::Json* list = core::find(version, "parents"); list != nullptr && list->is_array()) {
        for (const core::Json& parent : *list) {
            if (parent.is_string()) parents.push_back(parent.get<std::string>());
        }
    }
    return parents;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

namespace {

// One received record taken into the burst; true when the stored record
// changes. `ownEnvelope` is the envelope this device offers for the record
// afterwards.
bool receiveOne(Receiving& receiving, const std::string& name, const std::string& envelope,
                const std::optional<std::string>& platform, std::string& ownEnvelope) {
    if (!isRecordFileName(name) || core::utf16Length(envelope) > kMaxEnvelope) throw Refusal("Registro inválido.");
    const core::Json decoded = core::parseObject(envelope);
    const std::string text = core::requireString(decoded, "contents");
    verifyRecords({{name, text}});
    const core::Json& parentsValue = core::valueAt(decoded, "parents");
    if (!parentsValue.is_array()) throw core::TypeError("Envelope key \"parents\" is not a list");
    std::vector<std::string> incomingParents;
    for (const core::Json& parent : parentsValue) {
        if (!parent.is_string()) throw core::TypeError("A version parent is not a text");
        incomingParents.push_back(parent.get<std::string>());
    }
    const std::optional<std::int64_t> incomingRevision = core::intAt(decoded, "revision");
    // 128 parents pass and 129 are refused, as is any parent that is not 64 lower-case hex digits.
    // This happens before the first put, so a malformed history never reaches the merge.
    if (incomingParents.size() > kMaxParents || !incomingRevision ||
        !std::all_of(incomingParents.begin(), incomingParents.end(), isSha256Hex)) {
        throw Refusal("Histórico de versão inválido.");
    }

    const fs::path path = receiving.directory / name;
    MemberEdit& state = receiving.state;
    std::optional<std::string> local;
    core::Json version;
    if (receiving.exists(path)) {
        local = SyncRepository::canonicalText(receiving.text(path));
        // The version is looked up through the burst's edit, so an entry set by an earlier record
        // of the same burst counts before the stored one.
        version = recordVersion(name, *local, state);
    }
    const std::string incomingHash = core::wifiFingerprint(text);
    const std::string localHash = local ? version["hash"].get<std::string>() : std::string();
    const std::vector<std::string> localParents = parentList(version);
    const std::int64_t localRevision = local ? core::intAt(version, "revision").value_or(0) : 0;
    // A version descends from another when its parents include the other's hash. With A stored
    // here, an envelope for B listing A as a parent is a later edit of A, and B can replace it
    // without a conflict.
    const bool incomingDescends = local && contains(incomingParents, localHash);
    const bool localDescends = local && contains(localParents, incomingHash);

    // Neither side knew of the other's content, so both texts are preserved before a winner is
    // chosen. The conflicts file goes through the same batch as the record, so both are saved by
    // one commit.
    if (local && incomingHash != localHash && !incomingDescends && !localDescends) {
        const fs::path conflictsPath = receiving.root / kConflictsFile;
        core::Json conflicts = receiving.exists(conflictsPath) ? receiving.record(conflictsPath) : core::Json::object();
        keepVersion(conflicts, name, *local, "local", syncPlatform());
        keepVersion(conflicts, name, text, "remote", platform.value_or(""));
        receiving.files.put(conflictsPath, core::compactJson(conflicts));
    }

    // A whole record decided by its version revision (a tie goes to the
    // larger hash), so both devices settle on the same content.
    auto newerIncoming = [&] {
        return *incomingRevision > localRevision || (*incomingRevision == localRevision && incomingHash > localHash);
    };
    // Also reached when nothing is stored yet, since both flags are then false. A new bookkeeping
    // record therefore still passes the merge's checks, the alias lookup and the test for entries
    // received earlier.
    if (SyncRepository::isWifiRecordId(name) && !incomingDescends && !localDescends) {
        receiveWifiRecord(receiving, name, text);
    } else if (incomingDescends && localDescends) {
        // A record returned to an earlier content descends both ways:
        // only the revision tells which one is the later edit.
        if (incomingHash != localHash && newerIncoming()) receiving.files.put(path, text);
    } else if (localDescends) {
        // The local version already holds the incoming one.
    } else if (!local || incomingDescends) {
        receiving.files.put(path, text);
    } else if (newerIncoming()) {
        receiving.files.put(path, text);
    }

    // Read back rather than assumed: the field merge may have kept the local text or produced a
    // third one, and the version entry must carry the hash of what is really stored.
    const std::string stored = SyncRepository::canonicalText(receiving.text(path));
    const std::string storedHash = core::wifiFingerprint(stored);
    std::set<std::string> parents(incomingParents.begin(), incomingParents.end());
    parents.insert(localParents.begin(), localParents.end());
    if (local) parents.insert(localHash);
    parents.insert(incomingHash);
    parents.erase(storedHash);
    std::vector<std::string> kept(parents.begin(), parents.end());
    if (kept.size() > kMaxParents) kept.resize(kMaxParents);
    core::Json entry = core::Json::object();
    entry["hash"] = storedHash;
    entry["parents"] = kept;
    // Taking the higher of the two keeps the entry from falling behind a version it already
    // includes.
    entry["revision"] = std::max(*incomingRevision, localRevision);
    // The envelope has to be built before the entry is moved into the state on the next line.
    ownEnvelope = envelopeText(stored, entry);
    state.set(name, std::move(entry));
    return !local || stored != *local;
}

} // namespace

bool SyncRepository::receiveSyncRecord(const std::string& link, const std::string& name, const std::string& envelope,
                                       const std::optional<std::string>& platform) const {
    std::vector<SyncReceipt> receipts = receiveSyncRecords(link, {SyncIncoming{name, envelope}}, platform);
    // Exactly one record went in, so there is exactly one receipt. A refusal that a burst reports
    // in its receipt is thrown here instead.
    if (receipts.front().failure) std::rethrow_exception(receipts.front().failure);
    return receipts.front().changed;
}

std::vector<SyncReceipt> SyncRepository::receiveSyncRecords(const std::string& link,
                                                            const std::vector<SyncIncoming>& records,
                                                            const std::optional<std::string>& platform) const {
    requireLinkKey(link);
    return folder_.exclusive([&] {
        Receiving receiving(folder_, link);
        std::vector<SyncReceipt> receipts;
        receipts.reserve(records.size());
        // Per record taken: the fingerprint of its envelope here, whether the
        // peer sent just that, and the file's bytes.
        struct Taken {
            std::string fingerprint;
            bool same = false;
            std::string bytes;
        };
        std::map<std::string, Taken> taken;
        for (const SyncIncoming& record : records) {
            // What a refused record put is taken back, so it changes nothing;
            // a record sets no version or acknowledgement but its own.
            const std::size_t filesBefore = receiving.files.size();
            // These hold the edit's earlier change for the name, if any. When a burst carries a
            // record twice and the second is refused, the first one's entry is put back instead of
            // being dropped.
            std::optional<core::Json> versionBefore = receiving.state.change(record.name);
            std::optional<core::Json> ackBefore = receiving.wifiAcks.change(record.name);
            SyncReceipt receipt;
            try {
                std::string own;
                receipt.changed = receiveOne(receiving, record.name, record.envelope, platform, own);
                std::string fingerprint = core::wifiFingerprint(own);
                // False as soon as this device adds anything, even just one more parent from its
                // own history, since the envelope then differs from the one sent.
                const bool same = fingerprint == core::wifiFingerprint(record.envelope);
                // The text is read while the batch is still pending. A later record with the same
                // name overwrites this element, so only the last accepted state is remembered.
                taken[record.name] = {std::move(fingerprint), same, receiving.text(receiving.directory / record.name)};
            } catch (...) {
                receiving.files.keepFirst(filesBefore);
                receiving.state.restore(record.name, std::move(versionBefore));
                receiving.wifiAcks.restore(record.name, std::move(ackBefore));
                // The failure is kept in this record's receipt and the loop goes on, so one
                // refused record does not hold back the others. Receipts stay in the order of the
                // records.
                receipt.failure = std::current_exception();
            }
            receipts.push_back(std::move(receipt));
        }
        // The records first: a version entry or an acknowledgement never
        // reaches the disk before the content it stands for.
        receiving.files.commit();
        receiving.state.write();
        receiving.wifiAcks.write(Flush::later);
        // What the peer sent and this device now holds unchanged is not
        // offered back to it. Losing this to a crash only makes the record
        // travel back once.
        MemberEdit held(receiving.directory, ackFile(receiving.directory, link));
        for (const auto& [name, own] : taken) {
            if (own.same) held.set(name, own.fingerprint);
            if (const core::Json* version = receiving.state.find(name)) {
                rememberEnvelope(receiving.directory, name, *version, own.fingerprint, own.bytes);
            }
        }
        held.write(Flush::later);
        return receipts;
    });
}

std::vector<SyncConflict> SyncRepository::readSyncConflicts() const {
    return folder_.exclusive([&] {
        std::vector<SyncConflict> list;
        const fs::path path = folder_.root() / kConflictsFile;
        std::error_code error;
        // No conflicts file means nothing was preserved, and the list is empty. In each item the
        // id and contents are required, while date, origin and platform may be missing. The key is
        // what recoverSyncVersion takes.
        if (!fs::exists(path, error)) return list;
        const core::Json conflicts = RecordFolder::readRecord(path);
        for (const auto& [key, item] : conflicts.items()) {
            list.push_back({key, core::requireString(item, "id"), core::requireString(item, "contents"),
                            core::stringAt(item, "date"), core::stringAt(item, "origin"),
                            core::stringAt(item, "platform")});
        }
        return list;
    });
}

void SyncRepository::recoverSyncVersion(const std::string& key) const {
    folder_.exclusive([&] {
        const fs::path path = folder_.root() / kConflictsFile;
        core::Json conflicts = RecordFolder::readRecord(path);
        const core::Json* item = core::find(conflicts, key);
        if (item == nullptr) throw core::StateError("No preserved version under that key");
        const std::string name = core::requireString(*item, "id");
        core::Json record = core::parseObject(core::requireString(*item, "contents"));
        // Checked in the same compact form that is written below, before either file is touched.
        verifyRecordFiles({{name, core::compactJson(record)}});
        const fs::path directory = folder_.directory();
        if (isWifiRecordId(name)) {
            std::error_code error;
            std::optional<core::Json> current;
            if (fs::exists(directory / name, error)) current = RecordFolder::readRecord(directory / name);
            // The preserved revision would be too old: a version kept at revision 3 and put back
            // over one at 5 would lose the next field merge to it. The new revision is therefore
            // taken from the record now stored, or from none if the file is gone.
            core::setKeepingPlace(record, "wifiRevision", RecordFolder::newRevision(current ? &*current : nullptr));
        }
        // The record is replaced before its conflict item is removed. If the second write fails,
        // the version is still listed and can be recovered again; the other order could lose it.
        RecordFolder::replaceFile(directory, name, core::compactJson(record), folder_.fileSystem());
        conflicts.erase(key);
        RecordFolder::replaceFile(folder_.root(), kConflictsFile, core::compactJson(conflicts), folder_.fileSystem());
    });
}

} // namespace app
