/*
 * Takes one record to its figures for a year: it validates first, swaps the price for the tax
 * basis when a relief changes it, then hands records with usage events to the use-history
 * calculation and the rest to the plain one. The handlers turn the listed exceptions into an empty
 * year whose problem is the exception's own text or a general message.
 */
#include "app/assets/asset_calculation.h"

#include <stdexcept>
#include <string>

#include "app/assets/asset_lifecycle.h"
#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "core/errors.h"

namespace app {

using depreciation_detail::calculatePlain;

AssetYear calculateAsset(const FixedAsset& asset, std::int64_t year, bool blueReturn) {
    try {
        asset.validate();
        const std::int64_t fiscalCost = asset.fiscalAcquisitionCost();
        if (fiscalCost != asset.cost) {
            // The relief's tax basis replaces the price: the figures are those of
            // a record at that cost, shown on the record itself.
            core::Json derived = asset.toJson();
            // Without the relief, the recursive call does not reduce the already reduced cost a
            // second time.
            derived.erase("fiscalRelief");
            derived.erase("usedLifeInfo");
            derived["cost"] = fiscalCost;
            AssetYear out = calculateAsset(FixedAsset::fromJson(derived), year, blueReturn);
            // The nested call carries the derived record, so the original goes back in, on an
            // empty year with a problem as well.
            out.asset = asset;
            return out;
        }
        if (!asset.usageEvents.empty()) return calculateAssetUseHistory(asset, year, blueReturn);
        return calculatePlain(asset, year, blueReturn);
    } catch (const Refusal& e) {
        return AssetYear::empty(asset, year, std::string(e.what()));
    } catch (const core::FormatException& e) {
        return AssetYear::empty(asset, year, std::string(e.what()));
    } catch (const core::Error&) {
        return AssetYear::empty(asset, year, tr("Confira os dados do bem, as datas e os valores."));
    } catch (const std::invalid_argument&) {
        return AssetYear::empty(asset, year, tr("Confira os dados do bem, as datas e os valores."));
    } catch (const std::domain_error&) {
        return AssetYear::empty(asset, year, tr("Confira os dados do bem, as datas e os valores."));
    } catch (const core::Json::exception&) {
        return AssetYear::empty(asset, year, tr("Confira os dados do bem, as datas e os valores."));
    }
}

} // namespace app
