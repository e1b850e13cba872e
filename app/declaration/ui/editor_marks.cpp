/*
 * Puts the red mark on inputs and frames and takes it off, with the dynamic property redMark
 * recording the present state so that a repeated call leaves the style sheet alone.
 */
#include "app/declaration/ui/editor_marks.h"

#include <QColor>
#include <QFrame>
#include <QVariant>
#include <QWidget>

#include "app/declaration/ui/red_marks.h"

namespace app {

QString markColor() { return declarationErrorColor().name(); }

void markRed(QWidget* input, bool red) {
    if (!input || input->property("redMark").toBool() == red) return;
    input->setProperty("redMark", red);
    input->setStyleSheet(red ? QString("border: 2px solid %1; border-radius: 4px;").arg(markColor()) : QString());
}

void markRedFrame(QFrame* frame, bool red) {
    if (!frame || frame->property("redMark").toBool() == red) return;
    frame->setProperty("redMark", red);
    // The selector holds the frame's object name, so frames nested inside keep their own look.
    frame->setStyleSheet(red ? QString("QFrame#%1 { border: 2px solid %2; border-radius: 8px; }")
                                   .arg(frame->objectName(), markColor())
                             : QString());
}

} // namespace app
