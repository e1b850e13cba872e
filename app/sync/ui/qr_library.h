#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/sync/qr_codes.h"

namespace app::sync {

// The QR code libraries of the pairing screens: codes are made with
// libqrencode; they are read with the zbar library, found at run time in
// its runtime package (so building needs neither it nor the image
// libraries its development files bring).

// Byte mode, error correction level M, the smallest version that holds the
// text; size 0 when no version does.
QrModules qrModules(std::string_view text);

// Whether the decoder could be loaded; without it no code is ever read.
bool qrDecoderAvailable();

// The texts of the QR codes found in an image, in the decoder's order; none
// when the decoder is missing.
std::vector<std::string> readQrCodes(const GrayImage& image);

} // namespace app::sync
