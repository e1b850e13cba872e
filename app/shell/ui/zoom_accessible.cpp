/*
 * Gives a zoom view and the page drawn in it accessibility interfaces that name each other as
 * parent and child. The link is looked up through the graphics scene on each question and not
 * stored: the view searches its scene for an embedded widget, the page goes through its proxy to
 * the scene's first view. The factory decides by property and window state which of the two an
 * object gets, and followZoomedPage discards an interface made too early.
 */
#include "app/shell/ui/zoom_accessible.h"

#include <QAccessibleWidget>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>


namespace app {
namespace {

// The view that draws a page, or null.
QGraphicsView* viewOf(const QWidget* page) {
    // A widget has a proxy only once it is embedded in a scene, so a page not yet drawn in a view
    // ends here.
    const QGraphicsProxyWidget* proxy = page->graphicsProxyWidget();
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty()) return nullptr;
    return proxy->scene()->views().constFirst();
}

bool isZoomView(const QObject* object) { return object && object->property(kZoomViewProperty).toBool(); }

class ZoomViewAccessible : public QAccessibleWidget {
public:
    explicit ZoomViewAccessible(QGraphicsView* zoom) : QAccessibleWidget(zoom, QAccessible::Pane) {}

    int childCount() const override { return page() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && page() ? QAccessible::queryAccessibleInterface(page()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Compared by object rather than by interface pointer, so it holds for whichever interface
        // stands for the page.
        return child && page() && child->object() == page() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* shown = child(0);
        return shown && shown->rect().contains(x, y) ? shown : nullptr;
    }

private:
    // The page the view draws: its scene's one embedded window.
    QWidget* page() const {
        const QGraphicsScene* scene = static_cast<QGraphicsView*>(widget())->scene();
        if (!scene) return nullptr;
        for (QGraphicsItem* item : scene->items()) {
            if (auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(item); proxy && proxy->widget())
                return proxy->widget();
        }
        return nullptr;
    }
};

class ZoomedPageAccessible : public QAccessibleWidget {
public:
    explicit ZoomedPageAccessible(QWidget* page) : QAccessibleWidget(page, QAccessible::Client) {}

    QAccessibleInterface* parent() const override {
        // Before embedding there is no view, and the ordinary parent is the answer.
        if (QGraphicsView* view = viewOf(widget())) return QAccessible::queryAccessibleInterface(view);
        return QAccessibleWidget::parent();
    }
    QRect rect() const override {
        QGraphicsView* view = viewOf(widget());
        if (!view) return QAccessibleWidget::rect();
        // The page's own geometry belongs to its detached window, not to what is on screen, so the
        // page reports the visible area of the view in global coordinates.
        return view->rect().translated(view->mapToGlobal(QPoint(0, 0)));
    }
};

QAccessibleInterface* zoomInterfaces(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Asked once per class of the object, the most derived first.
    if (!widget || className != QLatin1String(object->metaObject()->className())) return nullptr;
    if (isZoomView(widget)) return new ZoomViewAccessible(static_cast<QGraphicsView*>(widget));
    // The window test limits this to the page itself; the controls inside it keep their own
    // interfaces. isZoomView accepts the null that viewOf gives for windows outside a scene.
    if (widget->isWindow() && isZoomView(viewOf(widget))) return new ZoomedPageAccessible(widget);
    return nullptr;
}

} // namespace

void followZoomedPage(QWidget* page) {
    // An interface made for the page before it was drawn in the view knows
    // no view: made again, it names the view as its parent.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(page);
    // Deleting also drops the cached entry, so the next query reaches the factory again. An
    // interface of the right type stays, as a screen reader may already be using it.
    if (made && !dynamic_cast<ZoomedPageAccessible*>(made)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void installZoomAccessibility() {
    // The initialiser of a local static runs once, so repeated calls don't register the factory
    // twice.
    static const bool installed = [] {
        QAccessible::installFactory(zoomInterfaces);
        return true;
    }();
    (void)installed;
}

} // namespace app
