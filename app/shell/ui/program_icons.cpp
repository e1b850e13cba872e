/*
 * Draws the program's icons as vector outlines and wraps them in QIcon objects that paint
 * themselves at whatever size is asked. A request goes from the icon engine to paintProgramIcon,
 * which maps a box of 24 by 24 units onto the target, and then through drawInDesignBox to one of
 * two drawing functions. The coordinates in those functions are design units, with y growing
 * downwards. An engine can also be marked as following its control's ink. It then reports a name
 * that carries the icon's number, and followedProgramIcon reads that number back.
 */
#include "app/shell/ui/program_icons.h"

#include <cstring>

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace app {

namespace {

// The width is in design units and grows with the painter's scale: in a box of 48 pixels the
// factor is 2 and the line is 3.6 pixels thick. Round caps and joins let separately drawn lines
// meet without notches.
QPen linePen(const QColor& colour) {
    QPen pen(colour, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Draws two strokes back from the tip, to the right-pointing side for direction 1 and mirrored for
// -1. With the tip at (20, 8) and direction 1 they end at (16.5, 4.5) and (16.5, 11.5).
void arrowHead(QPainter& p, QPointF tip, double direction) {
    p.drawLine(tip, tip + QPointF(-3.5 * direction, -3.5));
    p.drawLine(tip, tip + QPointF(-3.5 * direction, 3.5));
}

// Shared by filter and filterOff, so the two pictures differ only by the slash. The path is closed
// but stays an outline, because the caller has set no brush.
void funnel(QPainter& p) {
    QPainterPath path;
    path.moveTo(3.5, 5);
    path.lineTo(20.5, 5);
    path.lineTo(14, 12.5);
    path.lineTo(14, 19);
    path.lineTo(10, 21);
    path.lineTo(10, 12.5);
    path.closeSubpath();
    p.drawPath(path);
}

// A sheet from x `left` to 18 and y 3 to 21 whose top right corner is folded.
void foldedSheet(QPainter& p, double left) {
    QPainterPath sheet;
    sheet.moveTo(left, 3);
    sheet.lineTo(14, 3);
    sheet.lineTo(18, 7);
    sheet.lineTo(18, 21);
    sheet.lineTo(left, 21);
    sheet.closeSubpath();
    p.drawPath(sheet);
    p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(18, 8)}));
}

// The icons of things: people, places, tools and papers.
void drawEverydayIcon(QPainter& p, ProgramIcon kind, const QColor& colour) {
    // Relies on drawInDesignBox having set the line pen and cleared the brush. A case that fills a
    // shape changes both and may leave them so, since nothing is drawn after it and
    // paintProgramIcon restores the painter.
    switch (kind) {
    case ProgramIcon::client:
        p.drawRoundedRect(QRectF(QPointF(2.5, 5.5), QPointF(21.5, 18.5)), 2, 2);
        p.drawRect(QRectF(QPointF(6, 9), QPointF(10.5, 15)));
        p.drawLine(QPointF(13.5, 10), QPointF(18, 10));
        p.drawLine(QPointF(13.5, 14), QPointF(17, 14));
        break;
    case ProgramIcon::storefront:
        p.drawLine(QPointF(3, 4.5), QPointF(21, 4.5));
        p.drawLine(QPointF(3, 4.5), QPointF(2, 9));
        p.drawLine(QPointF(21, 4.5), QPointF(22, 9));
        p.drawLine(QPointF(2, 9), QPointF(22, 9));
        p.drawRect(QRectF(QPointF(4, 9), QPointF(20, 20)));
        p.drawRect(QRectF(QPointF(7, 13), QPointF(11, 20)));
        p.drawRect(QRectF(QPointF(14, 13), QPointF(17.5, 16.5)));
        break;
    case ProgramIcon::menu:
        for (const double y : {5.0, 12.0, 19.0}) {
            // The marker is filled without an outline, which would make it 1.8 units larger each
            // way across. The line pen must come back before the bar is drawn, or the bar would be
            // invisible.
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawRoundedRect(QRectF(2.9, y - 1.6, 6.1 - 2.9, 3.2), 0.65, 0.65);
            p.setPen(linePen(colour));
            p.drawLine(QPointF(10, y), QPointF(21, y));
        }
        break;
    case ProgramIcon::pencil: {
        QPainterPath body;
        body.moveTo(4, 20);
        body.lineTo(5, 15.5);
        body.lineTo(15.5, 5);
        body.lineTo(19, 8.5);
        body.lineTo(8.5, 19);
        body.closeSubpath();
        p.drawPath(body);
        p.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
        break;
    }
    case ProgramIcon::bin:
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawLine(QPointF(9.5, 6.5), QPointF(10, 3.5));
        p.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
        p.drawLine(QPointF(14, 3.5), QPointF(14.5, 6.5));
        p.drawRoundedRect(QRectF(QPointF(6, 6.5), QPointF(18, 20.5)), 1.5, 1.5);
        p.drawLine(QPointF(10, 10.5), QPointF(10, 16.5));
        p.drawLine(QPointF(14, 10.5), QPointF(14, 16.5));
        break;
    case ProgramIcon::search:
        p.drawEllipse(QRectF(3.5, 3.5, 12, 12));
        p.drawLine(QPointF(14, 14), QPointF(20.5, 20.5));
        break;
    case ProgramIcon::add:
        p.drawLine(QPointF(12, 4), QPointF(12, 20));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        break;
    case ProgramIcon::addPhoto:
        p.drawRoundedRect(QRectF(QPointF(2.5, 7), QPointF(17.5, 20)), 2, 2);
        p.drawLine(QPointF(6.5, 7), QPointF(8, 4.5));
        p.drawLine(QPointF(8, 4.5), QPointF(12, 4.5));
        p.drawLine(QPointF(12, 4.5), QPointF(13.5, 7));
        p.drawEllipse(QPointF(10, 13.5), 3, 3);
        p.drawLine(QPointF(20, 2.5), QPointF(20, 8.5));
        p.drawLine(QPointF(17, 5.5), QPointF(23, 5.5));
        break;
    case ProgramIcon::calendar:
        p.drawRoundedRect(QRectF(QPointF(3.5, 5.5), QPointF(20.5, 20.5)), 2, 2);
        p.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        // From here on shapes are filled, so the outlined parts have to be drawn first. The day
        // marks stand at x 6.5, 11 and 15.5 in rows at y 12.5 and 16.5.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 3; ++col) p.drawRect(QRectF(6.5 + col * 4.5, 12.5 + row * 4, 2, 2));
        }
        break;
    case ProgramIcon::transfer:
        p.drawLine(QPointF(4, 8), QPointF(20, 8));
        arrowHead(p, QPointF(20, 8), 1);
        p.drawLine(QPointF(4, 16), QPointF(20, 16));
        arrowHead(p, QPointF(4, 16), -1);
        break;
    case ProgramIcon::filter:
        funnel(p);
        break;
    case ProgramIcon::filterOff:
        funnel(p);
        p.drawLine(QPointF(3, 3), QPointF(21, 21));
        break;
    case ProgramIcon::dashboard:
        p.drawRoundedRect(QRectF(3, 3, 8, 10), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13, 3, 8, 6), 1.5, 1.5);
        p.drawRoundedRect(QRectF(3, 15, 8, 6), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13, 11, 8, 10), 1.5, 1.5);
        break;
    case ProgramIcon::receipt: {
        QPainterPath path;
        path.moveTo(5, 2.5);
        path.lineTo(19, 2.5);
        path.lineTo(19, 21.5);
        // The lower edge runs from right to left, switching between y 21.5 and y 20, which gives
        // the torn teeth.
        path.lineTo(16.7, 20);
        path.lineTo(14.3, 21.5);
        path.lineTo(12, 20);
        path.lineTo(9.7, 21.5);
        path.lineTo(7.3, 20);
        path.lineTo(5, 21.5);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(8.5, 7.5), QPointF(15.5, 7.5));
        p.drawLine(QPointF(8.5, 11.5), QPointF(15.5, 11.5));
        p.drawLine(QPointF(8.5, 15.5), QPointF(13, 15.5));
        break;
    }
    case ProgramIcon::settings:
        for (int i = 0; i < 8; ++i) {
            // Each tooth turns about the centre (12, 12) from a fresh state. Without the save and
            // restore the translations and rotations would add up from one tooth to the next. The
            // tooth spans radius 7 to 9.5, just outside the rim of radius 6.5.
            p.save();
            p.translate(12, 12);
            p.rotate(45.0 * i);
            p.drawLine(QPointF(0, -7), QPointF(0, -9.5));
            p.restore();
        }
        p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
        p.drawEllipse(QPointF(12, 12), 2.6, 2.6);
        break;
    case ProgramIcon::info:
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        p.drawLine(QPointF(12, 11), QPointF(12, 17));
        // The dot is solid, so the pen is dropped only after the ring and the stem have been
        // stroked.
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(12, 7.5), 1.2, 1.2);
        break;
    default:
        break;
    }
}

