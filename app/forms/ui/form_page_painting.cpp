#include "app/forms/ui/form_page_painting.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>

#include <unordered_map>
#include <utility>

#include "app/shell/pdf_model.h"
#include "app/shell/ui/pdf_fonts.h"
#include "app/shell/ui/qt_text.h"

namespace app {

QFont formPageFace() {
    const PdfFont font = loadPdfFont("assets/fonts/NotoSansJP-Vehicles-Regular.ttf");
    QFont face(font.family);
    face.setWeight(font.weight);
    // One face: a glyph it lacks is not taken from another font.
    face.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    return face;
}

// Works backwards from glyphs: the ideographs are indexed by glyph number first, then each
// radical's glyph is looked up there. A match means the font draws both characters alike. A font
// without raw data gives an empty table.
RadicalIdeographs radicalIdeographs(const QFont& face) {
    const QRawFont raw = QRawFont::fromFont(face);
    RadicalIdeographs table;
    if (!raw.isValid()) return table;
    auto glyphsOf = [&](char16_t first, char16_t last) {
        QString chars;
        for (char32_t c = first; c <= last; ++c) chars.append(QChar(static_cast<char16_t>(c)));
        return std::make_pair(chars, raw.glyphIndexesForString(chars));
    };
    // The first ideograph of each glyph, in code point order.
    std::unordered_map<quint32, char16_t> ideographOfGlyph;
    const auto [ideographs, ideographGlyphs] = glyphsOf(0x4E00, 0x9FFF);
    // Position i stands for the same character in both lists. Glyph 0 is the font's missing-glyph
    // box, shared by every character it lacks; without skipping it, unrelated characters would
    // count as look-alikes. try_emplace keeps the lowest code point when ideographs share a glyph.
    for (qsizetype i = 0; i < ideographGlyphs.size() && i < ideographs.size(); ++i)
        if (ideographGlyphs[i] != 0) ideographOfGlyph.try_emplace(ideographGlyphs[i], ideographs[i].unicode());
    const auto [radicals, radicalGlyphs] = glyphsOf(0x2E80, 0x2FDF);
    for (qsizetype i = 0; i < radicalGlyphs.size() && i < radicals.size(); ++i) {
        if (radicalGlyphs[i] == 0) continue;
        if (const auto same = ideographOfGlyph.find(radicalGlyphs[i]); same != ideographOfGlyph.end())
            table.emplace(radicals[i].unicode(), same->second);
    }
    return table;
}

namespace {

constexpr double kSmallestSize = 0.1;

// Shrinks the font until the text's advance on the device fits the width:
// advances do not scale exactly with the size (hinting, rounding), so one
// proportional step may leave the end of the text outside its box.
void fitToWidth(QFont& font, const QString& text, double width, const QPaintDevice* device) {
    // Needs a font sized in points: for one sized in pixels Qt returns -1 and the loop would not
    // run.
    double size = font.pointSizeF();
    // The limit of 24 bounds the work, so a text may still be too wide at the end; the clip in
    // paintFormPage then cuts a placed text at its box.
    for (int attempt = 0; attempt < 24 && size > kSmallestSize; ++attempt) {
        const double natural = QFontMetricsF(font, device).horizontalAdvance(text);
        // An advance of zero, as for empty text, has no proportion to shrink by.
        if (natural <= width || natural <= 0) return;
        // Each further attempt asks a little more than the proportion.
        size = std::max(kSmallestSize, pdf::fittedFontSize(size, natural, width, kSmallestSize) * (attempt == 0 ? 1.0 : 0.98));
        font.setPointSizeF(size);
    }
}

} // namespace

void paintFormPage(QPainter& painter, const FiscalGraphicPage& page, const QImage& image, const QRectF& target,
                   const QFont& face) {
    // Font sizes follow the horizontal scale alone, so a target with other proportions than the
    // page moves and stretches the boxes but does not enlarge the letters.
    const double scale = target.width() / page.width;
    const double yScale = target.height() / page.height;
    painter.save();
    painter.drawImage(target, image);
    // Sizes are in device pixels; fonts take points of the device's resolution.
    const double pointsPerPixel = 72.0 / painter.device()->logicalDpiY();
    for (const PlacedFiscalText& placed : page.texts) {
        const QRectF box(target.left() + placed.x * scale, target.top() + placed.y * yScale, placed.width * scale,
                         placed.height * yScale);
        painter.fillRect(box, Qt::white);
        const QString text = qs(placed.text);
        // A fresh copy for each text, so that the shrinking of one does not carry over to the
        // next.
        QFont font = face;
        const double size = placed.size * scale * pointsPerPixel;
        font.setPointSizeF(size);
        fitToWidth(font, text, box.width(), painter.device());
        painter.setFont(font);
        painter.setPen(Qt::black);
        // A glyph's overhang never reaches the form beside the box.
        painter.setClipRect(box);
        painter.drawText(box, (placed.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                         text);
        // The next box is filled before its own clip is set; with this clip still active that
        // white fill would be cut away.
        painter.setClipping(false);
    }
    if (page.standin) {
        for (const StandInMark& mark : page.marks) {
            const QRectF box(target.left() + mark.x * scale, target.top() + mark.y * yScale, mark.width * scale,
                             mark.height * yScale);
            painter.fillRect(box, Qt::white);
            const QString text = qs(mark.text);
            QFont font = face;
            font.setPointSizeF(mark.size * scale * pointsPerPixel);
            // Set before the fitting, because bold letters change the advance that is measured.
            font.setBold(mark.kind == StandInMark::Kind::key);
            fitToWidth(font, text, box.width(), painter.device());
            painter.setFont(font);
            painter.setPen(standInMarkColour(mark.kind));
            painter.drawText(box,
                             (mark.kind == StandInMark::Kind::caption ? Qt::AlignLeft : Qt::AlignHCenter) |
                                 Qt::AlignVCenter | Qt::TextSingleLine,
                             text);
        }
    }
    // Gives the caller back its pen, font and clip, which the loops above have changed.
    painter.restore();
}

QColor standInMarkColour(StandInMark::Kind kind) {
    switch (kind) {
    case StandInMark::Kind::caption: return QColor(0x4A, 0x54, 0x60);
    case StandInMark::Kind::key: return QColor(0x2B, 0x3A, 0x4A);
    case StandInMark::Kind::notice: return QColor(0xB7, 0x1C, 0x1C);
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new kind is not handled.
    return Qt::black;
}

} // namespace app
