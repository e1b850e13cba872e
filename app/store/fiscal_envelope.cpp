/*
 * Seals and opens two formats on top of BackupArchive's cryptography: a text envelope carried as
 * prefixed base64, and a binary draft file that is either password-protected or plain with a
 * SHA-256 digest. Writers lay out salt, nonce and ciphertext so that readers can cut them apart
 * again at fixed offsets. Bytes outside the ciphertext go in as associated data, so writer and
 * reader must build them identically. Draft state passes through portable() both when written and
 * when read, so a file is held to the same rules as the live state. Failures leave as exceptions,
 * and nothing is kept between calls.
 */
#include "app/store/fiscal_envelope.h"

#include <array>
#include <vector>

#include "app/store/backup_archive.h"
#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace {

constexpr std::size_t saltBytes = BackupArchive::saltBytes;
constexpr std::size_t nonceBytes = BackupArchive::nonceBytes;
constexpr std::size_t tagBytes = BackupArchive::tagBytes;
// Length of a SHA-256 result; the plain draft reader uses it to find where the digest ends and the
// payload begins.
constexpr std::size_t digestBytes = 32;
constexpr std::size_t maxFileBytes = BackupArchive::maxFileBytes;

// Envelope bytes: salt, nonce, ciphertext, tag. An empty sealed text gives
// salt + nonce + tag alone, which must open like any other.
constexpr std::size_t minEnvelopeBytes = saltBytes + nonceBytes + tagBytes;

// The magic has 21 characters, so 21 + 16 + 12 = 49. Ciphertext starts at this offset, and the
// bytes before it are authenticated with it.
constexpr std::size_t draftHeaderBytes = FiscalDraftBackup::protectedMagic.size() + saltBytes + nonceBytes; // 49
constexpr std::size_t plainDraftHeaderBytes = FiscalDraftBackup::plainMagic.size() + digestBytes;          // 53

// Being noreturn lets callers test an optional, call this, and dereference the optional on the
// next line without an else branch.
[[noreturn]] void refuse(const char* message) {
    throw Refusal(message);
}

using core::append;
using core::slice;

