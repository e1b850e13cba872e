/*
 * Assigns Alt keys to the texts of one list so that no two marks share a key. withMnemonics first
 * reserves the keys of marks that can stay, then strips the remaining texts and has them marked
 * again from the keys still free. Both passes share one Keys table, which lives for a single call,
 * so uniqueness holds only within the list passed in.
 */
#include "app/shell/mnemonics.h"

#include <array>
#include <optional>

namespace app {
namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isKeyChar(char c) { return isAsciiLetter(c) || isAsciiDigit(c); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// A byte of a character outside ASCII: part of a letter of another script or
// an accented one, which no keyboard layout reaches alike.
bool isWide(char c) { return (static_cast<unsigned char>(c) & 0x80U) != 0; }

// Looks only for bytes above 0x7F: digits and punctuation count as Latin, while one accented
// letter, as in "Ação", makes the answer false.
bool allLatin(std::string_view text) {
    for (char c : text) {
        if (isWide(c)) return false;
    }
    return true;
}

// The table is indexed by ASCII code, so callers must pass an ASCII character and fold letters to
// upper case first; otherwise "s" and "S" would count as two keys.
struct Keys {
    std::array<bool, 128> taken{};
    bool free(char key) const { return !taken[static_cast<unsigned char>(key)]; }
    void take(char key) { taken[static_cast<unsigned char>(key)] = true; }
};

// Where the bracketed mark goes: before a trailing colon or ellipsis.
std::size_t appendPoint(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    for (std::string_view tail : {std::string_view("…"), std::string_view("..."), std::string_view(":"),
                                  std::string_view("：")}) {
        if (end >= tail.size() && text.substr(end - tail.size(), tail.size()) == tail) return end - tail.size();
    }
    // Without a tail the mark goes right after the last visible character, and trailing spaces end
    // up behind it.
    return end;
}

std::optional<std::size_t> inTextChoice(std::string_view text, const Keys& keys) {
    // Word starts first, then any letter, then any digit.
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A wide byte counts as part of a word, so the "o" of "Ação" starts none; the apostrophe
        // keeps the "t" of "don't" from counting as a start.
        const bool start = i == 0 || (!isAsciiLetter(text[i - 1]) && !isWide(text[i - 1]) && text[i - 1] != '\'');
        if (start && isAsciiLetter(text[i]) && keys.free(upper(text[i]))) return i;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isAsciiLetter(text[i]) && keys.free(upper(text[i]))) return i;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isAsciiDigit(text[i]) && keys.free(text[i])) return i;
    }
    return std::nullopt;
}

std::string marked(std::string_view text, MnemonicStyle style, Keys& keys) {
    // In the appended style a text with only ASCII characters tries a letter of its own first and
    // gets brackets only when none is free.
    if (style == MnemonicStyle::InText || allLatin(text)) {
        if (auto at = inTextChoice(text, keys)) {
            keys.take(upper(text[*at]));
            std::string out(text.substr(0, *at));
            out += '&';
            out.append(text.substr(*at));
            return out;
        }
        if (style == MnemonicStyle::InText) return std::string(text);
    }
    // The bracketed key prefers a Latin letter found in the text: "PDF保存" becomes "PDF保存(&P)"
    // while P is free.
    std::optional<char> key;
    for (char c : text) {
        if (isAsciiLetter(c) && keys.free(upper(c))) {
            key = upper(c);
            break;
        }
    }
    for (char c = 'A'; !key && c <= 'Z'; ++c) {
        if (keys.free(c)) key = c;
    }
    for (char c = '1'; !key && c <= '9'; ++c) {
        if (keys.free(c)) key = c;
    }
    if (!key) return std::string(text);
    keys.take(*key);
    const std::size_t at = appendPoint(text);
    std::string out(text.substr(0, at));
    out += "(&";
    out += *key;
    out += ')';
    out.append(text.substr(at));
    return out;
}

} // namespace

MnemonicStyle mnemonicStyleOf(std::string_view languageCode) {
    return languageCode == "ja" || languageCode == "zh" ? MnemonicStyle::Appended : MnemonicStyle::InText;
}

char mnemonicKey(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        // Both characters of "&&" are skipped together, or the second would be read as a mark on
        // what follows.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        // The first single "&" decides: in "A & &B" a space follows it, so the text has no key.
        return isKeyChar(text[i + 1]) ? upper(text[i + 1]) : '\0';
    }
    return '\0';
}

std::string withoutMnemonic(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '&') {
            out += "&&";
            ++i;
            continue;
        }
        // For "保存(&S)" the "(" is already in the output when "&" is reached, so it is taken back
        // and the key and ")" are skipped.
        if (!out.empty() && out.back() == '(' && i + 2 < text.size() && isKeyChar(text[i + 1]) && text[i + 2] == ')') {
            out.pop_back();
            i += 2;
        }
    }
    return out;
}

std::vector<std::string> withMnemonics(const std::vector<std::string>& texts, MnemonicStyle style) {
    Keys keys;
    std::vector<std::string> out(texts.size());
    std::vector<bool> done(texts.size(), false);
    // Existing marks are reserved before any new one is chosen. With "Save" and "&Send", Send
    // keeps S although it comes later, and Save becomes "S&ave".
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const char key = mnemonicKey(texts[i]);
        if (key && keys.free(key)) {
            keys.take(key);
            out[i] = texts[i];
            done[i] = true;
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The old mark must go first, or a text whose key was already taken would end up with two.
        if (!done[i]) out[i] = marked(withoutMnemonic(texts[i]), style, keys);
    }
    return out;
}

} // namespace app
