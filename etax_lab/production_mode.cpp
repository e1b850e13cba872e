/*
 * Accepts an identity only if it is a string with something left after trimming; a failure while
 * reading is logged and answered as false.
 */
#include "etax_lab/production_mode.h"

#include "core/text.h"
#include "core/log.h"

namespace etax {

bool acceptedIdentity(const core::Json& value) noexcept {
    if (!value.is_string()) {
        return false;
    }
    try {
        return !core::trim(value.get_ref<const std::string&>()).empty();
    } catch (...) {
        core::logCaught("tolvek.etax", "reading an identity");
        return false;
    }
}

} // namespace etax
