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

// A rectangle of a form page, in page units.
struct MirrorBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool overlaps(const MirrorBox& other) const noexcept {
        return x < other.x + other.width && other.x < x + width && y < other.y + other.height && other.y < y + height;
    }
};

// The box a slot's value is printed in, and the band just above it where a
// stand-in page writes what the form asks for there, so a printed value
// never covers its label.
inline MirrorBox mirrorSlotBox(const MirrorSlot& slot) noexcept { return {slot.x, slot.y, slot.width, slot.size + 3}; }
inline double mirrorSlotLabelSize(const MirrorSlot& slot) noexcept { return slot.size * 0.4 < 5 ? 5 : slot.size * 0.4; }
// Above the box, or left of it where the box above leaves no room.
MirrorBox mirrorSlotLabelBox(const MirrorSlot& slot, const std::vector<MirrorSlot>& page);

// Where a stand-in page says that it is not the official form: in the top
// band, right of the page's title and left of the mirrors' stamp, clear of
// every place a mirror prints.
inline constexpr MirrorBox mirrorStandInNotice{430, 10, 540, 30};
// Where the mirrors print the page's source line (and its address).
inline constexpr MirrorBox mirrorSourceLine{24, 766, 1075, 14};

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
