#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/civil_time.h"
#include "core/crypto.h"

namespace app {

// A record set: record file name -> the file's complete text, in the order in
// which the data folder listed them. What a backup holds and a restore installs.
using RecordSet = std::vector<std::pair<std::string, std::string>>;

// One whole-ledger backup file, plain (with a SHA-256 digest) or protected by a
// password (PBKDF2-HMAC-SHA256 and AES-256-GCM). Every function here is pure
// and keeps no state, so encoding and decoding may run on any worker thread.
class BackupArchive {
public:
    static constexpr std::string_view plainMagic = "QUORRELANTIVA-BACKUP-PLAIN-1";
    static constexpr std::string_view protectedMagic = "QUORRELANTIVA-BACKUP-1";
    static constexpr std::size_t maxFileBytes = 67'108'864;
    static constexpr std::size_t saltBytes = 16;
    static constexpr std::size_t nonceBytes = 12;
    static constexpr std::size_t tagBytes = 16;
    static constexpr std::size_t keyBytes = 32;
    static constexpr int keyIterations = 600'000;

    BackupArchive(core::DateTime date, RecordSet records);

    const core::DateTime& date() const noexcept { return date_; }
    const RecordSet& records() const noexcept { return records_; }

    // The backup file. An empty password gives the plain form, any other the
    // protected form with a fresh random salt and nonce. The records are
    // checked first: a record that validation refuses fails the backup with
    // that record's message. Throws FormatException "O backup ultrapassa 64 MB.".
    core::Bytes encrypt(std::string_view password) const;
    // The protected form with the given salt (16 bytes) and nonce (12 bytes).
    core::Bytes encrypt(std::string_view password, const core::Bytes& salt,
                        const core::Bytes& nonce) const;

    // Reads a backup file; the password is ignored for a plain file. Refusals
    // are FormatExceptions with translated messages; malformed payloads fail
    // with the JSON and date parsers' own errors or TypeError.
    static BackupArchive decrypt(const core::Bytes& file, std::string_view password);

    // false for the plain magic, true for the protected one (plain tested
    // first); otherwise FormatException "Formato ou versão do backup não reconhecidos.".
    static bool requiresPassword(const core::Bytes& file);

    // --- Shared with the fiscal password envelope and fiscal draft backup ---

    // The bytes are at least as long as the magic and begin with it.
    static bool hasHeader(const core::Bytes& bytes, std::string_view magic) noexcept;
    // PBKDF2-HMAC-SHA256 of the password's UTF-8 bytes and the salt, 32 bytes.
    static core::Bytes deriveKey(std::string_view password, const core::Bytes& salt,
                                 int iterations = keyIterations);
    // AES-256-GCM with a key derived from the password: ciphertext followed by
    // the 16-byte tag.
    static core::Bytes sealBytes(std::string_view password, const core::Bytes& salt,
                                 const core::Bytes& nonce, const core::Bytes& plaintext,
                                 const core::Bytes& associatedData,
                                 int iterations = keyIterations);
    // The plaintext, or nullopt when the tag does not verify (wrong password,
    // altered bytes or associated data).
    static std::optional<core::Bytes> openBytes(std::string_view password, const core::Bytes& salt,
                                                const core::Bytes& nonce,
                                                const core::Bytes& ciphertextAndTag,
                                                const core::Bytes& associatedData,
                                                int iterations = keyIterations);
    // count bytes from the operating system's secure random source.
    static core::Bytes randomBytes(std::size_t count);

    // Decoding with another key-derivation cost; only for exercising the
    // decoder quickly (the file format always uses keyIterations).
    static BackupArchive decryptWithIterations(const core::Bytes& file, std::string_view password,
                                               int iterations);

private:
    core::DateTime date_;
    RecordSet records_;
};

} // namespace app
