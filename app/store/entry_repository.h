#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/store/entry.h"
#include "app/store/record_folder.h"

namespace app {

// The entries of one data folder.
class EntryRepository {
public:
    explicit EntryRepository(const RecordFolder& folder) : folder_(folder) {}

    // The live entries, newest first. Takes no section.
    std::vector<Entry> readEntries() const;
    Entry addEntry(const Entry& entry) const;
    Entry updateEntry(const Entry& entry) const;
    // An entry of a vehicle goes to handOver, outside any section: the
    // vehicle book deletes it with everything tied to it.
    void deleteEntry(const std::string& id, const std::function<void(const std::string&)>& handOver) const;
    Entry completeEntry(const std::string& id, const std::optional<std::string>& activityId,
                        const std::optional<std::string>& category) const;

private:
    const RecordFolder& folder_;
};

} // namespace app
