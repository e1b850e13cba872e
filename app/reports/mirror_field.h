#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/assets/asset_mirror_fields.h"

namespace app {

// Page units of a form page image: 1123 wide, 794 high, origin top left.
inline constexpr double mirrorPageWidth = 1123;
inline constexpr double mirrorPageHeight = 794;

// MirrorField (one text laid over a form page image: right-aligned, bold,
// on one line in a box `size` + 3 high, shrunk to fit `width`) is the asset
// book's, which places its depreciation rows with it.
inline double mirrorFieldHeight(const MirrorField& field) noexcept { return field.size + 3; }
inline bool operator==(const MirrorField& a, const MirrorField& b) {
    return a.text == b.text && a.x == b.x && a.y == b.y && a.width == b.width && a.size == b.size;
}

// A place on a form page where a mirror may print, with what the form asks
// for there: what the stand-in page images draw.
struct MirrorSlot {
    std::string label;
    double x = 0;
    double y = 0;
    double width = 0;
    double size = 0;
};

// Plain digits with "," before every group of three, no yen sign; a
// negative number keeps its "-".
std::string mirrorNumber(std::int64_t value);

// True for texts the figure face draws: digits, ",", ".", "¥", "￥", spaces,
// "−" and "-" only (and at least one character).
bool isFigureText(std::string_view text);
// True for "-"? digits and commas only, the blue mirror's figure rule.
bool isSignedDigitsText(std::string_view text);

// The stamp over every mirror page: "ESPELHO\nCONFERÊNCIA\n{year}" translated.
std::string mirrorStamp(int year);

// The national tax agency's page for the year's income-tax return.
std::string taxAgencyUrl(std::string_view path);

} // namespace app
