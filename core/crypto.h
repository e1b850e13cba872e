#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

using Bytes = std::vector<std::uint8_t>;
// Bytes read in place: a text's bytes or part of a buffer, without a copy.
using ByteView = std::span<const std::uint8_t>;

inline ByteView asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Bytes toBytes(std::string_view text);
std::string toString(const Bytes& bytes);

// Byte-layout helpers of the file formats.
void append(Bytes& out, const Bytes& bytes);
void append(Bytes& out, std::string_view text);
// The bytes from `from` up to (not including) `to`.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to);

// SHA-256 of the bytes of the text as 64 lowercase hex digits: the common hash
// of the books (record versions, contact ids, file contents).
std::string wifiFingerprint(std::string_view text);
Bytes sha256(const std::uint8_t* data, std::size_t size);
inline Bytes sha256(const Bytes& data) { return sha256(data.data(), data.size()); }

Bytes hmacSha256(const Bytes& key, const std::uint8_t* data, std::size_t size);
Bytes pbkdf2HmacSha256(std::string_view password, const Bytes& salt, int iterations, std::size_t length);

// Cryptographically secure random bytes from the kernel (getrandom).
Bytes secureRandomBytes(std::size_t count);
// 16 secure random bytes as 32 lowercase hex digits: record ids, temporary
// file names, generation folders.
std::string newRandomId();

// AES-256-GCM. encrypt returns ciphertext followed by the 16-byte tag;
// decrypt takes the same layout and returns nullopt when the tag does not
// verify (wrong key, altered bytes).
Bytes aes256GcmEncrypt(const Bytes& key, const Bytes& nonce, const Bytes& plaintext,
                       const Bytes& associatedData = {});
std::optional<Bytes> aes256GcmDecrypt(const Bytes& key, const Bytes& nonce,
                                      const Bytes& ciphertextAndTag, const Bytes& associatedData = {});
// The same, written into the caller's buffer: `out` takes plaintext.size() + 16
// bytes when encrypting and ciphertextAndTag.size() - 16 when decrypting
// (false when the tag does not verify; `out` then holds nothing to use).
// Large drafts go through these so that no intermediate copy is made.
void aes256GcmEncryptInto(const Bytes& key, ByteView nonce, ByteView plaintext, ByteView associatedData,
                          std::uint8_t* out);
bool aes256GcmDecryptInto(const Bytes& key, ByteView nonce, ByteView ciphertextAndTag, ByteView associatedData,
                          std::uint8_t* out);
inline constexpr std::size_t aesGcmTagSize = 16;

// Constant-time comparison.
bool constantTimeEquals(const Bytes& a, const Bytes& b) noexcept;

std::string base64Encode(const Bytes& bytes);
// The length of the bytes' Base64, padding included.
constexpr std::size_t base64Size(std::size_t bytes) { return (bytes + 2) / 3 * 4; }
// Appends the bytes' Base64 to `out` (grown once, written in place).
void appendBase64(std::string& out, ByteView bytes);
// Writes it at `at`, which has room for base64Size(bytes.size()); answers
// the end of what was written.
char* writeBase64(char* at, ByteView bytes);
// Standard alphabet with padding; nullopt on malformed input.
std::optional<Bytes> base64Decode(std::string_view text);
// The same decoded into `out`, which has room for text.size() / 4 * 3
// bytes; answers how many were written.
std::optional<std::size_t> base64DecodeInto(std::string_view text, std::uint8_t* out);

} // namespace core
