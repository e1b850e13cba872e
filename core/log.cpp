/*
 * Sends reports to one sink shared by the whole process, or to stderr while none is installed.
 * logCaught describes the exception being handled with currentExceptionText and passes it on
 * through logWarning. The mutex guards each read and change of the sink.
 */
#include "core/log.h"

#include <cstdio>
#include <exception>
#include <mutex>

#include "core/errors.h"

namespace core {
namespace {

std::mutex sinkMutex;
LogSink installed;

} // namespace

LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex);
    LogSink previous = std::move(installed);
    installed = std::move(sink);
    return previous;
}

void logWarning(std::string_view category, std::string_view message) {
    // The sink is copied under the lock and called after its release, so a sink may itself log or
    // call setLogSink without deadlocking.
    LogSink sink;
    {
        std::lock_guard lock(sinkMutex);
        sink = installed;
    }
    if (sink) {
        sink(category, message);
    } else {
        // A string_view need not end in a zero byte, so its length goes along as the precision.
        std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(category.size()), category.data(),
                     static_cast<int>(message.size()), message.data());
    }
}

std::string currentExceptionText() {
    const std::exception_ptr current = std::current_exception();
    if (!current) return "no exception";
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return std::string(typeNameOf(e)) + ": " + e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void logCaught(std::string_view category, std::string_view doing) {
    try {
        logWarning(category, std::string(doing) + ": " + currentExceptionText());
    } catch (...) {
        // A report that cannot be made must not replace the failure itself.
    }
}

} // namespace core
