#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/store/entry.h"
#include "core/civil_time.h"

namespace app {

// Whole yen for people: "−" (U+2212) when negative, "¥ ", then the digits in
// groups of three, "," in Japanese and "." in every other language.
std::string yen(std::int64_t amount);

// The local calendar day of the moment: 2026年3月5日 in Japanese, 05/03/2026
// in every other language.
std::string reportDate(const core::DateTime& moment);

// The year of now and the local year of every entry, each once, newest first.
std::vector<int> reportYears(const std::vector<Entry>& entries);
std::vector<int> reportYears(const std::vector<Entry>& entries, const core::DateTime& now);

} // namespace app
