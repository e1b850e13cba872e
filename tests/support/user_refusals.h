#pragma once

#include <string>

#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "support/refusals.h"

// The message of what the action refuses with, a refusal of the program or
// a text that does not read (both end under the field the user typed in);
// kAccepted when it throws none. Any other exception escapes and fails the
// test.
template <class Action>
std::string refusalOrParseErrorOf(Action&& action) {
    try {
        action();
    } catch (const app::Refusal& e) {
        return e.what();
    } catch (const core::FormatException& e) {
        return e.what();
    }
    return kAccepted;
}
