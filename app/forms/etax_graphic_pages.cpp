/*
 * Draws the pages of a prepared return by passing one FormDrawing through the drawing functions of
 * each form in turn, then takes the finished pages from it. The calls stand in page order, so
 * moving one moves its pages. The amounts recorded on those pages can afterwards extend the money
 * names of the review field table.
 */
#include "app/forms/etax_graphic_pages.h"

#include <algorithm>

#include "app/forms/aoiro_graphic.h"
#include "app/forms/asset_relief_graphic.h"
#include "app/forms/investment_graphic.h"
#include "app/forms/rental_loss_graphic.h"
#include "app/forms/form_drawing.h"
#include "app/forms/main_return_sections.h"

namespace app {

std::vector<FiscalGraphicPage> fiscalGraphicPages(const FiscalDocument& document, const core::Json& input,
                                                  const FiscalModels& models) {
    FormDrawing drawing(document, models);
    const bool blueStatements = document.first("KOA210") || document.first("KOA220");
    main_return::firstSheet(drawing, blueStatements);
    // The second sheets also count the regime set in the input, even when the document holds
    // neither statement; the first and fourth sheets go by the document alone.
    main_return::secondSheets(drawing, blueStatements || aoiroRegimeActive(input));
    if (document.first("KOA110")) main_return::businessStatement(drawing);
    main_return::fourthSheet(drawing, blueStatements);
    main_return::medicalStatements(drawing, input);
    main_return::transferStatements(drawing);
    main_return::inheritedAnnuities(drawing);
    // The statements of the other forms follow the main return's own pages.
    assetReliefGraphicPages(drawing, input);
    rentalAndLossAnnexPages(drawing);
    investmentGraphicPages(drawing);
    aoiroGraphicPages(drawing, input);
    return drawing.take();
}

// Works on its own copy of the table and adds a name once, however many pages list it.
FiscalFieldTable withDrawnAmounts(FiscalFieldTable table, const std::vector<FiscalGraphicPage>& pages) {
    for (const FiscalGraphicPage& page : pages) {
        for (const std::string& tag : page.amounts) {
            if (std::find(table.money.begin(), table.money.end(), tag) == table.money.end()) table.money.push_back(tag);
        }
    }
    return table;
}

} // namespace app
