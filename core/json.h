#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/ordered_object.h"

namespace core {

using Json = nlohmann::basic_json<OrderedObject>;

// Parses JSON text strictly: the bytes must be valid UTF-8 and one JSON value
// with nothing after it. Invalid text throws FormatException.
Json parseJson(std::string_view text);

// As parseJson, and the value must be an object (TypeError otherwise).
Json parseObject(std::string_view text);

// The compact form: no white space between tokens, keys in insertion order,
// quotes, backslashes and control characters escaped, every other character
// written as it is. Record versions hash this text, so it is byte-exact.
std::string compactJson(const Json& value);

// Integers are integers: 1000.0 and "1000" are not; an unsigned value past
// INT64_MAX is not an int64 either (it is refused, never wrapped).
bool isInteger(const Json& value) noexcept;
std::optional<std::int64_t> asInt64(const Json& value) noexcept;

// Key lookups that never create keys and never throw: a missing key or a
// non-object gives nullptr.
const Json* find(const Json& object, std::string_view key) noexcept;
// The value under key, or a null value when there is none.
const Json& valueAt(const Json& object, std::string_view key) noexcept;
// The null value, for readers that take a reference.
const Json& nullJson() noexcept;

// Strict typed reads of an object's key. A missing key, null or a value of
// another type gives nullopt.
std::optional<std::int64_t> intAt(const Json& object, std::string_view key) noexcept;
std::optional<std::string> stringAt(const Json& object, std::string_view key);
std::optional<bool> boolAt(const Json& object, std::string_view key) noexcept;

// Reads that refuse: a missing key or wrong type throws TypeError naming the key.
std::int64_t requireInt(const Json& object, std::string_view key);
std::string requireString(const Json& object, std::string_view key);
bool requireBool(const Json& object, std::string_view key);

// Deep equality that ignores the order of keys and never equates an integer
// with a real (1 and 1.0 differ); integers compare by value whatever their
// signedness.
bool jsonEquals(const Json& a, const Json& b) noexcept;

// Sets key to value keeping the key's place when it exists, else appends it.
void setKeepingPlace(Json& object, const std::string& key, Json value);

} // namespace core
