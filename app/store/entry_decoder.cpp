#include "app/store/entry_decoder.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "core/json_text.h"
#include "core/text.h"

namespace app {

namespace {

// The keys an entry reads; every other key is checked only as JSON.
enum Key : int {
    platform, deliveries, distanceTenths, workMinutes, odometerEndTenths, businessPercent, description, amount,
    isIncome, date, contact, category, activityId, usage, vehicleId, vehicleKind, tradeGroup, vehicleStockCost,
    vehicleBasis, accountId, cashMovement, reconciled, accountAmount, dueDates, wifiDeleted, keyCount
};

constexpr std::array<std::string_view, keyCount> kKeyNames = {
    "platform", "deliveries", "distanceTenths", "workMinutes", "odometerEndTenths", "businessPercent",
    "description", "amount", "isIncome", "date", "contact", "category", "activityId", "usage", "vehicleId",
    "vehicleKind", "tradeGroup", "vehicleStockCost", "vehicleBasis", "accountId", "cashMovement", "reconciled",
    "accountAmount", "dueDates", "wifiDeleted"};

int keyOf(std::string_view name) noexcept {
    for (int i = 0; i < keyCount; ++i) {
        if (kKeyNames[static_cast<std::size_t>(i)] == name) return i;
    }
    return -1;
}

// One top-level value as far as the entry's rules look at it.
struct Value {
    enum class Kind { absent, null, boolean, integer, tooLarge, floating, text, list, other } kind = Kind::absent;
    bool flag = false;
    std::int64_t integer = 0;
    std::string text;
    // For a list: each item's text, or none for an item that is no text.
    std::vector<std::optional<std::string>> items;
};

// Collects the top-level values of the known keys; a repeated key keeps its
// last value, as the parser's object does.
class EntrySax {
public:
    using Json = core::Json;
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    std::array<Value, keyCount> values;
    const char* topType = nullptr; // the type name of a top level that is no object

    bool null() { return scalar([](Value& v) { v.kind = Value::Kind::null; }, "null"); }
    bool boolean(bool b) {
        return scalar([b](Value& v) { v.kind = Value::Kind::boolean; v.flag = b; }, "boolean");
    }
    bool number_integer(number_integer_t n) {
        return scalar([n](Value& v) { v.kind = Value::Kind::integer; v.integer = n; }, "number");
    }
    bool number_unsigned(number_unsigned_t n) {
        return scalar(
            [n](Value& v) {
                if (n > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
                    v.kind = Value::Kind::tooLarge;
                } else {
                    v.kind = Value::Kind::integer;
                    v.integer = static_cast<std::int64_t>(n);
                }
            },
            "number");
    }
    bool number_float(number_float_t, const string_t&) {
        return scalar([](Value& v) { v.kind = Value::Kind::floating; }, "number");
    }
    bool string(string_t& s) {
        if (depth_ == 2 && listing_) {
            listing_->items.emplace_back(std::move(s));
            return true;
        }
        return scalar([&s](Value& v) { v.kind = Value::Kind::text; v.text = std::move(s); }, "string");
    }
    bool binary(binary_t&) { return scalar([](Value& v) { v.kind = Value::Kind::other; }, "binary"); }

    bool start_object(std::size_t) { return open(Value::Kind::other, "object"); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Value::Kind::list, "array"); }
    bool end_array() { return close(); }
    bool key(string_t& name) {
        if (depth_ == 1) current_ = keyOf(name);
        return true;
    }

    [[noreturn]] bool parse_error(std::size_t, const std::string&, const core::Json::exception& error) {
        throw core::FormatException(error.what());
    }

private:
    template <class Set>
    bool scalar(Set set, const char* typeName) {
        if (depth_ == 0) {
            topType = typeName;
        } else if (depth_ == 1) {
            if (Value* value = slot()) {
                *value = Value{};
                set(*value);
            }
        } else if (depth_ == 2 && listing_) {
            listing_->items.emplace_back(std::nullopt);
        }
        return true;
    }

    bool open(Value::Kind kind, const char* typeName) {
        if (depth_ == 0) {
            if (kind != Value::Kind::other) topType = typeName;
        } else if (depth_ == 1) {
            if (Value* value = slot()) {
                *value = Value{};
                value->kind = kind;
                if (kind == Value::Kind::list) listing_ = value;
            }
        } else if (depth_ == 2 && listing_) {
            listing_->items.emplace_back(std::nullopt);
        }
        ++depth_;
        return true;
    }

    bool close() {
        --depth_;
        if (depth_ == 1) listing_ = nullptr;
        return true;
    }

    Value* slot() { return current_ < 0 ? nullptr : &values[static_cast<std::size_t>(current_)]; }

