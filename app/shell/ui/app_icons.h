#pragma once

#include <QIcon>

namespace app {

// Small line icons drawn in code, so they look the same without an icon theme.
QIcon globeIcon();
QIcon zoomIcon(bool zoomIn);
QIcon alignTopIcon();
QIcon searchIcon();
QIcon plusIcon();

} // namespace app
