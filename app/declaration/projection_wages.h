#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/declaration/projection_support.h"
#include "core/json.h"

namespace app::projection {

// The wages of the return against the statement's wages line. The employee
// rows of the business details are amounts; on a blue return each family
// worker counted in the expenses is linked to the books' wage entries of the
// year, once each, for the whole of the worker's pay.
struct WagesCheck {
    // The employee rows' salary and bonus, rows with both only.
    std::int64_t rowsTotal = 0;
    bool rowsIncomplete = false;
    // Blue: the family workers' pay linked to entries, and the part of it
    // booked as 専従者給与 (outside the wages line).
    std::int64_t familyLinked = 0;
    std::int64_t familyBooked = 0;
    // Blue: every 専従者給与 entry of the year is linked to some worker.
    bool familyEntriesLinked = true;
    // Blue: every link names an entry of the year's business wages, once,
    // each worker's links make its pay, and familyEntriesLinked.
    bool linksSound = true;
    // The rows (and the links) make up the wages line once.
    bool ready = false;
    // Blue: the links are sound and, outside the preview, make up the line.
    bool blueReady = false;
};

// `businessDetails`: the input's business details; `blue`: the draft's blue
// section (none for a white return); `familySalaryEntries`: the ids of the
// year's 専従者給与 entries. A row or worker that is not a map, or a
// worker's pay that is not a whole number, is a type failure.
WagesCheck checkWages(const core::Json& businessDetails, const core::Json* blue, EntryIndex& entries, int year,
                      const std::vector<std::string>& familySalaryEntries, std::int64_t wagesLine, bool preview);

} // namespace app::projection
