#include "app/shell/ui/visible_scroll.h"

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

} // namespace app
