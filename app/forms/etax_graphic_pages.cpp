#include "app/forms/etax_graphic_pages.h"

#include "app/forms/form_drawing.h"
#include "app/forms/main_return_sections.h"

namespace app {

bool aoiroRegimeActive(const core::Json& input) {
    if (!input.is_object()) return false;
    const auto extra = input.find("extra");
    if (extra == input.end() || !extra->is_object()) return false;
    const auto extensions = extra->find("extensions2026");
    if (extensions == extra->end() || !extensions->is_object()) return false;
    const auto aoiro = extensions->find("aoiro");
    return aoiro != extensions->end() && aoiro->is_object();
}

std::vector<FiscalGraphicPage> fiscalGraphicPages(const FiscalDocument& document, const core::Json& input,
                                                  const FiscalModels& models) {
    FormDrawing drawing(document, models);
    const bool blueStatements = document.first("KOA210") || document.first("KOA220");
    main_return::firstSheet(drawing, blueStatements);
    main_return::secondSheets(drawing, blueStatements || aoiroRegimeActive(input));
    if (document.first("KOA110")) main_return::businessStatement(drawing);
    main_return::medicalStatements(drawing, input);
    main_return::transferStatements(drawing);
    return drawing.take();
}

} // namespace app
