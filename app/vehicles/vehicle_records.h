#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/entry.h"
#include "app/store/record_set.h"
#include "core/json.h"

namespace app {

// A record set held in memory while a vehicle operation builds the new one:
// the copy of the starting set, changed record by record.
class WorkingRecords {
public:
    explicit WorkingRecords(RecordSet records);

    const RecordSet& records() const noexcept { return records_; }
    // The parsed record of that name; none when the set has no such file.
    std::optional<core::Json> find(const std::string& name) const;
    bool liveRecord(const std::string& name) const;
    // Replaces or adds the record.
    void put(const std::string& name, const core::Json& record);
    // Every record whose name begins with the prefix, parsed.
    std::vector<std::pair<std::string, core::Json>> withPrefix(const std::string& prefix) const;

private:
    RecordSet records_;
};

// The live entries of a record set, newest first as the store lists them;
// with `vehicleId`, only that vehicle's (the other texts are not decoded).
std::vector<Entry> liveEntries(const RecordSet& records, std::string_view vehicleId = {});

} // namespace app
