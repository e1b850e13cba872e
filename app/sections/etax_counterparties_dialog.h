#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/reports/report_data.h"
#include "core/json.h"

namespace app {

class EtaxLedgerProjection;

// The statement line whose book total a counterparty list is measured
// against: the sales line for "revenue_rows", the purchases line otherwise.
DeclarationLine counterpartyLine(std::string_view rowsKey);

// The book totals of the sales line (customers) or the purchases line
// (suppliers) that the counterparty rows are measured against.
struct CounterpartyHistory {
    std::int64_t lineTotal = 0;
    std::int64_t unnamedTotal = 0;
    // Total per contact name, largest first; names compared lower-cased after
    // trimming and spelt as first met.
    std::vector<std::pair<std::string, std::int64_t>> totalsByName;

    static CounterpartyHistory of(const EtaxLedgerProjection& projection, std::string_view rowsKey);
    static CounterpartyHistory of(const DeclarationSummary& summary, std::string_view rowsKey);
};

// The sum of the rows' amounts (a missing amount counts 0).
std::int64_t informedAmount(const std::vector<core::Json>& rows);

// The comparison of the book total with the rows: its text and whether the
// box is green (else amber). Without revenue the box speaks of an amount
// still to distribute.
struct CounterpartyTotals {
    std::string text;
    bool green = false;
};
CounterpartyTotals counterpartyTotals(std::int64_t bookTotal, std::int64_t informed,
                                      std::optional<bool> revenue = std::nullopt);

} // namespace app
