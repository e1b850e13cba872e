/*
 * Gives a preview single replacement rows made from the statement's figures. No value means there
 * is no replacement to use, while an empty list is itself the replacement.
 */
#include "app/declaration/projection_stand_ins.h"

#include "app/declaration/etax_ledger_rows.h"
#include "app/declaration/projection_support.h"
#include "core/errors.h"
#include "core/yen.h"

namespace app::projection {

using core::Json;

std::optional<Json> standInWageRows(const WageLine& wages) {
    // Booked family pay is kept off the line, so it must not be deducted from it: a line of 1000
    // with 300 linked, 100 of it booked, leaves 800.
    const std::int64_t employees =
        wages.blue
            ? (core::Yen(wages.line) - core::Yen(wages.familyLinked) + core::Yen(wages.familyBooked)).value()
            : wages.line;
    if (wages.blue && (!wages.blueReady || employees < 0)) return std::nullopt;
    return employees > 0 ? Json::array({standInWage(employees)}) : Json::array();
}

std::optional<Json> standInRents(const Json& profile, std::int64_t rent) {
    core::Yen typed;
    if (const Json* rents = listOrNone(profile, "rents"))
        for (const Json& row : *rents) {
            if (!row.is_object()) throw core::TypeError("row is not a map");
            typed += core::Yen(core::intAt(row, "deductible").value_or(0));
        }
    if (typed.value() == rent) return std::nullopt;
    return rent > 0 ? Json::array({standInRent(rent)}) : Json::array();
}

} // namespace app::projection
