/*
 * Outlines widgets that still need attention in the error colour and scrolls one of them into
 * view. The two marking functions re-parent the widget they get, so callers must lay out the
 * returned widget instead of the original. An unmarked child comes back from redBox unwrapped.
 */
#include "app/declaration/ui/red_marks.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

QColor declarationErrorColor() {
    return QColor(0xFF, 0x85, 0x85);
}

QWidget* redBox(QWidget* child, bool marked, const QString& key) {
    if (!marked) return child;
    auto* frame = new QFrame;
    if (!key.isEmpty()) frame->setObjectName(key);
    frame->setProperty("redMark", true);
    // The property selector limits the border to marked frames; a bare border rule would pass down
    // to the widgets inside.
    frame->setStyleSheet(QStringLiteral("QFrame[redMark=\"true\"] { border: 2px solid %1; border-radius: 8px; }")
                             .arg(declarationErrorColor().name()));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(child);
    return frame;
}

QWidget* redDecoration(QWidget* field, const QString& message) {
    const QString color = declarationErrorColor().name();
    auto* column = new QWidget;
    column->setObjectName(field->objectName() + QStringLiteral("-mark"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    field->setProperty("redMark", true);
    field->setStyleSheet(QStringLiteral("border: 2px solid %1; border-radius: 4px;").arg(color));
    layout->addWidget(field);
    auto* line = new QLabel(message);
    line->setObjectName(field->objectName() + QStringLiteral("-problem"));
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    // At most three lines of the message.
    line->setMaximumHeight(line->fontMetrics().lineSpacing() * 3 + 2);
    layout->addWidget(line);
    return column;
}

void revealField(QWidget* control) {
    QPointer<QWidget> target = control;
    // The zero timer fires once control returns to the event loop. With control as its context,
    // destroying the widget first cancels the call.
    QTimer::singleShot(0, control, [target] {
        if (!target || !target->isVisible()) return;
        for (QWidget* up = target->parentWidget(); up; up = up->parentWidget()) {
            auto* area = qobject_cast<QScrollArea*>(up);
            if (!area || !area->widget()) continue;
            const int top = target->mapTo(area->widget(), QPoint(0, 0)).y();
            const int visible = area->viewport()->height();
            // With top at 500 and a viewport 400 high, the bar goes to 500 - 60 = 440; the scroll
            // bar clamps values outside its range.
            area->verticalScrollBar()->setValue(top - visible * 15 / 100);
        }
    });
}

} // namespace app
