// Every dialog a widget test opens is read as a screen reader reads it when
// it is shown, with the names the program's style gives controls that have
// none of their own: a focusable control still without a name fails the test
// that opened it, with the dialog's title and the control's object name.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>

#include "app/shell/ui/control_polish.h"
#include "support/accessible_names.h"

namespace {

class DialogNameWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow()) return false;
        const QStringList unnamed =
            test::unnamedControls(*dialog, [](const QWidget& control) { return app::derivedAccessibleName(&control); });
        if (!unnamed.isEmpty())
            ADD_FAILURE() << "dialog \"" << dialog->windowTitle().toStdString()
                          << "\" has controls a screen reader cannot name: " << unnamed.join(", ").toStdString();
        return false;
    }
};

void watchDialogs() { qApp->installEventFilter(new DialogNameWatch(qApp)); }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchDialogs)
