/*
 * Packs a dated set of record files into one backup file and reads it back. The records become a
 * single JSON payload, stored either behind a SHA-256 digest or, with a password, encrypted with
 * AES-GCM under a derived key. On reading, the leading magic selects the path, and the digest or
 * tag must match before the JSON is parsed. PayloadReader then collects the records and notes
 * wrong shapes, which decode turns into errors. Both directions apply the same size limit and run
 * verifyRecordFiles.
 */
#include "app/store/backup_archive.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/ledger.h"
#include "app/store/record_file_refusal.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"

namespace app {

namespace {

// A 28-byte magic and the 32-byte SHA-256 digest, so the payload starts at byte 60.
constexpr std::size_t plainHeaderBytes = BackupArchive::plainMagic.size() + 32;                // 60
// The magic fills bytes 0 to 21, the salt 22 to 37 and the nonce 38 to 49; the ciphertext with its
// tag follows. Writing and reading both depend on this order.
constexpr std::size_t protectedHeaderBytes = BackupArchive::protectedMagic.size() +
                                             BackupArchive::saltBytes +
                                             BackupArchive::nonceBytes;                        // 50

[[noreturn]] void refuseBackupArchive(std::string_view portuguese) {
    throw Refusal(portuguese);
}

[[noreturn]] void refuseUnknownFormat() {
    refuseBackupArchive("Formato ou versão do backup não reconhecidos.");
}

using core::append;
using core::slice;

// The payload written as text, record by record: an ordered JSON object would
// look each name up among all before it.
std::string payloadText(const core::DateTime& date, const RecordSet& records) {
    // Maps each name to its last position. The keys are views into `records`, which must stay
    // unchanged while the map is in use. For a=1, b=2, a=3 the text holds a=3 and then b=2.
    std::unordered_map<std::string_view, std::size_t> last;
    last.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) last[records[i].first] = i;
    std::string text = "{\"date\":" + core::compactJson(date.toUtc().toIso8601String()) + ",\"records\":{";
    bool first = true;
    std::unordered_set<std::string_view> written;
    for (const auto& [name, content] : records) {
        // A repeated name keeps its first place and its last content, as a map would.
        if (!written.insert(name).second) continue;
        if (!first) text += ',';
        first = false;
        text += core::compactJson(name);
        text += ':';
        text += core::compactJson(records[last[name]].second);
    }
    text += "}}";
    return text;
}

// Reads the decoded payload straight into a record set, in file order.
class PayloadReader : public nlohmann::json_sax<core::Json> {
public:
    RecordSet records;
    std::optional<std::string> date;
    // These flags only note a wrong shape and let parsing go on, so decode can report a syntax
    // error later in the text ahead of a wrong type.
    bool recordsIsObject = false;
    bool recordNotText = false;
    bool dateNotText = false;
    bool topIsObject = false;
    std::optional<std::string> parseError;

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return scalar(); }
    bool number_unsigned(number_unsigned_t) override { return scalar(); }
    bool number_float(number_float_t, const string_t&) override { return scalar(); }
    bool binary(binary_t&) override { return scalar(); }
    bool string(string_t& value) override {
        // Only texts directly inside "records" are records; deeper ones belong to a value already
        // marked as not text. A repeated name replaces the content at its first position, matching
        // payloadText.
        if (depth_ == 2 && inRecords_) {
            const auto found = index_.find(key_);
            if (found != index_.end()) {
                records[found->second].second = std::move(value);
            } else {
                index_.emplace(key_, records.size());
                records.emplace_back(key_, std::move(value));
            }
        } else if (depth_ == 1 && topKey_ == "date") {
            date = std::move(value);
        }
        return true;
    }
    bool start_object(std::size_t) override {
        enter();
        if (depth_ == 1) topIsObject = true;
        // Depth 2 is reached under any top-level key, so the key decides whether this object holds
        // the records.
        if (depth_ == 2 && topKey_ == "records") {
            inRecords_ = true;
            recordsIsObject = true;
        }
        return true;
    }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override {
        enter();
        return true;
    }
    bool end_array() override { return leave(); }
    bool key(string_t& value) override {
        if (depth_ == 1) {
            topKey_ = value;
            // A repeated "records" key starts again from nothing, so the last one counts. The
            // index is cleared with the list because it stores positions in it.
            if (topKey_ == "records") {
                recordsIsObject = false;
                records.clear();
                index_.clear();
            }
        }
        if (depth_ == 2 && inRecords_) key_ = value;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        parseError = error.what();
        // Returning false stops the parser; decode throws from the saved message.
        return false;
    }

private:
    // A value that is not text where a record or the date must be.
    bool scalar() {
        if (depth_ == 2 && inRecords_) recordNotText = true;
        if (depth_ == 1 && topKey_ == "date") dateNotText = true;
        if (depth_ == 1 && topKey_ == "records") recordsIsObject = false;
        return true;
    }
    void enter() {
        // The tests come before the depth grows, because they concern the place where the
        // container stands. In {"records":{"a":[1]}} the array opens at depth 2 and marks a record
        // that is not text; the 1 inside it is at depth 3 and is ignored.
        if (depth_ == 2 && inRecords_) recordNotText = true;
        if (depth_ == 1 && topKey_ == "date") dateNotText = true;
        ++depth_;
    }
    bool leave() {
        // Only closing a depth 2 container ends the records. One nested inside a record closes
        // from depth 3 and leaves the state as it was.
        if (depth_ == 2) inRecords_ = false;
        --depth_;
        return true;
    }
    // 0 outside the text's top value, 1 inside it, 2 inside a container such as "records".
    int depth_ = 0;
    bool inRecords_ = false;
    std::string topKey_;
    std::string key_;
    std::unordered_map<std::string, std::size_t> index_;
};