// The view borrows the bytes, so the buffer must outlive it and must not be resized meanwhile.
std::string_view asText(const core::Bytes& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Readers cut salt and nonce at fixed offsets, so another length would shift whatever follows. A
// wrong length is the calling code's error and raises ArgumentError instead of a Refusal.
void checkSaltAndNonce(const core::Bytes& salt, const core::Bytes& nonce) {
    if (salt.size() != saltBytes || nonce.size() != nonceBytes) {
        throw core::ArgumentError("Salt must be 16 bytes and nonce 12 bytes.");
    }
}

// Hashing the context gives it a fixed 32 bytes, so the total is 5 + 16 + 12 + 32 = 65 bytes for a
// context of any length. Changing the parts or their order would leave existing envelopes
// unopenable.
core::Bytes envelopeAssociatedData(const core::Bytes& salt, const core::Bytes& nonce,
                                   std::string_view context) {
    core::Bytes data;
    append(data, FiscalPasswordEnvelope::prefix);
    append(data, salt);
    append(data, nonce);
    append(data, core::sha256(core::toBytes(context)));
    return data;
}

// The checks run from cheap to costly: prefix and length, base64, minimum size, then key
// derivation and authentication, and last the text encoding. Each step relies on the one before
// it.
std::string openEnvelope(std::string_view envelope, std::string_view password,
                         std::string_view context, int iterations) {
    // The length counts UTF-16 units; only a text longer in bytes can exceed it.
    const bool tooLong = envelope.size() > FiscalPasswordEnvelope::maxEnvelopeChars &&
                         core::utf16Length(envelope) > FiscalPasswordEnvelope::maxEnvelopeChars;
    // The prefix test also guards the substr below, which would throw std::out_of_range for a text
    // shorter than the prefix.
    if (!FiscalPasswordEnvelope::recognizes(envelope) || tooLong) {
        refuse("Formato de proteção inválido.");
    }
    const std::optional<core::Bytes> bytes =
        core::base64Decode(envelope.substr(FiscalPasswordEnvelope::prefix.size()));
    if (!bytes) {
        throw core::FormatException("Invalid base64 text.");
    }
    // Must come before slicing, because salt and nonce are cut without a further look at the size.
    if (bytes->size() < minEnvelopeBytes) {
        refuse("Arquivo protegido incompleto.");
    }
    // The remainder after salt and nonce stays in one piece, ciphertext with its tag at the end,
    // as sealBytes produced it.
    const core::Bytes salt = slice(*bytes, 0, saltBytes);
    const core::Bytes nonce = slice(*bytes, saltBytes, saltBytes + nonceBytes);
    auto plain = BackupArchive::openBytes(password, salt, nonce,
                                          slice(*bytes, saltBytes + nonceBytes, bytes->size()),
                                          envelopeAssociatedData(salt, nonce, context), iterations);
    // A wrong context also ends here, because its hash is part of the associated data.
    if (!plain) {
        refuse("Senha incorreta ou arquivo alterado.");
    }
    std::string text = core::toString(*plain);
    // Authentication says nothing about encoding, so the bytes are tested before they are handed
    // out as text.
    if (!core::isValidUtf8(text)) {
        throw core::FormatException("Invalid UTF-8 byte sequence.");
    }
    return text;
}

// --- Forbidden keys of a portable draft -------------------------------------

// Keys are compared as UTF-16 code units with ASCII letters folded: "." of
// the pattern stands for any one unit but a line terminator.
std::u16string foldKey(std::string_view key) {
    // Because the key is folded here, patterns compared with the result must be written in lower
    // case; one with a capital ASCII letter would never match.
    std::u16string units = core::toUtf16(key);
    for (char16_t& unit : units) {
        if (unit >= u'A' && unit <= u'Z') {
            unit = static_cast<char16_t>(unit - u'A' + u'a');
        }
    }
    return units;
}

bool isLineTerminator(char16_t unit) {
    return unit == u'\n' || unit == u'\r' || unit == 0x2028 || unit == 0x2029;
}

// Requires at <= key.size(), since the unsigned subtraction would wrap otherwise.
// containsLoosePair keeps to this: a matched first word ends within the key, and it steps one unit
// further only when such a unit exists.
bool containsAt(const std::u16string& key, std::size_t at, std::u16string_view word) {
    return key.size() - at >= word.size() && key.compare(at, word.size(), word) == 0;
}

// "first", at most one further unit, then "second", anywhere in the key.
bool containsLoosePair(const std::u16string& key, std::u16string_view first, std::u16string_view second) {
    // For "my_number", "my" matches at 0, the unit at 2 is skipped and "number" matches at 3.
    // "mynumber" matches without a skip, while "my--number" has two units between and does not. A
    // failed start does not end the search, so a later "my" is still tried.
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (!containsAt(key, i, first)) {
            continue;
        }
        const std::size_t after = i + first.size();
        if (containsAt(key, after, second)) {
            return true;
        }
        if (after < key.size() && !isLineTerminator(key[after]) && containsAt(key, after + 1, second)) {
            return true;
        }
    }
    return false;
}

bool isForbiddenKey(std::string_view key) {
    const std::u16string folded = foldKey(key);
    static constexpr std::array<std::u16string_view, 6> words = {
        u"個人番号", u"password", u"token", u"session", u"last_operation", u"confirmed_stamp"};
    // These match anywhere in the key, so "access_token" is refused as well as "token".
    for (const auto word : words) {
        if (folded.find(word) != std::u16string::npos) {
            return true;
        }
    }
    // "pin" has to be the whole key; as a substring it would also catch ordinary words such as
    // "shipping".
    return folded == u"pin" || containsLoosePair(folded, u"my", u"number") ||
           containsLoosePair(folded, u"private", u"key");
}

