#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace app {

// Page sizes of the official form images, in their own pixels.
inline constexpr double portraitWidth = 1132;
inline constexpr double portraitHeight = 1600;

// One text in its box on a form page, in page-image units from the top left.
struct PlacedFiscalText {
    std::string text; // never empty
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double size = 18;
    bool right = false; // aligned to the box's right edge
    // The document item it shows, empty for a fixed text; not part of what
    // is drawn, so two placements compare by what the page shows.
    std::string item;

    friend bool operator==(const PlacedFiscalText& a, const PlacedFiscalText& b) {
        return a.text == b.text && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
               a.size == b.size && a.right == b.right;
    }
};

// What a stand-in page draws besides the placed texts, so that a person can
// read it: the name of each item beside its box, the page key and the
// notice that the page is not the official form.
struct StandInMark {
    enum class Kind { caption, key, notice };
    Kind kind = Kind::caption;
    std::string text;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double size = 11;
};

// One official form page: its title in the viewer, its page image, its size
// and the texts placed on it.
struct FiscalGraphicPage {
    std::string title;
    std::string imagePath; // asset path: the page-image folder, the page key, ".png"
    double width = portraitWidth;
    double height = portraitHeight;
    std::vector<PlacedFiscalText> texts;
    // Its image is a blank stand-in of the form (the layout table says so),
    // not the official page: no text on or about it may claim that source.
    bool standin = false;
    // The items of the paper document this page shows as yen amounts.
    std::vector<std::string> amounts;
    // On a stand-in page: its captions, key and notice (markStandInPages).
    std::vector<StandInMark> marks;
};

// Reads an asset of the bundle ("assets/…") as text; throws when it cannot.
using AssetText = std::function<std::string(std::string_view asset)>;

// The layout table of one year and the folder of its page images. A failed
// load leaves the caller with the models it had.
struct FiscalModels {
    core::Json table = core::Json::object();
    std::string folder = "assets/etax/2026/nta-r07plus/";

    // The page-image path of a page key.
    std::string image(std::string_view key) const { return folder + std::string(key) + ".png"; }
    // The page images are stand-ins: the layout table names them so.
    bool standin() const { return table.is_object() && table.contains("standin"); }
};

// Reads "assets/etax/<year>/models.json". Throws app::Refusal "Exercício do
// modelo incompatível." when its year differs, and passes on read and
// decode errors.
FiscalModels loadFiscalModels(int year, const AssetText& read);

// The layout key of a requested position: image file name, x and y in the
// shortest decimal that reads back the same ("annual-1.png:145.0:215.0").
std::string layoutKey(std::string_view imagePath, double x, double y);

struct PutOptions {
    bool right = false;
    double size = 18;
    std::string_view item = {}; // the document item the text shows
};

// Places text on the page at the requested box, unless it is empty or the
// layout hides it; the layout may move it to another box.
void put(FiscalGraphicPage& page, const FiscalModels& models, std::string text, double x, double y, double width,
         double height, PutOptions options = {});

// A whole number with "," between groups of three digits and "−" (U+2212)
// when negative; any other text unchanged.
std::string fiscalNumber(std::string_view text);

} // namespace app