// The icons of going somewhere and of what the program holds.
void drawNavigationIcon(QPainter& p, ProgramIcon kind, const QColor& colour) {
    // The same terms as in drawEverydayIcon hold here: line pen set, no brush, and a kind that
    // belongs to the other function draws nothing.
    switch (kind) {
    case ProgramIcon::back:
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(4, 12), QPointF(11, 5));
        p.drawLine(QPointF(4, 12), QPointF(11, 19));
        break;
    case ProgramIcon::forward:
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(20, 12), QPointF(13, 5));
        p.drawLine(QPointF(20, 12), QPointF(13, 19));
        break;
    case ProgramIcon::save:
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
        p.drawRect(QRectF(7.5, 3.5, 8, 5.5));
        p.drawEllipse(QPointF(12, 14.5), 2.6, 2.6);
        break;
    case ProgramIcon::folder: {
        QPainterPath path;
        path.moveTo(3, 19.5);
        path.lineTo(3, 5.5);
        path.lineTo(9, 5.5);
        path.lineTo(11, 8);
        path.lineTo(18.5, 8);
        // The back of the folder is left open here, since it ends on the top edge of the front
        // flap, which is drawn next as a closed shape.
        path.lineTo(18.5, 11);
        p.drawPath(path);
        QPainterPath front;
        front.moveTo(3, 19.5);
        front.lineTo(6, 11);
        front.lineTo(21.5, 11);
        front.lineTo(18.5, 19.5);
        front.closeSubpath();
        p.drawPath(front);
        break;
    }
    case ProgramIcon::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case ProgramIcon::pause:
        p.drawRoundedRect(QRectF(6.5, 5, 3.5, 14), 1, 1);
        p.drawRoundedRect(QRectF(14, 5, 3.5, 14), 1, 1);
        break;
    case ProgramIcon::cloud: {
        QPainterPath path;
        path.moveTo(7, 18.5);
        // Qt measures arc angles in degrees anticlockwise from three o'clock, so the negative
        // sweeps run clockwise: up the left puff, over the top one and down the right one. arcTo
        // joins each arc to the last with a straight line. The first arc starts and the last ends
        // at y 18.5, so closing the path draws a flat base.
        path.arcTo(QRectF(2.5, 10.5, 8, 8), 270, -180);
        path.arcTo(QRectF(6.5, 5, 10, 10), 160, -150);
        path.arcTo(QRectF(14, 10, 8, 8.5), 90, -180);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case ProgramIcon::restore: {
        QPainterPath path;
        // arcMoveTo starts the path on the arc itself; a bare arcTo would first draw a line from
        // the origin. The sweep of 300 degrees leaves a gap of 60 degrees on the left side.
        path.arcMoveTo(QRectF(4.5, 4.5, 15, 15), 150);
        path.arcTo(QRectF(4.5, 4.5, 15, 15), 150, -300);
        p.drawPath(path);
        // The start of the arc, about (5.5, 8.25), carries the arrow head, so the arrow points
        // anticlockwise. Taking it from the path keeps the head attached if the circle is changed.
        const QPointF tip = path.pointAtPercent(0);
        p.drawLine(tip, tip + QPointF(0, -4.5));
        p.drawLine(tip, tip + QPointF(4.5, 0.5));
        break;
    }
    case ProgramIcon::details:
        p.drawRoundedRect(QRectF(5, 2.5, 14, 19), 1.5, 1.5);
        p.drawLine(QPointF(8.5, 7.5), QPointF(15.5, 7.5));
        p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
        p.drawLine(QPointF(8.5, 14.5), QPointF(15.5, 14.5));
        p.drawLine(QPointF(8.5, 18), QPointF(12.5, 18));
        break;
    case ProgramIcon::devices:
        // A screen with a phone in front of it.
        p.drawRoundedRect(QRectF(2.5, 4.5, 14, 10), 1, 1);
        p.drawLine(QPointF(6, 18.5), QPointF(12, 18.5));
        p.drawRoundedRect(QRectF(15.5, 8.5, 6, 11), 1, 1);
        p.drawLine(QPointF(17.5, 17.5), QPointF(19.5, 17.5));
        break;
    case ProgramIcon::qrCode:
        // Three finder squares and a few modules.
        p.drawRect(QRectF(3.5, 3.5, 6, 6));
        p.drawRect(QRectF(14.5, 3.5, 6, 6));
        p.drawRect(QRectF(3.5, 14.5, 6, 6));
        p.drawRect(QRectF(14.5, 14.5, 2, 2));
        p.drawRect(QRectF(18.5, 18.5, 2, 2));
        p.drawRect(QRectF(14.5, 18.5, 2, 2));
        break;
    case ProgramIcon::scanner:
        // A code between the four corners of a viewfinder.
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(3, 3), QPointF(8, 3)}));
        p.drawPolyline(QPolygonF({QPointF(16, 3), QPointF(21, 3), QPointF(21, 8)}));
        p.drawPolyline(QPolygonF({QPointF(21, 16), QPointF(21, 21), QPointF(16, 21)}));
        p.drawPolyline(QPolygonF({QPointF(8, 21), QPointF(3, 21), QPointF(3, 16)}));
        p.drawLine(QPointF(6, 12), QPointF(18, 12));
        break;
    case ProgramIcon::tables:
        p.drawRect(QRectF(QPointF(3, 4), QPointF(21, 20)));
        for (const double y : {9.0, 14.0}) p.drawLine(QPointF(3, y), QPointF(21, y));
        for (const double x : {9.0, 15.0}) p.drawLine(QPointF(x, 4), QPointF(x, 20));
        break;
    case ProgramIcon::reports:
        foldedSheet(p, 6);
        // The bars share the base y 17 and rise to 14, 12 and 10, so their heights are 3, 5 and 7.
        p.drawLine(QPointF(9, 17), QPointF(9, 14));
        p.drawLine(QPointF(12, 17), QPointF(12, 12));
        p.drawLine(QPointF(15, 17), QPointF(15, 10));
        break;
    case ProgramIcon::declaration:
        foldedSheet(p, 5);
        p.drawLine(QPointF(8, 11), QPointF(15, 11));
        p.drawLine(QPointF(8, 14), QPointF(15, 14));
        p.drawLine(QPointF(8, 17), QPointF(13, 17));
        break;
    case ProgramIcon::car:
        // The body's lower edge stops at the wheels.
        p.drawPolyline(QPolygonF({QPointF(5.5, 16.5), QPointF(3, 16.5), QPointF(3, 12.5), QPointF(5.5, 11.5),
                                  QPointF(8, 7.5), QPointF(16, 7.5), QPointF(18.5, 11.5), QPointF(21, 12.5),
                                  QPointF(21, 16.5), QPointF(18.5, 16.5)}));
        // The sill fills only the space between the wheels: their circles reach from x 5.5 to 9.5
        // and from 14.5 to 18.5.
        p.drawLine(QPointF(9.5, 16.5), QPointF(14.5, 16.5));
        p.drawLine(QPointF(5.5, 11.5), QPointF(18.5, 11.5));
        p.drawEllipse(QPointF(7.5, 17), 2, 2);
        p.drawEllipse(QPointF(16.5, 17), 2, 2);
        break;
    default:
        break;
    }
}

