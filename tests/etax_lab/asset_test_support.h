#pragma once

#include <initializer_list>
#include <string>

#include "core/errors.h"
#include "core/json.h"

namespace etax::testing {

// The message of the FormatException that call throws; empty when it passes.
// Any other exception escapes and fails the test.
template <class Call>
std::string refusalOrEmpty(Call&& call) {
    try {
        call();
    } catch (const core::FormatException& refusal) {
        return refusal.message();
    }
    return {};
}

// base with the keys of patch set over it (existing keys keep their place).
inline core::Json changed(core::Json base, const core::Json& patch) {
    for (const auto& [key, value] : patch.items()) core::setKeepingPlace(base, key, value);
    return base;
}

inline core::Json without(core::Json base, std::initializer_list<const char*> keys) {
    for (const char* key : keys) base.erase(key);
    return base;
}

} // namespace etax::testing
