#include "etax_backend/draft_protection.h"

#include "core/errors.h"
#include "core/text.h"

namespace etax_backend {

namespace {

constexpr std::size_t nonceBytes = 12;
constexpr std::size_t tagBytes = 16;

core::Bytes associatedData(std::string_view context) {
    core::Bytes data = core::toBytes(protectedPrefix);
    core::append(data, context);
    return data;
}

} // namespace

std::string protectDraft(const core::Bytes& key, std::string_view context, const core::Json& state) {
    return protectDraftText(key, context, core::compactJson(state));
}

std::string protectDraftText(const core::Bytes& key, std::string_view context, std::string_view stateJson) {
    const core::Bytes nonce = core::secureRandomBytes(nonceBytes);
    core::Bytes sealed = nonce;
    core::append(sealed, core::aes256GcmEncrypt(key, nonce, core::toBytes(stateJson), associatedData(context)));
    return std::string(protectedPrefix) + core::base64Encode(sealed);
}

std::string unprotectDraftText(const core::Bytes& key, std::string_view context, std::string_view text) {
    if (!core::startsWith(text, protectedPrefix)) throw core::FormatException("not a protected draft");
    const std::optional<core::Bytes> bytes = core::base64Decode(text.substr(protectedPrefix.size()));
    if (!bytes || bytes->size() < nonceBytes + tagBytes) throw core::FormatException("damaged protected draft");
    const core::Bytes nonce = core::slice(*bytes, 0, nonceBytes);
    const std::optional<core::Bytes> plain =
        core::aes256GcmDecrypt(key, nonce, core::slice(*bytes, nonceBytes, bytes->size()), associatedData(context));
    if (!plain) throw core::FormatException("protected draft of another device or context, or altered");
    return core::toString(*plain);
}

core::Json unprotectDraft(const core::Bytes& key, std::string_view context, std::string_view text) {
    core::Json state = core::parseJson(unprotectDraftText(key, context, text));
    if (!state.is_object()) throw core::FormatException("protected draft is not an object");
    return state;
}

} // namespace etax_backend
