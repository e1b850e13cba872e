#pragma once

#include <string>
#include <string_view>

#include "core/crypto.h"
#include "core/json.h"

namespace etax_backend {

// A draft sealed to this device and user: "TDK1:" and the base64 of a
// 12-byte nonce, the AES-256-GCM ciphertext of the draft's compact JSON and
// its tag, under the device key, with the prefix and the context id as
// associated data. It opens only with the same key for the same context.
inline constexpr std::string_view protectedPrefix = "TDK1:";

std::string protectDraft(const core::Bytes& key, std::string_view context, const core::Json& state);
// The same for a draft given as its JSON text, sealed as it is: the caller
// has checked that it is a JSON object.
std::string protectDraftText(const core::Bytes& key, std::string_view context, std::string_view stateJson);
// Both appended to `out`, which the caller may have sized for the whole
// answer: a draft of hundreds of KB is then written once, not copied.
void appendProtectedDraftText(std::string& out, const core::Bytes& key, std::string_view context,
                              std::string_view stateJson);
void appendUnprotectedDraftText(std::string& out, const core::Bytes& key, std::string_view context,
                                std::string_view text);
// Room the sealed form of a draft of `stateBytes` takes, prefix included.
std::size_t protectedDraftSize(std::size_t stateBytes);
// The draft object. Throws core::FormatException when the text is no
// protected draft, was made with another key or for another context, or
// was altered.
core::Json unprotectDraft(const core::Bytes& key, std::string_view context, std::string_view text);
// The sealed JSON text itself, unchecked, with the same refusals.
std::string unprotectDraftText(const core::Bytes& key, std::string_view context, std::string_view text);

} // namespace etax_backend
