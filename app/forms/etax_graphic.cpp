/*
 * Reads a year's layout table and places texts on form pages according to it. put builds a key
 * from the page's image file name and the requested position, then looks that key up first in the
 * table's "hidden" list and next in its "placements" map before it adds the text to the page. The
 * requested coordinates are therefore an identifier as well as a position: changing them in a
 * caller detaches the table's entries for that text.
 */
#include "app/forms/etax_graphic.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "app/i18n/refusal.h"
#include "core/errors.h"

namespace app {
namespace {

// to_chars writes a whole number without a point, so 145 comes out as "145" and gets ".0" to match
// keys such as "145.0". Texts with a point or exponent, and "nan" or "inf", stay as they are.
std::string shortestDecimal(double value) {
    std::array<char, 64> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), ec == std::errc{} ? end : buffer.data());
    if (text.find_first_of(".eE") == std::string::npos && text.find_first_of("ni") == std::string::npos) text += ".0";
    return text;
}

double numberEtaxGraphic(const core::Json& value, const char* what) {
    if (!value.is_number()) throw core::FormatException(std::string("Layout table: ") + what + " is not a number");
    return value.get<double>();
}

} // namespace

FiscalModels loadFiscalModels(int year, const AssetText& read) {
    const std::string asset = "assets/etax/" + std::to_string(year) + "/models.json";
    core::Json table = core::parseObject(read(asset));
    const auto found = table.find("year");
    if (found == table.end() || !found->is_number() || found->get<double>() != year)
        throw Refusal("Exercício do modelo incompatível.");
    const auto revision = table.find("revision");
    if (revision == table.end() || !revision->is_string())
        throw core::FormatException("Layout table: \"revision\" is not a text");
    FiscalModels models;
    models.folder = "assets/etax/" + std::to_string(year) + "/" + revision->get<std::string>() + "/";
    // revision points into table, so the folder has to be built before the table is moved away.
    models.table = std::move(table);
    return models;
}

std::string layoutKey(std::string_view imagePath, double x, double y) {
    const std::size_t slash = imagePath.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? imagePath : imagePath.substr(slash + 1);
    return std::string(file) + ":" + shortestDecimal(x) + ":" + shortestDecimal(y);
}

void put(FiscalGraphicPage& page, const FiscalModels& models, std::string text, double x, double y, double width,
         double height, PutOptions options) {
    if (text.empty()) return;
    // The key uses the position as requested, so it must be built before a placement overwrites x
    // and y.
    const std::string key = layoutKey(page.imagePath, x, y);
    const core::Json& table = models.table;
    if (const auto hidden = table.find("hidden"); hidden != table.end() && !hidden->is_null()) {
        if (!hidden->is_array()) throw core::FormatException("Layout table: \"hidden\" is not a list");
        if (std::find(hidden->begin(), hidden->end(), core::Json(key)) != hidden->end()) return;
    }
    // A placement replaces the whole box, while font size and alignment still come from options. A
    // "placements" value that is not a map is passed over, unlike a malformed "hidden", which
    // throws.
    if (const auto placements = table.find("placements"); placements != table.end() && placements->is_object()) {
        if (const auto box = placements->find(key); box != placements->end()) {
            if (!box->is_array() || box->size() < 4)
                throw core::FormatException("Layout table: the placement of " + key + " is not four numbers");
            x = numberEtaxGraphic((*box)[0], "x");
            y = numberEtaxGraphic((*box)[1], "y");
            width = numberEtaxGraphic((*box)[2], "width");
            height = numberEtaxGraphic((*box)[3], "height");
        }
    }
    page.texts.push_back({std::move(text), x, y, width, height, options.size, options.right, std::string(options.item)});
}

std::string fiscalNumber(std::string_view text) {
    std::string_view digits = text;
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::string(text);
    // Leading zeros go but the last digit stays: "007" becomes "7", and for "000" the search finds
    // nothing, so min takes 2 and leaves "0".
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
    std::string out;
    // A negative zero is still zero.
    if (negative && digits != "0") out = "\u2212";
    // A comma follows a digit when the count of digits still to come is a multiple of three: in
    // "1234567" that is 6 after the 1 and 3 after the 4, giving "1,234,567".
    for (std::size_t i = 0; i < digits.size(); ++i) {
        out += digits[i];
        const std::size_t left = digits.size() - 1 - i;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    return out;
}

} // namespace app