// An empty password selects the plain form, and salt and nonce are then ignored. In the protected
// form a null salt or nonce is replaced by fresh random bytes. A caller that passes its own must
// not reuse a nonce with the same password and salt, since AES-GCM loses its protection when a key
// and nonce repeat.
core::Bytes encode(const core::DateTime& date, const RecordSet& records, std::string_view password,
                   const core::Bytes* salt, const core::Bytes* nonce) {
    // Runs the same check as decode, so a set that could not be restored is refused before a
    // backup is made of it.
    verifyRecordFiles(records);
    const core::Bytes payload = core::toBytes(payloadText(date, records));
    core::Bytes file;
    if (password.empty()) {
        if (plainHeaderBytes + payload.size() > BackupArchive::maxFileBytes) {
            refuseBackupArchive("O backup ultrapassa 64 MB.");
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
    // Comes before sealing, so an oversized backup costs no key derivation. The tag counts towards
    // the limit, as decode measures the whole file.
    if (payload.size() + protectedHeaderBytes + BackupArchive::tagBytes > BackupArchive::maxFileBytes) {
        refuseBackupArchive("O backup ultrapassa 64 MB.");
    }
    file.reserve(protectedHeaderBytes + payload.size() + BackupArchive::tagBytes);
    append(file, BackupArchive::protectedMagic);
    append(file, freshSalt);
    append(file, freshNonce);
    // Copied while the file holds exactly magic, salt and nonce. It goes in as associated data, so
    // the tag also covers these unencrypted bytes; protectedPayload must pass the same bytes back.
    const core::Bytes header = file;
    append(file, BackupArchive::sealBytes(password, freshSalt, freshNonce, payload, header));
    return file;
}

core::Bytes protectedPayload(const core::Bytes& file, std::string_view password, int iterations) {
    // The extra 1 demands at least one byte of ciphertext, which also keeps the slices below
    // within the file.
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
    // A wrong password and changed bytes both fail the tag check and cannot be told apart, hence
    // one message for the two.
    if (!payload) {
        refuseBackupArchive("A senha está incorreta ou o arquivo foi alterado.");
    }
    return std::move(*payload);
}

core::Bytes plainPayload(const core::Bytes& file) {
    if (file.size() < plainHeaderBytes + 1) {
        refuseBackupArchive("Arquivo de backup incompleto.");
    }
    const std::size_t digestAt = BackupArchive::plainMagic.size();
    core::Bytes payload = slice(file, plainHeaderBytes, file.size());
    // The digest covers the payload only; the magic has already been matched by requiresPassword.
    if (!core::constantTimeEquals(core::sha256(payload), slice(file, digestAt, plainHeaderBytes))) {
        refuseBackupArchive("O arquivo de backup está incompleto ou foi alterado.");
    }
    return payload;
}

BackupArchive decode(const core::Bytes& file, std::string_view password, int iterations) {
    // Checked first, so an oversized file is neither copied nor decrypted.
    if (file.size() > BackupArchive::maxFileBytes) {
        refuseBackupArchive("O backup ultrapassa 64 MB.");
    }
    const core::Bytes payload = BackupArchive::requiresPassword(file)
                                    ? protectedPayload(file, password, iterations)
                                    : plainPayload(file);
    const std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
    if (!core::isValidUtf8(text)) throw core::FormatException("Invalid UTF-8 byte sequence.");
    PayloadReader reader;
    // The returned bool is not needed: a syntax error is left in parseError. The checks below go
    // from the outside in, from the syntax to the top object, "records" and its values.
    nlohmann::json::sax_parse(text.begin(), text.end(), &reader);
    if (reader.parseError) throw core::FormatException(*reader.parseError);
    if (!reader.topIsObject) throw core::TypeError("The backup is not a JSON object.");
    if (!reader.recordsIsObject) throw core::TypeError("The backup's \"records\" is not an object.");
    if (reader.recordNotText) throw core::TypeError("A record of the backup is not text.");
    RecordSet records = std::move(reader.records);
    // Names and contents come from the file, so they are checked again before an archive is built
    // from them.
    verifyRecordFiles(records);
    if (!reader.date || reader.dateNotText) throw core::TypeError("The backup's \"date\" is not text.");
    return BackupArchive(core::DateTime::parse(*reader.date), std::move(records));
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

// The count must equal the one used for sealing; another count derives another key and ends in the
// wrong password message. Errors of the JSON library leave here as FormatException, so callers
// need not know that library.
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
    // Does not return, so a file with neither magic ends in a refusal rather than a guess.
    refuseUnknownFormat();
}

bool BackupArchive::hasHeader(const core::Bytes& bytes, std::string_view magic) noexcept {
    // The length test must come first, as std::equal would read past the end of a shorter file.
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise compare as
    // negative.
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin(),
                                                      [](char m, std::uint8_t b) {
                                                          return static_cast<std::uint8_t>(m) == b;
                                                      });
}

core::Bytes BackupArchive::deriveKey(std::string_view password, const core::Bytes& salt, int iterations) {
    return core::pbkdf2HmacSha256(password, salt, iterations, keyBytes);
}

// Seals under a key derived anew from password and salt. openBytes needs the same salt, nonce,
// associated data and iterations to undo it.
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
    // Input too short to hold a tag fails like a wrong password, without the cost of deriving a
    // key.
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
