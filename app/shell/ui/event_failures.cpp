/*
 * Turns an exception caught around an event handler into a message box. showEventFailures ties the
 * application's eventFailed signal to a report object, which fetches the failure text while the
 * exception is still being handled and queues the box for a later turn of the event loop. A box
 * already open on the window is reused with the new text.
 */
#include "app/shell/ui/event_failures.h"

#include <exception>
#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPointer>
#include <QWidget>

#include "app/shell/failure.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/qt_text.h"

namespace app {

namespace {

constexpr const char* kMessageName = "event-failure";

class EventFailureReport : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    void report(QObject* receiver) {
        // Called inside the application's catch: the failure is current.
        const QString text = qs(reportFailure("tolvek.shell", "handling an event"));
        auto* widget = qobject_cast<QWidget*>(receiver);
        // The window may be destroyed before the queued call runs; the QPointer is then null, and
        // show falls back to the active window.
        QPointer<QWidget> over = widget ? dialogHost(widget) : QApplication::activeWindow();
        // Shown once the failed event has unwound, without a nested event
        // loop: the window underneath stays as it was.
        QMetaObject::invokeMethod(
            this, [over, text] { show(over, text); }, Qt::QueuedConnection);
    }

private:
    static void show(QWidget* over, const QString& text) {
        if (!over) over = QApplication::activeWindow();
        // A failure that repeats on every key shows one message, not one each.
        QMessageBox* box = over ? over->findChild<QMessageBox*>(kMessageName, Qt::FindDirectChildrenOnly) : nullptr;
        if (!box) {
            box = new QMessageBox(QMessageBox::Warning, QString(), text, QMessageBox::Ok, over);
            box->setObjectName(kMessageName);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(over ? Qt::WindowModal : Qt::ApplicationModal);
            box->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
        box->setText(text);
        box->show();
    }
};

} // namespace

bool showEventFailures(QObject* application) {
    if (!application) return false;
    const QMetaObject& meta = *application->metaObject();
    const int signal = meta.indexOfSignal("eventFailed(QObject*)");
    if (signal < 0) return false;
    // A repeated call stops here with true, since a second connection would report one failure
    // twice.
    if (application->findChild<EventFailureReport*>(QString(), Qt::FindDirectChildrenOnly)) return true;
    auto* report = new EventFailureReport(application);
    const int slot = report->metaObject()->indexOfSlot("report(QObject*)");
    // Direct, so the slot runs before the emit returns; a queued one would run after the catch had
    // ended, with no current exception left to report.
    return QObject::connect(application, meta.method(signal), report, report->metaObject()->method(slot),
                            Qt::DirectConnection);
}

} // namespace app

#include "event_failures.moc"
