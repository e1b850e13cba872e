/*
 * Builds entries for the report tests: a plain one dated at local noon, and a vehicle one that
 * starts from it and then sets the vehicle fields.
 */
#pragma once

#include <optional>
#include <string>

#include "app/store/entry.h"

namespace app::test {

// A commercial entry of the books on a local day.
inline Entry bookEntry(bool income, std::int64_t amount, std::optional<std::string> category, int year, int month = 6,
                       int day = 15, std::optional<std::int64_t> businessPercent = std::nullopt) {
    static int serial = 0;
    Entry entry;
    entry.isIncome = income;
    entry.amount = amount;
    entry.category = std::move(category);
    entry.date = core::DateTime::local(year, month, day, 12);
    entry.businessPercent = businessPercent;
    // The serial moves on here, before the id reads it, so both texts carry the same number:
    // serial 7 gives "entry 7" and an id of 31 zeros and a 7.
    entry.description = "entry " + std::to_string(++serial);
    entry.id = "lancamento-" + std::string(32 - std::to_string(serial).size(), '0') + std::to_string(serial) + ".json";
    return entry;
}

inline Entry vehicleEntry(const std::string& vehicle, const std::string& kind, std::int64_t amount, bool stockCost,
                          core::DateTime date, bool income = false) {
    Entry entry = bookEntry(income, amount, income ? "売上（収入）金額" : "仕入金額", date.toLocal().year());
    // Replaces the noon of 15 June that bookEntry set for the same local year.
    entry.date = date;
    entry.vehicleId = vehicle;
    entry.vehicleKind = kind;
    entry.vehicleStockCost = stockCost;
    return entry;
}

} // namespace app::test
