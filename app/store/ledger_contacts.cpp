/*
 * Keeps contacts as record files named by contact.id() and builds the contact list from those that
 * are not deleted. Reading or adding contacts first runs migrateContacts, which does its work once
 * per folder: it moves contact records filed under another name, then creates contacts for the
 * names found in entries. New records go through ensureAmong, which leaves live ones untouched.
 * The exclusive section is entered by readContacts, readAccounting, addContact and deleteContact;
 * the other methods run inside a section their caller holds.
 */
#include <set>
#include <system_error>

#include "app/store/ledger.h"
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

// Deleted records are passed over, so a renamed contact that was deleted no longer keeps its name
// from being used.
std::vector<RenamedContact> renamedContacts(const Ledger& ledger) {
    std::vector<RenamedContact> renamed;
    for (const Ledger::Record& record : ledger.readRecords("contato-")) {
        if (Ledger::isDeleted(record.second)) continue;
        const Contact contact = contactFromRecord(record.second);
        if (contact.stableId) renamed.push_back({contact.isCustomer, contact.name});
    }
    return renamed;
}

// Writes nothing when a renamed contact on the same side, customer or not, already answers to the
// name, or when the contact's own file must stay as it is.
void ensureAmong(const Ledger& ledger, const std::vector<RenamedContact>& renamed, const Contact& contact,
                 bool revive) {
    for (const RenamedContact& other : renamed) {
        if (other.isCustomer == contact.isCustomer && sameContactName(other.name, contact.name)) return;
    }
    const fs::path folder = ledger.directory();
    const std::string name = contact.id();
    const fs::path path = folder / name;
    std::error_code error;
    std::optional<core::Json> existing;
    if (fs::is_regular_file(path, error)) {
        existing = Ledger::readRecord(path);
        // A live record is never overwritten here. A deleted one is replaced only when revive is
        // true, and its content then feeds the new revision below.
        if (!Ledger::isDeleted(*existing) || !revive) return;
    }
    core::Json record = core::Json::object();
    record["name"] = core::trim(contact.name);
    record["isCustomer"] = contact.isCustomer;
    record["wifiRevision"] = Ledger::newRevision(existing ? &*existing : nullptr);
    Ledger::replaceFile(folder, name, core::compactJson(record));
}

} // namespace

std::vector<Contact> Ledger::readContactsInSection() const {
    std::vector<Contact> contacts;
    for (const Record& record : readRecords("contato-")) {
        if (!isDeleted(record.second)) contacts.push_back(contactFromRecord(record.second));
    }
    return contacts;
}

void Ledger::ensureContact(const Contact& contact, bool revive) {
    ensureAmong(*this, renamedContacts(*this), contact, revive);
}

void Ledger::migrateContacts() {
    const fs::path folder = directory();
    std::error_code error;
    if (fs::exists(folder / kMigrationMarker, error)) return;

    // Everything is read and decoded before the first write, so a malformed
    // file fails the migration without leaving it half done.
    std::vector<std::pair<Record, Contact>> misfiled;
    for (Record& record : readRecords("contato-")) {
        Contact contact = contactFromRecord(record.second);
        if (record.first != contact.id()) misfiled.emplace_back(std::move(record), std::move(contact));
    }
    std::vector<Contact> named;
    // Keyed by contact.id(), so of several entries that lead to the same contact the first one
    // read supplies the spelling of the name.
    std::set<std::string> seen;
    for (const Record& record : readRecords("lancamento-")) {
        if (isDeleted(record.second)) continue;
        const Entry entry = entryFromRecord(record.first, record.second);
        if (!entry.contact || core::trim(*entry.contact).empty()) continue;
        // The entry's direction picks the side: a name on an income entry becomes a customer, the
        // same name on an expense a non-customer.
        Contact contact{*entry.contact, entry.isIncome, std::nullopt};
        if (seen.insert(contact.id()).second) named.push_back(std::move(contact));
    }

    for (const auto& [record, contact] : misfiled) {
        const std::string identity = contact.id();
        if (isDeleted(record.second)) {
            // A deleted contact moves as a deleted one: re-filing it must not
            // undo the user's deletion.
            if (!fs::exists(folder / identity, error)) {
                core::Json moved = core::Json::object();
                moved["name"] = core::trim(contact.name);
                moved["isCustomer"] = contact.isCustomer;
                moved["wifiRevision"] = newRevision(&record.second);
                moved["wifiDeleted"] = true;
                replaceFile(folder, identity, core::compactJson(moved));
            }
        } else {
            ensureContact(contact, false);
        }
        try {
            // The old file goes only after the record under the right name is in place, so a
            // failure in between leaves a duplicate rather than a lost contact.
            fs::remove(folder / record.first);
        } catch (const fs::filesystem_error& e) {
            throw core::FileSystemException("Cannot delete file", e.path1().string(), e.code().message());
        }
    }

    // Read after the moves and once for all names; ensureContact would scan the contact files
    // again for each of them.
    const std::vector<RenamedContact> renamed = renamedContacts(*this);
    for (const Contact& contact : named) ensureAmong(*this, renamed, contact, false);

    // Written last: if a step above throws, the marker is missing and the next call starts over,
    // passing by what is already in place.
    replaceFile(folder, kMigrationMarker, "1");
}

std::vector<Contact> Ledger::readContacts() {
    return exclusive([&] {
        migrateContacts();
        return readContactsInSection();
    });
}

Ledger::Accounting Ledger::readAccounting() {
    return exclusive([&] {
        migrateContacts();
        Accounting accounting;
        // Entries and contacts are read in the same section, so both come from one state of the
        // folder.
        accounting.entries = readEntries();
        accounting.contacts = readContactsInSection();
        return accounting;
    });
}

void Ledger::addContact(const Contact& contact) {
    exclusive([&] {
        migrateContacts();
        // Adding is an explicit wish for the contact, so unlike the migration it brings a deleted
        // one back.
        ensureContact(contact, true);
    });
}

void Ledger::deleteContact(const Contact& contact) {
    exclusive([&] { markDeleted(contact.id()); });
}

} // namespace app
