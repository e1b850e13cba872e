// Feeds the signalling message reader arbitrary texts: it reads a message
// or refuses it with the program's own error, nothing else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/sync/signal_message.h"
#include "core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const app::sync::SignalMessage message = app::sync::parseSignal(text);
        if (message.mlineIndex && *message.mlineIndex < 0) __builtin_trap();
    } catch (const core::Error&) {
    }
    return 0;
}
