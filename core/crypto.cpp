/*
 * Wraps OpenSSL's hashing, key derivation and AES-256-GCM, draws random bytes from the kernel, and
 * converts bytes to and from base64. Encryption and decryption share one table of provider
 * functions, loaded on first use, and give each message a context of its own. The functions ending
 * in Into write to memory the caller has sized, and the versions that return containers allocate
 * it and call them. Failures of hashing, randomness and encryption throw, while ciphertext or
 * base64 that does not check out comes back as false or nullopt.
 */
#include "core/crypto.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <openssl/core_dispatch.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <sys/random.h>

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

// Copies the half-open range from, to. It checks nothing, so callers must ensure from <= to <=
// bytes.size().
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

Bytes sha256(const std::uint8_t* data, std::size_t size) {
    // SHA-256 always yields 32 bytes, so the length reported in len is not needed.
    Bytes digest(32);
    unsigned int len = 0;
    if (EVP_Digest(data, size, digest.data(), &len, EVP_sha256(), nullptr) != 1) {
        throw StateError("SHA-256 failed.");
    }
    return digest;
}

// Hashes the bytes as they stand, with no trimming or case folding, so texts that differ in one
// character get unrelated fingerprints.
std::string wifiFingerprint(std::string_view text) {
    const Bytes digest = sha256(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return toHex(digest.data(), digest.size());
}

Bytes hmacSha256(const Bytes& key, const std::uint8_t* data, std::size_t size) {
    Bytes mac(32);
    unsigned int len = 0;
    // HMAC returns a null pointer on failure, unlike the EVP calls, which report success as 1.
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data, size, mac.data(), &len)) {
        throw StateError("HMAC-SHA256 failed.");
    }
    return mac;
}

// The output depends only on these four inputs, so whoever must derive the same key later has to
// keep the salt, iteration count and length.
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
    // Straight from the kernel: a process that needs one nonce (the local
    // backend) then never builds OpenSSL's generator, which costs far more
    // than the nonce itself.
    Bytes out(count);
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on from what has arrived. A count of zero never enters it.
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::getrandom(out.data() + done, count - done, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw StateError("The secure random source failed.");
        done += static_cast<std::size_t>(got);
    }
    return out;
}

// Uses 128 random bits. Uniqueness rests on chance alone, with no check against ids already given
// out.
std::string newRandomId() {
    const Bytes bytes = secureRandomBytes(16);
    return toHex(bytes.data(), bytes.size());
}

