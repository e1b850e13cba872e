// Every window a widget test shows keeps its Alt keys as the program keeps
// them; once the keys are given, two controls on one key or a labelled field
// its label's key does not reach fail the test that showed it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "app/shell/ui/mnemonic_keeper.h"
#include "support/mnemonic_checks.h"

namespace {

// Looks at one shown window once every event of normal priority has been
// delivered, the program's own passes over the window among them.
class LaterCheck : public QObject {
public:
    explicit LaterCheck(QWidget* window) : shown_(window) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        if (!shown_ || !shown_->isVisible()) {
            deleteLater();
            return true;
        }
        const QStringList problems = test::mnemonicProblems(*shown_);
        // A screen that has just reset its texts gets its keys in the next
        // turn of the event loop: looked at again a few turns on.
        if (!problems.isEmpty() && ++turns_ < kTurns) {
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
            return true;
        }
        deleteLater();
        if (!problems.isEmpty())
            ADD_FAILURE() << "window \"" << shown_->windowTitle().toStdString() << "\" ("
                          << shown_->objectName().toStdString() << "): " << problems.join("; ").toStdString();
        return true;
    }

private:
    static constexpr int kTurns = 12;
    QPointer<QWidget> shown_;
    int turns_ = 0;
};

class MnemonicWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || window->windowType() == Qt::ToolTip) return false;
        if (window->windowType() == Qt::Popup && !qobject_cast<QMenu*>(window)) return false;
        QCoreApplication::postEvent(new LaterCheck(window), new QEvent(QEvent::User), Qt::LowEventPriority);
        return false;
    }
};

void watchMnemonics() {
    qApp->installEventFilter(new MnemonicWatch(qApp));
    // Installed after the watch, so it sees each event first.
    app::keepMnemonicsEverywhere();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchMnemonics)
