#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>


namespace app {

// The intent journal of a change of several records in the active folder,
// whose cost follows the records it changes. The new files are flushed and
// linked beside their targets under temporary names; one small intent file
// in the root names them and the removals and is flushed; then the
// temporaries are renamed over their targets, the removals made, and the
// intent removed. A crash before the intent is durable leaves only
// temporaries, which the opening removes (nothing changed); a crash after
// it leaves an intent that the opening carries out to the end.
namespace record_intent {

// In the root while a change is under way or was cut short.
inline constexpr const char* kIntentName = ".record-intent.json";

// The points of a change, in order, at which an observer is told that the
// step before is on the disk.
enum class Step {
    staged,      // the new files are durable under their temporary names
    intended,    // the intent is durable
    firstRenamed, // one temporary renamed over its target (when there are several)
    applied,     // every rename and removal is durable
    finished,    // the intent is gone
};

struct Put {
    std::string name;             // the record's file name in the active folder
    std::filesystem::path source; // the new file, in a folder of the same file system
};

// Inside a section held by the caller: makes the puts and removals one
// change of the active folder, all or nothing across a crash. A source is
// linked (copied where the file system refuses links), never moved, so the
// folder it lies in keeps sharing the file with the data. Throws
// core::FileSystemException; a failure before the intent is durable changes
// nothing, one after it is finished at the next section that recovers.
// `active`: the active folder of the data folder `root`.
void apply(const std::filesystem::path& root, const std::filesystem::path& active, const std::vector<Put>& puts,
           const std::vector<std::string>& removals, const std::function<void(Step)>& observe = {});

// Inside a section held by the caller, before anything else reads the
// records: carries out an intent left by a change cut short, or drops one
// that does not name the active folder or cannot be read. Cheap when there
// is none (one look at the root; `active` names the active folder, asked
// only when there is an intent). Throws core::FileSystemException when the
// intent cannot be carried out; it then stays for the next attempt.
void recover(const std::filesystem::path& root, const std::function<std::filesystem::path()>& active);

} // namespace record_intent

} // namespace app