namespace {

// The full GCM tag length. Sealed data is laid out as the ciphertext followed by these 16 bytes.
constexpr int tagSize = 16;

// AES-256-GCM taken straight from OpenSSL's default provider, in a library
// context of its own. Through EVP, the first cipher of a process builds the
// name table of every algorithm first (milliseconds: most of the local
// backend's time, which seals one draft per process); the provider's own
// functions need only the provider. The output is the same cipher's.
struct GcmProvider {
    // Kept for the life of the process, like EVP's own tables.
    OSSL_LIB_CTX* library = nullptr;
    // The function pointers below are valid only while this provider stays loaded.
    OSSL_PROVIDER* provider = nullptr;
    // Belongs to the provider, so it is not freed separately.
    void* context = nullptr;
    OSSL_FUNC_cipher_newctx_fn* newctx = nullptr;
    OSSL_FUNC_cipher_freectx_fn* freectx = nullptr;
    OSSL_FUNC_cipher_encrypt_init_fn* encryptInit = nullptr;
    OSSL_FUNC_cipher_decrypt_init_fn* decryptInit = nullptr;
    OSSL_FUNC_cipher_update_fn* update = nullptr;
    OSSL_FUNC_cipher_final_fn* final = nullptr;
    OSSL_FUNC_cipher_get_ctx_params_fn* getParams = nullptr;
    OSSL_FUNC_cipher_set_ctx_params_fn* setParams = nullptr;
};

// The algorithm's first name in the provider's list "name:alias:oid".
bool namesAes256Gcm(const char* names) {
    constexpr std::string_view wanted = "AES-256-GCM";
    const std::string_view all(names);
    // Without a colon find returns npos and substr yields the whole text, so a name with no
    // aliases matches too.
    return all.substr(0, all.find(':')) == wanted;
}

// Finds AES-256-GCM in the provider's cipher list and collects its functions. It returns a
// complete table or throws, so GcmOperation can call through the pointers without null checks.
GcmProvider loadGcmProvider() {
    OSSL_LIB_CTX* library = OSSL_LIB_CTX_new();
    OSSL_PROVIDER* provider = library ? OSSL_PROVIDER_load(library, "default") : nullptr;
    GcmProvider gcm;
    gcm.library = library;
    gcm.provider = provider;
    int noCache = 0;
    const OSSL_ALGORITHM* algorithms =
        provider ? OSSL_PROVIDER_query_operation(provider, OSSL_OP_CIPHER, &noCache) : nullptr;
    // The algorithm list ends at an entry with a null name, and each function list at an id of 0.
    for (const OSSL_ALGORITHM* algorithm = algorithms; algorithm && algorithm->algorithm_names; ++algorithm) {
        if (!namesAes256Gcm(algorithm->algorithm_names)) continue;
        for (const OSSL_DISPATCH* function = algorithm->implementation; function->function_id != 0; ++function) {
            switch (function->function_id) {
            case OSSL_FUNC_CIPHER_NEWCTX: gcm.newctx = OSSL_FUNC_cipher_newctx(function); break;
            case OSSL_FUNC_CIPHER_FREECTX: gcm.freectx = OSSL_FUNC_cipher_freectx(function); break;
            case OSSL_FUNC_CIPHER_ENCRYPT_INIT: gcm.encryptInit = OSSL_FUNC_cipher_encrypt_init(function); break;
            case OSSL_FUNC_CIPHER_DECRYPT_INIT: gcm.decryptInit = OSSL_FUNC_cipher_decrypt_init(function); break;
            case OSSL_FUNC_CIPHER_UPDATE: gcm.update = OSSL_FUNC_cipher_update(function); break;
            case OSSL_FUNC_CIPHER_FINAL: gcm.final = OSSL_FUNC_cipher_final(function); break;
            case OSSL_FUNC_CIPHER_GET_CTX_PARAMS: gcm.getParams = OSSL_FUNC_cipher_get_ctx_params(function); break;
            case OSSL_FUNC_CIPHER_SET_CTX_PARAMS: gcm.setParams = OSSL_FUNC_cipher_set_ctx_params(function); break;
            default: break;
            }
        }
        break;
    }
    // Pairs with the query above. The loop has already copied the pointers it needs.
    if (algorithms) OSSL_PROVIDER_unquery_operation(provider, OSSL_OP_CIPHER, algorithms);
    gcm.context = provider ? OSSL_PROVIDER_get0_provider_ctx(provider) : nullptr;
    if (!gcm.context || !gcm.newctx || !gcm.freectx || !gcm.encryptInit || !gcm.decryptInit || !gcm.update ||
        !gcm.final || !gcm.getParams || !gcm.setParams) {
        // The provider is unloaded before the library context it was loaded into is freed.
        if (provider) OSSL_PROVIDER_unload(provider);
        OSSL_LIB_CTX_free(library);
        throw StateError("AES-GCM unavailable.");
    }
    return gcm;
}

const GcmProvider& gcmProvider() {
    // Initialised once, even if several threads arrive together. If loading throws, the static
    // stays uninitialised and the next call tries again.
    static const GcmProvider gcm = loadGcmProvider();
    return gcm;
}

// One encryption or decryption: the provider's context for it, freed after.
class GcmOperation {
public:
    GcmOperation() : gcm_(gcmProvider()), context_(gcm_.newctx(gcm_.context)) {
        if (!context_) throw StateError("AES-GCM unavailable.");
    }
    ~GcmOperation() { gcm_.freectx(context_); }
    // A copy would hold the same context and free it twice.
    GcmOperation(const GcmOperation&) = delete;
    GcmOperation& operator=(const GcmOperation&) = delete;

