/*
 * Keeps the contact records of a data folder in step with the entries that name them. Listing and
 * adding take the folder's exclusive section and run the migration before their own work; deleting
 * takes the section but skips the migration. The migration writes its marker file last, so an
 * interrupted run starts over on the next call. New records are first checked against renamed
 * contacts, whose file names no longer follow from their names.
 */
#include <set>
#include <system_error>

#include "app/store/contact_repository.h"
#include "app/store/plain_files.h"
#include "app/store/record_file_refusal.h"
#include "app/store/record_validation.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace fs = std::filesystem;

namespace {

const char* const kMigrationMarker = ".contatos-cadastrados";

// Live renamed contacts: they answer to their current name under a frozen
// file name, so a new record must not be made for that name.
struct RenamedContact {
    bool isCustomer;
    std::string name;
};

// Contacts without a stable id are left out: their file name follows from their name, so a lookup
// by id finds them.
std::vector<RenamedContact> renamedContacts(const RecordFolder& ledger) {
    std::vector<RenamedContact> renamed;
    for (const RecordFolder::Record& record : ledger.readRecords("contato-")) {
        if (RecordFolder::isDeleted(record.second)) continue;
        const Contact contact = inRecordFile(record.first, [&] { return contactFromRecord(record.second); });
        if (contact.stableId) renamed.push_back({contact.isCustomer, contact.name});
    }
    return renamed;
}

void ensureAmong(const RecordFolder& ledger, const std::vector<RenamedContact>& renamed, const Contact& contact,
                 bool revive) {
    // Must come before the path lookup: once "Ana" is renamed "Bia", a contact "Bia" derives a
    // file that does not exist, and a duplicate would be written.
    for (const RenamedContact& other : renamed) {
        if (other.isCustomer == contact.isCustomer && sameContactName(other.name, contact.name)) return;
    }
    const fs::path folder = ledger.directory();
    const std::string name = contact.id();
    const fs::path path = folder / name;
    std::error_code error;
    std::optional<core::Json> existing;
    if (isPlainFile(path)) {
        existing = RecordFolder::readRecord(path);
        // A live record is left untouched, and a deleted one goes on to be replaced just when
        // revive is set.
        if (!RecordFolder::isDeleted(*existing) || !revive) return;
    }
    // Built from an empty object, so the deleted mark and other keys of a revived record are not
    // carried over.
    core::Json record = core::Json::object();
    record["name"] = core::trim(contact.name);
    record["isCustomer"] = contact.isCustomer;
    record["wifiRevision"] = RecordFolder::newRevision(existing ? &*existing : nullptr);
    RecordFolder::replaceFile(folder, name, core::compactJson(record), ledger.fileSystem());
}

} // namespace

std::vector<Contact> ContactRepository::readContactsInSection() const {
    std::vector<Contact> contacts;
    for (const RecordFolder::Record& record : folder_.readRecords("contato-")) {
        if (!RecordFolder::isDeleted(record.second)) {
            contacts.push_back(inRecordFile(record.first, [&] { return contactFromRecord(record.second); }));
        }
    }
    return contacts;
}

void ContactRepository::ensureContact(const Contact& contact, bool revive) const {
    ensureAmong(folder_, renamedContacts(folder_), contact, revive);
}

void ContactRepository::migrateContacts() const {
    const fs::path folder = folder_.directory();
    std::error_code error;
    // A failed check yields false and runs the migration again, which leaves live records under
    // their identity as they are.
    if (fs::exists(folder / kMigrationMarker, error)) return;

    // Everything is read and decoded before the first write, so a malformed
    // file fails the migration without leaving it half done.
    std::vector<std::pair<RecordFolder::Record, Contact>> misfiled;
    for (RecordFolder::Record& record : folder_.readRecords("contato-")) {
        Contact contact = inRecordFile(record.first, [&] { return contactFromRecord(record.second); });
        // A renamed contact matches through its stable id; for the others a mismatch means the
        // file is not named after the contact's kind and name.
        if (record.first == contact.id()) continue;
        // A misfiled record is moved and its file removed; one that breaks the
        // record rules (a stable id naming another file) is refused instead,
        // so the migration never destroys it.
        inRecordFile(record.first, [&] { verifyRecord(record.first, record.second); });
        misfiled.emplace_back(std::move(record), std::move(contact));
    }
    std::vector<Contact> named;
    std::set<std::string> seen;
    for (const RecordFolder::Record& record : folder_.readRecords("lancamento-")) {
        if (RecordFolder::isDeleted(record.second)) continue;
        const Entry entry = inRecordFile(record.first, [&] { return entryFromRecord(record.first, record.second); });
        if (!entry.contact || core::trim(*entry.contact).empty()) continue;
        Contact contact{*entry.contact, entry.isIncome, std::nullopt};
        // Keyed by id, so "Ana" and "ana " on two income entries give one contact, spelled as
        // first met.
        if (seen.insert(contact.id()).second) named.push_back(std::move(contact));
    }

    for (const auto& [record, contact] : misfiled) {
        const std::string identity = contact.id();
        if (RecordFolder::isDeleted(record.second)) {
            // A deleted contact moves as a deleted one: re-filing it must not
            // undo the user's deletion.
            if (!isPlainFile(folder / identity)) {
                // Reached when nothing is filed under the identity yet; a record already there,
                // live or deleted, stands.
                core::Json moved = core::Json::object();
                moved["name"] = core::trim(contact.name);
                moved["isCustomer"] = contact.isCustomer;
                moved["wifiRevision"] = RecordFolder::newRevision(&record.second);
                moved["wifiDeleted"] = true;
                RecordFolder::replaceFile(folder, identity, core::compactJson(moved), folder_.fileSystem());
            }
        } else {
            // Without revive, a contact already deleted under its identity stays deleted, though
            // the misfiled file is still removed below.
            ensureContact(contact, false);
        }
        try {
            // Removed after the new file is written, so a stop in between leaves both and the next
            // run meets the misfiled one again.
            fs::remove(folder / record.first);
        } catch (const fs::filesystem_error& e) {
            throw core::FileSystemException("Cannot delete file", e.path1().string(), e.code().message());
        }
    }

    // Read after the moves and once for the whole list; ensureContact would scan the contact
    // records again for each name.
    const std::vector<RenamedContact> renamed = renamedContacts(folder_);
    for (const Contact& contact : named) ensureAmong(folder_, renamed, contact, false);

    RecordFolder::replaceFile(folder, kMigrationMarker, "1", folder_.fileSystem());
}

std::vector<Contact> ContactRepository::readContacts() const {
    return folder_.exclusive([&] {
        migrateContacts();
        return readContactsInSection();
    });
}

void ContactRepository::addContact(const Contact& contact) const {
    folder_.exclusive([&] {
        migrateContacts();
        // Unlike the migration, adding a contact the user deleted earlier brings it back.
        ensureContact(contact, true);
    });
}

void ContactRepository::deleteContact(const Contact& contact) const {
    // Marked by id, so a renamed contact must be passed with its stable id to reach its file.
    folder_.exclusive([&] { folder_.markDeleted(contact.id()); });
}

} // namespace app
