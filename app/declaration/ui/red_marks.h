#pragma once

#include <QString>

class QFrame;
class QScrollArea;
class QWidget;

namespace app {

// The red of the marks that point at what a check found missing.
QString redColor();
// Outlines an input red (1.5 px) while it is marked, or takes the outline off.
void markRed(QWidget* input, bool red);
// Frames a group of controls (a check box and its text) red while marked.
void markRedFrame(QFrame* frame, bool red);
// Scrolls the area so that the control shows whole.
void revealField(QScrollArea* area, QWidget* control);

} // namespace app
