// Feeds the session description readers arbitrary texts: the fingerprint of
// an offer or answer, the binding of two, the media id, and a certificate.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/sync/session_description.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t half = size / 2;
    const std::optional<std::string> fingerprint = app::sync::sdpFingerprint(text);
    if (fingerprint && fingerprint->empty()) __builtin_trap();
    const std::string binding = app::sync::channelBinding(text.substr(0, half), text.substr(half));
    if (!binding.empty() && (!app::sync::sdpFingerprint(text.substr(0, half)) ||
                             !app::sync::sdpFingerprint(text.substr(half)))) {
        __builtin_trap();
    }
    for (int index : {0, 1, 7}) app::sync::sdpMid(text, index);
    app::sync::certificateFingerprint(text);
    return 0;
}
