#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/reports/report_data.h"

namespace app {

// The white-return statement drawn as the form's grid: 842 × 874 units, a
// header row 38 high and 19 rows 44 high in two halves.
inline constexpr double statementGridWidth = 842;
inline constexpr double statementGridHeight = 874;

struct GridCell {
    enum class Kind { header, group, description, marker, amount };
    Kind kind = Kind::header;
    double x = 0, y = 0, width = 0, height = 0;
    std::string text;     // header, group (one character a line), label, marker or amount
    std::string formula;  // under the label of a total line
    std::string tooltip;  // the label in the user's language
    std::string key;      // "marcador-…" on markers, "declaracao-…" on amounts
    std::optional<DeclarationLine> line;
    std::optional<std::int64_t> value; // amounts only
    bool bold = false;
    std::uint32_t color = 0xFF000000;
    std::uint32_t background = 0; // 0: none
};

std::vector<GridCell> statementGrid(const DeclarationSummary& summary);

// A circled number as its plain number ("⑳" → "20", "㉑" → "21"); any other
// marker unchanged.
std::string plainMarker(std::string_view marker);

// The value as the clipboard gets it: decimal digits, "-" when negative.
std::string copiedValue(std::int64_t value);

} // namespace app
