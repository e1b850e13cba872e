#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/store/usage.h"
#include "core/civil_time.h"
#include "core/json.h"

namespace app {

// One income or expense of the books. Its id is the record's file name
// ("lancamento-" + 32 hex + ".json"); the record itself does not store it.
struct Entry {
    std::optional<std::string> platform;
    std::optional<std::int64_t> deliveries;
    std::optional<std::int64_t> distanceTenths;
    std::optional<std::int64_t> workMinutes;
    std::optional<std::int64_t> odometerEndTenths;
    std::optional<std::int64_t> businessPercent;
    std::string description;
    std::int64_t amount = 0;
    bool isIncome = false;
    core::DateTime date;
    std::optional<std::string> contact;
    std::optional<std::string> category;
    std::optional<std::string> activityId;
    std::string id;
    Usage usage = Usage::commercial;
    std::optional<std::string> vehicleId;
    std::optional<std::string> vehicleKind;
    std::optional<std::string> tradeGroup;
    bool vehicleStockCost = false;
    std::optional<std::int64_t> vehicleBasis;
    std::optional<std::string> accountId;
    bool cashMovement = true;
    bool reconciled = false;
    std::optional<std::int64_t> accountAmount;
    std::vector<core::DateTime> dueDates;

    bool operator==(const Entry&) const = default;
};

// Builds the entry of a stored record. Required keys missing or of the wrong
// type, and any other key of the wrong type, throw core::TypeError; a date
// text that does not parse throws core::FormatException.
Entry entryFromRecord(const std::string& id, const core::Json& record);

// The record of a new entry, keys in the order new records are written
// (without "wifiRevision", which the store adds).
core::Json newEntryRecord(const Entry& entry);

// True exactly for "lancamento-" + 32 lowercase hex + ".json".
bool isEntryId(std::string_view text) noexcept;

// Same length and, position by position, the same instant in the same kind of
// zone (UTC or local).
bool sameDays(const std::vector<core::DateTime>& a, const std::vector<core::DateTime>& b) noexcept;

} // namespace app