// Walks every map and list below the value without recursion.
void refuseForbiddenKeys(const core::Json& root) {
    // The stack holds borrowed pointers into root, which must stay unchanged during the walk. Keys
    // are judged, not text values, and the first forbidden one ends the walk with a refusal.
    std::vector<const core::Json*> pending{&root};
    while (!pending.empty()) {
        const core::Json* value = pending.back();
        pending.pop_back();
        if (value->is_object()) {
            for (const auto& [key, inner] : value->items()) {
                if (isForbiddenKey(key)) {
                    refuse("Credenciais e autorizações não podem integrar o backup fiscal.");
                }
                pending.push_back(&inner);
            }
        } else if (value->is_array()) {
            for (const auto& inner : *value) {
                pending.push_back(&inner);
            }
        }
    }
}

// A missing field counts as a failure, so a draft must state all three facts itself. A year that
// is not an integer gives an empty optional, which never equals 2026.
bool isAdmittedInput(const core::Json* input) {
    if (!input || !input->is_object()) {
        return false;
    }
    const core::Json* synthetic = core::find(*input, "synthetic");
    const core::Json* year = core::find(*input, "year");
    const core::Json* exportReady = core::find(*input, "export_ready");
    return synthetic && synthetic->is_boolean() && synthetic->get<bool>() && year &&
           core::asInt64(*year) == 2026 && exportReady && exportReady->is_boolean() &&
           !exportReady->get<bool>();
}

// --- Fiscal draft files ------------------------------------------------------

core::Bytes draftPayload(std::string_view format, const core::Json& portableState) {
    // The magic is repeated inside the payload as "format", and decodeDraft compares it with the
    // file's header. A payload moved under the other form's header is therefore refused.
    core::Json payload = core::Json::object();
    payload["format"] = std::string(format);
    payload["state"] = portableState;
    payload["export_ready"] = false;
    return core::toBytes(core::compactJson(payload));
}

// Null salt or nonce means a random one is drawn. An empty password takes the plain branch, where
// neither is read.
core::Bytes encodeDraft(const core::Json& state, std::string_view password, const core::Bytes* salt,
                        const core::Bytes* nonce) {
    // Filtering comes first, so a draft that portable() refuses is never serialized or sealed.
    const core::Json portableState = FiscalDraftBackup::portable(state);
    core::Bytes file;
    if (password.empty()) {
        const core::Bytes payload = draftPayload(FiscalDraftBackup::plainMagic, portableState);
        // Comparing with the limit less 53 avoids forming a sum; a payload of exactly that size
        // still passes.
        if (payload.size() > maxFileBytes - plainDraftHeaderBytes) {
            refuse("Backup fiscal excede o limite.");
        }
        append(file, FiscalDraftBackup::plainMagic);
        append(file, core::sha256(payload));
        append(file, payload);
        return file;
    }
    const core::Bytes fileSalt = salt ? *salt : BackupArchive::randomBytes(saltBytes);
    const core::Bytes fileNonce = nonce ? *nonce : BackupArchive::randomBytes(nonceBytes);
    checkSaltAndNonce(fileSalt, fileNonce);
    const core::Bytes payload = draftPayload(FiscalDraftBackup::protectedMagic, portableState);
    if (payload.size() + draftHeaderBytes + tagBytes > maxFileBytes) {
        refuse("Backup fiscal excede o limite.");
    }
    append(file, FiscalDraftBackup::protectedMagic);
    append(file, fileSalt);
    append(file, fileNonce);
    // These 49 bytes become the associated data. decodeDraft passes the same slice of the file, so
    // a changed magic, salt or nonce fails authentication just as changed ciphertext does.
    const core::Bytes header = file;
    append(file, BackupArchive::sealBytes(password, fileSalt, fileNonce, payload, header));
    return file;
}

