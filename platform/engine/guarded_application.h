#pragma once

#include <QApplication>

class QEvent;
class QObject;

namespace engine {

// The program's application object. An exception that leaves an event
// handler (a key press, a slot run from the event loop) ends here instead of
// unwinding out of the event loop and ending the program with what the user
// typed: it is logged, the event counts as handled, and eventFailed lets the
// application show it. The window and its fields stay as they were.
class GuardedApplication : public QApplication {
    Q_OBJECT

public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

signals:
    // Emitted inside the catch: a slot reads the failure with
    // std::current_exception(). Connected by its signature, as the
    // application library carries its own copy of this class.
    void eventFailed(QObject* receiver);
};

} // namespace engine
