#include "etax_backend/draft_protection.h"

#include <algorithm>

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

std::size_t protectedDraftSize(std::size_t stateBytes) {
    return protectedPrefix.size() + (nonceBytes + stateBytes + tagBytes + 2) / 3 * 4;
}

void appendProtectedDraftText(std::string& out, const core::Bytes& key, std::string_view context,
                              std::string_view stateJson) {
    core::Bytes sealed(nonceBytes + stateJson.size() + tagBytes);
    const core::Bytes nonce = core::secureRandomBytes(nonceBytes);
    std::copy(nonce.begin(), nonce.end(), sealed.begin());
    core::aes256GcmEncryptInto(key, nonce, core::asBytes(stateJson), associatedData(context),
                               sealed.data() + nonceBytes);
    out += protectedPrefix;
    core::appendBase64(out, sealed);
}

std::string protectDraftText(const core::Bytes& key, std::string_view context, std::string_view stateJson) {
    std::string out;
    out.reserve(protectedDraftSize(stateJson.size()));
    appendProtectedDraftText(out, key, context, stateJson);
    return out;
}

void appendUnprotectedDraftText(std::string& out, const core::Bytes& key, std::string_view context,
                                std::string_view text) {
    if (!core::startsWith(text, protectedPrefix)) throw core::FormatException("not a protected draft");
    const std::optional<core::Bytes> bytes = core::base64Decode(text.substr(protectedPrefix.size()));
    if (!bytes || bytes->size() < nonceBytes + tagBytes) throw core::FormatException("damaged protected draft");
    const core::ByteView all(*bytes);
    const std::size_t from = out.size();
    out.resize(from + bytes->size() - nonceBytes - tagBytes);
    if (!core::aes256GcmDecryptInto(key, all.first(nonceBytes), all.subspan(nonceBytes), associatedData(context),
                                    reinterpret_cast<std::uint8_t*>(out.data() + from))) {
        out.resize(from);
        throw core::FormatException("protected draft of another device or context, or altered");
    }
}

std::string unprotectDraftText(const core::Bytes& key, std::string_view context, std::string_view text) {
    std::string out;
    appendUnprotectedDraftText(out, key, context, text);
    return out;
}

core::Json unprotectDraft(const core::Bytes& key, std::string_view context, std::string_view text) {
    core::Json state = core::parseJson(unprotectDraftText(key, context, text));
    if (!state.is_object()) throw core::FormatException("protected draft is not an object");
    return state;
}

} // namespace etax_backend
