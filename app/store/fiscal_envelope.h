#pragma once

#include <string>
#include <string_view>

#include "core/crypto.h"
#include "core/json.h"

namespace app {

// Wraps a text (a protected declaration draft) in a password envelope
// "TFP2:" + base64(salt, nonce, ciphertext, tag), bound to a context text so
// that it opens only where it was sealed. Pure; callable from any thread.
// Refusals are FormatExceptions with fixed Portuguese messages.
class FiscalPasswordEnvelope {
public:
    static constexpr std::string_view prefix = "TFP2:";
    static constexpr std::size_t maxTextBytes = 16'777'216;
    static constexpr std::size_t maxEnvelopeChars = 25'165'824;

    static std::string seal(std::string_view text, std::string_view password,
                            std::string_view context);
    // As seal with the given salt (16 bytes) and nonce (12 bytes).
    static std::string seal(std::string_view text, std::string_view password,
                            std::string_view context, const core::Bytes& salt,
                            const core::Bytes& nonce);

    static std::string open(std::string_view envelope, std::string_view password,
                            std::string_view context);
    // Only for exercising the opener quickly with a cheaper key derivation.
    static std::string openWithIterations(std::string_view envelope, std::string_view password,
                                          std::string_view context, int iterations);

    // The text begins with "TFP2:" (case-sensitive).
    static bool recognizes(std::string_view text) noexcept;
};

// The portable fiscal draft backup (".zuvirizadevi"): one year's declaration
// draft state, plain with a digest or protected by a password. Pure; callable
// from any thread. Refusals are FormatExceptions with fixed Portuguese messages.
class FiscalDraftBackup {
public:
    static constexpr std::string_view plainMagic = "TOLVEK-FISCAL-PLAIN-1";
    static constexpr std::string_view protectedMagic = "TOLVEK-FISCAL-DRAFT-1";

    // The allowed keys of a draft state, deep-copied; refuses credentials,
    // identity numbers and session data at any depth, and any draft that is
    // not a synthetic, not-exportable 2026 draft.
    static core::Json portable(const core::Json& state);

    // The file; an empty password gives the plain form.
    static core::Bytes encrypt(const core::Json& state, std::string_view password);
    // The protected form with the given salt (16 bytes) and nonce (12 bytes).
    static core::Bytes encrypt(const core::Json& state, std::string_view password,
                               const core::Bytes& salt, const core::Bytes& nonce);

    // The portable state that the file carries.
    static core::Json decrypt(const core::Bytes& file, std::string_view password);
    // Only for exercising the reader quickly with a cheaper key derivation.
    static core::Json decryptWithIterations(const core::Bytes& file, std::string_view password,
                                            int iterations);

    // false for the plain magic, true for the protected one (plain tested
    // first); otherwise FormatException "Formato de backup fiscal não reconhecido.".
    static bool requiresPassword(const core::Bytes& file);
};

} // namespace app
