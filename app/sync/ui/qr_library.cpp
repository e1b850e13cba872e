/*
 * Turns a text into a grid of QR modules with libqrencode, and reads QR texts out of a gray image
 * with zbar. The encoder is called directly, while zbar is opened at run time through a table of
 * function pointers that is used complete or not at all. Both reading functions go through zbar(),
 * so a missing library shows as "not available" and as an empty result, not as an error. That
 * table is built once and is the only state kept between calls.
 */
#include "app/sync/ui/qr_library.h"

#include <memory>

#include <dlfcn.h>
#include <qrencode.h>

namespace app::sync {

namespace {

// The few functions of zbar's C interface that reading a still image takes,
// as its runtime library exports them. Its handles stay opaque here.
struct ZbarScanner;
struct ZbarImage;
struct ZbarSymbol;

// zbar's values for "every symbology", the QR symbology and its "enable"
// setting.
constexpr int kZbarAllSymbologies = 0;
constexpr int kZbarQrCode = 64;
constexpr int kZbarEnable = 0;

// dlsym gives bare addresses, so nothing checks these signatures against the library. A wrong
// parameter type here would still compile and only go wrong when called.
struct ZbarLibrary {
    ZbarScanner* (*scannerCreate)() = nullptr;
    void (*scannerDestroy)(ZbarScanner*) = nullptr;
    int (*scannerSetConfig)(ZbarScanner*, int symbology, int config, int value) = nullptr;
    int (*scanImage)(ZbarScanner*, ZbarImage*) = nullptr;
    ZbarImage* (*imageCreate)() = nullptr;
    void (*imageDestroy)(ZbarImage*) = nullptr;
    void (*imageSetFormat)(ZbarImage*, unsigned long fourcc) = nullptr;
    void (*imageSetSize)(ZbarImage*, unsigned width, unsigned height) = nullptr;
    void (*imageSetData)(ZbarImage*, const void* data, unsigned long length, void (*cleanup)(ZbarImage*)) = nullptr;
    const ZbarSymbol* (*firstSymbol)(const ZbarImage*) = nullptr;
    const ZbarSymbol* (*nextSymbol)(const ZbarSymbol*) = nullptr;
    int (*symbolType)(const ZbarSymbol*) = nullptr;
    const char* (*symbolData)(const ZbarSymbol*) = nullptr;
    unsigned (*symbolDataLength)(const ZbarSymbol*) = nullptr;
};

// Function is deduced from the pointer to be filled, so the cast follows the type declared in
// ZbarLibrary and a new entry needs no type at the call.
template <typename Function>
bool find(void* handle, Function*& into, const char* name) {
    into = reinterpret_cast<Function*>(dlsym(handle, name));
    return into != nullptr;
}

// Opened once and for good; null when the library or one of its functions
// is missing.
const ZbarLibrary* zbar() {
    // The initializer of a local static runs once, even with several threads calling. A null
    // result is kept too: a library installed while the program runs is found only after a
    // restart.
    static const std::unique_ptr<const ZbarLibrary> library = []() -> std::unique_ptr<const ZbarLibrary> {
        // RTLD_NOW makes a library with unresolved functions fail here and not at a later call;
        // RTLD_LOCAL keeps its names from serving other libraries. The handle stays open because
        // the table points into it.
        void* handle = dlopen("libzbar.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return nullptr;
        auto found = std::make_unique<ZbarLibrary>();
        const bool complete = find(handle, found->scannerCreate, "zbar_image_scanner_create") &&
                              find(handle, found->scannerDestroy, "zbar_image_scanner_destroy") &&
                              find(handle, found->scannerSetConfig, "zbar_image_scanner_set_config") &&
                              find(handle, found->scanImage, "zbar_scan_image") &&
                              find(handle, found->imageCreate, "zbar_image_create") &&
                              find(handle, found->imageDestroy, "zbar_image_destroy") &&
                              find(handle, found->imageSetFormat, "zbar_image_set_format") &&
                              find(handle, found->imageSetSize, "zbar_image_set_size") &&
                              find(handle, found->imageSetData, "zbar_image_set_data") &&
                              find(handle, found->firstSymbol, "zbar_image_first_symbol") &&
                              find(handle, found->nextSymbol, "zbar_symbol_next") &&
                              find(handle, found->symbolType, "zbar_symbol_get_type") &&
                              find(handle, found->symbolData, "zbar_symbol_get_data") &&
                              find(handle, found->symbolDataLength, "zbar_symbol_get_data_length");
        // A partly filled table is thrown away, so callers test only the table and never its
        // single pointers.
        if (!complete) return nullptr;
        return found;
    }();
    return library.get();
}

// The first character lands in the lowest byte: 'Y', '8', '0', '0' are 0x59, 0x38, 0x30, 0x30 and
// give 0x30303859. Going through unsigned char keeps a character above 127 from spreading its sign
// into the higher bytes.
constexpr unsigned long fourcc(char a, char b, char c, char d) {
    return static_cast<unsigned long>(static_cast<unsigned char>(a)) |
           static_cast<unsigned long>(static_cast<unsigned char>(b)) << 8 |
           static_cast<unsigned long>(static_cast<unsigned char>(c)) << 16 |
           static_cast<unsigned long>(static_cast<unsigned char>(d)) << 24;
}

} // namespace

QrModules qrModules(std::string_view text) {
    // Takes the length from the view, so the text needs no closing zero and may contain zero
    // bytes.
    QRcode* code = QRcode_encodeData(int(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M);
    if (code == nullptr) return {};
    QrModules modules;
    modules.size = code->width;
    // One entry for each module, row by row: the smallest code is 21 wide and gives 441 entries,
    // with column x of row y at y * 21 + x.
    modules.dark.resize(std::size_t(code->width) * std::size_t(code->width));
    // libqrencode keeps the colour in the lowest bit of each byte and other marks in the rest, so
    // the byte as a whole must not be tested.
    for (std::size_t i = 0; i < modules.dark.size(); ++i) modules.dark[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return modules;
}

// The first call, here or in readQrCodes, is the one that loads the library.
bool qrDecoderAvailable() { return zbar() != nullptr; }

std::vector<std::string> readQrCodes(const GrayImage& image) {
    std::vector<std::string> texts;
    const ZbarLibrary* z = zbar();
    // zbar gets a bare pointer and reads width times height bytes from it, so a shorter buffer has
    // to be turned away here. A longer one is accepted and its rest ignored.
    if (z == nullptr || image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < std::size_t(image.width) * std::size_t(image.height)) {
        return texts;
    }
    // The handles are freed on each way out. The texts found below are copied into strings before
    // that happens.
    std::unique_ptr<ZbarScanner, void (*)(ZbarScanner*)> scanner(z->scannerCreate(), z->scannerDestroy);
    std::unique_ptr<ZbarImage, void (*)(ZbarImage*)> frame(z->imageCreate(), z->imageDestroy);
    if (!scanner || !frame) return texts;
    // All kinds off first, then QR on; the other way round would switch QR off as well.
    z->scannerSetConfig(scanner.get(), kZbarAllSymbologies, kZbarEnable, 0);
    z->scannerSetConfig(scanner.get(), kZbarQrCode, kZbarEnable, 1);
    // Y800 is zbar's format of one gray byte per pixel, without padding between rows.
    z->imageSetFormat(frame.get(), fourcc('Y', '8', '0', '0'));
    z->imageSetSize(frame.get(), unsigned(image.width), unsigned(image.height));
    // The decoder only reads the pixels; they stay ours.
    z->imageSetData(frame.get(), image.pixels.data(), static_cast<unsigned long>(image.width) * unsigned(image.height), nullptr);
    // Zero means that nothing was found and a negative value that the scan failed; both give an
    // empty list.
    if (z->scanImage(scanner.get(), frame.get()) <= 0) return texts;
    for (const ZbarSymbol* symbol = z->firstSymbol(frame.get()); symbol != nullptr; symbol = z->nextSymbol(symbol)) {
        if (z->symbolType(symbol) != kZbarQrCode) continue;
        const char* data = z->symbolData(symbol);
        // The length is passed along so that a text with a zero byte is not cut short. A symbol
        // without data still adds an empty text.
        texts.emplace_back(data != nullptr ? data : "", data != nullptr ? z->symbolDataLength(symbol) : 0);
    }
    return texts;
}

} // namespace app::sync
