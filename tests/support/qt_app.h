#pragma once

#include <QApplication>
#include <QThreadPool>

#include "platform/engine/guarded_application.h"

// One application object for a test executable, made on first use (offscreen
// under ctest): the program's own, so that an exception out of an event
// handler is caught and logged as in the program.
inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new engine::GuardedApplication(argc, argv);
    }();
    return *app;
}

// Delivers everything already queued on the UI thread (posted calls and
// events, and the deletions asked for by deleteLater) and what that queues
// in turn, without letting time pass: a test that checks something did not
// happen looks after the queue is empty instead of after a guessed pause.
inline void drainEvents() {
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Lets every step already handed to the workers end, then delivers what
// they reported to the UI thread.
inline void finishWorkers() {
    do {
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
    } while (QThreadPool::globalInstance()->activeThreadCount() > 0);
}
