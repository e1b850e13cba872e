#pragma once

#include <cstdint>

#include "app/shell/pdf_model.h"

// The one look of a negative balance or result, on screen and on paper.
namespace app {

inline constexpr std::uint32_t negativeBalanceColour = 0xFF9C2020;     // dark red, ARGB
inline constexpr std::uint32_t negativeBalanceBackground = 0xFFFFE5E5; // the pale red a negative cell sits on

// The printed text style of a negative amount: the base in bold, dark red.
pdf::TextStyle negativeBalanceStyle(pdf::TextStyle base);

} // namespace app
