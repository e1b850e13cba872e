#pragma once

#include <optional>
#include <string_view>

namespace app {

class EtaxAccess;
class Ledger;

// The year of a draft file name: a name (any prefix allowed) ending in
// "declaracao-" + four digits, the first not 0, + ".dpapi".
std::optional<int> draftFileYear(std::string_view name);

// Fills the mirror of every year whose protected draft lies in the data
// folder but whose mirror is missing or empty, so that a draft made before
// the devices were linked reaches them; years ascending, each on its own (a
// failure skips that year). A draft under the extra password is published
// sealed, and only while the vault holds its password. Answers how many
// mirrors were written; never throws. Synchronous: the sync engine runs it
// off its receive path.
int publishLocalDeclarationDrafts(Ledger& ledger, const EtaxAccess& access);

} // namespace app
