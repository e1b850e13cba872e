/*
 * Puts the child in a holder widget that follows the area's width, and works out how tall that
 * holder gets at a given outer width.
 */
#include "app/shell/ui/visible_scroll.h"

#include <algorithm>

#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

VisibleScroll::VisibleScroll(QWidget* child, QWidget* parent) : QScrollArea(parent), child_(child) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 10, 0);
    layout->addWidget(child);
    setWidget(holder);
}

int VisibleScroll::contentHeightAt(int width) const {
    const QWidget* holder = widget();
    // With no frame and a bar 14 pixels wide, 400 leaves 386 for the holder, whose layout then
    // takes its 10 pixel margin; the floor of 1 keeps the width positive.
    const int inner = std::max(1, width - 2 * frameWidth() - verticalScrollBar()->sizeHint().width());
    if (holder->hasHeightForWidth()) return holder->heightForWidth(inner);
    return holder->sizeHint().height();
}

} // namespace app