// The header picks the branch, each branch yields verified payload bytes, and both then share the
// parsing and the scope checks.
core::Json decodeDraft(const core::Bytes& file, std::string_view password, int iterations) {
    const bool isProtected = FiscalDraftBackup::requiresPassword(file);
    core::Bytes payload;
    if (isProtected) {
        // One ciphertext byte is the least accepted, because the payload is a JSON object and
        // cannot be empty, unlike the text in an envelope.
        if (file.size() < draftHeaderBytes + 1 + tagBytes || file.size() > maxFileBytes) {
            refuse("Formato de backup fiscal inválido.");
        }
        const std::size_t saltAt = FiscalDraftBackup::protectedMagic.size();
        // With the 21-character magic, the salt lies at 21 to 37 and the nonce at 37 to 49, end
        // excluded.
        const core::Bytes salt = slice(file, saltAt, saltAt + saltBytes);
        const core::Bytes nonce = slice(file, saltAt + saltBytes, draftHeaderBytes);
        auto opened = BackupArchive::openBytes(password, salt, nonce,
                                               slice(file, draftHeaderBytes, file.size()),
                                               slice(file, 0, draftHeaderBytes), iterations);
        if (!opened) {
            refuse("Senha incorreta ou arquivo alterado.");
        }
        payload = std::move(*opened);
    } else {
        if (file.size() < plainDraftHeaderBytes + 1 || file.size() > maxFileBytes) {
            refuse("Backup fiscal incompleto.");
        }
        payload = slice(file, plainDraftHeaderBytes, file.size());
        const std::size_t digestAt = FiscalDraftBackup::plainMagic.size();
        // The digest lies at 21 to 53 and covers the payload alone. It is compared before parsing,
        // so damaged text does not reach the JSON parser.
        if (!core::constantTimeEquals(core::sha256(payload), slice(file, digestAt, plainDraftHeaderBytes))) {
            refuse("Backup fiscal alterado.");
        }
    }
    const core::Json decoded = core::parseJson(asText(payload));
    const std::string_view magic = isProtected ? FiscalDraftBackup::protectedMagic : FiscalDraftBackup::plainMagic;
    // A payload that is valid JSON but no object leaves both pointers null and so falls into the
    // refusal below.
    const core::Json* format = decoded.is_object() ? core::find(decoded, "format") : nullptr;
    const core::Json* exportReady = decoded.is_object() ? core::find(decoded, "export_ready") : nullptr;
    if (!format || !format->is_string() || format->get<std::string>() != magic || !exportReady ||
        !exportReady->is_boolean() || exportReady->get<bool>()) {
        refuse("Escopo inválido.");
    }
    // decoded is known to be an object here, because "format" was found in it.
    const core::Json* state = core::find(decoded, "state");
    if (!state || !state->is_object()) {
        throw core::TypeError("The fiscal draft's \"state\" is not an object.");
    }
    // The file's content is filtered again, so extra top-level keys are dropped and forbidden ones
    // inside the kept values are refused.
    return FiscalDraftBackup::portable(*state);
}

} // namespace

// --- FiscalPasswordEnvelope ------------------------------------------------

std::string FiscalPasswordEnvelope::seal(std::string_view text, std::string_view password,
                                         std::string_view context) {
    if (password.empty()) {
        refuse("Informe a senha escolhida.");
    }
    const core::Bytes salt = BackupArchive::randomBytes(saltBytes);
    const core::Bytes nonce = BackupArchive::randomBytes(nonceBytes);
    return seal(text, password, context, salt, nonce);
}

