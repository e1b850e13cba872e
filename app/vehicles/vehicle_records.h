#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/entry.h"
#include "app/store/record_set.h"
#include "app/store/record_transaction.h"
#include "core/json.h"

namespace app {

// A record set held in memory while a vehicle operation builds the new one:
// the transaction's starting records, changed record by record. Only the
// records looked up are read.
class WorkingRecords {
public:
    // Over the starting records of the transaction, which must outlive it;
    // they are neither copied nor changed: what is put is kept beside them.
    explicit WorkingRecords(const RecordTransaction& starting) : starting_(starting) {}

    // The records put, each once with its last text, in the order first put.
    const RecordSet& changes() const noexcept { return changes_; }
    // The parsed record of that name; none when the set has no such file.
    std::optional<core::Json> find(const std::string& name) const;
    bool liveRecord(const std::string& name) const;
    // The starting set's own text of that name.
    std::optional<std::string> startingText(const std::string& name) const { return starting_.startingText(name); }
    // Replaces or adds the record.
    void put(const std::string& name, const core::Json& record);
    // The records of the starting set of those names, as they are now, with
    // the records put whose names begin with `prefix` and that the starting
    // set did not hold, after them.
    std::vector<std::pair<std::string, core::Json>> named(const std::vector<std::string>& names,
                                                          std::string_view prefix) const;

    const RecordTransaction& transaction() const noexcept { return starting_; }

private:
    const std::string* changed(const std::string& name) const;

    const RecordTransaction& starting_;
    RecordSet changes_;
};

// The live entries of a record set, newest first as the store lists them;
// with `vehicleId`, only that vehicle's (the other texts are not decoded).
std::vector<Entry> liveEntries(const RecordSet& records, std::string_view vehicleId = {});
// The live entries of one vehicle among a transaction's starting records:
// only those the index names are read.
std::vector<Entry> liveEntriesOf(const RecordTransaction& starting, const std::string& vehicleId);

} // namespace app
