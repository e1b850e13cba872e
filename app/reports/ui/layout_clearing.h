#pragma once

#include <QLayout>
#include <QWidget>

namespace app {

// Empties a layout before it is filled again: every widget, also those of
// nested layouts, leaves the widget tree at once (so that nothing finds a
// stale control by name) and is deleted once control returns to the event
// loop (one of them may be running the handler that asked for the rebuild).
inline void discardLayoutContents(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            discardLayoutContents(inner);
        }
        delete item;
    }
}

} // namespace app
