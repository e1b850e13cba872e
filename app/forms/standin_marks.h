#pragma once

#include <vector>

#include "app/forms/etax_document.h"
#include "app/forms/etax_graphic.h"

namespace app {

// Gives every stand-in page what a person needs to read it: beside each box
// that shows an item, the item's name from the review field table (its
// code when the table names none), and the page key with the notice that
// the page is not the official form. Each mark goes where it covers no box
// and no other mark, so nothing drawn hides anything else; a caption that
// finds no such room is left out (the field list still names the item).
// Pages that are not stand-ins are left as they are.
void markStandInPages(std::vector<FiscalGraphicPage>& pages, const FiscalFieldTable& table);

// The stand-in notice, in Portuguese and Japanese.
inline constexpr const char* standInNoticePt = "modelo de conferência — não é o formulário oficial";
inline constexpr const char* standInNoticeJa = "照合用レイアウト（代替画像）・公式様式ではありません";

// The page key of a page image path ("…/koa210-1.png" → "koa210-1").
std::string pageKeyOf(const FiscalGraphicPage& page);

} // namespace app
