#pragma once

#include <string>
#include <utility>

#include "app/i18n/refusal.h"
#include "core/yen.h"

namespace app {

// The app's one answer to a core::YenOverflow (a sum, difference or share of
// amounts beyond 64 bits): the refusal "Confira o valor em ienes inteiros.",
// never a clamped or wrapped figure.
Refusal yenOverflowRefusal();
// Its text in the language of the moment, for a screen that says it itself.
std::string yenOverflowText();

// What action gives; a core::YenOverflow it throws leaves as yenOverflowRefusal.
template <class Action>
decltype(auto) refusingYenOverflow(Action&& action) {
    try {
        return std::forward<Action>(action)();
    } catch (const core::YenOverflow&) {
        throw yenOverflowRefusal();
    }
}

} // namespace app
