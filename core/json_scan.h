#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// A check of JSON text that builds nothing and tells where each member of
// the top object lies: for a large text of which one member is passed on or
// compared as it is, where building the document would cost more than the
// work itself.
//
// It takes less than parseJson, never more: a text it takes is one that
// parseJson reads as the same object. What it is unsure of (a number near
// the bounds of a double, a byte order mark, nesting deeper than parseJson
// allows, a key written twice at the top) it does not take either, so a
// caller that gets nullopt reads the text with parseJson, which then also
// gives the refusal.
struct JsonMember {
    std::string key;        // decoded
    std::string_view value; // the value's text as written, without the white space around it
};

std::optional<std::vector<JsonMember>> scanJsonObject(std::string_view text);

// The member of that key, or nullptr.
const JsonMember* findMember(const std::vector<JsonMember>& members, std::string_view key) noexcept;

// A value's text when it is a string: its decoded content; nullopt for any
// other value or a string that scanJsonObject would not take.
std::optional<std::string> jsonStringValue(std::string_view valueText);

} // namespace core
