#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/assets/asset_report.h"

namespace app {

// One line of an asset card: its text, bold or in the problem colour.
struct AssetCardLine {
    std::string text;
    bool bold = false;
    bool problem = false;
};

// What an asset's card on the Assets screen shows for the review year, all
// texts translated: the title and subtitle of the closed card, and what the
// opened card holds around its buttons.
struct AssetCardText {
    std::string id;
    std::string title;
    std::string subtitle;
    std::string editLabel; // "Editar cadastro do bem", or "Completar cadastro" while incomplete
    std::vector<AssetCardLine> figures; // incomplete note, problem, use start, the year's figures
    bool offersRelief = false;          // land, buildings and fixtures in 2026
    std::string reliefLabel;
    std::vector<AssetCardLine> notes;   // unlinked payment, disposal
};

AssetCardText assetCardText(const FixedAsset& asset, const AssetInventoryReport& report);

// The lines of "Próximos anos e memória de cálculo": from the review year
// through its life plus two years, not beyond 2100 (the review year always);
// each a title and, without a problem, the subtitle of its figures.
std::vector<AssetCardLine> followingYearLines(const FixedAsset& asset, std::int64_t reviewYear, bool blueReturn);

} // namespace app
