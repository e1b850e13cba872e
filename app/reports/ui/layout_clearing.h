#pragma once

#include <QLayout>
#include <QVBoxLayout>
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

// A block added to a layout, for its widgets to be filled in before it
// shows. A widget added straight to a shown layout is shown on its own at
// the next turn, and each such show lays out every shown widget around it
// again: filled one by one, a screen of a hundred widgets is laid out a
// hundred times over. The block shows once, with all of them.
inline QVBoxLayout* addBlock(QLayout* into) {
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    into->addWidget(block);
    return layout;
}

} // namespace app
