#include "platform/engine/guarded_application.h"

#include <exception>

#include "core/log.h"

namespace engine {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        core::logCaught("tolvek.platform", "handling an event");
        try {
            emit eventFailed(receiver);
        } catch (...) {
            // The report of a failure failed: the first cause is logged
            // above, this one too, and the event loop goes on.
            core::logCaught("tolvek.platform", "reporting a failed event");
        }
        return true;
    }
}

} // namespace engine
