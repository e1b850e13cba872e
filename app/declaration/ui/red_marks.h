#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace app {

// The red marks of the declaration's editors: what a field or a box still
// needs shows outlined in the error colour.

// The error colour of the declaration's screens.
QColor declarationErrorColor();

// The child itself when not marked; else the child inside a frame with a
// 2-pixel border in the error colour and corners of radius 8, the frame
// carrying key as its object name.
QWidget* redBox(QWidget* child, bool marked, const QString& key = {});

// Outlines field with a 2-pixel border in the error colour and shows message
// under it in the error colour on at most three lines; answers the column
// that holds both (its object name: the field's + "-mark").
QWidget* redDecoration(QWidget* field, const QString& message);

// After the current frame has been drawn, scrolls the scroll areas around
// control so that its top lies 15 % down the visible area, provided the
// control is still shown; otherwise nothing.
void revealField(QWidget* control);

} // namespace app
