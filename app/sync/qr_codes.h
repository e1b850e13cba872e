#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::sync {

// The pairing QR code's pixels and text. Making and reading codes takes the
// QR libraries, which only the pairing screens link (ui/qr_library.h).

// The modules of a QR code, row by row: size × size, true for dark.
struct QrModules {
    int size = 0;
    std::vector<bool> dark;
    bool at(int row, int column) const { return dark[std::size_t(row) * std::size_t(size) + std::size_t(column)]; }
};

// An 8-bit grey image, row by row without padding.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The code drawn black on white, `scale` pixels a module, with a quiet zone
// of four modules on each side.
GrayImage drawQr(const QrModules& code, int scale);

inline constexpr std::string_view kPairingQrPrefix = "DEVODU-DEDU:";

// The text of an invitation's QR code.
std::string pairingQrText(const std::string& pin);

// The PIN of the first code that is an invitation: the prefix, then six
// digits (leading zeros kept); none when no code qualifies.
std::optional<std::string> pairingPinOf(const std::vector<std::string>& codes);

} // namespace app::sync
