/*
 * Words and throws the type failures found by the inline checks of RecordFields.
 */
#include "app/store/record_fields.h"

#include "core/errors.h"

namespace app {

std::string_view RecordFields::kindName(Kind kind) noexcept {
    switch (kind) {
    case Kind::boolean: return "a boolean";
    case Kind::integer: return "an integer";
    case Kind::text: return "a text";
    case Kind::list: return "a list";
    case Kind::object: return "an object";
    default: return "a value";
    }
}

void RecordFields::refuseRequired(std::size_t key, Kind kind) const {
    throw core::TypeError("Expected " + std::string(kindName(kind)) + " at \"" + std::string(keys_[key]) + "\".");
}

// The subject brings its own trailing space: "Entry key " with the key note gives: Entry key
// "note" is not a text.
void RecordFields::refuseOptional(std::size_t key, std::string_view expected) const {
    throw core::TypeError(std::string(subject_) + "\"" + std::string(keys_[key]) + "\" is not " +
                          std::string(expected));
}

} // namespace app
