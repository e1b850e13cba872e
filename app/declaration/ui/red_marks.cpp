#include "app/declaration/ui/red_marks.h"

#include <QFrame>
#include <QScrollArea>
#include <QVariant>
#include <QWidget>

namespace app {

QString redColor() { return QStringLiteral("#b3261e"); }

void markRed(QWidget* input, bool red) {
    if (!input || input->property("red").toBool() == red) return;
    input->setProperty("red", red);
    input->setStyleSheet(red ? QString("border: 1.5px solid %1; border-radius: 3px;").arg(redColor()) : QString());
}

void markRedFrame(QFrame* frame, bool red) {
    if (!frame || frame->property("red").toBool() == red) return;
    frame->setProperty("red", red);
    const QString name = frame->objectName();
    frame->setStyleSheet(red ? QString("QFrame#%1 { border: 1.5px solid %2; border-radius: 4px; }").arg(name, redColor())
                             : QString());
}

void revealField(QScrollArea* area, QWidget* control) {
    if (area && control) area->ensureWidgetVisible(control, 8, 24);
}

} // namespace app
