/*
 * Names an exception by its dynamic type; one that is neither core::Error nor bad_alloc becomes
 * plain "Error".
 */
#include "core/errors.h"

namespace core {

const char* typeNameOf(const std::exception& e) noexcept {
    if (auto* known = dynamic_cast<const Error*>(&e)) {
        return known->typeName();
    }
    if (dynamic_cast<const std::bad_alloc*>(&e)) {
        return "OutOfMemoryError";
    }
    return "Error";
}

} // namespace core
