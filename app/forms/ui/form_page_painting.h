#pragma once

#include <QFont>
#include <QImage>
#include <QRectF>

#include "app/forms/etax_graphic.h"

class QPainter;

namespace app {

// Draws a form page into target (any size; every length of the page scales
// by target's width over the page's): the page image stretched over the
// whole of it, then each placed text on an opaque white box, black, in one
// line, vertically centred at the box's left or right edge, shrunk to fit
// the box and never enlarged. face gives the family; its size is set here.
void paintFormPage(QPainter& painter, const FiscalGraphicPage& page, const QImage& image, const QRectF& target,
                   const QFont& face);

// The face of the form pages: the documents' Japanese font alone, without
// fallback fonts.
QFont formPageFace();

} // namespace app
