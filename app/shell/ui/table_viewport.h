#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "app/shell/zoom_rules.h"

class QGraphicsView;
class QGraphicsProxyWidget;
class QScrollBar;

namespace app {

// A viewer for content of a fixed logical size (a form page, a wide table):
// the content is drawn scaled by its own zoom, which two fingers change;
// when it is wider than the viewer it scrolls sideways with a scrollbar on top.
class TableViewport : public QWidget {
    Q_OBJECT

public:
    using HeaderBuilder = std::function<QWidget*(double zoom)>;

    TableViewport(QSize contentSize, QWidget* content, HeaderBuilder header = {},
                  const QString& scrollbarKey = {}, int initialOffset = 0, QWidget* parent = nullptr);

    double zoom() const { return zoom_; }
    bool overflows() const;
    int horizontalOffset() const;
    QScrollBar* topScrollBar() const { return topBar_; }
    // The strip above the content that holds the scrollbar (16 pixels while it overflows).
    int topInset() const;
    // One zoom step around a focal point in this widget's coordinates.
    void zoomAround(double zoom, QPointF focal);
    // For a picture, where nothing in the content takes clicks: Ctrl + wheel
    // zooms about the pointer, Ctrl + plus / minus / 0 zoom from the
    // keyboard, a drag and the arrow keys move the content.
    void enablePictureControls();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyZoom();
    void updateOverflow();
    void rebuildHeader();
    QScrollBar* enclosingVerticalBar() const;
    bool handleTouch(QEvent* event);
    bool handlePictureEvent(QObject* watched, QEvent* event);
    void panBy(QPointF delta);

    QSize contentSize_;
    HeaderBuilder headerBuilder_;
    QWidget* header_ = nullptr;
    QWidget* headerSlot_;
    QWidget* topStrip_;
    QScrollBar* topBar_;
    QGraphicsView* view_;
    QGraphicsProxyWidget* proxy_;
    double zoom_ = 1.0;
    PinchTracker pinch_;
    std::optional<ScrollPoint> pendingTarget_;
    int pendingSerial_ = 0;
    int initialOffset_;
    bool shownOnce_ = false;
    bool pictureControls_ = false;
    std::optional<QPointF> dragFrom_;
};

} // namespace app