    // Must come first. Encryption then runs associate, pass, finish and tag; decryption runs
    // associate, pass, expectTag and finish.
    bool start(bool encrypt, const Bytes& key, ByteView nonce) {
        const auto init = encrypt ? gcm_.encryptInit : gcm_.decryptInit;
        return init(context_, key.data(), key.size(), nonce.data(), nonce.size(), nullptr) == 1;
    }
    // GCM takes associated data ahead of the text, so this has to run before pass(). Empty data
    // counts as success without a call.
    bool associate(ByteView data) {
        // No output: the bytes are authenticated, not enciphered.
        std::size_t done = 0;
        return data.empty() || gcm_.update(context_, nullptr, &done, data.size(), data.data(), data.size()) == 1;
    }
    bool pass(ByteView in, std::uint8_t* out) {
        std::size_t done = 0;
        // GCM enciphers like a stream, with no padding, so the output must be exactly as long as
        // the input.
        return in.empty() || (gcm_.update(context_, out, &done, in.size(), in.data(), in.size()) == 1 &&
                              done == in.size());
    }
    // Produces no bytes in GCM. When encrypting it completes the tag, and when decrypting it
    // compares the tag and fails on a mismatch.
    bool finish() {
        std::uint8_t none[1];
        std::size_t done = 0;
        return gcm_.final(context_, none, &done, 0) == 1;
    }
    // The tag exists only after finish().
    bool tag(std::uint8_t* out) {
        OSSL_PARAM params[] = {OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TAG, out, tagSize),
                               OSSL_PARAM_construct_end()};
        return gcm_.getParams(context_, params) == 1;
    }
    bool expectTag(const std::uint8_t* tag) {
        // The parameter constructor takes a pointer to non-const data, so the tag is copied
        // instead of casting const away.
        std::uint8_t copy[tagSize];
        std::memcpy(copy, tag, tagSize);
        OSSL_PARAM params[] = {OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TAG, copy, tagSize),
                               OSSL_PARAM_construct_end()};
        return gcm_.setParams(context_, params) == 1;
    }

private:
    // Declared before context_, because members are initialised in this order and context_ is
    // created through gcm_.
    const GcmProvider& gcm_;
    void* context_;
};

} // namespace

// The buffer at out must hold plaintext.size() + 16 bytes. A nonce must not be used twice with the
// same key, since GCM then loses both secrecy and authenticity.
void aes256GcmEncryptInto(const Bytes& key, ByteView nonce, ByteView plaintext, ByteView associatedData,
                          std::uint8_t* out) {
    if (key.size() != 32 || nonce.empty()) {
        throw ArgumentError("AES-256-GCM needs a 32-byte key and a nonce.");
    }
    GcmOperation gcm;
    // The steps run left to right and stop at the first failure. The tag goes directly behind the
    // ciphertext, where decryption looks for it.
    if (!gcm.start(true, key, nonce) || !gcm.associate(associatedData) || !gcm.pass(plaintext, out) ||
        !gcm.finish() || !gcm.tag(out + plaintext.size())) {
        throw StateError("AES-GCM encryption failed.");
    }
}

Bytes aes256GcmEncrypt(const Bytes& key, const Bytes& nonce, const Bytes& plaintext,
                       const Bytes& associatedData) {
    // Five bytes of plaintext give 21 bytes, the last 16 of them the tag.
    Bytes out(plaintext.size() + tagSize);
    aes256GcmEncryptInto(key, nonce, plaintext, associatedData, out.data());
    return out;
}

// Returns false alike for a wrong key size, short input and a tag that does not match. The
// plaintext reaches out before the tag is checked, so callers must discard the buffer on false.
bool aes256GcmDecryptInto(const Bytes& key, ByteView nonce, ByteView ciphertextAndTag, ByteView associatedData,
                          std::uint8_t* out) {
    if (key.size() != 32 || nonce.empty() || ciphertextAndTag.size() < tagSize) {
        return false;
    }
    const std::size_t cipherSize = ciphertextAndTag.size() - tagSize;
    GcmOperation gcm;
    // The expected tag has to be set before finish(), which makes the comparison.
    return gcm.start(false, key, nonce) && gcm.associate(associatedData) &&
           gcm.pass(ciphertextAndTag.first(cipherSize), out) && gcm.expectTag(ciphertextAndTag.data() + cipherSize) &&
           gcm.finish();
}

