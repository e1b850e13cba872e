#include "app/shell/ui/focus_in_view.h"

#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

namespace app {
namespace {

// The margin kept around the control: its focus ring and a little of what
// lies beside it stay in view.
constexpr int kMargin = 12;

void showInAreas(QWidget* control) {
    // Innermost area first: an outer one then scrolls to where the inner
    // one shows the control.
    for (QWidget* up = control->parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(control)) continue;
        if (QLayout* layout = area->widget()->layout()) layout->activate();
        area->ensureWidgetVisible(control, kMargin, kMargin);
    }
}

} // namespace

void bringFocusIntoView(QWidget* control) {
    if (!control) return;
    showInAreas(control);
    // Again once what is pending has been laid out.
    QTimer::singleShot(0, control, [control = QPointer<QWidget>(control)] {
        if (control && control->isVisible() && control->hasFocus()) showInAreas(control);
    });
}

} // namespace app
