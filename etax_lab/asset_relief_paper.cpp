/*
 * Rebuilds the catalogue through rebuildCatalog, passing a filter that looks only at a code's
 * first three letters.
 */
#include "etax_lab/asset_relief_paper.h"

#include "etax_lab/form_text.h"

namespace etax {

std::string catalog2026(std::string document) {
    return rebuildCatalog(std::move(document), [](std::string_view code) {
        const std::string_view family = code.substr(0, 3);
        return family == "KOA" || family == "KOB" || family == "KOC";
    });
}

} // namespace etax
