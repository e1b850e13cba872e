#pragma once

#include <string_view>

#include "core/json.h"

namespace etax {

// Whether a map key may hold a credential: it contains "my" and "number"
// with at most one character between them, the Japanese term for the
// individual number, "password", "token", "private" and "key" with at most
// one character between them, or it ends with "pin". ASCII letters match in
// any case; "one character" is one code point of the basic plane that is
// not a line break.
bool secretLookingKey(std::string_view key);

// Throws the FormatException "Não inclua My Number, PIN, chaves privadas ou
// credenciais nesta entrada." at the first map key, at any depth, that
// secretLookingKey finds. Values are never examined.
void rejectSecrets(const core::Json& value);

// "LAB-" followed by 1 to 60 ASCII letters, digits, "_" or "-" (case-sensitive).
bool labProfileId(const core::Json& value) noexcept;

} // namespace etax
