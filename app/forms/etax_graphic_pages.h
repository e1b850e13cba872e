#pragma once

#include <vector>

#include "app/forms/etax_document.h"
#include "app/forms/etax_graphic.h"
#include "core/json.h"

namespace app {

// The official form pages of a prepared return, in the order of the forms:
// first and second sheets, then the statements the document holds. Throws
// app::Refusal when a statement cannot be drawn, with the message that
// tells the user what to fix.
std::vector<FiscalGraphicPage> fiscalGraphicPages(const FiscalDocument& document, const core::Json& input,
                                                  const FiscalModels& models);

// The review field table with every item that the pages show as a yen
// amount among its amounts, so that the field list shows each the same way.
FiscalFieldTable withDrawnAmounts(FiscalFieldTable table, const std::vector<FiscalGraphicPage>& pages);

} // namespace app
