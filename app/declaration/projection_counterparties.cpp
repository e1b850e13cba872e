/*
 * Builds the rows for one line out of the named rows and a general row for the rest. The named
 * amounts are summed first, and the comparison of that sum with the line decides whether the rows
 * are completed, replaced or sent as typed.
 */
#include "app/declaration/projection_counterparties.h"

#include "app/declaration/etax_ledger_rows.h"
#include "core/errors.h"
#include "core/yen.h"

namespace app::projection {

using core::Json;

CounterpartyRows counterpartyRows(const Json* typed, std::int64_t line, bool revenue, bool preview) {
    CounterpartyRows out;
    Json named = Json::array();
    core::Yen informed;
    if (typed) {
        for (const Json& row : *typed) {
            if (!row.is_object()) throw core::TypeError("row is not a map");
            if (core::boolAt(row, "general") == true) continue;
            const Json& amount = core::valueAt(row, "amount");
            if (!amount.is_null() && !core::isInteger(amount)) throw core::TypeError("amount is not a whole number");
            // A null amount adds 0 to the sum, but its row still counts as named.
            informed += core::Yen(core::asInt64(amount).value_or(0));
            named.push_back(row);
        }
    }
    if (named.empty() && line == 0) return out;
    if (named.empty() && line < 0) {
        // Purchases below 0 (a car from earlier stock moved to the business's
        // own assets): the rows carry the reduction whole.
        out.rows = Json::array({generalCounterparty(revenue, line)});
    } else if (line < informed.value()) {
        // With a line of 1000 and named rows of 1200, a preview shows one general row of 1000.
        out.overLine = true;
        if (preview) {
            out.placeholders = true;
            if (line > 0) out.rows = Json::array({generalCounterparty(revenue, line)});
        } else {
            out.rows = std::move(named);
        }
    } else {
        // Named rows of 700 on a line of 1000 get a general row of 300; an exact match gets none.
        if (informed.value() < line) named.push_back(generalCounterparty(revenue, (core::Yen(line) - informed).value()));
        out.rows = std::move(named);
    }
    return out;
}

} // namespace app::projection
