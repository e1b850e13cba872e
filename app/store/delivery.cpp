/*
 * Names the delivery vehicles, checks the stored delivery settings and writes the line of delivery
 * facts shown under an entry. deliveryVehicleName is the one source of the stored names, so valid
 * compares against it and keeps no second list of texts. deliveryDetail branches on isIncome and
 * formats distance and hours through deliveryNumber, which rounds to tenths and picks the decimal
 * mark by the selected language.
 */
#include "app/store/delivery.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "core/text.h"
#include "core/yen.h"

namespace app {

std::string_view deliveryVehicleName(DeliveryVehicle vehicle) noexcept {
    switch (vehicle) {
    case DeliveryVehicle::bicycle: return "bicycle";
    case DeliveryVehicle::motorcycle: return "motorcycle";
    case DeliveryVehicle::car: return "car";
    }
    // Reached only by a value outside the three enumerators, so that every call returns a name.
    return "car";
}

bool DeliverySettings::valid(const core::Json& value) noexcept {
    if (!value.is_object()) {
        return false;
    }
    const core::Json* vehicle = core::find(value, "vehicle");
    if (!vehicle || !vehicle->is_string()) {
        return false;
    }
    const std::string& name = vehicle->get_ref<const std::string&>();
    static constexpr std::array<DeliveryVehicle, 3> vehicles = {
        DeliveryVehicle::bicycle, DeliveryVehicle::motorcycle, DeliveryVehicle::car};
    bool known = false;
    for (const auto v : vehicles) {
        known = known || name == deliveryVehicleName(v);
    }
    const core::Json* percent = core::find(value, "businessPercent");
    // 0 stands for a missing or non-integer percent: out of range either way.
    const std::int64_t whole = percent ? core::asInt64(*percent).value_or(0) : 0;
    return known && whole >= 1 && whole <= 100;
}

// The tenths are fixed before to_chars, which then has nothing left to round. For 455 minutes,
// 7.583 hours give 75.83 + 0.5, floored to 76 and shown as 7.6; 420 minutes give 7.0, cut to 7.
std::string deliveryNumber(double value) {
    // Halves round up (toward positive infinity), as a tenth-rounding of the
    // shown figure should.
    const double tenths = std::floor(value * 10.0 + 0.5);
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, tenths / 10.0, std::chars_format::fixed, 1);
    std::string text(buffer, written.ptr);
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) {
        text.resize(text.size() - 2);
    }
    // to_chars ignores the locale and writes a point, so the comma is put in afterwards.
    const std::string language = AppLanguage::selected();
    if (language != "en" && language != "ja") {
        for (char& c : text) {
            if (c == '.') c = ',';
        }
    }
    return text;
}

std::optional<std::string> deliveryDetail(const Entry& entry) {
    if (!entry.isIncome) {
        if (!entry.businessPercent) return std::nullopt;
        // Truncated toward zero, as the deductible part is everywhere else.
        const std::int64_t deductible =
            core::Yen(entry.amount).share(*entry.businessPercent, core::YenRounding::towardZero).value();
        return tr("Uso profissional {0}% · dedutível {1}", {std::to_string(*entry.businessPercent), yen(deductible)});
    }
    std::vector<std::string> pieces;
    // Presence is tested, not the value: a stored 0 still shows as a piece.
    if (entry.deliveries) pieces.push_back(tr("Entregas: {0}", {std::to_string(*entry.deliveries)}));
    if (entry.distanceTenths) pieces.push_back(deliveryNumber(static_cast<double>(*entry.distanceTenths) / 10.0) + " km");
    if (entry.workMinutes) pieces.push_back(deliveryNumber(static_cast<double>(*entry.workMinutes) / 60.0) + " h");
    if (pieces.empty()) return std::nullopt;
    return core::join(pieces, " · ");
}

} // namespace app
