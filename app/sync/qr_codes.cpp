#include "app/sync/qr_codes.h"

#include <memory>

#include <qrencode.h>
#include <zbar.h>

#include "app/sync/sync_frames.h"

namespace app::sync {

QrModules qrModules(std::string_view text) {
    QRcode* code = QRcode_encodeData(int(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M);
    if (code == nullptr) return {};
    QrModules modules;
    modules.size = code->width;
    modules.dark.resize(std::size_t(code->width) * std::size_t(code->width));
    for (std::size_t i = 0; i < modules.dark.size(); ++i) modules.dark[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return modules;
}

GrayImage drawQr(const QrModules& code, int scale) {
    GrayImage image;
    if (code.size == 0 || scale <= 0) return image;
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

std::vector<std::string> readQrCodes(const GrayImage& image) {
    std::vector<std::string> texts;
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < std::size_t(image.width) * std::size_t(image.height)) {
        return texts;
    }
    std::unique_ptr<zbar::zbar_image_scanner_t, void (*)(zbar::zbar_image_scanner_t*)> scanner(
        zbar::zbar_image_scanner_create(), zbar::zbar_image_scanner_destroy);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    std::unique_ptr<zbar::zbar_image_t, void (*)(zbar::zbar_image_t*)> frame(zbar::zbar_image_create(),
                                                                             zbar::zbar_image_destroy);
    zbar::zbar_image_set_format(frame.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(frame.get(), unsigned(image.width), unsigned(image.height));
    // The decoder only reads the pixels; they stay ours.
    zbar::zbar_image_set_data(frame.get(), image.pixels.data(), static_cast<unsigned long>(image.width) * unsigned(image.height),
                              nullptr);
    if (zbar::zbar_scan_image(scanner.get(), frame.get()) <= 0) return texts;
    for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(frame.get()); symbol != nullptr;
         symbol = zbar::zbar_symbol_next(symbol)) {
        if (zbar::zbar_symbol_get_type(symbol) != zbar::ZBAR_QRCODE) continue;
        const char* data = zbar::zbar_symbol_get_data(symbol);
        texts.emplace_back(data != nullptr ? data : "", data != nullptr ? zbar::zbar_symbol_get_data_length(symbol) : 0);
    }
    return texts;
}

std::string pairingQrText(const std::string& pin) { return std::string(kPairingQrPrefix) + pin; }

std::optional<std::string> pairingPinOf(const std::vector<std::string>& codes) {
    for (const std::string& text : codes) {
        if (text.size() != kPairingQrPrefix.size() + 6 || text.compare(0, kPairingQrPrefix.size(), kPairingQrPrefix) != 0) continue;
        const std::string pin = text.substr(kPairingQrPrefix.size());
        if (isPin(pin)) return pin;
    }
    return std::nullopt;
}

} // namespace app::sync
