/*
 * Turns a stored JSON record into an Entry, and a new Entry into its record. The small readers at
 * the top share one rule: an absent or null key gives nothing or a fallback, and another type
 * throws through wrongType. entryFromRecord fills the fields in a fixed order, so the first bad
 * key decides which exception is seen. newEntryRecord goes the other way but covers fewer fields:
 * the id and the vehicle and trade fields are not written.
 */
#include "app/store/entry.h"
#include "app/store/entry_share.h"
#include "app/store/record_names.h"

#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace {

// Never returns, so the readers below can use the value right after the call without a branch of
// their own.
[[noreturn]] void wrongType(std::string_view key, std::string_view expected) {
    throw core::TypeError("Entry key \"" + std::string(key) + "\" is not " + std::string(expected));
}

// Absent or null gives nothing; any other type than the expected one fails.
std::optional<std::string> optionalTextEntry(const core::Json& record, std::string_view key) {
    const core::Json* value = core::find(record, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (!value->is_string()) wrongType(key, "a text");
    return value->get<std::string>();
}

// A number that asInt64 cannot give as a 64-bit integer is refused like a wrong type, not taken as
// absent.
std::optional<std::int64_t> optionalInteger(const core::Json& record, std::string_view key) {
    const core::Json* value = core::find(record, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    std::optional<std::int64_t> number = core::asInt64(*value);
    if (!number) wrongType(key, "an integer");
    return number;
}

// The fallback stands in only for an absent or null key; a stored false is returned as false even
// when the fallback is true.
bool flag(const core::Json& record, std::string_view key, bool fallback) {
    const core::Json* value = core::find(record, key);
    if (value == nullptr || value->is_null()) return fallback;
    if (!value->is_boolean()) wrongType(key, "a boolean");
    return value->get<bool>();
}

// Keeps the order and the duplicates of the stored list, which matters because sameDays compares
// position by position. One item that is not a text refuses the whole record.
std::vector<core::DateTime> dueDatesOf(const core::Json& record) {
    std::vector<core::DateTime> dates;
    const core::Json* value = core::find(record, "dueDates");
    if (value == nullptr || value->is_null()) return dates;
    if (!value->is_array()) wrongType("dueDates", "a list");
    for (const core::Json& item : *value) {
        if (!item.is_string()) wrongType("dueDates", "a list of texts");
        dates.push_back(core::DateTime::parse(item.get_ref<const std::string&>()));
    }
    return dates;
}

// An unset value leaves the key out altogether instead of writing null; the readers above take
// both as none.
void putIfSet(core::Json& record, const char* key, const std::optional<std::string>& value) {
    if (value) record[key] = *value;
}

void putIfSet(core::Json& record, const char* key, const std::optional<std::int64_t>& value) {
    if (value) record[key] = *value;
}

} // namespace

Entry entryFromRecord(const std::string& id, const core::Json& record) {
    if (!record.is_object()) throw core::TypeError("An entry record must be a JSON object");
    Entry entry;
    entry.platform = optionalTextEntry(record, "platform");
    entry.deliveries = optionalInteger(record, "deliveries");
    entry.distanceTenths = optionalInteger(record, "distanceTenths");
    entry.workMinutes = optionalInteger(record, "workMinutes");
    entry.odometerEndTenths = optionalInteger(record, "odometerEndTenths");
    // Can throw Refusal where the other optional integers throw TypeError: 150 has the right type
    // but lies out of range.
    entry.businessPercent = checkedBusinessPercent(optionalInteger(record, "businessPercent"));
    entry.description = core::requireString(record, "description");
    entry.amount = core::requireInt(record, "amount");
    entry.isIncome = core::requireBool(record, "isIncome");
    entry.date = core::DateTime::parse(core::requireString(record, "date"));
    entry.contact = optionalTextEntry(record, "contact");
    entry.category = optionalTextEntry(record, "category");
    entry.activityId = optionalTextEntry(record, "activityId");
    entry.id = id;
    entry.usage = usageFromStorage(core::find(record, "usage"));
    entry.vehicleId = optionalTextEntry(record, "vehicleId");
    entry.vehicleKind = optionalTextEntry(record, "vehicleKind");
    entry.tradeGroup = optionalTextEntry(record, "tradeGroup");
    entry.vehicleStockCost = flag(record, "vehicleStockCost", false);
    entry.vehicleBasis = optionalInteger(record, "vehicleBasis");
    entry.accountId = optionalTextEntry(record, "accountId");
    // An absent key means true here, while the other two flags default to false. Changing this
    // default would change the meaning of records that lack the key.
    entry.cashMovement = flag(record, "cashMovement", true);
    entry.reconciled = flag(record, "reconciled", false);
    entry.accountAmount = optionalInteger(record, "accountAmount");
    entry.dueDates = dueDatesOf(record);
    return entry;
}

// An entry carrying vehicleId, vehicleKind, tradeGroup, vehicleStockCost or vehicleBasis loses
// them here, and reading the record back gives their defaults.
core::Json newEntryRecord(const Entry& entry) {
    core::Json record = core::Json::object();
    record["description"] = entry.description;
    record["usage"] = usageName(entry.usage);
    putIfSet(record, "contact", entry.contact);
    putIfSet(record, "category", entry.category);
    putIfSet(record, "activityId", entry.activityId);
    record["amount"] = entry.amount;
    record["isIncome"] = entry.isIncome;
    // Stored in UTC whatever zone the entry carries; the due dates below are written in the zone
    // they have.
    record["date"] = entry.date.toUtc().toIso8601String();
    // Written as null when there is no account, unlike the optional texts, whose keys are left
    // out.
    record["accountId"] = entry.accountId ? core::Json(*entry.accountId) : core::Json(nullptr);
    record["cashMovement"] = entry.cashMovement;
    core::Json dueDates = core::Json::array();
    for (const core::DateTime& due : entry.dueDates) dueDates.push_back(due.toIso8601String());
    record["dueDates"] = std::move(dueDates);
    record["reconciled"] = entry.reconciled;
    putIfSet(record, "accountAmount", entry.accountAmount);
    putIfSet(record, "platform", entry.platform);
    putIfSet(record, "deliveries", entry.deliveries);
    putIfSet(record, "distanceTenths", entry.distanceTenths);
    putIfSet(record, "workMinutes", entry.workMinutes);
    putIfSet(record, "odometerEndTenths", entry.odometerEndTenths);
    putIfSet(record, "businessPercent", entry.businessPercent);
    return record;
}

bool isBusinessPercent(std::int64_t percent) noexcept { return percent >= 1 && percent <= 100; }

// None passes through, so only a percent that is present can be refused; 1 and 100 are both
// accepted.
std::optional<std::int64_t> checkedBusinessPercent(std::optional<std::int64_t> percent) {
    // Read as it stands, 150 % would deduct more than was paid.
    if (percent && !isBusinessPercent(*percent)) throw Refusal("Lançamento inválido.");
    return percent;
}

bool isEntryId(std::string_view text) noexcept { return isRecordName(text, RecordKind::entry); }

// The zone kind is compared besides the instant, since the same instant can be written as a
// different text in UTC and in local time. The same dates in another order count as different.
bool sameDays(const std::vector<core::DateTime>& a, const std::vector<core::DateTime>& b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] || a[i].isUtc() != b[i].isUtc()) return false;
    }
    return true;
}

} // namespace app
