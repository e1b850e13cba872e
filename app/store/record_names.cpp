/*
 * Maps a record kind to its file prefix by table lookup, and checks file names against that
 * prefix.
 */
#include "app/store/record_names.h"

#include "core/text.h"

namespace app {

std::string_view recordPrefix(RecordKind kind) noexcept {
    for (const RecordKindName& row : kRecordKinds) {
        if (row.kind == kind) return row.prefix;
    }
    return {};
}

bool isHexRecordName(std::string_view name, std::string_view prefix) noexcept {
    constexpr std::string_view suffix = ".json";
    // The exact length is tested first, so substr cannot throw inside noexcept; for "bem-" it is 4
    // + 32 + 5 = 41.
    return name.size() == prefix.size() + 32 + suffix.size() && core::startsWith(name, prefix) &&
           core::endsWith(name, suffix) && core::isLowerHex(name.substr(prefix.size(), 32));
}

bool isRecordName(std::string_view name, RecordKind kind) noexcept {
    return isHexRecordName(name, recordPrefix(kind));
}

} // namespace app
