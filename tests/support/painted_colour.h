#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace app {

// Whether a widget as painted holds a pixel close to the colour: text is
// antialiased, so its full strokes carry the colour within a small margin.
inline bool paintsColour(QWidget& widget, const QColor& colour, int margin = 24) {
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
