#pragma once

#include <string>
#include <vector>

#include <QImage>
#include <QRect>

class QWidget;

namespace test {

// The WCAG contrast ratio of two colours (1 to 21).
double contrastRatio(QColor a, QColor b);

// The contrast of what is drawn in an area of a picture against the area's
// background: the commonest colour of the area is the background, and the
// ink is what stands out most from it over a few pixels at least (a stray
// antialiased pixel does not count as text).
double drawnContrast(const QImage& picture, const QRect& area);

// Where a widget stands on the screen, in the screen's logical pixels: also
// a widget of a page drawn scaled through a graphics view.
QRect onScreen(const QWidget* widget, const QRect& inWidget);

// The screen as the X server shows it, in device pixels.
QImage screenPicture();

// One text or icon the user sees and how it reads against what is behind it.
struct DrawnInk {
    std::string what;
    double contrast = 0;
    double least = 0;
};

// Every visible, enabled label, button, field, list choice, tab and list
// or table cell under root with its drawn contrast on the screen's picture,
// and the least it needs: 4.5 for text, 3 for large text and icons alone.
std::vector<DrawnInk> drawnInks(QWidget& root, const QImage& screen);

} // namespace test
