/*
 * Builds and reads the frames of a sync session: their JSON text, the splitting and joining of
 * long ones, and their encryption. seal returns another JSON object, whose text splitFrame can cut
 * into chunks; on the other side Reassembly joins them, decodeFrame parses the text and open
 * recovers the plain frame. FrameCipher counts frames per direction, and both ends must stay in
 * step. setPeerNonce has to follow the opening of the peer's first frame and precede every later
 * seal or open. Input to be dropped raises IgnoredFrame, while input that breaks a limit raises
 * Refusal.
 */
#include "app/sync/sync_frames.h"

#include <algorithm>
#include <array>

#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "core/text.h"

namespace app::sync {

namespace {

bool isAscii(std::string_view text) noexcept {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Two digits make one byte, so a 32-digit key gives 16 bytes. The text must be hex, since
// std::stoi throws on a pair it cannot read.
core::Bytes hexBytes(std::string_view hex) {
    core::Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// The link key itself encrypts nothing: an HMAC over a label per direction yields a 32-byte key
// for each, the size AES-256 takes. Both ends must build the label byte for byte alike.
core::Bytes directionKey(const std::string& linkKey, std::string_view direction) {
    const std::string label = "tolvek-sync-key " + std::string(direction);
    return core::hmacSha256(hexBytes(linkKey), reinterpret_cast<const std::uint8_t*>(label.data()), label.size());
}

} // namespace

std::string newSecret() { return core::newRandomId(); }

std::string pinText(std::uint32_t number) {
    // The modulo leaves at most six digits, so the number of zeros below cannot wrap around:
    // 1000042 becomes "42" and then "000042".
    std::string digits = std::to_string(number % 1000000);
    return std::string(6 - digits.size(), '0') + digits;
}

std::string newPin() {
    // Rejection sampling keeps the draw uniform over 0..999999.
    for (;;) {
        const core::Bytes bytes = core::secureRandomBytes(4);
        const std::uint32_t value = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                                    (std::uint32_t{bytes[2]} << 8) | bytes[3];
        const std::uint32_t limit = 4294000000u; // a multiple of 1,000,000
        // Without this cut the top 967,296 of the 2^32 values would make the PINs 000000 to 967295
        // slightly likelier than the rest.
        if (value < limit) return pinText(value % 1000000);
    }
}

bool isPin(std::string_view text) noexcept { return text.size() == 6 && core::isAsciiDigits(text); }
bool isHex32(std::string_view text) noexcept { return text.size() == 32 && core::isLowerHex(text); }

std::string frameText(const core::Json& frame) { return core::compactJson(frame); }

core::Json decodeFrame(std::string_view text) {
    core::Json value;
    try {
        value = core::parseJson(text);
    } catch (const std::exception&) {
        throw IgnoredFrame("formato");
    }
    if (!value.is_object()) throw IgnoredFrame("formato");
    return value;
}

std::vector<std::string> splitFrame(const std::string& text, const std::string& chunkId) {
    std::vector<std::string> slices;
    // In ASCII one byte is one UTF-16 unit, so byte counts serve as unit counts and no conversion
    // is needed.
    if (isAscii(text)) {
        if (text.size() <= kChunkUnits) return {text};
        for (std::size_t from = 0; from < text.size(); from += kChunkUnits) slices.push_back(text.substr(from, kChunkUnits));
    } else {
        const std::u16string units = core::toUtf16(text);
        if (units.size() <= kChunkUnits) return {text};
        for (std::size_t from = 0; from < units.size();) {
            std::size_t to = std::min(units.size(), from + kChunkUnits);
            // A surrogate pair stays whole.
            if (to < units.size() && units[to - 1] >= 0xD800 && units[to - 1] <= 0xDBFF) --to;
            slices.push_back(core::fromUtf16(std::u16string_view(units).substr(from, to - from)));
            // Advances by what was taken, so a unit held back above opens the next slice: with a
            // high surrogate at index 11999, the first slice holds units 0 to 11998 and the second
            // starts at 11999.
            from = to;
        }
    }
    // Full slices put the limit at 1024 * 12000 = 12,288,000 units, a little less where surrogate
    // pairs shorten some.
    if (slices.size() > kMaxChunks) throw Refusal("Mensagem grande demais.");
    std::vector<std::string> messages;
    messages.reserve(slices.size());
    for (std::size_t i = 0; i < slices.size(); ++i) {
        core::Json chunk = core::Json::object();
        chunk["kind"] = "chunk";
        chunk["id"] = chunkId;
        chunk["part"] = i;
        chunk["total"] = slices.size();
        chunk["body"] = std::move(slices[i]);
        messages.push_back(frameText(chunk));
    }
    return messages;
}

std::optional<std::string> Reassembly::add(const core::Json& chunk) {
    const core::Json& id = core::valueAt(chunk, "id");
    const core::Json& body = core::valueAt(chunk, "body");
    const std::optional<std::int64_t> total = core::intAt(chunk, "total");
    const std::optional<std::int64_t> part = core::intAt(chunk, "part");
    if (!id.is_string() || !body.is_string() || !total || !part) throw IgnoredFrame("fragmento");
    const std::string& key = id.get_ref<const std::string&>();
    const std::string& text = body.get_ref<const std::string&>();
    // These bounds must hold before anything is stored, because total sizes the vector below and
    // part indexes it.
    if (!isHex32(key) || *total < 1 || *total > static_cast<std::int64_t>(kMaxChunks) || *part < 0 ||
        *part >= *total || core::utf16Length(text) > kChunkUnits || parts_.size() >= kMaxReassembly) {
        throw Refusal("Fragmento inválido.");
    }
    // Only an unknown id creates the vector of empty slots; a later chunk finds the existing one
    // and must announce the same total.
    auto [slot, fresh] = parts_.try_emplace(key, static_cast<std::size_t>(*total));
    if (!fresh && slot->second.size() != static_cast<std::size_t>(*total)) throw Refusal("Fragmento incompatível.");
    // Parts may come in any order, and a repeated one overwrites its slot without counting twice:
    // with a total of 3, parts 2, 0, 0, 1 complete the message at the last.
    slot->second[static_cast<std::size_t>(*part)] = text;
    if (std::any_of(slot->second.begin(), slot->second.end(), [](const auto& p) { return !p.has_value(); })) {
        return std::nullopt;
    }
    std::string joined;
    for (const auto& piece : slot->second) joined += *piece;
    parts_.erase(slot);
    return joined;
}

// Both ends derive the same two keys and take them crosswise, so one side's sending key is the
// other's receiving key. That needs 'a' on one end and 'b' on the other.
FrameCipher::FrameCipher(const std::string& linkKey, char ownSide)
    : ownSide_(ownSide), ownNonce_(newSecret()) {
    const core::Bytes ab = directionKey(linkKey, "a>b");
    const core::Bytes ba = directionKey(linkKey, "b>a");
    sendKey_ = ownSide == 'a' ? ab : ba;
    receiveKey_ = ownSide == 'a' ? ba : ab;
}

// This text is authenticated but not sent: each end builds it from its own state, and any
// difference makes decryption fail. The sender's nonce comes first on both ends, hence the swap by
// `outgoing`. Side a's second frame gives "tolvek-sync|a|1|", a's nonce, "|" and b's nonce; frame
// 0 has no nonces, as the peer's is not known yet.
core::Bytes FrameCipher::associatedData(char from, std::uint64_t counter, bool outgoing) const {
    std::string text = "tolvek-sync|";
    text += from;
    text += '|';
    text += std::to_string(counter);
    if (counter > 0) {
        // Frames after the hellos belong to this session only.
        const std::string& senderNonce = outgoing ? ownNonce_ : peerNonce_;
        const std::string& receiverNonce = outgoing ? peerNonce_ : ownNonce_;
        text += '|' + senderNonce + '|' + receiverNonce;
    }
    return core::toBytes(text);
}

core::Json FrameCipher::seal(const core::Json& frame) {
    const core::Bytes nonce = core::secureRandomBytes(12);
    const core::Bytes aad = associatedData(ownSide_, sent_, true);
    const core::Bytes sealed = core::aes256GcmEncrypt(sendKey_, nonce, core::toBytes(frameText(frame)), aad);
    // Every sealed frame takes a place in the sequence, so it must reach the peer, and in sealing
    // order, or those after it will not open.
    ++sent_;
    core::Json encrypted = core::Json::object();
    encrypted["kind"] = "encrypted";
    encrypted["iv"] = core::base64Encode(nonce);
    encrypted["body"] = core::base64Encode(sealed);
    return encrypted;
}

core::Json FrameCipher::open(const core::Json& encrypted) {
    const core::Json& iv = core::valueAt(encrypted, "iv");
    const core::Json& body = core::valueAt(encrypted, "body");
    if (!iv.is_string() || !body.is_string()) throw IgnoredFrame("cifrado");
    const std::optional<core::Bytes> nonce = core::base64Decode(iv.get_ref<const std::string&>());
    const std::optional<core::Bytes> sealed = core::base64Decode(body.get_ref<const std::string&>());
    if (!nonce || nonce->size() != 12 || !sealed || sealed->size() < 16) throw IgnoredFrame("cifrado");
    const char peerSide = ownSide_ == 'a' ? 'b' : 'a';
    if (received_ > 0 && peerNonce_.empty()) throw IgnoredFrame("cifrado");
    const std::optional<core::Bytes> plain =
        core::aes256GcmDecrypt(receiveKey_, *nonce, *sealed, associatedData(peerSide, received_, false));
    if (!plain) throw IgnoredFrame("cifrado");
    const std::string text = core::toString(*plain);
    if (!core::isValidUtf8(text)) throw IgnoredFrame("cifrado");
    // A frame that fails to decrypt leaves the count alone, so the expected one can still open
    // afterwards. The step comes before decodeFrame, which may throw, because the peer has already
    // counted this frame.
    ++received_;
    return decodeFrame(text);
}

} // namespace app::sync
