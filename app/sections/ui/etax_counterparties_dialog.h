#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sections/etax_counterparties_dialog.h"
#include "app/shell/record_ids.h"
#include "core/json.h"

class QWidget;

namespace app {

// The comparison box of the book total with the rows ("counterparty-totals").
QWidget* newCounterpartyTotals(std::int64_t bookTotal, std::int64_t informed,
                               std::optional<bool> revenue = std::nullopt);

// What the counterparty dialog asks of the row editor for one row.
struct CounterpartyRowRequest {
    const core::Json* row = nullptr;   // none: a new row
    std::vector<std::string> marks;    // fields to mark as missing
    std::string nameGroup;             // the group of name suggestions
    std::int64_t bookTotal = 0;        // for the header: the totals box
    std::int64_t informed = 0;
    bool revenue = true;
    const std::map<std::string, std::string>* addresses = nullptr;
};
// The row editor of the declaration page: the row it saved, none on cancel.
using CounterpartyRowEditor =
    std::function<std::optional<core::Json>(QWidget* parent, const CounterpartyRowRequest& request)>;

// The main customers ("revenue_rows") or suppliers ("purchase_rows") of the
// business statement: answers the rows to store, none on cancel.
std::optional<std::vector<core::Json>> editCounterparties(
    QWidget* parent, const std::map<std::string, std::string>& addresses, std::vector<core::Json> rows,
    bool highlight, const CounterpartyHistory& history, std::string_view rowsKey, std::string_view nameGroup,
    const CounterpartyRowEditor& editRow, RecordIdClock::Now nowMicros = {});

} // namespace app
