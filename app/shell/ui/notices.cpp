/*
 * Climbs from a widget through its parents, stepping from a page embedded in a graphics scene to
 * the first view showing it, until an ancestor can take the notice.
 */
#include "app/shell/ui/notices.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMetaObject>
#include <QWidget>

namespace app {

QWidget* visualParent(const QWidget* widget) {
    if (!widget) return nullptr;
    if (QWidget* parent = widget->parentWidget()) return parent;
    if (const QGraphicsProxyWidget* proxy = widget->graphicsProxyWidget()) {
        if (proxy->scene() && !proxy->scene()->views().isEmpty()) return proxy->scene()->views().front();
    }
    return nullptr;
}

bool postNotice(QWidget* from, const QString& text) {
    for (QWidget* widget = visualParent(from); widget; widget = visualParent(widget)) {
        // The signature is matched exactly: a "notice" taking other arguments is passed over and
        // the climb goes on.
        if (widget->metaObject()->indexOfMethod("notice(QString)") >= 0) {
            return QMetaObject::invokeMethod(widget, "notice", Q_ARG(QString, text));
        }
    }
    return false;
}

} // namespace app
