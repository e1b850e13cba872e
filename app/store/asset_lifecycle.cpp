#include "app/store/asset_lifecycle.h"

#include "app/store/fixed_asset.h"
#include "core/errors.h"
#include "core/text.h"
#include "app/i18n/refusal.h"

namespace app {

namespace {

constexpr const char* badOrder =
    "Conversões devem alternar usos, em datas crescentes e anteriores à baixa. / "
    "転用は用途を交互にし、除却前の日付順で登録してください。";

bool isOrdinarilyDepreciated(DepreciationMethod method) {
    switch (method) {
    case DepreciationMethod::immediate:
    case DepreciationMethod::blueImmediate:
    case DepreciationMethod::pooled:
    case DepreciationMethod::manual:
        return false;
    default:
        return true;
    }
}

} // namespace

core::CivilDate conversionEventDate(const core::Json& value) {
    if (value.is_string()) {
        if (const auto date = core::parseDateOnly(value.get_ref<const std::string&>())) {
            return *date;
        }
    }
    throw Refusal("Data da conversão inválida / 転用日を確認してください。");
}

void validateAssetUseHistory(const FixedAsset& asset) {
    const core::Json null;
    core::CivilDate previousDate = asset.useDate;
    std::string previousUse = "business";
    for (const core::Json& event : asset.usageEvents) {
        const core::Json* dateValue = core::find(event, "date");
        const core::CivilDate date = conversionEventDate(dateValue ? *dateValue : null);
        if (date <= previousDate) {
            throw Refusal(badOrder);
        }
        const auto usage = core::stringAt(event, "usage");
        if (!usage || (*usage != "business" && *usage != "private")) {
            throw Refusal(badOrder);
        }
        if (*usage == previousUse || (asset.disposalDate && date >= *asset.disposalDate)) {
            throw Refusal(badOrder);
        }
        const auto reason = core::stringAt(event, "reason");
        if (!reason || core::trim(*reason).empty()) {
            throw Refusal("Informe o motivo da conversão / 転用理由を入力してください。");
        }
        previousDate = date;
        previousUse = *usage;
    }
    if (!asset.usageEvents.empty() && !isOrdinarilyDepreciated(asset.method)) {
        throw Refusal(
            "Este histórico automático exige depreciação ordinária; não substitui regras de bens já "
            "deduzidos integralmente ou agrupados. / 通常の減価償却資産を選択してください。");
    }
}

} // namespace app
