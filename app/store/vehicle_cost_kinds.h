#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

// One kind of spending on a vehicle: the operation form proposes its account
// key and whether it is capitalised into stock, and the activity catalogue
// makes one expense activity of each ("vehicle-expense-" + id).
struct VehicleCostKind {
    std::string_view id;
    std::string_view portuguese;
    std::string_view japanese;
    std::string_view account;
    bool stockCost = false;

    // The Japanese label alone in Japanese, else "japanese · translated".
    std::string label() const;
};

// The 14 kinds, in the order the form lists them.
const std::vector<VehicleCostKind>& vehicleCostKinds();
const VehicleCostKind* findVehicleCostKind(std::string_view id) noexcept;

} // namespace app
