/*
 * Extracts certificate fingerprints and media ids from session descriptions, and computes a
 * fingerprint in the same form from a PEM certificate. sdpFingerprint and sdpMid walk the text
 * through LineReader, whose views point into the caller's string, which must outlive the reading.
 * Both sources of fingerprints spell them alike, so two can be compared as plain strings, and
 * channelBinding joins a pair of them.
 */
#include "app/sync/session_description.h"

#include "core/crypto.h"

namespace app::sync {

namespace {

constexpr std::string_view kAttribute = "a=fingerprint:";

// Written out so that the result does not depend on the process locale, as std::tolower's would.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (asciiLower(c) >= 'a' && asciiLower(c) <= 'f'); }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The lines of a description, without their line ends.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    std::optional<std::string_view> next() {
        // A last line without a line end is still returned, while a text ending in '\n' yields no
        // extra empty line, because start_ then equals the size.
        if (start_ >= text_.size()) return std::nullopt;
        std::size_t end = text_.find('\n', start_);
        if (end == std::string_view::npos) end = text_.size();
        const std::string_view line = trimmed(text_.substr(start_, end - start_));
        start_ = end + 1;
        return line;
    }

private:
    std::string_view text_;
    std::size_t start_ = 0;
};

} // namespace

std::optional<std::string> sdpFingerprint(std::string_view sdp) {
    for (LineReader lines(sdp); const std::optional<std::string_view> line = lines.next();) {
        if (line->substr(0, kAttribute.size()) != kAttribute) continue;
        const std::string_view value = trimmed(line->substr(kAttribute.size()));
        const std::size_t blank = value.find(' ');
        // The first fingerprint line decides: a malformed one ends the search with none instead of
        // giving way to a later line.
        if (blank == std::string_view::npos) return std::nullopt;
        const std::string_view hash = value.substr(0, blank);
        const std::string_view hex = trimmed(value.substr(blank + 1));
        if (hash.empty() || hex.empty()) return std::nullopt;
        std::string out;
        for (char c : hash) out += asciiLower(c);
        out += ' ';
        for (char c : hex) {
            if (!isHexDigit(c) && c != ':') return std::nullopt;
            out += asciiUpper(c);
        }
        return out;
    }
    return std::nullopt;
}

// Both ends must pass the offer first, whichever of them sent it, or their strings differ.
std::string channelBinding(std::string_view offerSdp, std::string_view answerSdp) {
    const std::optional<std::string> offer = sdpFingerprint(offerSdp);
    const std::optional<std::string> answer = sdpFingerprint(answerSdp);
    if (!offer || !answer) return {};
    return *offer + "|" + *answer;
}

std::optional<std::string> certificateFingerprint(std::string_view pem) {
    constexpr std::string_view begin = "-----BEGIN CERTIFICATE-----";
    constexpr std::string_view end = "-----END CERTIFICATE-----";
    const std::size_t from = pem.find(begin);
    if (from == std::string_view::npos) return std::nullopt;
    // Searching from behind the opening marker pairs it with the next closing one, so of several
    // certificates in the text the first is used.
    const std::size_t to = pem.find(end, from + begin.size());
    if (to == std::string_view::npos) return std::nullopt;
    std::string body;
    for (char c : pem.substr(from + begin.size(), to - from - begin.size())) {
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t') body += c;
    }
    const std::optional<core::Bytes> der = core::base64Decode(body);
    if (!der || der->empty()) return std::nullopt;
    const core::Bytes digest = core::sha256(*der);
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "sha-256 ";
    for (std::size_t i = 0; i < digest.size(); ++i) {
        if (i > 0) out += ':';
        // High half first, so the byte 0x3F is written as "3F".
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0F];
    }
    return out;
}

std::string sdpMid(std::string_view sdp, int mediaIndex) {
    // -1 stands for the session part before the first "m=" line, so an "a=mid:" there does not
    // match a 0-based index. For index 1, the second "m=" line raises the count from 0 to 1, and
    // the next "a=mid:" is the answer.
    int media = -1;
    for (LineReader lines(sdp); const std::optional<std::string_view> line = lines.next();) {
        if (line->substr(0, 2) == "m=") ++media;
        else if (media == mediaIndex && line->substr(0, 6) == "a=mid:") return std::string(trimmed(line->substr(6)));
    }
    return {};
}

} // namespace app::sync
