/*
 * Turns a module grid into a grey bitmap and maps a PIN to and from the prefixed text of an
 * invitation, so that pairingPinOf accepts what pairingQrText writes for a six-digit PIN.
 */
#include "app/sync/qr_codes.h"

#include "app/sync/sync_frames.h"

namespace app::sync {

GrayImage drawQr(const QrModules& code, int scale) {
    GrayImage image;
    if (code.size == 0 || scale <= 0) return image;
    // Eight extra modules hold the margin, four a side: 21 modules at scale 3 give (21 + 8) * 3 =
    // 87 pixels.
    image.width = image.height = (code.size + 8) * scale;
    image.pixels.assign(std::size_t(image.width) * std::size_t(image.height), 255);
    for (int r = 0; r < code.size; ++r) {
        for (int c = 0; c < code.size; ++c) {
            if (!code.at(r, c)) continue;
            for (int y = (r + 4) * scale; y < (r + 5) * scale; ++y) {
                for (int x = (c + 4) * scale; x < (c + 5) * scale; ++x) image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] = 0;
            }
        }
    }
    return image;
}

std::string pairingQrText(const std::string& pin) { return std::string(kPairingQrPrefix) + pin; }

std::optional<std::string> pairingPinOf(const std::vector<std::string>& codes) {
    for (const std::string& text : codes) {
        // The exact length is required, so text after the PIN disqualifies a code instead of being
        // cut off.
        if (text.size() != kPairingQrPrefix.size() + 6 || text.compare(0, kPairingQrPrefix.size(), kPairingQrPrefix) != 0) continue;
        const std::string pin = text.substr(kPairingQrPrefix.size());
        if (isPin(pin)) return pin;
    }
    return std::nullopt;
}

} // namespace app::sync
