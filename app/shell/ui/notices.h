#pragma once

class QString;
class QWidget;

namespace app {

// Shows a short notice in the notice area of the page that holds the widget:
// the nearest ancestor (across zoomed page containers) with a "notice(QString)"
// slot or invokable. False when there is none.
bool postNotice(QWidget* from, const QString& text);

// The parent of a widget, or for a page shown inside a graphics view the
// view that shows it.
QWidget* visualParent(const QWidget* widget);

} // namespace app
