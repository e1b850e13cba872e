#pragma once

#include <QString>

class QFrame;
class QWidget;

namespace app {

// Live red marks of the editors that follow the typing: the same colour and
// outline as the page's red marks, put on and taken off as the field or box
// is filled.
QString markColor();
// Outlines an input while it is marked, or takes the outline off.
void markRed(QWidget* input, bool red);
// Frames a group of controls (a check box and its text) while marked.
void markRedFrame(QFrame* frame, bool red);

} // namespace app
