#pragma once

#include <QGraphicsView>

class QGraphicsProxyWidget;
class QToolButton;

namespace app {

// The zoom of a whole page: the page is laid out at the available size
// divided by the zoom and drawn scaled to fill the available space, so its
// own size rules react to the zoom. Ctrl + wheel steps the zoom by 0.1.
class DesktopZoom : public QGraphicsView {
    Q_OBJECT

public:
    explicit DesktopZoom(QWidget* page, QWidget* parent = nullptr);

    QWidget* page() const { return page_; }
    double zoom() const { return zoom_; }
    // Clamped to the page zoom range.
    void setZoom(double zoom);
    void toggle();
    void zoomByWheel(double downwardDelta);

    // The DesktopZoom that shows the widget, or null.
    static DesktopZoom* of(const QWidget* context);
    // A new zoom toggle button for the page that holds the context (owned by
    // the context), or null when no DesktopZoom shows it.
    static QToolButton* buttonOf(QWidget* context);

signals:
    void zoomChanged(double zoom);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void layoutPage();

    QWidget* page_;
    QGraphicsProxyWidget* proxy_;
    double zoom_ = 1.0;
};

} // namespace app
