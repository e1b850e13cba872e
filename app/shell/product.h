#pragma once

#include <optional>
#include <string>

namespace app {

// Whether a peer's edition may exchange records with this one (a missing
// edition counts as "general").
bool compatibleProduct(const std::optional<std::string>& edition);

} // namespace app
