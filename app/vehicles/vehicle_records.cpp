#include "app/vehicles/vehicle_records.h"

#include <algorithm>

#include "app/store/entry_decoder.h"
#include "app/store/record_folder.h"
#include "core/text.h"

namespace app {

WorkingRecords::WorkingRecords(const RecordSet& starting) : starting_(starting) {
    index_.reserve(starting.size());
    for (std::size_t i = 0; i < starting.size(); ++i) index_.emplace(starting[i].first, i);
}

const std::string* WorkingRecords::text(const std::string& name) const {
    for (const auto& [key, stored] : changes_) {
        if (key == name) return &stored;
    }
    return startingText(name);
}

const std::string* WorkingRecords::startingText(const std::string& name) const {
    const auto found = index_.find(name);
    return found == index_.end() ? nullptr : &starting_[found->second].second;
}

std::optional<core::Json> WorkingRecords::find(const std::string& name) const {
    const std::string* found = text(name);
    if (!found) return std::nullopt;
    return core::parseObject(*found);
}

bool WorkingRecords::liveRecord(const std::string& name) const {
    const std::optional<core::Json> record = find(name);
    return record && !RecordFolder::isDeleted(*record);
}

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

std::vector<std::pair<std::string, core::Json>> WorkingRecords::withPrefix(const std::string& prefix) const {
    const auto matches = [&](const std::string& key) { return core::startsWith(key, prefix) && core::endsWith(key, ".json"); };
    std::vector<std::pair<std::string, core::Json>> found;
    for (const auto& record : starting_) {
        if (matches(record.first)) found.emplace_back(record.first, core::parseObject(*text(record.first)));
    }
    // Records put that the starting set did not hold, after it, as a copy
    // that appends them would list them.
    for (const auto& [key, stored] : changes_) {
        if (matches(key) && !index_.count(key)) found.emplace_back(key, core::parseObject(stored));
    }
    return found;
}

std::vector<Entry> liveEntries(const RecordSet& records, std::string_view vehicleId) {
    std::vector<Entry> entries;
    for (const auto& [name, text] : records) {
        if (!core::startsWith(name, "lancamento-") || !core::endsWith(name, ".json")) continue;
        if (!vehicleId.empty() && text.find(vehicleId) == std::string::npos) continue;
        std::optional<Entry> entry = liveEntryFromText(name, text);
        if (entry && (vehicleId.empty() || entry->vehicleId == vehicleId)) entries.push_back(std::move(*entry));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.date > b.date; });
    return entries;
}

} // namespace app
