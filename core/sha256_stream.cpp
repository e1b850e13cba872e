/*
 * Feeds pieces of text into one OpenSSL digest context and gives the hash as hex. The constructor
 * starts the digest, add extends it and finishHex closes it; a failure OpenSSL reports at any of
 * these steps becomes a StateError.
 */
#include "core/sha256_stream.h"

#include <openssl/evp.h>

#include "core/errors.h"
#include "core/text.h"

namespace core {

struct Sha256Stream::Context {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    // EVP_MD_CTX_free takes null, so this also holds when the allocation failed and the
    // constructor throws.
    ~Context() { EVP_MD_CTX_free(digest); }
};

Sha256Stream::Sha256Stream() : context_(std::make_unique<Context>()) {
    if (context_->digest == nullptr || EVP_DigestInit_ex(context_->digest, EVP_sha256(), nullptr) != 1) {
        throw StateError("SHA-256 failed.");
    }
}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::add(std::string_view piece) {
    if (piece.empty()) return;
    if (EVP_DigestUpdate(context_->digest, piece.data(), piece.size()) != 1) throw StateError("SHA-256 failed.");
}

std::string Sha256Stream::finishHex() {
    unsigned char digest[32];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->digest, digest, &length) != 1 || length != sizeof digest) {
        throw StateError("SHA-256 failed.");
    }
    return toHex(digest, sizeof digest);
}

} // namespace core
