#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "app/forms/etax_document.h"
#include "app/forms/etax_graphic.h"

namespace app {

// How one box of a form shows its item.
enum class BoxRule {
    text,   // the display text, left-aligned
    money,  // grouped digits, right-aligned, 25 high, size 18
    number, // grouped digits, right-aligned, with the box's own height and size
    written, // the display text as it is, right-aligned (ages, months, counts)
    triangle, // as number, with "△" for a negative, the sign of the share statements
};

// fiscalNumber with its "−" written "△", as the share statements sign a loss.
std::string triangleNumber(std::string_view text);

// One box of a form: the item's tag, its nominal position and how it shows.
struct FormBox {
    const char* tag;
    double x;
    double y;
    double width;
    BoxRule rule = BoxRule::money;
    double height = 25;
    double size = 18;
};

// What every page drawer shares: the document it reads, the year's layout
// and the pages it has made, in order. Each page is in the list from the
// moment it is made, before anything is placed on it.
class FormDrawing {
public:
    FormDrawing(const FiscalDocument& document, const FiscalModels& models) : document_(document), models_(models) {}

    // A new page of the key's image, with the layout's extra fields placed
    // unless the form takes none.
    FiscalGraphicPage& page(std::string title, std::string_view key, bool landscape = false, bool extraFields = true);

    // Places one box's item, read below scope (document-wide when null),
    // with yOffset added to the box's y.
    void place(FiscalGraphicPage& page, const FormBox& box, pugi::xml_node scope = {}, double yOffset = 0);
    void place(FiscalGraphicPage& page, const std::vector<FormBox>& boxes, pugi::xml_node scope = {},
               double yOffset = 0);
    void money(FiscalGraphicPage& page, std::string_view tag, double x, double y, double width,
               pugi::xml_node scope = {});
    // Notes that the page shows the item as a yen amount (for the field
    // list, which shows it as one too).
    void amount(FiscalGraphicPage& page, std::string_view tag);
    // A fixed text, placed as it is.
    void put(FiscalGraphicPage& page, std::string text, double x, double y, double width, double height,
             PutOptions options = {});

    const FiscalDocument& document() const { return document_; }
    std::vector<FiscalGraphicPage> take();

private:
    const FiscalDocument& document_;
    const FiscalModels& models_;
    std::deque<FiscalGraphicPage> pages_; // references to earlier pages stay valid
};

} // namespace app
