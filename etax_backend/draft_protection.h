#pragma once

#include <cstdint>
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
// The draft object. Throws core::FormatException when the text is no
// protected draft, was made with another key or for another context, or
// was altered.
core::Json unprotectDraft(const core::Bytes& key, std::string_view context, std::string_view text);
// The sealed JSON text itself, unchecked, with the same refusals.
std::string unprotectDraftText(const core::Bytes& key, std::string_view context, std::string_view text);

// The same two written into memory the caller gives (the backend's request
// buffer), so that a draft of hundreds of KB is written once and never
// copied. Sealing writes protectedDraftSize(stateJson.size()) bytes at `out`
// and works in `scratch`, of sealingScratchSize(stateJson.size()) bytes.
std::size_t protectedDraftSize(std::size_t stateBytes);
std::size_t sealingScratchSize(std::size_t stateBytes);
void writeProtectedDraft(char* out, std::uint8_t* scratch, const core::Bytes& key, std::string_view context,
                         std::string_view stateJson);
// Opening works in `scratch`, of openingScratchSize(text.size()) bytes, and
// writes at most as many bytes at `out`; it answers how many it wrote and
// throws as unprotectDraft does.
std::size_t openingScratchSize(std::size_t textBytes);
std::size_t writeUnprotectedDraft(char* out, std::uint8_t* scratch, const core::Bytes& key, std::string_view context,
                                  std::string_view text);

} // namespace etax_backend
