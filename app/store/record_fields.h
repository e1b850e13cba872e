#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "app/store/record_values.h"
#include "app/store/usage.h"
#include "core/civil_time.h"

namespace app {

// The typed reads of the values readRecordValues collected, refusing as the
// JSON tree's readers do: a required key holds exactly its kind (an integer
// only as an integer), or fails with "Expected an integer at \"amount\".";
// an optional key is absent, null or of its kind, or fails with
// "<subject>\"note\" is not a text".
class RecordFields {
public:
    using Kind = RecordValue::Kind;

    // subject: the words the record's tree reader puts before a key's name
    // in an optional key's refusal ("Entry key " for entries).
    RecordFields(std::span<const std::string_view> keys, std::span<RecordValue> values,
                 std::string_view subject = {}) noexcept
        : keys_(keys), values_(values), subject_(subject) {}

    std::string_view name(std::size_t key) const noexcept { return keys_[key]; }

    // A record marked deleted ("wifiDeleted" true); any other value is no mark.
    bool deleted(std::size_t key) const noexcept {
        return values_[key].kind == Kind::boolean && values_[key].flag;
    }

    RecordValue& required(std::size_t key, Kind kind) const {
        RecordValue& value = values_[key];
        if (value.kind != kind) refuseRequired(key, kind);
        return value;
    }
    // None for an absent or null value.
    RecordValue* optional(std::size_t key, Kind kind) const {
        RecordValue& value = values_[key];
        if (value.absentOrNull()) return nullptr;
        if (value.kind != kind) refuseOptional(key, kindName(kind));
        return &value;
    }

    std::string requireText(std::size_t key) const { return std::move(required(key, Kind::text).text); }
    std::int64_t requireInteger(std::size_t key) const { return required(key, Kind::integer).integer; }
    bool requireFlag(std::size_t key) const { return required(key, Kind::boolean).flag; }
    core::DateTime requireDate(std::size_t key) const { return core::DateTime::parse(requireText(key)); }

    std::optional<std::string> optionalText(std::size_t key) const {
        if (RecordValue* value = optional(key, Kind::text)) return std::move(value->text);
        return std::nullopt;
    }
    std::optional<std::int64_t> optionalInteger(std::size_t key) const {
        if (const RecordValue* value = optional(key, Kind::integer)) return value->integer;
        return std::nullopt;
    }
    bool optionalFlag(std::size_t key, bool fallback) const {
        const RecordValue* value = optional(key, Kind::boolean);
        return value ? value->flag : fallback;
    }

    // Anything but the text "personal" is commercial, as the tree readers have it.
    Usage usage(std::size_t key) const noexcept {
        const RecordValue& value = values_[key];
        return value.kind == Kind::text && value.text == "personal" ? Usage::personal : Usage::commercial;
    }

    // The optional key's refusal, for what a reader checks inside a list or object.
    [[noreturn]] void refuseOptional(std::size_t key, std::string_view expected) const;

private:
    static std::string_view kindName(Kind kind) noexcept;
    [[noreturn]] void refuseRequired(std::size_t key, Kind kind) const;

    std::span<const std::string_view> keys_;
    std::span<RecordValue> values_;
    std::string_view subject_;
};

} // namespace app
