#include "app/store/entry_decoder.h"

#include <array>
#include <cstdint>
#include <vector>

#include "app/store/record_values.h"
#include "core/errors.h"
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

using Value = RecordValue;

[[noreturn]] void wrongEntryType(Key key, std::string_view expected) {
    throw core::TypeError("Entry key \"" + std::string(kKeyNames[key]) + "\" is not " + std::string(expected));
}

[[noreturn]] void wrongType(Key key, const char* expected) {
    throw core::TypeError("Expected " + std::string(expected) + " at \"" + std::string(kKeyNames[key]) + "\".");
}

class Decoder {
public:
    explicit Decoder(std::array<Value, keyCount>& values) : values_(values) {}

    std::optional<std::string> optionalText(Key key) {
        Value& value = values_[key];
        if (value.absentOrNull()) return std::nullopt;
        if (value.kind != Value::Kind::text) wrongEntryType(key, "a text");
        return std::move(value.text);
    }
    std::optional<std::int64_t> optionalInteger(Key key) const {
        const Value& value = values_[key];
        if (value.absentOrNull()) return std::nullopt;
        if (value.kind != Value::Kind::integer) wrongEntryType(key, "an integer");
        return value.integer;
    }
    bool flag(Key key, bool fallback) const {
        const Value& value = values_[key];
        if (value.absentOrNull()) return fallback;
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
        if (value.absentOrNull()) return dates;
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
    std::array<Value, keyCount> values;
    readRecordValues(text, kKeyNames, values);
    if (values[wifiDeleted].kind == Value::Kind::boolean && values[wifiDeleted].flag) return std::nullopt;

    Decoder d(values);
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
