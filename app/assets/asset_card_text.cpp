/*
 * Words an asset's card and its outlook in the user's language. The card takes its figures from a
 * report that is already calculated and adds notes from the record itself, so it works with no row
 * for the asset. The outlook does not use the report: it runs calculateAsset again for the review
 * year and those after it, and turns a problem into the text of that year's line.
 */
#include "app/assets/asset_card_text.h"

#include <algorithm>

#include "app/assets/asset_calculation.h"
#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"

namespace app {

namespace {

std::string dayText(const core::CivilDate& date) {
    return reportDate(core::DateTime::local(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day()))));
}

} // namespace

AssetCardText assetCardText(const FixedAsset& asset, const AssetInventoryReport& report) {
    const std::int64_t year = report.year();
    // Stays null when the report has no row for this id; the method then comes from the record and
    // the figure lines below are left out.
    const AssetYear* row = nullptr;
    for (const AssetYear& r : report.rows()) {
        if (r.asset.id == asset.id) {
            row = &r;
            break;
        }
    }
    AssetCardText card;
    card.id = asset.id;
    card.title = asset.name;
    const std::string method = row && row->fiveYear ? tr("Amortização final em cinco anos")
                                                    : methodLabel(asset.effectiveMethod());
    card.subtitle = tr("{0}\nCusto {1} · {2}", {asset.assetKind().label(), yen(asset.cost), method});
    card.editLabel = asset.confirmed ? tr("Editar cadastro do bem") : tr("Completar cadastro");
    if (!asset.confirmed) {
        card.figures.push_back({tr("Este cadastro está incompleto. Abra Completar cadastro, preencha os campos "
                                   "necessários e salve para incluí-lo no cálculo.")});
    }
    if (const std::string* problem = report.problemOf(asset.id)) card.figures.push_back({tr(*problem), true, true});
    // Depends on the record alone, so the start of use is shown even where the report gives no
    // figures.
    if (year < depreciation_detail::yearOf(asset.useDate)) {
        card.figures.push_back({tr("Uso no trabalho começa em {0}.", {dayText(asset.useDate)})});
    }
    if (row) {
        card.figures.push_back({tr("Meses considerados · {0}", {std::to_string(row->months)})});
        card.figures.push_back({tr("Depreciação total do bem · {0}", {yen(row->charge)})});
        card.figures.push_back({tr("Uso profissional · {0}%", {displayedPercentText(asset, year)})});
        card.figures.push_back({tr("Despesa profissional do ano · {0}", {yen(row->businessCharge)}), true});
        card.figures.push_back({tr("Valor contábil no fim do ano · {0}", {yen(row->closing)})});
    }
    const std::string_view category = asset.assetKind().category;
    // The year is the report's, so the offer disappears when another year is reviewed.
    card.offersRelief = year == 2026 && (category == "land" || category == "buildings" || category == "fixtures");
    card.reliefLabel = trIn("asset_card_text", "Troca/substituição com benefício fiscal");
    if (asset.purchaseEntryIds.empty()) {
        card.notes.push_back({tr("Pagamento ainda não vinculado. Ao registrar a compra no Histórico, vincule-a neste "
                                 "cadastro para evitar repetição nos demonstrativos.")});
    }
    if (asset.disposalDate) {
        card.notes.push_back({tr("{0} · {1}. Confira separadamente o resultado fiscal da venda ou baixa.",
                                 {tr(asset.disposalReason), dayText(*asset.disposalDate)})});
    }
    return card;
}

std::vector<AssetCardLine> followingYearLines(const FixedAsset& asset, std::int64_t reviewYear, bool blueReturn) {
    std::vector<AssetCardLine> lines;
    // A life of 4 reviewed in 2026 runs to 2032, seven years; a life of 47 reviewed in 2060 would
    // reach 2109 and stops at 2100.
    const std::int64_t last = std::min<std::int64_t>(2100, reviewYear + asset.life + 2);
    // The first test lets the review year through even when it lies past 2100, as 2101 does; the
    // second then ends the loop.
    for (std::int64_t y = reviewYear; y == reviewYear || y <= last; ++y) {
        const AssetYear figures = calculateAsset(asset, y, blueReturn);
        lines.push_back({std::to_string(y) + " · " + (figures.problem ? tr(*figures.problem) : yen(figures.businessCharge)),
                         true});
        if (!figures.problem) {
            lines.push_back({tr("Abertura {0} · Depreciação {1} · Fim {2}",
                                {yen(figures.opening), yen(figures.charge), yen(figures.closing)})});
        }
    }
    return lines;
}

} // namespace app
