/*
 * Builds the customer or supplier list with a total and a count per name, and answers the name
 * questions around it: whether a typed name can be registered or renamed, which contact it belongs
 * to, and what a form field holds after a rename. The listing, the search and the rename rule
 * compare trimmed, lower-cased text, so they agree on what is the same name, while findContact
 * matches exactly. The functions keep no state between calls.
 */
#include "app/home/directory_rules.h"

#include <optional>
#include <string_view>
#include <unordered_map>

#include "app/home/home_books.h"
#include "app/store/finance.h"
#include "core/text.h"

namespace app {

namespace {

// Names compare trimmed and lower-cased, as the store files them.
std::string comparedName(std::string_view name) {
    return core::toLowerUnicode(core::trim(name));
}

} // namespace

std::string directoryQuery(std::string_view search) {
    return comparedName(search);
}

DirectoryListing listDirectory(const std::vector<Contact>& contacts, const std::vector<Entry>& entries,
                               bool customers, std::string_view search) {
    const std::string query = directoryQuery(search);
    DirectoryListing listing;
    bool typedNameListed = false;
    for (const std::string& name : knownNames(contacts, customers)) {
        const std::string lower = core::toLowerUnicode(name);
        // An empty query keeps every name; otherwise the match may start anywhere, so "silva"
        // keeps "Ana Silva".
        if (!query.empty() && lower.find(query) == std::string::npos) continue;
        if (!query.empty() && lower == query) typedNameListed = true;
        listing.rows.push_back({name, 0, 0});
    }
    std::unordered_map<std::string, std::size_t> rowOf; // compared name -> row
    // Indices stay valid because no row is added after this. When two names compare equal, emplace
    // keeps the first, so an entry is counted in one row only.
    for (std::size_t i = 0; i < listing.rows.size(); ++i) rowOf.emplace(comparedName(listing.rows[i].name), i);
    if (!rowOf.empty()) {
        // Each spelling is compared once: books of many entries name few contacts.
        std::unordered_map<std::string_view, std::optional<std::size_t>> rowOfSpelling;
        // The views used as keys point into the entries' own strings, so the cache must not
        // outlive them.
        for (const Entry& entry : entries) {
            // Customers are named by income, suppliers by expenses.
            if (entry.usage != Usage::commercial || entry.isIncome != customers || !entry.contact) continue;
            // A new spelling starts as an empty optional. If no row matches, that miss stays
            // cached and later entries with the same spelling are skipped without another lookup.
            const auto [spelling, fresh] = rowOfSpelling.try_emplace(*entry.contact);
            if (fresh) {
                const auto found = rowOf.find(comparedName(*entry.contact));
                if (found != rowOf.end()) spelling->second = found->second;
            }
            if (!spelling->second) continue;
            DirectoryRow& row = listing.rows[*spelling->second];
            row.total = addYen(row.total, entry.amount);
            ++row.entries;
        }
    }
    if (typedNameListed) listing.line = "Este nome já está na lista.";
    else if (listing.rows.empty()) listing.line = query.empty() ? "Nenhum nome cadastrado." : "Nenhum nome encontrado.";
    return listing;
}

std::optional<std::string> registerNameProblem(std::string_view name, const std::vector<std::string>& known) {
    const std::string trimmed = core::trim(name);
    if (trimmed.empty()) return "Informe um nome.";
    const std::string lower = core::toLowerUnicode(trimmed);
    for (const std::string& other : known) {
        // Only the typed name is trimmed; the known names are compared as given, apart from case.
        if (core::toLowerUnicode(other) == lower) return "Este nome já está na lista.";
    }
    return std::nullopt;
}

std::optional<std::string> renameNameProblem(std::string_view name) {
    if (core::trim(name).empty()) return "Informe o nome.";
    return std::nullopt;
}

std::optional<Contact> findContact(const std::vector<Contact>& contacts, std::string_view name, bool customer) {
    for (const Contact& contact : contacts) {
        // Case and spaces count here, and the kind keeps a customer apart from a supplier of the
        // same name.
        if (contact.isCustomer == customer && contact.name == name) return contact;
    }
    return std::nullopt;
}

std::string followRename(std::string_view field, std::string_view oldName, std::string_view newName) {
    if (comparedName(field) == comparedName(oldName)) {
        return std::string(newName);
    }
    return std::string(field);
}

} // namespace app
