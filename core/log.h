#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace core {

// Where the code without Qt reports a cause it deals with itself (a failure
// it absorbs, a clean-up after a failure). Each subsystem names its category
// ("tolvek.store", "tolvek.books", "tolvek.etax" ...). Without a sink the
// report goes to stderr; the program routes it into Qt's logging at start,
// and tests capture it. Never log a secret: passwords, keys, the contents of
// envelopes or backups.
using LogSink = std::function<void(std::string_view category, std::string_view message)>;

// Installs the sink (none: back to stderr) and returns the one before it.
LogSink setLogSink(LogSink sink);
void logWarning(std::string_view category, std::string_view message);

// Inside a catch block: "<type>: <message>" of the exception being handled,
// or "unknown exception".
std::string currentExceptionText();
// Inside a catch block: logs what was being done and the cause.
void logCaught(std::string_view category, std::string_view doing);

} // namespace core
