#pragma once

#include <QColor>
#include <QImage>
#include <QTest>
#include <QWidget>

namespace app {

// Whether a widget as painted holds a pixel close to the colour: text is
// antialiased, so its full strokes carry the colour within a small margin.
// A widget just added to a shown layout is shown and laid out on a later
// turn of the event loop: its picture is taken once it has its size. A
// widget on no screen at all is grabbed as it is.
inline bool paintsColour(QWidget& widget, const QColor& colour, int margin = 24) {
    if (widget.window()->isVisible() &&
        !QTest::qWaitFor([&] { return widget.isVisible() && !widget.size().isEmpty(); }, 5000))
        return false;
    const QImage image = widget.grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) <= margin && std::abs(pixel.green() - colour.green()) <= margin &&
                std::abs(pixel.blue() - colour.blue()) <= margin)
                return true;
        }
    }
    return false;
}

} // namespace app
