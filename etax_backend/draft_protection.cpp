/*
 * Seals a draft's JSON text with AES-256-GCM and opens it again. The protected text is the prefix
 * followed by the Base64 of nonce, ciphertext and tag. The write functions work in memory the
 * caller has sized with the size functions; the string and JSON forms allocate it and call them.
 */
#include "etax_backend/draft_protection.h"

#include <algorithm>

#include "core/errors.h"
#include "core/text.h"

namespace etax_backend {

namespace {

constexpr std::size_t nonceBytes = 12;
constexpr std::size_t tagBytes = core::aesGcmTagSize;

// Authenticated but not stored in the draft: opening needs the same context again, and another one
// fails like a wrong key.
core::Bytes associatedData(std::string_view context) {
    core::Bytes data = core::toBytes(protectedPrefix);
    core::append(data, context);
    return data;
}

} // namespace

// GCM ciphertext is as long as its plaintext, so only nonce and tag are added.
std::size_t sealingScratchSize(std::size_t stateBytes) { return nonceBytes + stateBytes + tagBytes; }

std::size_t protectedDraftSize(std::size_t stateBytes) {
    return protectedPrefix.size() + core::base64Size(sealingScratchSize(stateBytes));
}

void writeProtectedDraft(char* out, std::uint8_t* scratch, const core::Bytes& key, std::string_view context,
                         std::string_view stateJson) {
    // Fresh for each draft, since reusing a nonce under one key breaks GCM. Sealing the same state
    // twice therefore gives different texts.
    const core::Bytes nonce = core::secureRandomBytes(nonceBytes);
    std::copy(nonce.begin(), nonce.end(), scratch);
    core::aes256GcmEncryptInto(key, nonce, core::asBytes(stateJson), associatedData(context), scratch + nonceBytes);
    out = std::copy(protectedPrefix.begin(), protectedPrefix.end(), out);
    core::writeBase64(out, core::ByteView(scratch, sealingScratchSize(stateJson.size())));
}

std::string protectDraftText(const core::Bytes& key, std::string_view context, std::string_view stateJson) {
    core::Bytes scratch(sealingScratchSize(stateJson.size()));
    std::string out(protectedDraftSize(stateJson.size()), '\0');
    writeProtectedDraft(out.data(), scratch.data(), key, context, stateJson);
    return out;
}

std::string protectDraft(const core::Bytes& key, std::string_view context, const core::Json& state) {
    return protectDraftText(key, context, core::compactJson(state));
}

// An upper bound, as 4 Base64 characters hold at most 3 bytes: 400 give 300. It also covers the
// opened state, which is shorter by nonce and tag.
std::size_t openingScratchSize(std::size_t textBytes) { return textBytes / 4 * 3; }

std::size_t writeUnprotectedDraft(char* out, std::uint8_t* scratch, const core::Bytes& key, std::string_view context,
                                  std::string_view text) {
    if (!core::startsWith(text, protectedPrefix)) throw core::FormatException("not a protected draft");
    const std::optional<std::size_t> size = core::base64DecodeInto(text.substr(protectedPrefix.size()), scratch);
    // The minimum length keeps the split below and the final subtraction from running under zero;
    // a draft of exactly that length opens to an empty text.
    if (!size || *size < nonceBytes + tagBytes) throw core::FormatException("damaged protected draft");
    const core::ByteView all(scratch, *size);
    // The output counts only when this succeeds; after a failure nothing in it may be used.
    if (!core::aes256GcmDecryptInto(key, all.first(nonceBytes), all.subspan(nonceBytes), associatedData(context),
                                    reinterpret_cast<std::uint8_t*>(out))) {
        throw core::FormatException("protected draft of another device or context, or altered");
    }
    return *size - nonceBytes - tagBytes;
}

std::string unprotectDraftText(const core::Bytes& key, std::string_view context, std::string_view text) {
    core::Bytes scratch(openingScratchSize(text.size()));
    std::string out(scratch.size(), '\0');
    // Cut from the upper bound to the true length, so no padding zeros reach the parser.
    out.resize(writeUnprotectedDraft(out.data(), scratch.data(), key, context, text));
    return out;
}

core::Json unprotectDraft(const core::Bytes& key, std::string_view context, std::string_view text) {
    core::Json state = core::parseJson(unprotectDraftText(key, context, text));
    // Sealing accepts any text, so a successful opening alone does not prove that it holds an
    // object.
    if (!state.is_object()) throw core::FormatException("protected draft is not an object");
    return state;
}

} // namespace etax_backend
