#pragma once

#include <cstdint>
#include <optional>

#include "app/reports/report_data.h"
#include "core/json.h"

namespace app::projection {

// The statement's lines as the engine input's "business" map: the revenue,
// inventory and purchase lines (null where a typed line is open), the
// expenses less the depreciation line, and the asset book's depreciation
// (null while the asset report is not complete).
core::Json businessFigures(const DeclarationSummary& lines, std::optional<std::int64_t> depreciation);

// A blue return's family workers' pay counted in the expenses: what the
// links account for, and the part of it booked as 専従者給与 (kept off the
// statement's lines).
struct FamilyPay {
    std::int64_t linked = 0;
    std::int64_t booked = 0;
};

// The statement's expense lines into the input's details ("expenses") and
// extra ("extra_expenses"), keeping the keys the draft holds beside them.
// With family pay, the linked pay joins the miscellaneous expenses and the
// booked pay the business's expenses it was kept from. `input` holds the
// business map and the details and extra maps.
void addExpenseLines(core::Json& input, const DeclarationSummary& lines, std::optional<FamilyPay> familyPay);

} // namespace app::projection
