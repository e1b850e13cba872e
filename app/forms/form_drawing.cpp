/*
 * Turns the items of a document into placed texts on pages, following the year's layout. A page
 * has to be made first with page(), since the other calls write through the reference it returns.
 * Placing a box reads its item, formats it by the box's rule and hands it to the free put
 * function, and tags shown as amounts are also noted on the page. At the end take() moves the
 * pages out in the order they were made.
 */
#include "app/forms/form_drawing.h"

#include <algorithm>

#include "core/errors.h"

namespace app {
namespace {

// A missing key gives the fallback, but a key that is present with a non-number, null included,
// throws instead of falling back.
double numberAt(const core::Json& item, const char* key, double otherwise) {
    const auto found = item.find(key);
    if (found == item.end()) return otherwise;
    if (!found->is_number()) throw core::FormatException(std::string("Layout table: extra field \"") + key + "\" is not a number");
    return found->get<double>();
}

} // namespace

// Replaces the first U+2212 minus, three bytes in UTF-8, so "−1,234" becomes "△1,234"; text
// without one comes back as fiscalNumber made it.
std::string triangleNumber(std::string_view text) {
    std::string out = fiscalNumber(text);
    if (const std::size_t minus = out.find("\u2212"); minus != std::string::npos) out.replace(minus, 3, "△");
    return out;
}

FiscalGraphicPage& FormDrawing::page(std::string title, std::string_view key, bool landscape, bool extraFields) {
    // Landscape swaps the two portrait measures. Growing the deque at its end leaves references to
    // earlier pages valid.
    FiscalGraphicPage& made = pages_.emplace_back(FiscalGraphicPage{std::move(title), models_.image(key),
                                                                   landscape ? portraitHeight : portraitWidth,
                                                                   landscape ? portraitWidth : portraitHeight, {},
                                                                   models_.standin()});
    const auto extras = models_.table.find("extra_fields");
    // Extra fields are optional: with no table, or no list under this key, the page is returned as
    // it stands.
    if (!extraFields || extras == models_.table.end() || !extras->is_object()) return made;
    const auto list = extras->find(std::string(key));
    if (list == extras->end() || !list->is_array()) return made;
    for (const core::Json& item : *list) {
        if (!item.is_object()) throw core::FormatException("Layout table: an extra field is not an object");
        std::string text;
        // A literal text wins over a document field; with neither, the text stays empty.
        if (const auto literal = item.find("text"); literal != item.end() && literal->is_string())
            text = literal->get<std::string>();
        else if (const auto field = item.find("field"); field != item.end() && field->is_string())
            text = document_.text(field->get<std::string>());
        app::put(made, models_, std::move(text), numberAt(item, "x", 0), numberAt(item, "y", 0), numberAt(item, "w", 0),
                 numberAt(item, "h", 0), {.right = false, .size = numberAt(item, "size", 18)});
    }
    return made;
}

// Keeps each tag once, in order of first use, however often it is placed.
void FormDrawing::amount(FiscalGraphicPage& page, std::string_view tag) {
    if (std::find(page.amounts.begin(), page.amounts.end(), tag) == page.amounts.end()) page.amounts.emplace_back(tag);
}

void FormDrawing::place(FiscalGraphicPage& page, const FormBox& box, pugi::xml_node scope, double yOffset) {
    const std::string value = document_.text(box.tag, scope);
    // Noted even when the value is empty; text and written boxes are not amounts.
    if (box.rule == BoxRule::money || box.rule == BoxRule::number || box.rule == BoxRule::triangle) amount(page, box.tag);
    switch (box.rule) {
    case BoxRule::text:
        app::put(page, models_, value, box.x, box.y + yOffset, box.width, box.height,
                 {.right = false, .size = box.size, .item = box.tag});
        break;
    // The box's own height and size are ignored here.
    case BoxRule::money:
        app::put(page, models_, fiscalNumber(value), box.x, box.y + yOffset, box.width, 25,
                 {.right = true, .size = 18, .item = box.tag});
        break;
    case BoxRule::written:
        app::put(page, models_, value, box.x, box.y + yOffset, box.width, box.height,
                 {.right = true, .size = box.size, .item = box.tag});
        break;
    case BoxRule::number:
        app::put(page, models_, fiscalNumber(value), box.x, box.y + yOffset, box.width, box.height,
                 {.right = true, .size = box.size, .item = box.tag});
        break;
    case BoxRule::triangle:
        app::put(page, models_, triangleNumber(value), box.x, box.y + yOffset, box.width, box.height,
                 {.right = true, .size = box.size, .item = box.tag});
        break;
    }
}

void FormDrawing::place(FiscalGraphicPage& page, const std::vector<FormBox>& boxes, pugi::xml_node scope,
                        double yOffset) {
    for (const FormBox& box : boxes) place(page, box, scope, yOffset);
}

void FormDrawing::money(FiscalGraphicPage& page, std::string_view tag, double x, double y, double width,
                        pugi::xml_node scope) {
    amount(page, tag);
    app::put(page, models_, fiscalNumber(document_.text(tag, scope)), x, y, width, 25,
             {.right = true, .size = 18, .item = tag});
}

void FormDrawing::put(FiscalGraphicPage& page, std::string text, double x, double y, double width, double height,
                      PutOptions options) {
    app::put(page, models_, std::move(text), x, y, width, height, options);
}

// Emptying the list ends every reference page() gave out, so drawing has to be finished before
// this call.
std::vector<FiscalGraphicPage> FormDrawing::take() {
    std::vector<FiscalGraphicPage> out(std::make_move_iterator(pages_.begin()), std::make_move_iterator(pages_.end()));
    pages_.clear();
    return out;
}

} // namespace app
