/*
 * Puts strict guards around the JSON library: depth and UTF-8 are checked before the text is
 * parsed, and the library's exceptions from parsing and printing leave as FormatException. Reads
 * by key go through find; the optional readers add a type test to it, and the require readers turn
 * an empty answer into a TypeError. Comparison walks two parsed values side by side. The one
 * shared state is a constant null value.
 */
#include "core/json.h"
#include "core/json_text.h"

#include <algorithm>
#include <limits>

#include "core/errors.h"
#include "core/text.h"

namespace core {

namespace {
// Deeply nested input would recurse without bound when printed or compared;
// no record of ours nests anywhere near this.
constexpr int maxNesting = 512;

// Counts open brackets without parsing, passing over those inside strings. 512 levels pass and the
// opener of the 513th fails. Whether the brackets match is left to the parser, which runs only
// after this check.
bool nestsTooDeep(std::string_view text) noexcept {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character too, so that \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxNesting) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}
} // namespace

void checkJsonText(std::string_view text) {
    if (nestsTooDeep(text)) {
        throw FormatException("JSON nested too deeply.");
    }
    if (!isValidUtf8(text)) {
        throw FormatException("Invalid UTF-8 byte sequence.");
    }
}

Json parseJson(std::string_view text) {
    checkJsonText(text);
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // Syntax errors and numbers beyond what a double holds alike.
        throw FormatException(e.what());
    }
}

Json parseObject(std::string_view text) {
    Json value = parseJson(text);
    if (!value.is_object()) {
        throw TypeError(std::string("Expected a JSON object, found ") + value.type_name() + ".");
    }
    return value;
}

std::string compactJson(const Json& value) {
    try {
        // Indent -1 keeps everything on one line, and the false leaves non-ASCII characters
        // unescaped. The strict handler throws on invalid UTF-8 instead of replacing or dropping
        // bytes, which would silently change the text that is hashed.
        return value.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::type_error& e) {
        throw FormatException(e.what());
    }
}

bool isInteger(const Json& value) noexcept {
    return value.is_number_integer();
}

std::optional<std::int64_t> asInt64(const Json& value) noexcept {
    // Must come before the signed test, because the library's is_number_integer is true for
    // unsigned values too: 9223372036854775808 would pass there and turn negative, while here it
    // gives nullopt.
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

const Json* find(const Json& object, std::string_view key) noexcept {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    // The pointer leads into the object itself, so it is good only while the object lives and is
    // not changed.
    return it == object.end() ? nullptr : &*it;
}

const Json& nullJson() noexcept {
    // Static, so that a reference handed out by valueAt stays good after the call.
    static const Json value;
    return value;
}

const Json& valueAt(const Json& object, std::string_view key) noexcept {
    const Json* value = find(object, key);
    return value ? *value : nullJson();
}

std::optional<std::int64_t> intAt(const Json& object, std::string_view key) noexcept {
    const Json* v = find(object, key);
    return v ? asInt64(*v) : std::nullopt;
}

std::optional<std::string> stringAt(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    if (!v || !v->is_string()) {
        return std::nullopt;
    }
    return v->get<std::string>();
}

std::optional<bool> boolAt(const Json& object, std::string_view key) noexcept {
    const Json* v = find(object, key);
    if (!v || !v->is_boolean()) {
        return std::nullopt;
    }
    return v->get<bool>();
}

namespace {
// Never returns, which is why the require readers can dereference their optional straight after
// the check.
[[noreturn]] void wrongType(std::string_view key, const char* expected) {
    throw TypeError("Expected " + std::string(expected) + " at \"" + std::string(key) + "\".");
}
} // namespace

std::int64_t requireInt(const Json& object, std::string_view key) {
    auto v = intAt(object, key);
    if (!v) {
        wrongType(key, "an integer");
    }
    return *v;
}

std::string requireString(const Json& object, std::string_view key) {
    auto v = stringAt(object, key);
    if (!v) {
        wrongType(key, "a text");
    }
    return *v;
}

bool requireBool(const Json& object, std::string_view key) {
    auto v = boolAt(object, key);
    if (!v) {
        wrongType(key, "a boolean");
    }
    return *v;
}

bool jsonEquals(const Json& a, const Json& b) noexcept {
    const bool aInt = a.is_number_integer();
    const bool bInt = b.is_number_integer();
    // Integers are settled before the types are compared, since the library tells signed from
    // unsigned: a parsed 5 is unsigned, a 5 set from an int is signed, and the type test below
    // would call them different.
    if (aInt || bInt) {
        if (!(aInt && bInt)) {
            return false;
        }
        // Compared directly because asInt64 has no answer for values past INT64_MAX, and two equal
        // ones would then count as different.
        if (a.is_number_unsigned() && b.is_number_unsigned()) {
            return a.get<std::uint64_t>() == b.get<std::uint64_t>();
        }
        auto x = asInt64(a);
        auto y = asInt64(b);
        // An unsigned value past INT64_MAX equals only the same unsigned value.
        return x && y && *x == *y;
    }
    if (a.type() != b.type()) {
        return false;
    }
    switch (a.type()) {
    case Json::value_t::object: {
        if (a.size() != b.size()) {
            return false;
        }
        // With equal sizes and distinct keys, finding each key of a in b is enough; no second pass
        // from b is needed.
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !jsonEquals(it.value(), *other)) {
                return false;
            }
        }
        return true;
    }
    case Json::value_t::array: {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!jsonEquals(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    case Json::value_t::number_float:
        // By value, so 0.0 equals -0.0, and a NaN equals nothing, itself included.
        return a.get<double>() == b.get<double>();
    default:
        return a == b;
    }
}

// A null value becomes an object here; on an array, text, number or boolean the library throws.
void setKeepingPlace(Json& object, const std::string& key, Json value) {
    object[key] = std::move(value); // ordered_json keeps an existing key's place
}

} // namespace core
