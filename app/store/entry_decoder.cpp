/*
 * Reads an entry record from its text into a flat array of values, one slot per known key, and
 * builds the Entry from those slots. The Key enumerators are the indexes that tie kKeyNames, the
 * array and the RecordFields calls together. A deleted record leaves before any field is checked.
 * The fields are then taken in the same order as in entryFromRecord, so that a record with several
 * bad keys fails on the same one in both.
 */
#include "app/store/entry_decoder.h"

#include <array>
#include <cstdint>
#include <vector>

#include "app/store/entry_share.h"
#include "app/store/record_fields.h"
#include "app/store/record_values.h"
#include "core/text.h"

namespace app {

namespace {

// The keys an entry reads; every other key is checked only as JSON.
enum Key : std::size_t {
    // The order must match kKeyNames position by position, and keyCount must stay last because it
    // sizes both arrays. A key added to only one of the two lists would read its neighbours'
    // values.
    platform, deliveries, distanceTenths, workMinutes, odometerEndTenths, businessPercent, description, amount,
    isIncome, date, contact, category, activityId, usage, vehicleId, vehicleKind, tradeGroup, vehicleStockCost,
    vehicleBasis, accountId, cashMovement, reconciled, accountAmount, dueDates, wifiDeleted, keyCount
};

constexpr std::array<std::string_view, keyCount> kKeyNames = {
    "platform", "deliveries", "distanceTenths", "workMinutes", "odometerEndTenths", "businessPercent",
    "description", "amount", "isIncome", "date", "contact", "category", "activityId", "usage", "vehicleId",
    "vehicleKind", "tradeGroup", "vehicleStockCost", "vehicleBasis", "accountId", "cashMovement", "reconciled",
    "accountAmount", "dueDates", "wifiDeleted"};

using Kind = RecordValue::Kind;

// An item without a value stands for a list element that is not a text. The dereference below
// relies on refuseOptional not returning.
std::vector<core::DateTime> dates(const RecordFields& f, Key key) {
    std::vector<core::DateTime> dates;
    const RecordValue* value = f.optional(key, Kind::list);
    if (!value) return dates;
    dates.reserve(value->items.size());
    for (const std::optional<std::string>& item : value->items) {
        if (!item) f.refuseOptional(key, "a list of texts");
        dates.push_back(core::DateTime::parse(*item));
    }
    return dates;
}

} // namespace

std::optional<Entry> liveEntryFromText(const std::string& id, std::string_view text) {
    std::array<RecordValue, keyCount> values;
    readRecordValues(text, kKeyNames, values);
    RecordFields d(kKeyNames, values, "Entry key ");
    // Must come before the required fields, as a deleted record may lack them and would otherwise
    // be refused.
    if (d.deleted(wifiDeleted)) return std::nullopt;

    Entry entry;
    entry.platform = d.optionalText(platform);
    entry.deliveries = d.optionalInteger(deliveries);
    entry.distanceTenths = d.optionalInteger(distanceTenths);
    entry.workMinutes = d.optionalInteger(workMinutes);
    entry.odometerEndTenths = d.optionalInteger(odometerEndTenths);
    // Goes through the same range check as entryFromRecord, so 0 or 101 is refused on both paths.
    entry.businessPercent = checkedBusinessPercent(d.optionalInteger(businessPercent));
    entry.description = d.requireText(description);
    entry.amount = d.requireInteger(amount);
    entry.isIncome = d.requireFlag(isIncome);
    entry.date = d.requireDate(date);
    entry.contact = d.optionalText(contact);
    entry.category = d.optionalText(category);
    entry.activityId = d.optionalText(activityId);
    entry.id = id;
    entry.usage = d.usage(usage);
    entry.vehicleId = d.optionalText(vehicleId);
    entry.vehicleKind = d.optionalText(vehicleKind);
    entry.tradeGroup = d.optionalText(tradeGroup);
    entry.vehicleStockCost = d.optionalFlag(vehicleStockCost, false);
    entry.vehicleBasis = d.optionalInteger(vehicleBasis);
    entry.accountId = d.optionalText(accountId);
    entry.cashMovement = d.optionalFlag(cashMovement, true);
    entry.reconciled = d.optionalFlag(reconciled, false);
    entry.accountAmount = d.optionalInteger(accountAmount);
    entry.dueDates = dates(d, dueDates);
    return entry;
}

} // namespace app
