#include "app/store/backup_archive.h"

#include <algorithm>

#include "app/shell/app_language.h"
#include "app/store/ledger.h"
#include "core/errors.h"
#include "core/json.h"

namespace app {

namespace {

constexpr std::size_t plainHeaderBytes = BackupArchive::plainMagic.size() + 32;                // 60
constexpr std::size_t protectedHeaderBytes = BackupArchive::protectedMagic.size() +
                                             BackupArchive::saltBytes +
                                             BackupArchive::nonceBytes;                        // 50

[[noreturn]] void refuse(std::string_view portuguese) {
    throw core::FormatException(tr(portuguese));
}

[[noreturn]] void refuseUnknownFormat() {
    refuse("Formato ou versão do backup não reconhecidos.");
}

void append(core::Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

void append(core::Bytes& out, const core::Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

core::Bytes slice(const core::Bytes& bytes, std::size_t from, std::size_t to) {
    return core::Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                       bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

std::string payloadText(const core::DateTime& date, const RecordSet& records) {
    core::Json recordMap = core::Json::object();
    for (const auto& [name, text] : records) {
        recordMap[name] = text;
    }
    core::Json payload = core::Json::object();
    payload["date"] = date.toUtc().toIso8601String();
    payload["records"] = std::move(recordMap);
    return core::compactJson(payload);
}

core::Bytes encode(const core::DateTime& date, const RecordSet& records, std::string_view password,
                   const core::Bytes* salt, const core::Bytes* nonce) {
    Ledger::verifyBackupRecords(records);
    const core::Bytes payload = core::toBytes(payloadText(date, records));
    core::Bytes file;
    if (password.empty()) {
        if (plainHeaderBytes + payload.size() > BackupArchive::maxFileBytes) {
            refuse("O backup ultrapassa 64 MB.");
        }
        file.reserve(plainHeaderBytes + payload.size());
        append(file, BackupArchive::plainMagic);
        append(file, core::sha256(payload));
        append(file, payload);
        return file;
    }
    const core::Bytes freshSalt = salt ? *salt : BackupArchive::randomBytes(BackupArchive::saltBytes);
    const core::Bytes freshNonce = nonce ? *nonce : BackupArchive::randomBytes(BackupArchive::nonceBytes);
    if (freshSalt.size() != BackupArchive::saltBytes || freshNonce.size() != BackupArchive::nonceBytes) {
        throw core::ArgumentError("Salt must be 16 bytes and nonce 12 bytes.");
    }
    if (payload.size() + protectedHeaderBytes + BackupArchive::tagBytes > BackupArchive::maxFileBytes) {
        refuse("O backup ultrapassa 64 MB.");
    }
    file.reserve(protectedHeaderBytes + payload.size() + BackupArchive::tagBytes);
    append(file, BackupArchive::protectedMagic);
    append(file, freshSalt);
    append(file, freshNonce);
    const core::Bytes header = file;
    append(file, BackupArchive::sealBytes(password, freshSalt, freshNonce, payload, header));
    return file;
}

core::Bytes protectedPayload(const core::Bytes& file, std::string_view password, int iterations) {
    if (file.size() < protectedHeaderBytes + BackupArchive::tagBytes + 1 ||
        !BackupArchive::hasHeader(file, BackupArchive::protectedMagic)) {
        refuseUnknownFormat();
    }
    const std::size_t saltAt = BackupArchive::protectedMagic.size();
    const std::size_t nonceAt = saltAt + BackupArchive::saltBytes;
    const core::Bytes salt = slice(file, saltAt, nonceAt);
    const core::Bytes nonce = slice(file, nonceAt, protectedHeaderBytes);
    const core::Bytes header = slice(file, 0, protectedHeaderBytes);
    auto payload = BackupArchive::openBytes(password, salt, nonce,
                                            slice(file, protectedHeaderBytes, file.size()), header,
                                            iterations);
    if (!payload) {
        refuse("A senha está incorreta ou o arquivo foi alterado.");
    }
    return std::move(*payload);
}

core::Bytes plainPayload(const core::Bytes& file) {
    if (file.size() < plainHeaderBytes + 1) {
        refuse("Arquivo de backup incompleto.");
    }
    const std::size_t digestAt = BackupArchive::plainMagic.size();
    core::Bytes payload = slice(file, plainHeaderBytes, file.size());
    if (!core::constantTimeEquals(core::sha256(payload), slice(file, digestAt, plainHeaderBytes))) {
        refuse("O arquivo de backup está incompleto ou foi alterado.");
    }
    return payload;
}

BackupArchive decode(const core::Bytes& file, std::string_view password, int iterations) {
    if (file.size() > BackupArchive::maxFileBytes) {
        refuse("O backup ultrapassa 64 MB.");
    }
    const core::Bytes payload = BackupArchive::requiresPassword(file)
                                    ? protectedPayload(file, password, iterations)
                                    : plainPayload(file);
    const core::Json decoded = core::parseObject(
        std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));

    const core::Json* recordMap = core::find(decoded, "records");
    if (!recordMap || !recordMap->is_object()) {
        throw core::TypeError("The backup's \"records\" is not an object.");
    }
    RecordSet records;
    records.reserve(recordMap->size());
    for (const auto& [name, text] : recordMap->items()) {
        if (!text.is_string()) {
            throw core::TypeError("A record of the backup is not text.");
        }
        records.emplace_back(name, text.get<std::string>());
    }
    Ledger::verifyBackupRecords(records);

    const core::Json* date = core::find(decoded, "date");
    if (!date || !date->is_string()) {
        throw core::TypeError("The backup's \"date\" is not text.");
    }
    return BackupArchive(core::DateTime::parse(date->get<std::string>()), std::move(records));
}

} // namespace

BackupArchive::BackupArchive(core::DateTime date, RecordSet records)
    : date_(date), records_(std::move(records)) {}

core::Bytes BackupArchive::encrypt(std::string_view password) const {
    return encode(date_, records_, password, nullptr, nullptr);
}

core::Bytes BackupArchive::encrypt(std::string_view password, const core::Bytes& salt,
                                   const core::Bytes& nonce) const {
    return encode(date_, records_, password, &salt, &nonce);
}

BackupArchive BackupArchive::decrypt(const core::Bytes& file, std::string_view password) {
    return decryptWithIterations(file, password, keyIterations);
}

BackupArchive BackupArchive::decryptWithIterations(const core::Bytes& file, std::string_view password,
                                                   int iterations) {
    try {
        return decode(file, password, iterations);
    } catch (const core::Json::exception& e) {
        // The JSON library reports some malformed numbers (an exponent out of
        // range) outside its parse errors; they are the same damaged text.
        throw core::FormatException(e.what());
    }
}

bool BackupArchive::requiresPassword(const core::Bytes& file) {
    if (hasHeader(file, plainMagic)) {
        return false;
    }
    if (hasHeader(file, protectedMagic)) {
        return true;
    }
    refuseUnknownFormat();
}

bool BackupArchive::hasHeader(const core::Bytes& bytes, std::string_view magic) noexcept {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin(),
                                                      [](char m, std::uint8_t b) {
                                                          return static_cast<std::uint8_t>(m) == b;
                                                      });
}

core::Bytes BackupArchive::deriveKey(std::string_view password, const core::Bytes& salt, int iterations) {
    return core::pbkdf2HmacSha256(password, salt, iterations, keyBytes);
}

core::Bytes BackupArchive::sealBytes(std::string_view password, const core::Bytes& salt,
                                     const core::Bytes& nonce, const core::Bytes& plaintext,
                                     const core::Bytes& associatedData, int iterations) {
    return core::aes256GcmEncrypt(deriveKey(password, salt, iterations), nonce, plaintext,
                                  associatedData);
}

std::optional<core::Bytes> BackupArchive::openBytes(std::string_view password, const core::Bytes& salt,
                                                    const core::Bytes& nonce,
                                                    const core::Bytes& ciphertextAndTag,
                                                    const core::Bytes& associatedData, int iterations) {
    if (ciphertextAndTag.size() < tagBytes) {
        return std::nullopt;
    }
    return core::aes256GcmDecrypt(deriveKey(password, salt, iterations), nonce, ciphertextAndTag,
                                  associatedData);
}

core::Bytes BackupArchive::randomBytes(std::size_t count) {
    return core::secureRandomBytes(count);
}

} // namespace app
