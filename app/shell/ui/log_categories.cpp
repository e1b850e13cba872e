/*
 * Defines the logging categories and writes core's messages and caught exceptions to them as Qt
 * warnings.
 */
#include "app/shell/ui/log_categories.h"

#include <string>

#include "core/log.h"

namespace app {

Q_LOGGING_CATEGORY(logStore, "tolvek.store")
Q_LOGGING_CATEGORY(logBooks, "tolvek.books")
Q_LOGGING_CATEGORY(logHome, "tolvek.home")
Q_LOGGING_CATEGORY(logEtax, "tolvek.etax")
Q_LOGGING_CATEGORY(logOther, "tolvek.other")

namespace {

const QLoggingCategory& categoryNamed(std::string_view name) {
    for (const QLoggingCategory* known : {&logStore(), &logBooks(), &logHome(), &logEtax()}) {
        if (name == known->categoryName()) return *known;
    }
    // The fallback keeps messages with an unlisted name in the log, under logOther.
    return logOther();
}

} // namespace

void routeCoreLogToQt() {
    core::setLogSink([](std::string_view category, std::string_view message) {
        // The size is passed along because a string_view need not end in a null; noquote keeps
        // quotation marks off the message.
        QMessageLogger().warning(categoryNamed(category)).noquote()
            << QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    });
}

void logCaught(const QLoggingCategory& category, const char* doing) {
    try {
        // The stream puts spaces between its parts, giving for example "saving the import progress
        // : disk full".
        QMessageLogger().warning(category).noquote()
            << doing << ":" << QString::fromStdString(core::currentExceptionText());
    } catch (...) {
        // A report that cannot be made must not replace the failure itself.
    }
}

} // namespace app
