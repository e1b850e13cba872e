#include "core/crypto.h"

#include <cstring>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "core/errors.h"
#include "core/text.h"

namespace core {

Bytes toBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string toString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

void append(Bytes& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void append(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

Bytes sha256(const std::uint8_t* data, std::size_t size) {
    Bytes digest(32);
    unsigned int len = 0;
    if (EVP_Digest(data, size, digest.data(), &len, EVP_sha256(), nullptr) != 1) {
        throw StateError("SHA-256 failed.");
    }
    return digest;
}

std::string wifiFingerprint(std::string_view text) {
    const Bytes digest = sha256(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return toHex(digest.data(), digest.size());
}

Bytes hmacSha256(const Bytes& key, const std::uint8_t* data, std::size_t size) {
    Bytes mac(32);
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data, size, mac.data(), &len)) {
        throw StateError("HMAC-SHA256 failed.");
    }
    return mac;
}

Bytes pbkdf2HmacSha256(std::string_view password, const Bytes& salt, int iterations, std::size_t length) {
    Bytes out(length);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(length), out.data()) != 1) {
        throw StateError("PBKDF2 failed.");
    }
    return out;
}

Bytes secureRandomBytes(std::size_t count) {
    Bytes out(count);
    if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) {
        throw StateError("The secure random source failed.");
    }
    return out;
}

std::string newRandomId() {
    const Bytes bytes = secureRandomBytes(16);
    return toHex(bytes.data(), bytes.size());
}

namespace {
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)>;

CipherCtx newCtx() {
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx) {
        throw StateError("AES-GCM unavailable.");
    }
    return ctx;
}
constexpr int tagSize = 16;
} // namespace

void aes256GcmEncryptInto(const Bytes& key, ByteView nonce, ByteView plaintext, ByteView associatedData,
                          std::uint8_t* out) {
    if (key.size() != 32 || nonce.empty()) {
        throw ArgumentError("AES-256-GCM needs a 32-byte key and a nonce.");
    }
    CipherCtx ctx = newCtx();
    int len = 0;
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) == 1;
    if (ok && !associatedData.empty()) {
        ok = EVP_EncryptUpdate(ctx.get(), nullptr, &len, associatedData.data(),
                               static_cast<int>(associatedData.size())) == 1;
    }
    int written = 0;
    if (ok && !plaintext.empty()) {
        ok = EVP_EncryptUpdate(ctx.get(), out, &len, plaintext.data(), static_cast<int>(plaintext.size())) == 1;
        written = len;
    }
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), out + written, &len) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, out + plaintext.size()) == 1;
    if (!ok) {
        throw StateError("AES-GCM encryption failed.");
    }
}

Bytes aes256GcmEncrypt(const Bytes& key, const Bytes& nonce, const Bytes& plaintext,
                       const Bytes& associatedData) {
    Bytes out(plaintext.size() + tagSize);
    aes256GcmEncryptInto(key, nonce, plaintext, associatedData, out.data());
    return out;
}

bool aes256GcmDecryptInto(const Bytes& key, ByteView nonce, ByteView ciphertextAndTag, ByteView associatedData,
                          std::uint8_t* out) {
    if (key.size() != 32 || nonce.empty() || ciphertextAndTag.size() < tagSize) {
        return false;
    }
    const std::size_t cipherSize = ciphertextAndTag.size() - tagSize;
    CipherCtx ctx = newCtx();
    int len = 0;
    std::uint8_t tag[tagSize];
    std::memcpy(tag, ciphertextAndTag.data() + cipherSize, tagSize);
    bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) == 1;
    if (ok && !associatedData.empty()) {
        ok = EVP_DecryptUpdate(ctx.get(), nullptr, &len, associatedData.data(),
                               static_cast<int>(associatedData.size())) == 1;
    }
    if (ok && cipherSize > 0) {
        ok = EVP_DecryptUpdate(ctx.get(), out, &len, ciphertextAndTag.data(), static_cast<int>(cipherSize)) == 1;
    }
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag) == 1;
    int finalLen = 0;
    std::uint8_t none[1];
    return ok && EVP_DecryptFinal_ex(ctx.get(), cipherSize > 0 ? out + len : none, &finalLen) == 1;
}

std::optional<Bytes> aes256GcmDecrypt(const Bytes& key, const Bytes& nonce, const Bytes& ciphertextAndTag,
                                      const Bytes& associatedData) {
    if (ciphertextAndTag.size() < tagSize) {
        return std::nullopt;
    }
    Bytes out(ciphertextAndTag.size() - tagSize);
    if (!aes256GcmDecryptInto(key, nonce, ciphertextAndTag, associatedData, out.data())) {
        return std::nullopt;
    }
    return out;
}

bool constantTimeEquals(const Bytes& a, const Bytes& b) noexcept {
    return a.size() == b.size() && (a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0);
}

void appendBase64(std::string& out, ByteView bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Grown once and written in place: a protected draft is hundreds of KB.
    const std::size_t from = out.size();
    out.resize(from + (bytes.size() + 2) / 3 * 4, '=');
    char* at = out.data() + from;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        at[0] = alphabet[(v >> 18) & 63];
        at[1] = alphabet[(v >> 12) & 63];
        at[2] = alphabet[(v >> 6) & 63];
        at[3] = alphabet[v & 63];
        at += 4;
    }
    if (i + 1 == bytes.size()) {
        const std::uint32_t v = bytes[i] << 16;
        at[0] = alphabet[(v >> 18) & 63];
        at[1] = alphabet[(v >> 12) & 63];
    } else if (i + 2 == bytes.size()) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        at[0] = alphabet[(v >> 18) & 63];
        at[1] = alphabet[(v >> 12) & 63];
        at[2] = alphabet[(v >> 6) & 63];
    }
}

std::string base64Encode(const Bytes& bytes) {
    std::string out;
    appendBase64(out, bytes);
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0) {
                return std::nullopt; // data after padding
            }
            v[k] = value(c);
            if (v[k] < 0) {
                return std::nullopt;
            }
        }
        const std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
    }
    return out;
}

} // namespace core
