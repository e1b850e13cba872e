#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/store/entry.h"
#include "app/store/record_set.h"
#include "core/json.h"

namespace app {

// A record set held in memory while a vehicle operation builds the new one:
// the starting set, changed record by record.
class WorkingRecords {
public:
    // Over the starting records, which must outlive it; they are neither
    // copied nor changed: what is put is kept beside them.
    explicit WorkingRecords(const RecordSet& starting);

    // The records put, each once with its last text, in the order first put.
    const RecordSet& changes() const noexcept { return changes_; }
    // The parsed record of that name; none when the set has no such file.
    std::optional<core::Json> find(const std::string& name) const;
    bool liveRecord(const std::string& name) const;
    // The starting set's own text of that name, or nullptr.
    const std::string* startingText(const std::string& name) const;
    // Replaces or adds the record.
    void put(const std::string& name, const core::Json& record);
    // Every record whose name begins with the prefix, parsed.
    std::vector<std::pair<std::string, core::Json>> withPrefix(const std::string& prefix) const;

private:
    const std::string* text(const std::string& name) const;

    const RecordSet& starting_;
    std::unordered_map<std::string_view, std::size_t> index_; // of the starting records
    RecordSet changes_;
};

// The live entries of a record set, newest first as the store lists them;
// with `vehicleId`, only that vehicle's (the other texts are not decoded).
std::vector<Entry> liveEntries(const RecordSet& records, std::string_view vehicleId = {});

} // namespace app
