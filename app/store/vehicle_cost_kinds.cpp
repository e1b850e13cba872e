/*
 * Keeps one constant table of vehicle cost kinds, each row with an id and its Portuguese and
 * Japanese names, and finds a row by that id.
 */
#include "app/store/vehicle_cost_kinds.h"

#include "app/i18n/app_language.h"

namespace app {

std::string VehicleCostKind::label() const { return bilingual(japanese, portuguese); }

const std::vector<VehicleCostKind>& vehicleCostKinds() {
    // Built once, on the first call, and never changed after, so the pointers findVehicleCostKind
    // gives out stay valid until the program's statics are destroyed.
    static const std::vector<VehicleCostKind> kinds = {
        {"parts", "Peças", "部品代", "仕入金額", true},
        {"bodywork", "Funilaria", "板金", "外注工賃", true},
        {"paint", "Pintura", "塗装", "外注工賃", true},
        {"repair", "Reparos", "修理", "修繕費", true},
        {"maintenance", "Manutenção / preparação", "整備", "修繕費", true},
        {"inspection", "Serviço de inspeção", "車検整備", "外注工賃", true},
        {"documents", "Documentação / serviço", "書類代", "雑費", false},
        {"delivery", "Entrega / frete", "配送・運賃", "荷造運賃", true},
        {"transfer", "Transferência de titularidade", "名義変更手数料", "雑費", false},
        {"plates", "Placas", "ナンバープレート代", "租税公課", false},
        {"auction", "Comissão de leilão", "オークション手数料", "雑費", true},
        {"insurance", "Seguro", "損害保険料", "損害保険料", false},
        {"tax", "Tributos / taxas oficiais", "税金・公租公課", "租税公課", false},
        {"other", "Outro gasto", "その他の費用", "雑費", false},
    };
    return kinds;
}

const VehicleCostKind* findVehicleCostKind(std::string_view id) noexcept {
    // Ids match exactly, case included: "paint" gives the third row, while "Paint" or an empty id
    // gives null.
    for (const VehicleCostKind& kind : vehicleCostKinds()) {
        if (kind.id == id) return &kind;
    }
    return nullptr;
}

} // namespace app