// Sets the pen and brush both drawing functions start from, then picks the function by kind. A new
// icon needs a case here as well as in the function that draws it, otherwise it paints as an empty
// picture. There is no default, which lets a compiler that checks enum switches report a forgotten
// kind.
void drawInDesignBox(QPainter& p, ProgramIcon kind, const QColor& colour) {
    p.setPen(linePen(colour));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case ProgramIcon::client:
    case ProgramIcon::storefront:
    case ProgramIcon::menu:
    case ProgramIcon::pencil:
    case ProgramIcon::bin:
    case ProgramIcon::search:
    case ProgramIcon::add:
    case ProgramIcon::addPhoto:
    case ProgramIcon::calendar:
    case ProgramIcon::transfer:
    case ProgramIcon::filter:
    case ProgramIcon::filterOff:
    case ProgramIcon::dashboard:
    case ProgramIcon::receipt:
    case ProgramIcon::settings:
    case ProgramIcon::info:
        drawEverydayIcon(p, kind, colour);
        break;
    case ProgramIcon::back:
    case ProgramIcon::forward:
    case ProgramIcon::save:
    case ProgramIcon::folder:
    case ProgramIcon::close:
    case ProgramIcon::pause:
    case ProgramIcon::cloud:
    case ProgramIcon::restore:
    case ProgramIcon::details:
    case ProgramIcon::devices:
    case ProgramIcon::qrCode:
    case ProgramIcon::scanner:
    case ProgramIcon::tables:
    case ProgramIcon::reports:
    case ProgramIcon::declaration:
    case ProgramIcon::car:
        drawNavigationIcon(p, kind, colour);
        break;
    }
}

