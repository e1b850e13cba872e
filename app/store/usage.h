#pragma once

#include <string>

#include "core/json.h"

namespace app {

// The two bookkeeping modes; every bookkeeping record carries one under "usage".
enum class Usage { personal, commercial };

// "personal" only for exactly that text; anything else, absent included, is
// the business.
Usage usageFromStorage(const core::Json* stored) noexcept;
inline Usage usageFromStorage(const core::Json& stored) noexcept { return usageFromStorage(&stored); }

// The stored name: "personal" or "commercial".
const char* usageName(Usage usage) noexcept;

// The translated label of the mode.
std::string usageLabel(Usage usage);

} // namespace app
