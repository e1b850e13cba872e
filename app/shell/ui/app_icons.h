#pragma once

#include <QColor>
#include <QIcon>

namespace app {

// Small line icons drawn in code, so they look the same without an icon theme.
QIcon globeIcon();
QIcon zoomIcon(bool zoomIn);
QIcon alignTopIcon();
QIcon searchIcon();
QIcon plusIcon();

// Those icons are drawn in a dark grey; the control's polish draws one again
// in the control's text colour where the grey would not read (see
// programIcon).
bool drawnInControlInk(const QIcon& icon);
// The icon's shape in another colour, still drawn in the control's ink.
QIcon inInk(const QIcon& icon, const QColor& colour);

} // namespace app
