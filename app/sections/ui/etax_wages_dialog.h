#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/shell/record_ids.h"
#include "app/store/entry.h"
#include "core/json.h"

class QWidget;

namespace app {

// What the wages dialog closes with: exactly one of the two is set.
struct WagesResult {
    std::optional<Entry> reclassify;          // an entry to classify again
    std::optional<std::vector<core::Json>> rows;
};

// The employees' wage rows of the business statement: the stored rows, the
// year's entries classified as wages, whether to open and mark what is
// invalid at once, and the book's wage total. None when cancelled.
std::optional<WagesResult> editEmployeeWages(QWidget* parent, const std::vector<core::Json>& rows,
                                             const std::vector<Entry>& wageEntries, bool highlight,
                                             std::int64_t bookTotal, RecordIdClock::Now nowMicros = {});

} // namespace app
