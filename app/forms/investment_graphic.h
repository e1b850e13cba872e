#pragma once

#include "app/forms/form_drawing.h"

namespace app {

// The share statements: both sides of 株式等に係る譲渡所得等の計算明細書
// (KOC080, one second side per KOC080-2 element) and of 上場株式等の譲渡損失の
// 付表 (KOA090). Read from the document alone; absent sides give no page.
void investmentGraphicPages(FormDrawing& drawing);

// The first tag element below scope as an era date: era letter (昭, 平, 令;
// none for another era), year, ".", month, ".", day, from its "era", "yy",
// "mm" and "dd" children as written ("令7.3.15"); "" without that element.
std::string shortDate(const FiscalDocument& document, std::string_view tag, pugi::xml_node scope);

} // namespace app
