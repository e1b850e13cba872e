#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/record_folder.h"

namespace app {

// The generation folders of a data folder. A new set of records is written
// into a folder beside the active one, which the root's marker then names;
// a generation made by a vehicle operation names the one it replaced, so
// that the one before that can be pruned.

// Lies in a generation folder from its creation until it has become the
// active one; a folder still stamped and not active was never finished.
inline constexpr const char* kUnfinishedGenerationStamp = ".generation-unfinished";
// In a generation made by a vehicle operation: the name of the one it replaced.
inline constexpr const char* kVehicleOperation = ".vehicle-operation";

// Removes the stamp of a generation that is (or just became) active. A stamp
// that cannot be removed now is logged and left for the next opening.
void clearUnfinishedStamp(const std::filesystem::path& generation) noexcept;

// ".sync-state.json" and the per-peer sent-record files, with their
// journals: what a new generation carries over from the active one.
bool isSyncStateName(std::string_view name) noexcept;

// The last non-empty segment of a folder's path: the name it has in the root.
std::string generationName(const std::filesystem::path& folder);

// Deletes a generation folder that was never made active; a failure here
// replaces the failure that caused the clean-up.
void removeUnfinishedGeneration(const std::filesystem::path& folder);

// The generation that the vehicle operation which made `active` replaced;
// none when no vehicle operation made it.
std::optional<std::string> replacedByVehicleOperation(const std::filesystem::path& active);

// After a vehicle operation switched from `replaced` to `generation`: the
// generation that the replaced one followed (`previous`) when it is no
// longer needed.
std::optional<std::string> generationToPrune(const std::string& previous, const std::string& generation,
                                             const std::string& replaced);

// Marks a generation being written as made by a vehicle operation that
// replaces `replaced` (unflushed, as the rest of the folder).
void markVehicleGeneration(const std::filesystem::path& generation, const std::filesystem::path& replaced);

// After a vehicle operation switched from `replaced` to `generation`: prunes
// the generation that the replaced one followed when it is no longer needed.
void prunePreviousGeneration(const std::filesystem::path& root, const std::string& previous,
                             const std::string& generation, const std::string& replaced) noexcept;

// Removes a generation folder of the root left by a vehicle operation, one
// that nothing names any more; anything not provably such a folder stays.
// A failure is logged and leaves the rest for later: the data stand as they
// are.
void pruneVehicleGeneration(const std::filesystem::path& root, const std::string& name) noexcept;

// Inside a section held by the caller, at the opening: prunes every
// generation left by a vehicle operation except the active one and the one
// it keeps (the folder it replaced). Operations cut short by a crash leave
// theirs behind otherwise, each a full set of the books.
// rootEntries: the root's entries as listed already (nonRecordEntries).
void pruneStaleVehicleGenerations(const RecordFolder& folder, const std::vector<std::filesystem::path>& rootEntries) noexcept;

} // namespace app
