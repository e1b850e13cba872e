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

} // namespace app
