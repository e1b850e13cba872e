#pragma once

#include "core/json.h"

namespace app {

class EtaxLedgerProjection;

// When a year's return counts as complete, read off a loaded projection.

// The taxpayer registration is filled in: names, dates, address, office,
// the three phone parts of one to four digits and the address confirmed.
bool personalReady(const EtaxLedgerProjection& projection);
// The same over an engine input; salaryOnly leaves out the business fields.
bool personalReady(const core::Json* input, bool salaryOnly);
// The engine accepts the fiscal profile (or, with asset reliefs, the paper
// is ready without issues).
bool fiscalDocumentReady(const core::Json* input, const core::Json* result);
// The scope is confirmed and the fiscal document is ready.
bool deductionsReady(const EtaxLedgerProjection& projection);
// Everything a local confirmation needs.
bool declarationReady(const EtaxLedgerProjection& projection);

} // namespace app
