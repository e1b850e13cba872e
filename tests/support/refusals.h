#pragma once

#include <exception>
#include <string>

#include "core/errors.h"

// What refusalOf gives when the action throws nothing.
inline const std::string kAccepted = "(accepted)";

// The message of the refusal the action throws (a FormatException unless
// another type is named); kAccepted when it throws none, so that a table of
// cases can name both outcomes. Any other exception escapes and fails the test.
template <class Refusal = core::FormatException, class Action>
std::string refusalOf(Action&& action) {
    try {
        action();
    } catch (const Refusal& e) {
        return e.what();
    }
    return kAccepted;
}
