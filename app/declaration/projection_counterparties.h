#pragma once

#include <cstdint>

#include "core/json.h"

namespace app::projection {

// The customers' or the suppliers' rows the return sends for the sales or
// the purchases line: the rows the user named (a general row typed is left
// out), with one general row for what they leave of the line.
struct CounterpartyRows {
    core::Json rows = core::Json::array();
    // The rows named add up to more than the line.
    bool overLine = false;
    // The preview stands in for the rows (one general row for the line).
    bool placeholders = false;
};

// `typed`: the business details' rows (none when missing); `line`: the
// statement's figure; a row that is not a map, or an amount that is not a
// whole number, is a type failure.
CounterpartyRows counterpartyRows(const core::Json* typed, std::int64_t line, bool revenue, bool preview);

} // namespace app::projection
