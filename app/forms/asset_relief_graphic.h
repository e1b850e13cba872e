#pragma once

#include "app/forms/form_drawing.h"
#include "core/json.h"

namespace app {

// 第三表 (separate taxation) with its continuation pages for the transfer
// lines, then 譲渡所得の内訳書 for every sale of land or buildings (three
// sheets) and every transfer under the exchange or replacement relief (four
// sheets, continued for receipts and cost rows), and 買換（代替）資産の明細書
// when the replacement is acquired next year. The document gives the boxes
// it carries; the input's "extra" → "extensions2026" lists
// "real_estate_sales" and "asset_reliefs", paired with the breakdown forms
// in order, give what it does not itemise.
void assetReliefGraphicPages(FormDrawing& drawing, const core::Json& input);

} // namespace app
