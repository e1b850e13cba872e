#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

// One top-level value of a record as far as the record readers look at it,
// for decoding a record's text without building its JSON tree.
struct RecordValue {
    enum class Kind { absent, null, boolean, integer, tooLarge, floating, text, list, object, other };
    Kind kind = Kind::absent;
    bool flag = false;
    std::int64_t integer = 0;
    std::string text;
    // For a list: each item's text, or none for an item that is no text.
    std::vector<std::optional<std::string>> items;
    // For an object: each member's key and text (none for a value that is no
    // text), in the order the parser's object keeps them: a repeated key
    // stays in its first place with its last value.
    std::vector<std::pair<std::string, std::optional<std::string>>> members;

    bool absentOrNull() const noexcept { return kind == Kind::absent || kind == Kind::null; }
};

// Parses the text of a record and fills values[i] with the top-level value of
// keys[i] (absent when the record has no such key); a repeated key keeps its
// last value, as the parser's object does. Refuses exactly what
// core::parseObject refuses, with the same exceptions and texts; values
// nested deeper than a list's items or an object's members are only checked
// as JSON.
void readRecordValues(std::string_view text, std::span<const std::string_view> keys, std::span<RecordValue> values);

} // namespace app
