#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/store/entry.h"
#include "core/json.h"

namespace app {

// The vehicle of a delivery business, stored by name.
enum class DeliveryVehicle { bicycle, motorcycle, car };

std::string_view deliveryVehicleName(DeliveryVehicle vehicle) noexcept;

// The delivery settings of the business record (key "delivery" of
// "empresa.json"): the vehicle used and its business share.
struct DeliverySettings {
    DeliveryVehicle vehicle = DeliveryVehicle::car;
    std::int64_t businessPercent = 100;

    // An object whose "vehicle" is one of the three names and whose
    // "businessPercent" is a whole number from 1 to 100. Never throws.
    static bool valid(const core::Json& value) noexcept;
};

// A number with one decimal place (halves rounded up), without a trailing
// ".0", with a decimal comma except in English and Japanese.
std::string deliveryNumber(double value);

// The line the history shows under an entry with delivery facts: the
// business share and deductible part of an expense, or the deliveries,
// distance and hours of an income. None when there is nothing to show.
std::optional<std::string> deliveryDetail(const Entry& entry);

} // namespace app
