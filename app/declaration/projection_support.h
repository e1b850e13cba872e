#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/store/entry.h"
#include "app/store/fixed_asset.h"
#include "core/json.h"

// What the stages of the declaration's projection read alike: the draft's
// shapes, the books' entries by id and the year of their records.
namespace app::projection {

// The category of a family worker's pay (専従者給与).
inline constexpr std::string_view familySalaryKey = "専従者給与";

// A map under key, nullptr when missing or null; any other value is a type
// failure (the draft data are not of the shape the projection needs).
const core::Json* requiredMapOrNone(const core::Json& parent, std::string_view key);
// A list under key, nullptr when missing or null; any other value is a type failure.
const core::Json* listOrNone(const core::Json& parent, std::string_view key);
// A map under key when it is one; anything else counts as none.
const core::Json* mapWhenMap(const core::Json& parent, std::string_view key);
// The texts of a list; anything else in it is skipped, and none is no list.
std::vector<std::string> textsOf(const core::Json* list);
// The texts of a map by key, null values skipped; any other value fails
// with a type error naming `what`.
std::unordered_map<std::string, std::string> textMap(const core::Json* map, std::string_view what);

int localYear(const Entry& entry);
bool disposedIn(const FixedAsset& asset, int year);
// The asset's part in a relief link ("source", …); empty without one.
std::string reliefRole(const FixedAsset& asset);

// The books' entries by id (the first of an id wins), built at the first
// look-up: most drafts name no entry, and the map of a big book's ids costs
// more than the rest of the projection.
class EntryIndex {
public:
    explicit EntryIndex(const std::vector<Entry>& entries) : entries_(entries) {}
    const Entry* find(std::string_view id);

private:
    const std::vector<Entry>& entries_;
    std::unordered_map<std::string_view, const Entry*> byId_;
    bool built_ = false;
};

} // namespace app::projection
