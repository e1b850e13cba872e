/*
 * Creates an ephemeral X25519 key pair and turns the peer's public key into a link id and a short
 * code for the users to compare. Both ends reach the same values because they share the secret,
 * the key order and the binding. Unusable peer input throws a Refusal, while a failure to make the
 * own keys throws a StateError.
 */
#include "app/sync/pairing_keys.h"

#include <openssl/evp.h>

#include "app/i18n/refusal.h"
#include "app/sync/sync_frames.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"

namespace app::sync {

struct PairingKeys::Key {
    EVP_PKEY* pkey = nullptr;
    // Freeing null is allowed, so this also holds when key generation failed.
    ~Key() { EVP_PKEY_free(pkey); }
};

PairingKeys::PairingKeys() : key_(std::make_unique<Key>()) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr);
    const bool ok = ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &key_->pkey) == 1;
    // Freed before the check, so the throw below leaks nothing.
    EVP_PKEY_CTX_free(ctx);
    if (!ok) throw core::StateError("X25519 key generation failed");
    core::Bytes raw(32);
    std::size_t size = raw.size();
    if (EVP_PKEY_get_raw_public_key(key_->pkey, raw.data(), &size) != 1 || size != 32) {
        throw core::StateError("X25519 public key unavailable");
    }
    publicKey_ = core::base64Encode(raw);
}

// Defined here because destroying the unique_ptr needs the complete Key type.
PairingKeys::~PairingKeys() = default;

PairingKeys::Agreement PairingKeys::agree(const std::string& peerPublicKey, bool inviter, const std::string& binding) const {
    const std::optional<core::Bytes> peerRaw = core::base64Decode(peerPublicKey);
    if (!peerRaw || peerRaw->size() != 32) throw Refusal("Convite inválido.");
    EVP_PKEY* peer = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peerRaw->data(), peerRaw->size());
    if (peer == nullptr) throw Refusal("Convite inválido.");
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key_->pkey, nullptr);
    core::Bytes shared(32);
    std::size_t size = shared.size();
    const bool ok = ctx != nullptr && EVP_PKEY_derive_init(ctx) == 1 && EVP_PKEY_derive_set_peer(ctx, peer) == 1 &&
                    EVP_PKEY_derive(ctx, shared.data(), &size) == 1 && size == 32;
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(peer);
    if (!ok) throw Refusal("Convite inválido.");
    // An all-zero secret means a low-order peer key.
    if (core::constantTimeEquals(shared, core::Bytes(32, 0))) throw Refusal("Convite inválido.");

    // Inviter's key first on both ends: with inviter key A and joining key B, each side hashes
    // "A|B". The base64 text itself is hashed, not the decoded bytes.
    const std::string first = inviter ? publicKey_ : peerPublicKey;
    const std::string second = inviter ? peerPublicKey : publicKey_;
    core::Bytes linkInput = core::toBytes("tolvek-pair-link|" + first + "|" + second);
    const core::Bytes linkMac = core::hmacSha256(shared, linkInput.data(), linkInput.size());
    Agreement agreement;
    // The first 16 of the 32 MAC bytes become 32 hex digits.
    agreement.link = core::toHex(linkMac.data(), 16);
    // The digest has no key of its own; including the link id makes the code depend on the shared
    // secret. Ends with different bindings get different digests.
    std::string codeInput = "tolvek-pair-code|" + first + "|" + second + "|" + agreement.link;
    if (!binding.empty()) codeInput += "|" + binding;
    const core::Bytes codeDigest = core::sha256(core::toBytes(codeInput));
    // Reads the first four bytes as a big-endian number, widened before the shift so the top byte
    // cannot overflow an int. Bytes 00 0F 42 41 give 1000001, which leaves 1 after the modulo.
    const std::uint32_t number = (std::uint32_t{codeDigest[0]} << 24) | (std::uint32_t{codeDigest[1]} << 16) |
                                 (std::uint32_t{codeDigest[2]} << 8) | codeDigest[3];
    agreement.code = pinText(number % 1000000);
    return agreement;
}

} // namespace app::sync
