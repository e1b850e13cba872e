/*
 * Reads chosen top-level members of a JSON record in one pass of the parser, without building a
 * tree. readRecordValues checks the text, then lets sax_parse call ValuesSax for each token. The
 * handler tracks its depth: 0 is the top level, 1 the record's members, 2 the items or members of
 * a wanted list or object; anything deeper is parsed and dropped. A key at depth 1 selects the
 * slot that the next value fills. A top level that is no object is remembered and refused once
 * parsing has ended.
 */
#include "app/store/record_values.h"

#include <limits>

#include "core/errors.h"
#include "core/json.h"
#include "core/json_text.h"

namespace app {

namespace {

using Kind = RecordValue::Kind;

// Collects the top-level values of the wanted keys while the parser reads.
class ValuesSax {
public:
    using Json = core::Json;
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // Both spans are borrowed and must outlive the handler. values needs at least as many elements
    // as keys, since an index found in keys is used on values.
    ValuesSax(std::span<const std::string_view> keys, std::span<RecordValue> values) : keys_(keys), values_(values) {}

    const char* topType = nullptr; // the type name of a top level that is no object

    bool null() { return scalar([](RecordValue& v) { v.kind = Kind::null; }, "null"); }
    bool boolean(bool b) {
        return scalar([b](RecordValue& v) { v.kind = Kind::boolean; v.flag = b; }, "boolean");
    }
    bool number_integer(number_integer_t n) {
        return scalar([n](RecordValue& v) { v.kind = Kind::integer; v.integer = n; }, "number");
    }
    bool number_unsigned(number_unsigned_t n) {
        return scalar(
            [n](RecordValue& v) {
                // The parser reports non-negative integers as unsigned. 9223372036854775807 still
                // fits the signed field; 9223372036854775808 becomes tooLarge and integer keeps
                // its 0.
                if (n > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
                    v.kind = Kind::tooLarge;
                } else {
                    v.kind = Kind::integer;
                    v.integer = static_cast<std::int64_t>(n);
                }
            },
            "number");
    }
    bool number_float(number_float_t, const string_t&) {
        return scalar([](RecordValue& v) { v.kind = Kind::floating; }, "number");
    }
    bool string(string_t& s) {
        // A text directly inside a wanted list or object is the one inner value kept; the other
        // kinds go through scalar and leave an empty optional.
        if (depth_ == 2 && collecting_) {
            inner(std::move(s));
            return true;
        }
        return scalar([&s](RecordValue& v) { v.kind = Kind::text; v.text = std::move(s); }, "string");
    }
    bool binary(binary_t&) { return scalar([](RecordValue& v) { v.kind = Kind::other; }, "binary"); }

    bool start_object(std::size_t) { return open(Kind::object, "object"); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Kind::list, "array"); }
    bool end_array() { return close(); }
    bool key(string_t& name) {
        if (depth_ == 1) {
            // An unwanted key gives -1, so slot() returns null and its value is skipped.
            current_ = keyOf(name);
        } else if (depth_ == 2 && collecting_ && collecting_->kind == Kind::object) {
            memberKey(std::move(name));
        }
        return true;
    }

    [[noreturn]] bool parse_error(std::size_t, const std::string&, const core::Json::exception& error) {
        // Throwing here ends the parse, so the result of sax_parse needs no test.
        throw core::FormatException(error.what());
    }

private:
    int keyOf(std::string_view name) const noexcept {
        // If a key is asked for twice, the first place gets the value and the second stays as it
        // was.
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (keys_[i] == name) return static_cast<int>(i);
        }
        return -1;
    }

    template <class Set>
    bool scalar(Set set, const char* typeName) {
        if (depth_ == 0) {
            topType = typeName;
        } else if (depth_ == 1) {
            // The slot is reset before it is set, so a repeated key leaves nothing of its earlier
            // value: after {"a":["x"],"a":3} the items are empty.
            if (RecordValue* value = slot()) {
                *value = RecordValue{};
                set(*value);
            }
        } else if (depth_ == 2 && collecting_) {
            inner(std::nullopt);
        }
        return true;
    }

    bool open(Kind kind, const char* typeName) {
        if (depth_ == 0) {
            if (kind != Kind::object) topType = typeName;
        } else if (depth_ == 1) {
            if (RecordValue* value = slot()) {
                *value = RecordValue{};
                value->kind = kind;
                collecting_ = value;
            }
        } else if (depth_ == 2 && collecting_) {
            // A container inside the wanted one counts once, as an item without text: ["a",[1,2]]
            // gives "a" and none. Its contents arrive at depth 3 and are ignored.
            inner(std::nullopt);
        }
        ++depth_;
        return true;
    }

    bool close() {
        --depth_;
        // Back among the record's members, the list or object is complete; later values must not
        // be added to it.
        if (depth_ == 1) collecting_ = nullptr;
        return true;
    }

    // An item of the list, or the value of the member last named.
    void inner(std::optional<std::string> text) {
        if (collecting_->kind == Kind::list) {
            collecting_->items.push_back(std::move(text));
        } else {
            // member_ was set by memberKey, as the parser reports a member's key before its value.
            collecting_->members[member_].second = std::move(text);
        }
    }

    void memberKey(std::string name) {
        auto& members = collecting_->members;
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (members[i].first == name) {
                // A repeated key points back to its first place, where inner then overwrites the
                // old value.
                member_ = i;
                return;
            }
        }
        member_ = members.size();
        members.emplace_back(std::move(name), std::nullopt);
    }

    RecordValue* slot() { return current_ < 0 ? nullptr : &values_[static_cast<std::size_t>(current_)]; }

    std::span<const std::string_view> keys_;
    std::span<RecordValue> values_;
    int depth_ = 0;
    int current_ = -1;
    RecordValue* collecting_ = nullptr; // the list or object being read at the top level
    std::size_t member_ = 0;
};

} // namespace

// A key missing from the text leaves its element untouched, so pass default RecordValues to read
// it as absent. When this throws, some elements may already be filled.
void readRecordValues(std::string_view text, std::span<const std::string_view> keys, std::span<RecordValue> values) {
    core::checkJsonText(text);
    ValuesSax sax(keys, values);
    try {
        core::Json::sax_parse(text.begin(), text.end(), &sax);
    } catch (const core::Json::exception& e) {
        throw core::FormatException(e.what());
    }
    // Tested after the parse, so broken JSON in a top-level list is reported as a format failure,
    // not as a wrong type.
    if (sax.topType) throw core::TypeError(std::string("Expected a JSON object, found ") + sax.topType + ".");
}

} // namespace app
