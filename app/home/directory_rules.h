#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/contact.h"
#include "app/store/entry.h"

namespace app {

// One name of a directory with what the commercial books hold for it.
struct DirectoryRow {
    std::string name;
    std::int64_t total = 0;   // sum of the commercial entries naming it
    std::size_t entries = 0;  // how many there are
};

// What a directory of customers or suppliers shows for a search text.
struct DirectoryListing {
    std::vector<DirectoryRow> rows;
    // The line above the list (Portuguese source text), empty when none.
    std::string line;
};

// The search text as it is matched: trimmed and lower-cased.
std::string directoryQuery(std::string_view search);

// The known names of the kind that contain the query, in the known-names
// order, each with its totals; the line says when the typed name is already
// listed or when nothing is listed.
DirectoryListing listDirectory(const std::vector<Contact>& contacts, const std::vector<Entry>& entries,
                               bool customers, std::string_view search);

// Why a name typed in the register dialog cannot be saved (Portuguese
// source text), or none.
std::optional<std::string> registerNameProblem(std::string_view name, const std::vector<std::string>& known);
// Why a corrected name cannot be saved, or none; duplicates are for the
// store to refuse.
std::optional<std::string> renameNameProblem(std::string_view name);

// The first contact with exactly that name and kind.
std::optional<Contact> findContact(const std::vector<Contact>& contacts, std::string_view name, bool customer);

// The text an entry-form name field should hold after a rename: the new
// name when it held the old one (trimmed, ignoring case), else unchanged.
std::string followRename(std::string_view field, std::string_view oldName, std::string_view newName);

} // namespace app
