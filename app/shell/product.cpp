/*
 * Accepts the "vehicles" edition alone, so a missing edition is refused.
 */
#include "app/shell/product.h"

namespace app {

bool compatibleProduct(const std::optional<std::string>& edition) {
    return edition.value_or("general") == "vehicles";
}

} // namespace app