std::string FiscalPasswordEnvelope::seal(std::string_view text, std::string_view password,
                                         std::string_view context, const core::Bytes& salt,
                                         const core::Bytes& nonce) {
    // Repeated from the other overload because this one can be called directly.
    if (password.empty()) {
        refuse("Informe a senha escolhida.");
    }
    checkSaltAndNonce(salt, nonce);
    const core::Bytes associatedData = envelopeAssociatedData(salt, nonce, context);
    // A text at the limit of 16,777,216 bytes becomes about 22.4 million base64 characters, which
    // stays under maxEnvelopeChars, so open accepts what seal produces.
    if (text.size() > maxTextBytes) {
        refuse("Arquivo excede o limite.");
    }
    core::Bytes bytes;
    bytes.reserve(saltBytes + nonceBytes + text.size() + tagBytes);
    append(bytes, salt);
    append(bytes, nonce);
    append(bytes, BackupArchive::sealBytes(password, salt, nonce, core::toBytes(text), associatedData));
    return std::string(prefix) + core::base64Encode(bytes);
}

std::string FiscalPasswordEnvelope::open(std::string_view envelope, std::string_view password,
                                         std::string_view context) {
    return openEnvelope(envelope, password, context, BackupArchive::keyIterations);
}

// The count must be the one used for sealing; another count derives another key, and opening ends
// in the wrong-password refusal.
std::string FiscalPasswordEnvelope::openWithIterations(std::string_view envelope, std::string_view password,
                                                       std::string_view context, int iterations) {
    return openEnvelope(envelope, password, context, iterations);
}

bool FiscalPasswordEnvelope::recognizes(std::string_view text) noexcept {
    return core::startsWith(text, prefix);
}

// --- FiscalDraftBackup -------------------------------------------------------

core::Json FiscalDraftBackup::portable(const core::Json& state) {
    static constexpr std::array<std::string_view, 6> allowed = {
        "input", "scope_confirmed", "has_stock", "classifications", "expense_allocations", "dispositions"};
    core::Json copy = core::Json::object();
    // Keys outside the list are dropped without an error. A state that is not an object leaves the
    // copy empty, and the missing "input" then refuses it.
    if (state.is_object()) {
        for (const auto key : allowed) {
            if (const core::Json* value = core::find(state, key)) {
                copy[std::string(key)] = *value;
            }
        }
    }
    // Runs on the copy, so a forbidden key at the top level of state is merely left out, while one
    // nested under an allowed key refuses the draft.
    refuseForbiddenKeys(copy);
    if (!isAdmittedInput(core::find(copy, "input"))) {
        refuse("O rascunho não corresponde ao formato e exercício admitidos.");
    }
    // The round trip through text returns the state in the form a reader of the file would get.
    return core::parseJson(core::compactJson(copy));
}

core::Bytes FiscalDraftBackup::encrypt(const core::Json& state, std::string_view password) {
    return encodeDraft(state, password, nullptr, nullptr);
}

core::Bytes FiscalDraftBackup::encrypt(const core::Json& state, std::string_view password,
                                       const core::Bytes& salt, const core::Bytes& nonce) {
    return encodeDraft(state, password, &salt, &nonce);
}

core::Json FiscalDraftBackup::decrypt(const core::Bytes& file, std::string_view password) {
    return decryptWithIterations(file, password, BackupArchive::keyIterations);
}

core::Json FiscalDraftBackup::decryptWithIterations(const core::Bytes& file, std::string_view password,
                                                    int iterations) {
    try {
        return decodeDraft(file, password, iterations);
    } catch (const core::Json::exception& e) {
        // Some malformed numbers (an exponent out of range) come outside the
        // JSON library's parse errors; they are the same damaged text.
        throw core::FormatException(e.what());
    }
}

bool FiscalDraftBackup::requiresPassword(const core::Bytes& file) {
    if (BackupArchive::hasHeader(file, plainMagic)) {
        return false;
    }
    if (BackupArchive::hasHeader(file, protectedMagic)) {
        return true;
    }
    // refuse does not return, so this path needs no return value.
    refuse("Formato de backup fiscal não reconhecido.");
}

} // namespace app