// Marks the name of an icon that follows its control's ink; the enum value follows in decimal, so
// the pencil is "program-icon-in-control-ink:3". The number depends on the order of the enum, so
// it is no stable key to store.
constexpr const char* kFollowingIcon = "program-icon-in-control-ink:";

// Keeps only the kind, the colour and the follow flag, and draws afresh at each request. The flag
// does not alter the drawing; it only decides whether iconName gives a name.
class ProgramIconEngine : public QIconEngine {
public:
    ProgramIconEngine(ProgramIcon kind, QColor colour, bool follows = false)
        : kind_(kind), colour_(colour), follows_(follows) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // A square centred in the rectangle, so a wide button keeps the proportions.
        const double side = std::min(rect.width(), rect.height());
        // In a rectangle 100 wide and 40 high the side is 40 and the square starts 30 from the
        // left edge.
        const QRectF box(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        painter->save();
        // Only the disabled mode looks different; active and selected icons are drawn like normal
        // ones, and the on/off state is not used.
        if (mode == QIcon::Disabled) painter->setOpacity(0.38);
        paintProgramIcon(*painter, kind_, box, colour_);
        painter->restore();
    }

    // QIcon asks for the device pixels it needs (size × ratio) and sets the
    // ratio itself, so painting at the size asked is crisp at any ratio.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap result(size);
        // A new pixmap has undefined contents, so it is cleared before the outline is painted. An
        // empty size gives a null pixmap, on which a painter could not begin, hence the early
        // return.
        result.fill(Qt::transparent);
        if (size.isEmpty()) return result;
        QPainter painter(&result);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        // Ended by hand so that no painter is still active on the pixmap when it is returned.
        painter.end();
        return result;
    }

    // QIcon calls this when a shared icon has to become separate, and owns the result. The follow
    // flag is passed on too, or the copy would lose its name and no longer be recognised.
    QIconEngine* clone() const override { return new ProgramIconEngine(kind_, colour_, follows_); }

    // The name tells the control's polish which icon to draw again in its ink.
    QString iconName() override {
        return follows_ ? QString::fromLatin1(kFollowingIcon) + QString::number(static_cast<int>(kind_)) : QString();
    }

