#pragma once

#include <filesystem>

namespace app::discarded_folders {

// Work folders of transactions that nothing will use again. A large one
// holds a link per record, and removing it costs one call per record, so it
// is first renamed (one call, at once: no transaction and no sweep takes it
// for a work folder afterwards) and then removed file by file on a thread of
// its own, at a low priority. Nothing in it is the user's data: the records
// it shared stay in the data folder. A removal cut short by the program's
// end, or by a kill, is finished by the next one that looks at the root.

// Renames the folder beside itself to a discarded name and has it removed
// in the background. False when it could not be renamed (it stays).
bool discard(const std::filesystem::path& folder);

// Has every discarded folder left in the root removed in the background.
void removeLeftIn(const std::filesystem::path& root);

// Returns once the removals handed over so far are done (tests).
void waitIdle();

// Makes the remover now, so that a holder made afterwards that may still
// discard folders as the program ends is destroyed before it.
void makeRemover();

} // namespace app::discarded_folders