    int depth_ = 0;
    int current_ = -1;
    Value* listing_ = nullptr; // the list being read at the top level
};

[[noreturn]] void wrongEntryType(Key key, std::string_view expected) {
    throw core::TypeError("Entry key \"" + std::string(kKeyNames[key]) + "\" is not " + std::string(expected));
}

[[noreturn]] void wrongType(Key key, const char* expected) {
    throw core::TypeError("Expected " + std::string(expected) + " at \"" + std::string(kKeyNames[key]) + "\".");
}

bool absentOrNull(const Value& value) {
    return value.kind == Value::Kind::absent || value.kind == Value::Kind::null;
}

class Decoder {
public:
    explicit Decoder(std::array<Value, keyCount>& values) : values_(values) {}

    std::optional<std::string> optionalText(Key key) {
        Value& value = values_[key];
        if (absentOrNull(value)) return std::nullopt;
        if (value.kind != Value::Kind::text) wrongEntryType(key, "a text");
        return std::move(value.text);
    }
    std::optional<std::int64_t> optionalInteger(Key key) const {
        const Value& value = values_[key];
        if (absentOrNull(value)) return std::nullopt;
        if (value.kind != Value::Kind::integer) wrongEntryType(key, "an integer");
        return value.integer;
    }
    bool flag(Key key, bool fallback) const {
        const Value& value = values_[key];
        if (absentOrNull(value)) return fallback;
        if (value.kind != Value::Kind::boolean) wrongEntryType(key, "a boolean");
        return value.flag;
    }
    std::string requireText(Key key) {
        Value& value = values_[key];
        if (value.kind != Value::Kind::text) wrongType(key, "a text");
        return std::move(value.text);
    }
    std::int64_t requireInteger(Key key) const {
        const Value& value = values_[key];
        if (value.kind != Value::Kind::integer) wrongType(key, "an integer");
        return value.integer;
    }
    bool requireFlag(Key key) const {
        const Value& value = values_[key];
        if (value.kind != Value::Kind::boolean) wrongType(key, "a boolean");
        return value.flag;
    }
    std::vector<core::DateTime> dates(Key key) const {
        std::vector<core::DateTime> dates;
        const Value& value = values_[key];
        if (absentOrNull(value)) return dates;
        if (value.kind != Value::Kind::list) wrongEntryType(key, "a list");
        dates.reserve(value.items.size());
        for (const std::optional<std::string>& item : value.items) {
            if (!item) wrongEntryType(key, "a list of texts");
            dates.push_back(core::DateTime::parse(*item));
        }
        return dates;
    }
    Usage usage() const {
        const Value& value = values_[Key::usage];
        return value.kind == Value::Kind::text && value.text == "personal" ? Usage::personal : Usage::commercial;
    }

private:
    std::array<Value, keyCount>& values_;
};

} // namespace

std::optional<Entry> liveEntryFromText(const std::string& id, std::string_view text) {
    core::checkJsonText(text);
    EntrySax sax;
    try {
        core::Json::sax_parse(text.begin(), text.end(), &sax);
    } catch (const core::Json::exception& e) {
        throw core::FormatException(e.what());
    }
    if (sax.topType) throw core::TypeError(std::string("Expected a JSON object, found ") + sax.topType + ".");
    if (sax.values[wifiDeleted].kind == Value::Kind::boolean && sax.values[wifiDeleted].flag) return std::nullopt;

    Decoder d(sax.values);
    Entry entry;
    entry.platform = d.optionalText(platform);
    entry.deliveries = d.optionalInteger(deliveries);
    entry.distanceTenths = d.optionalInteger(distanceTenths);
    entry.workMinutes = d.optionalInteger(workMinutes);
    entry.odometerEndTenths = d.optionalInteger(odometerEndTenths);
    entry.businessPercent = d.optionalInteger(businessPercent);
    entry.description = d.requireText(description);
    entry.amount = d.requireInteger(amount);
    entry.isIncome = d.requireFlag(isIncome);
    entry.date = core::DateTime::parse(d.requireText(date));
    entry.contact = d.optionalText(contact);
    entry.category = d.optionalText(category);
    entry.activityId = d.optionalText(activityId);
    entry.id = id;
    entry.usage = d.usage();
    entry.vehicleId = d.optionalText(vehicleId);
    entry.vehicleKind = d.optionalText(vehicleKind);
    entry.tradeGroup = d.optionalText(tradeGroup);
    entry.vehicleStockCost = d.flag(vehicleStockCost, false);
    entry.vehicleBasis = d.optionalInteger(vehicleBasis);
    entry.accountId = d.optionalText(accountId);
    entry.cashMovement = d.flag(cashMovement, true);
    entry.reconciled = d.flag(reconciled, false);
    entry.accountAmount = d.optionalInteger(accountAmount);
    entry.dueDates = d.dates(dueDates);
    return entry;
}

} // namespace app