private:
    ProgramIcon kind_;
    QColor colour_;
    bool follows_;
};

} // namespace

// Moves to the box's corner before scaling, because the corner is in the caller's units. For a box
// at (10, 20) of 48 by 48, the design point (12, 12) lands on (34, 44). The two axes scale apart,
// so a box that is not square stretches the picture; the engine passes a square. The caller's
// painter state is put back at the end.
void paintProgramIcon(QPainter& painter, ProgramIcon kind, const QRectF& box, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    drawInDesignBox(painter, kind, colour);
    painter.restore();
}

// The QIcon takes ownership of the engine. This one does not follow, so its given colour is meant
// to stay.
QIcon programIcon(ProgramIcon kind, const QColor& colour) { return QIcon(new ProgramIconEngine(kind, colour)); }

QIcon programIcon(ProgramIcon kind) { return followingProgramIcon(kind, kProgramIconInk); }

QIcon followingProgramIcon(ProgramIcon kind, const QColor& colour) {
    return QIcon(new ProgramIconEngine(kind, colour, true));
}

// Reads back the name that iconName built. Icons from elsewhere and icons with a fixed colour lack
// the prefix and give nullopt.
std::optional<ProgramIcon> followedProgramIcon(const QIcon& icon) {
    const QString name = icon.name();
    if (!name.startsWith(QLatin1String(kFollowingIcon))) return std::nullopt;
    bool number = false;
    const int kind = name.mid(int(std::strlen(kFollowingIcon))).toInt(&number);
    // A failed toInt returns 0, which is also the value of client, so the flag has to be checked.
    if (!number) return std::nullopt;
    // Compares with the known kinds instead of casting the number, so a value outside the enum
    // gives nullopt. A kind left out of kAllProgramIcons would still be drawn but not be
    // recognised here.
    for (const ProgramIcon known : kAllProgramIcons)
        if (static_cast<int>(known) == kind) return known;
    return std::nullopt;
}

} // namespace app
