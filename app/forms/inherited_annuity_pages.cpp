// 相続等に係る保険年金: the statement and its annexed table for every
// annuity received as an heir, new law (KOB890) first, then old law (KOB900).
#include "app/forms/main_return_sections.h"

namespace app::main_return {
namespace {

using enum BoxRule;

// Ties one form element to its page, so that everything put through it is read below that form and
// several annuities in one return do not mix. It holds references and is used within a single
// statementPage call.
struct Statement {
    FormDrawing& drawing;
    FiscalGraphicPage& page;
    pugi::xml_node form;

    // The item's display text without one closing "年" (an era year keeps its era and number).
    std::string value(const std::string& tag) const {
        // For example "10年" becomes "10". The length removed is taken in bytes from the string
        // itself, as the character takes more than one.
        std::string text = drawing.document().text(tag, form);
        const std::string year = "年";
        if (text.ends_with(year)) text.erase(text.size() - year.size());
        return text;
    }
    // A number is noted as an amount, grouped and right-aligned; otherwise the text is shown as it
    // is, left-aligned. The closing "年" is gone before fiscalNumber sees the value.
    void put(const std::string& tag, double x, double y, double width, bool number = true) {
        const std::string text = value(tag);
        if (number) drawing.amount(page, tag);
        drawing.put(page, number ? fiscalNumber(text) : text, x, y, width, 28, {.right = number, .size = 17});
    }
};

// The address and name are read document-wide, as they belong to the taxpayer; the other items
// come from this form. The two laws differ in tags and positions, so each has its own branch.
void statementPage(FormDrawing& drawing, pugi::xml_node form, bool newLaw) {
    FiscalGraphicPage& page = drawing.page(std::string("相続等に係る保険年金・") + (newLaw ? "新" : "旧") + "相続税法",
                                           newLaw ? "inherited-new-1" : "inherited-old-1");
    drawing.place(page, {{"NOZEISHA_ADR", 140, 154, 380, text, 26, 14}, {"NOZEISHA_NM", 635, 154, 270, text, 26, 17}});
    Statement s{drawing, page, form};
    // Fills a column downwards at an even pitch: from top 744 with pitch 54, the third tag lands
    // at y 852. The first tag is put as text and the rest as numbers, so the order of the list
    // matters.
    auto column = [&](double x, double top, double pitch, double width, const std::vector<const char*>& tags) {
        for (std::size_t i = 0; i < tags.size(); ++i) s.put(tags[i], x, top + pitch * static_cast<double>(i), width, i > 0);
    };
    if (!newLaw) {
        s.put("INB00010", 355, 275, 160, false);
        s.put("INB00020", 883, 275, 140);
        s.put("INB00030", 355, 335, 160);
        s.put("INB00040", 883, 335, 140);
        // These lines are 54, 55 and 52 apart, so each y is given instead of a pitch.
        const double ys[] = {470, 524, 579, 631};
        const char* tags[] = {"INC00010", "INC00020", "INC00030", "INC00040"};
        for (int i = 0; i < 4; ++i) s.put(tags[i], 355, ys[i], 160);
        column(350, 744, 54, 74,
               {"IND00010", "IND00020", "IND00030", "IND00050", "IND00060", "IND00070", "IND00080", "IND00090", "IND00100"});
        // The old-law form ends here; the items below carry new-law tags.
        return;
    }
    s.put("IMB00010", 360, 280, 175, false);
    s.put("IMB00020", 360, 349, 175);
    s.put("IMB00030", 360, 419, 175);
    s.put("IMB00040", 853, 280, 174);
    s.put("IMB00050", 853, 349, 174);
    s.put("IMB00060", 853, 419, 174);
    const double ys[] = {550, 602, 654, 707};
    const char* tags[] = {"IMC00010", "IMC00020", "IMC00030", "IMC00040"};
    for (int i = 0; i < 4; ++i) s.put(tags[i], 360, ys[i], 148);
    // Whatever it holds, IMD00120 moves the column to the second position and switches its items.
    if (drawing.document().first("IMD00120", form))
        column(540, 881, 57.9, 130,
               {"IMD00130", "IMD00140", "IMD00150", "IMD00170", "IMD00180", "IMD00190", "IMD00200", "IMD00210", "IMD00220"});
    else
        column(350, 881, 57.9, 130,
               {"IMD00020", "IMD00030", "IMD00040", "IMD00060", "IMD00070", "IMD00080", "IMD00090", "IMD00100", "IMD00110"});
}

// Both laws share the E and G items under a different prefix, while the F items in between have
// their own tags and places.
void annexPage(FormDrawing& drawing, pugi::xml_node form, bool newLaw) {
    FiscalGraphicPage& page = drawing.page("相続等に係る保険年金・別表", newLaw ? "inherited-new-2" : "inherited-old-2");
    const std::string prefix = newLaw ? "IM" : "IN";
    const double termWidth = newLaw ? 42 : 27;
    std::vector<std::string> tags; // the boxes' tags, named once they are all made
    std::vector<FormBox> boxes;
    // The tag pointer stays null for now: a later push_back may move the strings and leave an
    // earlier c_str() dangling. Tags and boxes are added together, so equal indexes belong
    // together.
    auto box = [&](std::string tag, double x, double y, double width, double height, double size) {
        tags.push_back(std::move(tag));
        boxes.push_back({nullptr, x, y, width, number, height, size});
    };
    box(prefix + "E00010", 620, 126, termWidth, 25, 17);
    box(prefix + "E00030", 455, 176, termWidth, 25, 17);
    box(prefix + "E00040", 620, 176, termWidth, 25, 17);
    box(prefix + "E00050", 620, 222, termWidth, 25, 17);
    if (newLaw) {
        const std::tuple<const char*, double, double, double> cells[] = {
            {"IMF00020", 113, 1173, 38}, {"IMF00030", 269, 1173, 39}, {"IMF00040", 540, 1173, 67},
            {"IMF00070", 100, 1304, 40}, {"IMF00080", 270, 1304, 40}, {"IMF00090", 457, 1304, 51},
            {"IMF00110", 100, 1358, 40}, {"IMF00120", 270, 1358, 40}, {"IMF00130", 430, 1358, 51}};
        for (const auto& [tag, x, y, width] : cells) box(tag, x, y, width, 24, 16);
    } else {
        box("INF00020", 584, 1256, 48, 25, 16);
        box("INF00040", 729, 1256, 48, 25, 16);
        box("INF00050", 855, 1256, 48, 25, 16);
        box("INF00060", 1022, 1256, 65, 25, 16);
    }
    const double last = newLaw ? 1509 : 1531;
    const std::pair<double, double> lastLine[] = {{110, 105}, {290, 100}, {463, 80}, {639, 111}};
    // Builds the tags from the index: i = 2 gives "G000" and "30", so IMG00030 under the new law,
    // at x 463 and 80 wide.
    for (int i = 0; i < 4; ++i)
        box(prefix + "G000" + std::to_string((i + 1) * 10), lastLine[i].first, last, lastLine[i].second, 24, 15);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // From here tags no longer grows, so the pointers hold while the boxes are placed.
        boxes[i].tag = tags[i].c_str();
        drawing.place(page, boxes[i], form);
    }
}

} // namespace

// Each form's statement is followed directly by its own annex, so with several annuities the pairs
// stay together. A return with neither form adds no page.
void inheritedAnnuities(FormDrawing& drawing) {
    for (const bool newLaw : {true, false}) {
        for (const pugi::xml_node form : drawing.document().nodes(newLaw ? "KOB890" : "KOB900")) {
            statementPage(drawing, form, newLaw);
            annexPage(drawing, form, newLaw);
        }
    }
}

} // namespace app::main_return
