#pragma once

#include <QLoggingCategory>

namespace app {

// One logging category per subsystem of the screens.
Q_DECLARE_LOGGING_CATEGORY(logStore) // "tolvek.store"
Q_DECLARE_LOGGING_CATEGORY(logBooks) // "tolvek.books"
Q_DECLARE_LOGGING_CATEGORY(logHome)  // "tolvek.home"
Q_DECLARE_LOGGING_CATEGORY(logEtax)  // "tolvek.etax"

// Sends what the code without Qt reports (core::logWarning) into Qt's
// logging, under the category of the same name ("tolvek.other" for a name
// not listed here).
void routeCoreLogToQt();

// Inside a catch block: logs what was being done and the cause, e.g.
// logCaught(logBooks(), "saving the import progress").
void logCaught(const QLoggingCategory& category, const char* doing);

} // namespace app
