#include "app/shell/ui/selectable_texts.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace app {

namespace {

void makeSelectable(QLabel& label) {
    // By mouse only: a selectable label must not take a place in the Tab order.
    label.setTextInteractionFlags(label.textInteractionFlags() | Qt::TextSelectableByMouse);
}

} // namespace

SelectableTexts::SelectableTexts(QWidget* screen) : QObject(screen), screen_(screen) {
    for (QLabel* label : screen->findChildren<QLabel*>()) makeSelectable(*label);
    qApp->installEventFilter(this);
}

SelectableTexts::~SelectableTexts() { qApp->removeEventFilter(this); }

bool SelectableTexts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        if (auto* label = qobject_cast<QLabel*>(watched); label && screen_->isAncestorOf(label)) {
            makeSelectable(*label);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace app
