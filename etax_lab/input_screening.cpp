#include "etax_lab/input_screening.h"

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/text.h"

namespace etax {

namespace {

using Points = std::vector<char32_t>;

char32_t asciiLower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; }

bool matchesAt(const Points& text, std::size_t at, std::u32string_view word) {
    if (at + word.size() > text.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (text[at + i] != word[i]) return false;
    }
    return true;
}

// A character that "." of the screening pattern stands for.
bool anyCharacter(char32_t c) {
    return c <= 0xFFFF && c != U'\n' && c != U'\r' && c != 0x2028 && c != 0x2029;
}

// first, at most one character, then second, starting anywhere.
bool containsPair(const Points& text, std::u32string_view first, std::u32string_view second) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!matchesAt(text, at, first)) continue;
        const std::size_t next = at + first.size();
        if (matchesAt(text, next, second)) return true;
        if (next < text.size() && anyCharacter(text[next]) && matchesAt(text, next + 1, second)) return true;
    }
    return false;
}

bool contains(const Points& text, std::u32string_view word) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (matchesAt(text, at, word)) return true;
    }
    return false;
}

bool idCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

} // namespace

namespace {

char asciiLowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool asciiMatchesAt(std::string_view text, std::size_t at, std::string_view word) {
    if (at + word.size() > text.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (asciiLowerByte(text[at + i]) != word[i]) return false;
    }
    return true;
}

// first, at most one character, then second, at at.
bool asciiPairAt(std::string_view text, std::size_t at, std::string_view first, std::string_view second) {
    if (!asciiMatchesAt(text, at, first)) return false;
    const std::size_t next = at + first.size();
    return asciiMatchesAt(text, next, second) ||
           (next < text.size() && anyCharacter(static_cast<unsigned char>(text[next])) &&
            asciiMatchesAt(text, next + 1, second));
}

bool secretLookingDecodedKey(std::string_view key) {
    Points text = core::codePoints(key);
    for (char32_t& c : text) c = asciiLower(c);
    return containsPair(text, U"my", U"number") || contains(text, U"個人番号") || contains(text, U"password") ||
           contains(text, U"token") || containsPair(text, U"private", U"key") ||
           (text.size() >= 3 && matchesAt(text, text.size() - 3, U"pin"));
}

} // namespace

// One pass over the bytes: one byte is one character while they are ASCII,
// and each word is tried only where its first letter stands. A match found
// among ASCII bytes is a match of the decoded text too, so only a key that
// reaches a non-ASCII byte first needs decoding.
bool secretLookingKey(std::string_view key) {
    for (std::size_t at = 0; at < key.size(); ++at) {
        const char c = key[at];
        if (static_cast<unsigned char>(c) & 0x80) return secretLookingDecodedKey(key);
        switch (asciiLowerByte(c)) {
        case 'm':
            if (asciiPairAt(key, at, "my", "number")) return true;
            break;
        case 'p':
            if (asciiMatchesAt(key, at, "password") || asciiPairAt(key, at, "private", "key")) return true;
            break;
        case 't':
            if (asciiMatchesAt(key, at, "token")) return true;
            break;
        default: break;
        }
    }
    return key.size() >= 3 && asciiMatchesAt(key, key.size() - 3, "pin");
}

void rejectSecrets(const core::Json& value) {
    // Every refusal reads the same, so the order of the walk does not show;
    // an explicit stack keeps deep nesting off the call stack.
    std::vector<const core::Json*> pending{&value};
    while (!pending.empty()) {
        const core::Json& current = *pending.back();
        pending.pop_back();
        if (current.is_object()) {
            for (const auto& item : current.items()) {
                if (secretLookingKey(item.key())) {
                    throw core::FormatException(
                        "Não inclua My Number, PIN, chaves privadas ou credenciais nesta entrada.");
                }
                pending.push_back(&item.value());
            }
        } else if (current.is_array()) {
            for (const auto& item : current) pending.push_back(&item);
        }
    }
}

bool labProfileId(const core::Json& value) noexcept {
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    constexpr std::string_view prefix = "LAB-";
    if (text.size() <= prefix.size() || text.size() > prefix.size() + 60 || text.compare(0, 4, prefix) != 0) {
        return false;
    }
    for (std::size_t i = prefix.size(); i < text.size(); ++i) {
        if (!idCharacter(text[i])) return false;
    }
    return true;
}

} // namespace etax