std::optional<Bytes> aes256GcmDecrypt(const Bytes& key, const Bytes& nonce, const Bytes& ciphertextAndTag,
                                      const Bytes& associatedData) {
    // Keeps the subtraction below from wrapping to a huge size.
    if (ciphertextAndTag.size() < tagSize) {
        return std::nullopt;
    }
    Bytes out(ciphertextAndTag.size() - tagSize);
    // The local buffer is dropped on failure, so unverified plaintext never reaches the caller.
    if (!aes256GcmDecryptInto(key, nonce, ciphertextAndTag, associatedData, out.data())) {
        return std::nullopt;
    }
    return out;
}

bool constantTimeEquals(const Bytes& a, const Bytes& b) noexcept {
    // CRYPTO_memcmp takes the same time wherever the bytes differ. Only the lengths are compared
    // with an early exit.
    return a.size() == b.size() && (a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0);
}

// Writes four characters for every started group of three bytes, with no terminator, and returns
// the position after the last one.
char* writeBase64(char* at, ByteView bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Each byte widened unsigned first: shifted as an int it would be signed.
    const auto widened = [&](std::size_t k) { return static_cast<std::uint32_t>(bytes[k]); };
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Packs three bytes into 24 bits and cuts them into four 6-bit indexes: "Man" gives 19,
        // 22, 5 and 46, hence "TWFu".
        const std::uint32_t v = (widened(i) << 16) | (widened(i + 1) << 8) | widened(i + 2);
        at[0] = alphabet[(v >> 18) & 63];
        at[1] = alphabet[(v >> 12) & 63];
        at[2] = alphabet[(v >> 6) & 63];
        at[3] = alphabet[v & 63];
        at += 4;
    }
    // One byte left over fills two characters, so "M" becomes "TQ==".
    if (i + 1 == bytes.size()) {
        const std::uint32_t v = widened(i) << 16;
        at[0] = alphabet[(v >> 18) & 63];
        at[1] = alphabet[(v >> 12) & 63];
        at[2] = '=';
        at[3] = '=';
        at += 4;
    } else if (i + 2 == bytes.size()) {
        const std::uint32_t v = (widened(i) << 16) | (widened(i + 1) << 8);
        at[0] = alphabet[(v >> 18) & 63];
        at[1] = alphabet[(v >> 12) & 63];
        at[2] = alphabet[(v >> 6) & 63];
        at[3] = '=';
        at += 4;
    }
    return at;
}

void appendBase64(std::string& out, ByteView bytes) {
    // Grown once and written in place: a protected draft is hundreds of KB.
    const std::size_t from = out.size();
    out.resize(from + base64Size(bytes.size()));
    // data() is read after the resize, which may have moved the string.
    writeBase64(out.data() + from, bytes);
}

std::string base64Encode(const Bytes& bytes) {
    std::string out;
    appendBase64(out, bytes);
    return out;
}

// Needs room for text.size() / 4 * 3 bytes at out and returns how many were written. Whitespace
// and missing padding are refused, and empty text decodes to zero bytes. On nullopt, earlier
// groups may already have been written.
std::optional<std::size_t> base64DecodeInto(std::string_view text, std::uint8_t* out) {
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
    std::uint8_t* at = out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::uint32_t v[4];
        int pad = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding counts only in the last two places of the final group. Anywhere else "="
            // reaches value() and is rejected, as in "A===".
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0) {
                return std::nullopt; // data after padding
            }
            const int digit = value(c);
            if (digit < 0) {
                return std::nullopt;
            }
            v[k] = static_cast<std::uint32_t>(digit);
        }
        const std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        *at++ = static_cast<std::uint8_t>(n >> 16);
        // Each "=" stands for one absent byte: "TWE=" writes two bytes and "TQ==" one.
        if (pad < 2) *at++ = static_cast<std::uint8_t>(n >> 8);
        if (pad < 1) *at++ = static_cast<std::uint8_t>(n);
    }
    return static_cast<std::size_t>(at - out);
}

std::optional<Bytes> base64Decode(std::string_view text) {
    // An upper bound that ignores padding, cut to the real size after decoding.
    Bytes out(text.size() / 4 * 3);
    const std::optional<std::size_t> size = base64DecodeInto(text, out.data());
    if (!size) return std::nullopt;
    out.resize(*size);
    return out;
}

} // namespace core
