/*
 * Lets a vehicle operation read and change records in memory and lists the live entries among
 * them. Lookups try the records put first and fall back to the transaction's starting texts, so
 * later steps see earlier changes while the starting set stays as it was. The entry listings work
 * on stored texts alone and do not see what was put in a WorkingRecords.
 */
#include "app/vehicles/vehicle_records.h"

#include <algorithm>

#include "app/store/entry_decoder.h"
#include "app/store/record_folder.h"
#include "core/text.h"

namespace app {

// The pointer goes into changes_, so it holds only until the next put.
const std::string* WorkingRecords::changed(const std::string& name) const {
    for (const auto& [key, stored] : changes_) {
        if (key == name) return &stored;
    }
    return nullptr;
}

std::optional<core::Json> WorkingRecords::find(const std::string& name) const {
    if (const std::string* text = changed(name)) return core::parseObject(*text);
    const std::optional<std::string> text = starting_.startingText(name);
    if (!text) return std::nullopt;
    return core::parseObject(*text);
}

// False both for a record that does not exist and for one marked deleted.
bool WorkingRecords::liveRecord(const std::string& name) const {
    const std::optional<core::Json> record = find(name);
    return record && !RecordFolder::isDeleted(*record);
}

// A second put of a name overwrites the text in its first place, which keeps each name once and
// the order stable.
void WorkingRecords::put(const std::string& name, const core::Json& record) {
    std::string text = core::compactJson(record);
    for (auto& [key, stored] : changes_) {
        if (key == name) {
            stored = std::move(text);
            return;
        }
    }
    changes_.emplace_back(name, std::move(text));
}

std::vector<std::pair<std::string, core::Json>> WorkingRecords::named(const std::vector<std::string>& names,
                                                                      std::string_view prefix) const {
    std::vector<std::pair<std::string, core::Json>> found;
    for (const std::string& name : names) {
        if (std::optional<core::Json> record = find(name)) found.emplace_back(name, std::move(*record));
    }
    // Records put that the starting set did not hold, after it, as a copy
    // that appends them would list them.
    for (const auto& [key, stored] : changes_) {
        // Records the starting index holds are skipped here: the loop above already gives their
        // changed text when they are named.
        if (core::startsWith(key, prefix) && core::endsWith(key, ".json") && !starting_.index().find(key)) {
            found.emplace_back(key, core::parseObject(stored));
        }
    }
    return found;
}

std::vector<Entry> liveEntries(const RecordSet& records, std::string_view vehicleId) {
    std::vector<Entry> entries;
    for (const auto& [name, text] : records) {
        if (!core::startsWith(name, "lancamento-") || !core::endsWith(name, ".json")) continue;
        // A quick test before decoding. The id may also appear elsewhere in the text, so the
        // decoded vehicleId decides below.
        if (!vehicleId.empty() && text.find(vehicleId) == std::string::npos) continue;
        std::optional<Entry> entry = liveEntryFromText(name, text);
        if (entry && (vehicleId.empty() || entry->vehicleId == vehicleId)) entries.push_back(std::move(*entry));
    }
    // Entries of the same instant keep the order of the record set.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.date > b.date; });
    return entries;
}

std::vector<Entry> liveEntriesOf(const RecordTransaction& starting, const std::string& vehicleId) {
    RecordSet texts;
    for (const std::string& name : starting.index().entriesOfVehicle(vehicleId)) {
        if (std::optional<std::string> text = starting.startingText(name)) texts.emplace_back(name, std::move(*text));
    }
    return liveEntries(texts, vehicleId);
}

} // namespace app
