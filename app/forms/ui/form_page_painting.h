#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>

#include "app/forms/etax_graphic.h"
#include "app/forms/pdf_update.h"

class QPainter;

namespace app {

// Draws a form page into target (any size; every length of the page scales
// by target's width over the page's): the page image stretched over the
// whole of it, then each placed text on an opaque white box, black, in one
// line, vertically centred at the box's left or right edge, shrunk to fit
// the box and never enlarged; on a stand-in page its marks after them.
// face gives the family; its size is set here.
void paintFormPage(QPainter& painter, const FiscalGraphicPage& page, const QImage& image, const QRectF& target,
                   const QFont& face);

// The ink of a stand-in page's captions, key and notice: dark enough on
// the white page to read as printed text.
QColor standInMarkColour(StandInMark::Kind kind);

// The face of the form pages: the documents' Japanese font alone, without
// fallback fonts.
QFont formPageFace();

// The ideographs face draws with the glyph of a radical look-alike, by the
// radical (⻑ → 長): what a PDF's text names as the radical was drawn as them.
RadicalIdeographs radicalIdeographs(const QFont& face);

} // namespace app
