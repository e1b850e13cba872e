#include "app/vehicles/vehicle_records.h"

#include <algorithm>

#include "app/store/entry_decoder.h"
#include "app/store/record_folder.h"
#include "core/text.h"

namespace app {

WorkingRecords::WorkingRecords(RecordSet records) : records_(std::move(records)) {}

std::optional<core::Json> WorkingRecords::find(const std::string& name) const {
    for (const auto& [key, text] : records_) {
        if (key == name) return core::parseObject(text);
    }
    return std::nullopt;
}

bool WorkingRecords::liveRecord(const std::string& name) const {
    const std::optional<core::Json> record = find(name);
    return record && !RecordFolder::isDeleted(*record);
}

void WorkingRecords::put(const std::string& name, const core::Json& record) {
    std::string text = core::compactJson(record);
    for (auto& [key, stored] : records_) {
        if (key == name) {
            stored = std::move(text);
            return;
        }
    }
    records_.emplace_back(name, std::move(text));
}

std::vector<std::pair<std::string, core::Json>> WorkingRecords::withPrefix(const std::string& prefix) const {
    std::vector<std::pair<std::string, core::Json>> found;
    for (const auto& [key, text] : records_) {
        if (core::startsWith(key, prefix) && core::endsWith(key, ".json")) found.emplace_back(key, core::parseObject(text));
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
