#pragma once

#include <cstdint>
#include <string>

#include "core/civil_time.h"

namespace app {

// Whole yen for people: "−" (U+2212) when negative, "¥ ", then the digits in
// groups of three, "," in Japanese and "." in every other language.
std::string yen(std::int64_t amount);

// The local calendar day of the moment: 2026年3月5日 in Japanese, 05/03/2026
// in every other language.
std::string reportDate(const core::DateTime& moment);


} // namespace app
