#include "app/vehicles/vehicle_records.h"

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

} // namespace app
