// Feeds the password envelope opener raw texts, and checks that any text
// sealed (with a cheap key derivation) opens to itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/store/backup_archive.h"
#include "app/store/fiscal_envelope.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"

namespace {

// Sealing and opening must use the same count, since the derived key depends on it.
constexpr int cheapIterations = 1;

// The envelope layout built by hand, so that sealing can use the cheap cost.
std::string cheapSeal(const std::string& text, const std::string& context) {
    // Fixed salt and nonce make the envelope depend on the text and context alone, so a failing
    // input fails again when replayed.
    const core::Bytes salt(16, 0x33);
    const core::Bytes nonce(12, 0x44);
    core::Bytes aad = core::toBytes(app::FiscalPasswordEnvelope::prefix);
    aad.insert(aad.end(), salt.begin(), salt.end());
    aad.insert(aad.end(), nonce.begin(), nonce.end());
    // The context enters only the authenticated data, as a digest; it is not written into the
    // envelope, so whoever opens it must supply the same context.
    const core::Bytes contextDigest = core::sha256(core::toBytes(context));
    aad.insert(aad.end(), contextDigest.begin(), contextDigest.end());
    // The stored layout is salt, nonce, then sealed bytes, encoded together as base64 after the
    // prefix.
    core::Bytes bytes = salt;
    bytes.insert(bytes.end(), nonce.begin(), nonce.end());
    const core::Bytes sealed =
        app::BackupArchive::sealBytes("pw", salt, nonce, core::toBytes(text), aad, cheapIterations);
    bytes.insert(bytes.end(), sealed.begin(), sealed.end());
    return std::string(app::FiscalPasswordEnvelope::prefix) + core::base64Encode(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        // An even first byte tries the rest as an envelope and ignores the result; an odd one
        // seals it, provided it is valid UTF-8.
        if (data[0] % 2 == 0) {
            app::FiscalPasswordEnvelope::openWithIterations(rest, "pw", "ctx", cheapIterations);
        } else if (core::isValidUtf8(rest)) {
            const std::string envelope = cheapSeal(rest, "ctx");
            if (app::FiscalPasswordEnvelope::openWithIterations(envelope, "pw", "ctx", cheapIterations) != rest) {
                __builtin_trap();
            }
            // The same envelope under another context must be refused with a FormatException,
            // which shows that the context is really bound to it.
            bool openedElsewhere = true;
            try {
                app::FiscalPasswordEnvelope::openWithIterations(envelope, "pw", "ctx2", cheapIterations);
            } catch (const core::FormatException&) {
                openedElsewhere = false;
            }
            if (openedElsewhere) {
                __builtin_trap();
            }
        }
    } catch (const core::Error&) {
    }
    return 0;
}
