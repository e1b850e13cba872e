#include "app/shell/ui/desktop_zoom.h"

#include <QGraphicsProxyWidget>
#include <QFocusEvent>
#include <QGraphicsScene>
#include <QToolButton>
#include <QWheelEvent>

#include "app/i18n/app_language.h"
#include "app/shell/ui/app_icons.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/notices.h"
#include "app/shell/zoom_rules.h"
#include "app/shell/ui/zoom_accessible.h"

namespace app {

namespace {

// Tab past the page's last control comes round to its first, and Shift+Tab
// the other way, as in a window of its own: the scene would hand the
// keyboard out of the page, where no control shows it.
class PageProxy : public QGraphicsProxyWidget {
protected:
    bool focusNextPrevChild(bool next) override {
        if (QGraphicsProxyWidget::focusNextPrevChild(next)) return true;
        QWidget* page = widget();
        if (!page) return false;
        const auto step = [next](QWidget* at) { return next ? at->nextInFocusChain() : at->previousInFocusChain(); };
        for (QWidget* stop = step(page); stop && stop != page; stop = step(stop)) {
            if (stop->isEnabled() && stop->isVisibleTo(page) && (stop->focusPolicy() & Qt::TabFocus) &&
                !stop->focusProxy() && page->isAncestorOf(stop)) {
                stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        return false;
    }
};

} // namespace

DesktopZoom::DesktopZoom(QWidget* page, QWidget* parent) : QGraphicsView(parent), page_(page) {
    installZoomAccessibility();
    setProperty(kZoomViewProperty, true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    auto* scene = new QGraphicsScene(this);
    setScene(scene);
    proxy_ = new PageProxy;
    proxy_->setWidget(page_);
    scene->addItem(proxy_);
    // Windows opened from the page (list and menu popups, dialogs, choosers)
    // would otherwise be drawn into the scene: unclipped by the screen, deaf
    // to the wheel, with an empty window of their own on top. Qt reads this
    // flag on every ancestor of such a window. Only the flag is set: the page
    // is not made again.
    page_->overrideWindowFlags(page_->windowFlags() | Qt::BypassGraphicsProxyWidget);
    followZoomedPage(page_);
    layoutPage();
}

void DesktopZoom::setZoom(double zoom) {
    const double next = clampPageZoom(zoom);
    if (next == zoom_) return;
    zoom_ = next;
    layoutPage();
    emit zoomChanged(zoom_);
}

void DesktopZoom::toggle() { setZoom(toggledPageZoom(zoom_)); }

void DesktopZoom::zoomByWheel(double downwardDelta) { setZoom(pageZoomByWheel(zoom_, downwardDelta)); }

void DesktopZoom::layoutPage() {
    const QSizeF box(viewport()->width() / zoom_, viewport()->height() / zoom_);
    proxy_->setGeometry(QRectF(QPointF(0, 0), box));
    scene()->setSceneRect(QRectF(QPointF(0, 0), box));
    setTransform(QTransform::fromScale(zoom_, zoom_));
}

void DesktopZoom::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    layoutPage();
}

void DesktopZoom::wheelEvent(QWheelEvent* event) {
    const int vertical = event->angleDelta().y();
    if ((event->modifiers() & Qt::ControlModifier) && vertical != 0) {
        // Qt counts a turn away from the user as positive.
        zoomByWheel(-vertical);
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void DesktopZoom::focusOutEvent(QFocusEvent* event) {
    // A popup opened from the page (a list of suggestions, a drop-down)
    // leaves the keyboard with the page's field: the scene keeps its focus,
    // or the field would count as unfocused and its popup close at the next
    // key.
    if (event->reason() == Qt::PopupFocusReason) {
        QWidget::focusOutEvent(event);
        return;
    }
    QGraphicsView::focusOutEvent(event);
}

DesktopZoom* DesktopZoom::of(const QWidget* context) {
    for (QWidget* widget = const_cast<QWidget*>(context); widget; widget = visualParent(widget)) {
        if (auto* zoom = qobject_cast<DesktopZoom*>(widget)) return zoom;
    }
    return nullptr;
}

QToolButton* DesktopZoom::buttonOf(QWidget* context) {
    DesktopZoom* zoom = of(context);
    if (!zoom) return nullptr;
    auto* button = new QToolButton(context);
    button->setObjectName(QStringLiteral("page-zoom"));
    button->setAutoRaise(true);
    auto update = [button, zoom] {
        const bool atOne = zoom->zoom() == 1.0;
        button->setIcon(zoomIcon(atOne));
        button->setToolTip(QString::fromStdString(app::tr(atOne ? "Ampliar página" : "Restaurar zoom da página")));
        // Scaled with the page, so 40 pixels on screen at every zoom.
        const int side = qRound(40 / zoom->zoom());
        button->setFixedSize(side, side);
        button->setIconSize(QSize(side * 3 / 5, side * 3 / 5));
    };
    update();
    connect(button, &QToolButton::clicked, zoom, &DesktopZoom::toggle);
    connect(zoom, &DesktopZoom::zoomChanged, button, update);
    new LanguageScope(button, update);
    return button;
}

} // namespace app
