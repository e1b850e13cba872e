#pragma once

#include <memory>
#include <string>

namespace app::sync {

// The key agreement of one pairing. Each side announces an ephemeral X25519
// public key in its plain hello; the link key comes from the shared secret,
// so it never travels, and both users compare a six-digit code over both
// public keys, the link key and the channel's binding (both ends'
// certificate fingerprints). A relay that puts itself in the middle holds a
// different pair of keys, and of certificates, with each side, so the codes
// differ.
class PairingKeys {
public:
    PairingKeys();
    ~PairingKeys();
    PairingKeys(const PairingKeys&) = delete;
    PairingKeys& operator=(const PairingKeys&) = delete;

    // Base64 of the 32-byte public key.
    const std::string& publicKey() const noexcept { return publicKey_; }

    struct Agreement {
        std::string link; // 32 lowercase hex
        std::string code; // six digits
    };
    // Throws core::FormatException for a malformed peer key. The inviter's
    // key comes first in both derivations; the binding (empty when the
    // channel has none) enters the code only.
    Agreement agree(const std::string& peerPublicKey, bool inviter, const std::string& binding = {}) const;

private:
    struct Key;
    std::unique_ptr<Key> key_;
    std::string publicKey_;
};

} // namespace app::sync
