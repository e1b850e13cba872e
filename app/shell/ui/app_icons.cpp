/*
 * Draws small line icons in code and lets their colour be changed afterwards. Each icon function
 * hands its strokes to drawnIcon, which paints them on a transparent 48 by 48 pixmap and wraps it
 * in an InkedIconEngine. The engine uses only the transparency of that shape and lays its own
 * colour over it whenever a pixmap is requested. inInk wraps an icon in another such engine, and
 * the name they share is what drawnInControlInk tests.
 */
#include "app/shell/ui/app_icons.h"

#include <utility>

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace app {
namespace {

constexpr const char* kInkedIcon = "line-icon-in-control-ink";

// A line icon drawn in one colour: its shape in the colour asked for.
class InkedIconEngine : public QIconEngine {
public:
    InkedIconEngine(QIcon shape, QColor colour) : shape_(std::move(shape)), colour_(colour) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // A 20 by 20 rect on a device of ratio 2 requests 40 by 40 pixels, keeping the strokes
        // sharp.
        painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap result = shape_.pixmap(size, mode, state);
        if (result.isNull()) return result;
        QPainter painter(&result);
        // SourceIn keeps the alpha already there and replaces the colour, so smooth edges survive
        // but any tint the mode gave is lost.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(result.rect(), colour_);
        return result;
    }

    QIconEngine* clone() const override { return new InkedIconEngine(shape_, colour_); }
    QString iconName() override { return QString::fromLatin1(kInkedIcon); }

private:
    QIcon shape_;
    QColor colour_;
};

template <typename Draw>
QIcon drawnIcon(Draw draw, qreal penWidth = 3.5) {
    QPixmap pixmap(48, 48);
    // A new pixmap's contents are undefined, and stray opaque pixels would later be filled with
    // ink.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x42, 0x42, 0x42), penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    painter.end();
    return QIcon(new InkedIconEngine(QIcon(pixmap), QColor(0x42, 0x42, 0x42)));
}

} // namespace

bool drawnInControlInk(const QIcon& icon) { return icon.name() == QLatin1String(kInkedIcon); }

// The outer colour replaces the inner one, so repeated calls do not mix colours.
QIcon inInk(const QIcon& icon, const QColor& colour) { return QIcon(new InkedIconEngine(icon, colour)); }

QIcon globeIcon() {
    return drawnIcon([](QPainter& p) {
        p.drawEllipse(QRectF(6, 6, 36, 36));
        p.drawEllipse(QRectF(16, 6, 16, 36));
        p.drawLine(QPointF(6, 24), QPointF(42, 24));
        p.drawLine(QPointF(10, 15), QPointF(38, 15));
        p.drawLine(QPointF(10, 33), QPointF(38, 33));
    });
}

QIcon zoomIcon(bool zoomIn) {
    return drawnIcon([zoomIn](QPainter& p) {
        p.drawEllipse(QRectF(6, 6, 26, 26));
        // The lens has centre 19 and radius 13, so its edge on the diagonal is near 28.2, where
        // the handle begins.
        p.drawLine(QPointF(29, 29), QPointF(42, 42));
        p.drawLine(QPointF(13, 19), QPointF(25, 19));
        if (zoomIn) p.drawLine(QPointF(19, 13), QPointF(19, 25));
    });
}

QIcon alignTopIcon() {
    return drawnIcon([](QPainter& p) {
        p.drawLine(QPointF(8, 8), QPointF(40, 8));
        p.drawLine(QPointF(24, 16), QPointF(24, 42));
        p.drawLine(QPointF(14, 26), QPointF(24, 16));
        p.drawLine(QPointF(34, 26), QPointF(24, 16));
    });
}

QIcon searchIcon() {
    return drawnIcon(
        [](QPainter& p) {
            p.drawEllipse(QRectF(7, 7, 24, 24));
            p.drawLine(QPointF(28, 28), QPointF(41, 41));
        },
        4);
}

QIcon plusIcon() {
    return drawnIcon(
        [](QPainter& p) {
            p.drawLine(QPointF(24, 8), QPointF(24, 40));
            p.drawLine(QPointF(8, 24), QPointF(40, 24));
        },
        4);
}

} // namespace app
