#pragma once

#include <stdexcept>
#include <string>

namespace core {

// The failure types that travel between modules. typeName() is what the
// start-up diagnostic shows, so each name is fixed.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    virtual const char* typeName() const noexcept = 0;
    // The text to show; a refusal that carries its source text translates it
    // into the language selected at the time it is shown.
    virtual std::string message() const { return what(); }
};

// A text that does not read as expected (a number, a date, a record): a parse
// error. A rule the user broke is an app::Refusal, a sibling under Error; the
// engine's own refusals become one where they cross (app::engineStep).
class FormatException : public Error {
public:
    using Error::Error;
    const char* typeName() const noexcept override { return "FormatException"; }
};

// An internal state that cannot go on.
class StateError : public Error {
public:
    using Error::Error;
    const char* typeName() const noexcept override { return "StateError"; }
};

// A malformed argument; carries the offending value when there is one.
class ArgumentError : public Error {
public:
    explicit ArgumentError(const std::string& message, std::string value = {})
        : Error(message), value_(std::move(value)) {}
    const char* typeName() const noexcept override { return "ArgumentError"; }
    const std::string& value() const noexcept { return value_; }

private:
    std::string value_;
};

// A failed file-system call: message, the path concerned and the OS reason.
class FileSystemException : public Error {
public:
    FileSystemException(const std::string& message, std::string path, std::string osError = {})
        : Error(message + (path.empty() ? "" : ", path = '" + path + "'") +
                (osError.empty() ? "" : " (" + osError + ")")),
          path_(std::move(path)), osError_(std::move(osError)) {}
    const char* typeName() const noexcept override { return "FileSystemException"; }
    const std::string& path() const noexcept { return path_; }
    const std::string& osError() const noexcept { return osError_; }

private:
    std::string path_;
    std::string osError_;
};

// A value of the wrong type where a record expected another (a malformed
// record read by the store fails with this).
class TypeError : public Error {
public:
    using Error::Error;
    const char* typeName() const noexcept override { return "TypeError"; }
};

// The type name of any caught exception, as the diagnostics show it.
const char* typeNameOf(const std::exception& e) noexcept;

} // namespace core
