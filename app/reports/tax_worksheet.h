#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/reports/blue_tax_mirror.h"
#include "app/reports/preparation_rules.h"
#include "app/shell/pdf_model.h"

namespace app {

using WorksheetRow = std::pair<std::string, std::int64_t>;

// The amounts to transcribe: every statement line with a value (for blue
// without the totals and the family deduction), then for blue the closing
// items typed, the deduction results and the 24 monthly rows.
std::vector<WorksheetRow> worksheetRows(const DeclarationSummary& summary, TaxRegime regime,
                                        const BlueInputs& blueValues, const BlueTaxMirror* blueMirror);

// The one-table A4 portrait worksheet. Negative amounts are written with an
// ASCII minus in dark red bold on a light red cell.
pdf::Document taxWorksheetDocument(std::string_view businessName, TaxRegime regime,
                                   const std::vector<WorksheetRow>& rows, int year);

// The face of a bold text that may be drawn in the standard figures face:
// that face only covers Latin-1, so any other text keeps the document's bold.
pdf::Face boldFaceFor(std::string_view text);

} // namespace app
