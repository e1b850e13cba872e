#include "app/forms/standin_marks.h"

#include <algorithm>
#include <string_view>

#include "core/text.h"

namespace app {
namespace {

struct MarkArea {
    double x, y, width, height;

    bool meets(const MarkArea& other) const {
        // One unit apart at least: two texts that touch read as one.
        constexpr double gap = 1;
        return x < other.x + other.width + gap && other.x < x + width + gap && y < other.y + other.height + gap &&
               other.y < y + height + gap;
    }
};

constexpr double kCaptionSize = 11;
constexpr double kSmallestCaption = 8;
constexpr double kKeySize = 26;
constexpr double kNoticeSize = 16;

// A text's advance at a size, from its characters: ideographs and kana
// take a whole em, the rest a little over half of one. Generous, so that
// the drawn text stays inside the room kept for it.
double estimatedMarkWidth(std::string_view text, double size) {
    double ems = 0;
    for (const char32_t c : core::codePoints(text)) ems += c >= 0x2E80 ? 1.0 : 0.62;
    return ems * size;
}

class MarkRoom {
public:
    explicit MarkRoom(const FiscalGraphicPage& page) : page_(page) {
        for (const PlacedFiscalText& text : page.texts) taken_.push_back({text.x, text.y, text.width, text.height});
    }

    bool free(const MarkArea& area) const {
        if (area.x < 0 || area.y < 0 || area.x + area.width > page_.width || area.y + area.height > page_.height)
            return false;
        return std::none_of(taken_.begin(), taken_.end(), [&](const MarkArea& other) { return area.meets(other); });
    }
    void take(const MarkArea& area) { taken_.push_back(area); }

private:
    const FiscalGraphicPage& page_;
    std::vector<MarkArea> taken_;
};

// Above the box, else to its left, else below it; the caption shrinks to
// the box's width above and below before it gives up.
bool placeCaption(FiscalGraphicPage& page, MarkRoom& room, const PlacedFiscalText& text, const std::string& caption) {
    for (double size = kCaptionSize; size >= kSmallestCaption; size -= 1) {
        const double width = estimatedMarkWidth(caption, size);
        const double height = size + 2;
        const MarkArea candidates[] = {
            {text.x, text.y - height - 1, width, height},
            {text.x - width - 4, text.y + (text.height - height) / 2, width, height},
            {text.x, text.y + text.height + 1, width, height},
        };
        for (const MarkArea& area : candidates) {
            if (!room.free(area)) continue;
            room.take(area);
            page.marks.push_back({StandInMark::Kind::caption, caption, area.x, area.y, area.width, area.height, size});
            return true;
        }
    }
    return false;
}

// The key over the two notice lines, in the first free band from the
// foot of the page up, centred where it can be, else at either side.
void placeKeyAndNotice(FiscalGraphicPage& page, MarkRoom& room) {
    const std::string key = pageKeyOf(page);
    const double keyHeight = kKeySize + 6, lineHeight = kNoticeSize + 4;
    const double width = std::max({estimatedMarkWidth(key, kKeySize), estimatedMarkWidth(standInNoticePt, kNoticeSize),
                                   estimatedMarkWidth(standInNoticeJa, kNoticeSize)}) + 8;
    const double height = keyHeight + 2 * lineHeight;
    const double margin = 12;
    const double xs[] = {(page.width - width) / 2, margin, page.width - width - margin};
    for (double y = page.height - height - margin; y >= margin; y -= 4) {
        for (const double x : xs) {
            const MarkArea band{x, y, width, height};
            if (!room.free(band)) continue;
            room.take(band);
            page.marks.push_back({StandInMark::Kind::key, key, x, y, width, keyHeight, kKeySize});
            page.marks.push_back({StandInMark::Kind::notice, standInNoticePt, x, y + keyHeight, width, lineHeight,
                                  kNoticeSize});
            page.marks.push_back({StandInMark::Kind::notice, standInNoticeJa, x, y + keyHeight + lineHeight, width,
                                  lineHeight, kNoticeSize});
            return;
        }
    }
    // A page full from top to foot: the marks go over its top edge, where
    // the form's title stands, rather than not at all.
    page.marks.push_back({StandInMark::Kind::key, key, margin, 0, width, keyHeight, kKeySize});
    page.marks.push_back({StandInMark::Kind::notice, standInNoticePt, margin, keyHeight, width, lineHeight, kNoticeSize});
    page.marks.push_back(
        {StandInMark::Kind::notice, standInNoticeJa, margin, keyHeight + lineHeight, width, lineHeight, kNoticeSize});
}

} // namespace

std::string pageKeyOf(const FiscalGraphicPage& page) {
    std::string_view path = page.imagePath;
    if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
    if (path.ends_with(".png")) path.remove_suffix(4);
    return std::string(path);
}

void markStandInPages(std::vector<FiscalGraphicPage>& pages, const FiscalFieldTable& table) {
    for (FiscalGraphicPage& page : pages) {
        if (!page.standin) continue;
        page.marks.clear();
        MarkRoom room(page);
        // The key and notice first: they must be drawn whole on every page.
        placeKeyAndNotice(page, room);
        for (const PlacedFiscalText& text : page.texts) {
            if (text.item.empty()) continue;
            const auto label = table.labels.find(text.item);
            placeCaption(page, room, text, label == table.labels.end() ? text.item : label->second);
        }
    }
}

} // namespace app
