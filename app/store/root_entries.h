#pragma once

#include <filesystem>
#include <vector>

namespace app {

// The entries of a data folder that are not records, by path, in listing
// order: what the opening's checks look for (the leftovers of crashes and
// transactions, generations, owner-only state files) is never a record,
// and a big book holds a hundred thousand records beside them. Listed once
// for all those checks. A missing folder lists nothing; a folder that
// cannot be listed throws.
std::vector<std::filesystem::path> nonRecordEntries(const std::filesystem::path& folder);

} // namespace app
