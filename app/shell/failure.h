#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace app {

// How every screen turns a failed action into what it shows. Only an
// app::Refusal speaks to the user: its message, translated when shown. Any
// other failure (a core::FormatException of a record or a file, a disk or
// library error) is internal: its type and cause go to the log under the
// screen's category and the user reads the action's own failure text, or
// the common one when the action has none. Every failure is logged, a
// refusal included, so a catch that shows nothing still leaves a trace.
//
// Inside a catch block, or with the failure caught elsewhere (a worker's
// exception_ptr). doing says what was being done ("saving the PDF").
std::string reportFailure(std::string_view category, std::string_view doing, std::string_view otherwise = {});
std::string reportFailure(std::string_view category, std::string_view doing, const std::exception_ptr& failure,
                          std::string_view otherwise = {});

// The text shown for a failure that is not a refusal when the action names
// none, translated.
std::string genericFailureText();

} // namespace app
