#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/crypto.h"
#include "core/json.h"

namespace app::sync {

inline constexpr std::size_t kChunkUnits = 12000;
inline constexpr std::size_t kMaxChunks = 1024;
inline constexpr std::size_t kMaxMessageUnits = 12582912;
inline constexpr std::size_t kMaxReassembly = 5;

// A message dropped without failing the session; the reason is one of
// "formato", "fragmento", "cifrado", "nao-autenticado".
class IgnoredFrame : public std::runtime_error {
public:
    explicit IgnoredFrame(std::string reason) : std::runtime_error(reason), reason_(std::move(reason)) {}
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

// 16 secure random bytes as 32 lowercase hex digits.
std::string newSecret();
// A uniformly drawn six-digit PIN, leading zeros kept.
std::string newPin();
std::string pinText(std::uint32_t number);
bool isPin(std::string_view text) noexcept;
bool isHex32(std::string_view text) noexcept;

// The frame's text: compact, non-ASCII unescaped, keys in insertion order.
std::string frameText(const core::Json& frame);
// Parses a frame; anything but a JSON object is ignored as "formato".
core::Json decodeFrame(std::string_view text);

// The messages that carry a frame text: itself when short enough, else
// "chunk" frames with the given id. Throws "Mensagem grande demais." past
// 1024 chunks.
std::vector<std::string> splitFrame(const std::string& text, const std::string& chunkId);

// Joins the chunks of split messages: at most five under way at once.
class Reassembly {
public:
    // The joined text once the chunk completes its message, else none.
    // Throws IgnoredFrame or a refusal ("Fragmento inválido.",
    // "Fragmento incompatível.").
    std::optional<std::string> add(const core::Json& chunk);
    void clear() noexcept { parts_.clear(); }
    std::size_t pending() const noexcept { return parts_.size(); }

private:
    std::map<std::string, std::vector<std::optional<std::string>>> parts_;
};

// The encryption of one link session. Each direction has its own key,
// derived from the link key, and every frame is bound to its direction, to
// its place in the session's sequence and (after the hellos) to both sides'
// hello nonces, so a frame reflected back to its sender, replayed from this
// or an earlier session or delivered out of order does not open.
class FrameCipher {
public:
    FrameCipher(const std::string& linkKey, char ownSide);

    // The "encrypted" frame of a plain frame.
    core::Json seal(const core::Json& frame);
    // The plain frame, or IgnoredFrame("cifrado") when it does not open
    // where the sequence expects it ("formato" for a plaintext that is no
    // frame).
    core::Json open(const core::Json& encrypted);

    // The nonce this side announces in its hello.
    const std::string& ownNonce() const noexcept { return ownNonce_; }
    // Binds the later frames to the peer's hello nonce.
    void setPeerNonce(const std::string& nonce) { peerNonce_ = nonce; }

private:
    core::Bytes associatedData(char from, std::uint64_t counter, bool outgoing) const;

    char ownSide_;
    core::Bytes sendKey_;
    core::Bytes receiveKey_;
    std::string ownNonce_;
    std::string peerNonce_;
    std::uint64_t sent_ = 0;
    std::uint64_t received_ = 0;
};

} // namespace app::sync
