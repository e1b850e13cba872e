/*
 * Renames a contact by editing a full copy of the record set and handing it, with the set it was
 * read from, to restoreRecords in one call. The contact's own record gets the new name and a
 * stable id, and the entries of its kind that name it are rewritten to match. The checks run
 * before the copy is edited, so a refused rename writes none of it.
 */
#include <algorithm>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/backup_repository.h"
#include "app/store/contact_repository.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace {

constexpr std::size_t kMaxNameLength = 120;
constexpr std::size_t kMaxAliases = 8;

Refusal refusal(std::string_view portuguese) {
    return Refusal(portuguese);
}

core::Json renamedAliases(const core::Json& record, const std::string& oldName) {
    std::vector<std::string> aliases;
    if (const core::Json* stored = core::find(record, "aliases"); stored != nullptr && stored->is_array()) {
        for (const core::Json& alias : *stored) {
            // Items that are not text are dropped; a missing or non-array value starts an empty
            // list.
            if (alias.is_string()) aliases.push_back(alias.get<std::string>());
        }
    }
    if (std::find(aliases.begin(), aliases.end(), oldName) == aliases.end()) aliases.push_back(oldName);
    // With eight aliases stored and a ninth appended, end() - 8 is the second element, so just the
    // oldest is erased.
    if (aliases.size() > kMaxAliases) aliases.erase(aliases.begin(), aliases.end() - kMaxAliases);
    return core::Json(aliases);
}

} // namespace

void ContactRepository::renameContact(const Contact& contact, std::string_view requestedName) const {
    const std::string newName = core::trim(requestedName);
    if (newName.empty() || core::utf16Length(newName) > kMaxNameLength) {
        throw refusal("Informe um nome de até 120 caracteres.");
    }
    readContacts(); // files older contacts under their identity first

    const RecordSet records = BackupRepository(folder_).backupRecords();
    // A contact renamed earlier must arrive with its stable id; from the name alone this would
    // derive another file name and miss the record.
    const std::string id = contact.id();
    auto own = std::find_if(records.begin(), records.end(), [&](const auto& item) { return item.first == id; });
    if (own == records.end()) throw refusal("Cadastro não encontrado. Atualize a lista.");
    core::Json record = core::parseObject(own->second);
    if (RecordFolder::isDeleted(record)) throw refusal("Este cadastro foi excluído.");
    const bool isCustomer = core::requireBool(record, "isCustomer");

    for (const auto& [name, text] : records) {
        // Its own record is skipped, so changing "ana" to "Ana" is no clash with itself.
        if (name == id || !core::startsWith(name, "contato-")) continue;
        const core::Json other = core::parseObject(text);
        if (RecordFolder::isDeleted(other) || core::boolAt(other, "isCustomer") != isCustomer) continue;
        const std::optional<std::string> otherName = core::stringAt(other, "name");
        if (otherName && sameContactName(*otherName, newName)) {
            throw refusal("Esse nome já está cadastrado. Use um nome diferente.");
        }
    }

    const std::string oldName = core::requireString(record, "name");
    // Compared exactly, so a change of case alone still goes through, while an identical name
    // writes nothing.
    if (oldName == newName) return;

    RecordSet changed = records;
    for (auto& [name, text] : changed) {
        if (name == id) {
            // Freezes the current file name; without it id() would derive a different one from the
            // new name.
            core::setKeepingPlace(record, "stableId", id);
            core::setKeepingPlace(record, "name", newName);
            core::setKeepingPlace(record, "aliases", renamedAliases(record, oldName));
            core::setKeepingPlace(record, "wifiRevision", RecordFolder::newRevision(&record));
            text = core::compactJson(record);
        } else if (core::startsWith(name, "lancamento-")) {
            core::Json entry = core::parseObject(text);
            const std::optional<std::string> named = core::stringAt(entry, "contact");
            // Matched by kind and folded name, so an entry saying "ANA" follows the rename of
            // "Ana".
            if (core::boolAt(entry, "isIncome") != contact.isCustomer || !named || !sameContactName(*named, oldName)) {
                continue;
            }
            core::setKeepingPlace(entry, "contact", newName);
            core::setKeepingPlace(entry, "wifiRevision", RecordFolder::newRevision(&entry));
            text = core::compactJson(entry);
        }
    }

    RestoreOptions options;
    options.preserveSyncState = true;
    BackupRepository(folder_).restoreRecords(changed, records, options);
}

} // namespace app
