#pragma once

#include <cstdint>
#include <vector>

#include "app/assets/asset_report.h"
#include "app/shell/pdf_model.h"

namespace app {

// The assets report of a year as a document: the detail section, then the
// monthly section with the conversion histories and the pending records.
// Landscape A4 pages, 24 points of margin.
pdf::Document assetReportDocument(const AssetInventoryReport& report);

// Appends the per-asset detail section of a year to a document being built
// (also used by the statement mirrors when their page has no room).
void addAssetSupplement(pdf::Document& document, const std::vector<const AssetYear*>& rows, std::int64_t year);

} // namespace app
