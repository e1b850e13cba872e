/*
 * Shared readers for JSON values, assets and entries. A missing key and null both read as none; a
 * value of the wrong type either throws or is passed over, depending on the reader, so the choice
 * of reader decides whether a malformed draft stops the work.
 */
#include "app/declaration/projection_support.h"

#include "core/errors.h"

namespace app::projection {

using core::Json;

// The pointer leads into the parent and holds only while the parent lives unchanged.
const Json* requiredMapOrNone(const Json& parent, std::string_view key) {
    const Json* value = core::find(parent, key);
    if (value == nullptr || value->is_null()) return nullptr;
    if (!value->is_object()) throw core::TypeError(std::string(key) + " is not a map");
    return value;
}

const Json* listOrNone(const Json& parent, std::string_view key) {
    const Json* value = core::find(parent, key);
    if (value == nullptr || value->is_null()) return nullptr;
    if (!value->is_array()) throw core::TypeError(std::string(key) + " is not a list");
    return value;
}

// Unlike requiredMapOrNone, this takes a value of another type as none and does not throw.
const Json* mapWhenMap(const Json& parent, std::string_view key) {
    const Json* value = core::find(parent, key);
    return value != nullptr && value->is_object() ? value : nullptr;
}

std::vector<std::string> textsOf(const Json* list) {
    std::vector<std::string> texts;
    if (list == nullptr || !list->is_array()) return texts;
    for (const Json& item : *list)
        if (item.is_string()) texts.push_back(item.get<std::string>());
    return texts;
}

std::unordered_map<std::string, std::string> textMap(const Json* map, std::string_view what) {
    std::unordered_map<std::string, std::string> texts;
    if (map == nullptr) return texts;
    for (const auto& [key, value] : map->items()) {
        // A null counts as no text for its key, while a number or a map stops the whole read.
        if (value.is_null()) continue;
        if (!value.is_string()) throw core::TypeError(std::string(what) + " is not a text");
        texts.emplace(key, value.get<std::string>());
    }
    return texts;
}

int localYear(const Entry& entry) { return entry.date.toLocal().year(); }

// The stored date's year is compared without the conversion to local time that localYear makes.
bool disposedIn(const FixedAsset& asset, int year) {
    return asset.disposalDate && static_cast<int>(asset.disposalDate->year()) == year;
}

std::string reliefRole(const FixedAsset& asset) {
    if (!asset.fiscalRelief || !asset.fiscalRelief->is_object()) return {};
    return core::stringAt(*asset.fiscalRelief, "role").value_or("");
}

// The index is built on the first lookup and then kept, so entries must not be added or moved
// afterwards. When two entries share an id, the first one is found, as emplace does not replace.
const Entry* EntryIndex::find(std::string_view id) {
    if (!built_) {
        byId_.reserve(entries_.size());
        for (const Entry& entry : entries_) byId_.emplace(entry.id, &entry);
        built_ = true;
    }
    const auto found = byId_.find(id);
    return found != byId_.end() ? found->second : nullptr;
}

} // namespace app::projection
