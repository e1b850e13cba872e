#pragma once

#include <functional>
#include <string>

#include "core/errors.h"

// The message of the refusal the action throws; "(accepted)" when it throws
// none, so that a table of cases can name both outcomes.
inline std::string refusalOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const core::FormatException& e) {
        return e.what();
    }
    return "(accepted)";
}
