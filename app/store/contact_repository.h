#pragma once

#include <string_view>
#include <vector>

#include "app/store/contact.h"
#include "app/store/entry.h"
#include "app/store/record_folder.h"

namespace app {

// The customers and suppliers of one data folder.
class ContactRepository {
public:
    explicit ContactRepository(const RecordFolder& folder) : folder_(folder) {}

    std::vector<Contact> readContacts() const;
    void addContact(const Contact& contact) const;
    void deleteContact(const Contact& contact) const;
    // Renames the contact and the entries that name it, as one new generation.
    void renameContact(const Contact& contact, std::string_view newName) const;

    // Inside a section held by the caller: the live contacts in listing order.
    std::vector<Contact> readContactsInSection() const;
    // Inside a section held by the caller: files older contacts under their
    // identity and adds the contacts that entries name, once per folder.
    void migrateContacts() const;
    // Inside a section held by the caller: makes sure the contact has a live
    // record; a deleted one is written anew only when revive is true.
    void ensureContact(const Contact& contact, bool revive) const;

private:
    const RecordFolder& folder_;
};

} // namespace app
