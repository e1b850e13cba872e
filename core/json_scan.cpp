/*
 * Splits the text of a JSON object into its top-level members without building a tree: keys are
 * decoded, values are handed on as raw text. One cursor runs through the text once, and nested
 * values are walked only to check their syntax and find their end. A refusal is false inside the
 * scanner and nullopt outside, and does not prove the JSON bad: a repeated top-level key or a very
 * large number is refused too. The same scanner decodes a single string value.
 */
#include "core/json_scan.h"

#include <cstdint>

#include "core/text.h"

namespace core {

namespace {

// As deep as parseJson reads.
constexpr int maxNestingJsonScan = 512;
// Decimal exponents well inside a double's range: a number within them is
// finite (parseJson refuses the ones that are not); past them it is left
// to parseJson.
constexpr long safeExponent = 300;

bool isSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Answers -1 for a character that is no hex digit, which hex4 takes as failure.
int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A cursor that only moves forward and never passes the end of the text. After success at_ stands
// just behind what was read; after a failure it may stand midway, so the scan is given up. The
// exception is take, which on failure has skipped white space at most, so another character can be
// tried.
class JsonScanScanner {
public:
    explicit JsonScanScanner(std::string_view text) : text_(text) {}

    bool atEnd() {
        skipSpace();
        return at_ == text_.size();
    }
    std::size_t position() const noexcept { return at_; }
    void skipSpace() noexcept {
        while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
    }
    bool take(char c) noexcept {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    // A string at the current place (its opening quote); decoded into out when given.
    bool string(std::string* out) {
        if (at_ >= text_.size() || text_[at_] != '"') return false;
        ++at_;
        // Plain characters are appended in runs, and an escape ends the run: a\nb is appended as
        // "a", a line feed, then "b". On failure out may already hold part of the text.
        std::size_t runStart = at_;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                if (out) out->append(text_.substr(runStart, at_ - runStart));
                ++at_;
                return true;
            }
            // Control characters must be escaped in JSON. The unsigned cast above keeps UTF-8
            // bytes from 0x80 up from looking negative and failing here.
            if (c < 0x20) return false;
            if (c != '\\') {
                ++at_;
                continue;
            }
            if (out) out->append(text_.substr(runStart, at_ - runStart));
            if (!escape(out)) return false;
            runStart = at_;
        }
        return false;
    }

    bool value(int depth) {
        skipSpace();
        if (at_ >= text_.size()) return false;
        switch (text_[at_]) {
        // With no list given, the keys of a nested object are checked but not decoded, and
        // duplicates are looked for at the top level only.
        case '{': return object(depth + 1, nullptr);
        case '[': return array(depth + 1);
        case '"': return string(nullptr);
        case 't': return word("true");
        case 'f': return word("false");
        case 'n': return word("null");
        default: return number();
        }
    }

    // An object at the current place; its members (top level only) into out.
    bool object(int depth, std::vector<JsonMember>* out) {
        // The outermost object has depth 1, so 512 levels pass. Testing before going deeper bounds
        // the recursion.
        if (depth > maxNestingJsonScan || !take('{')) return false;
        if (take('}')) return true;
        std::string key;
        // After a comma another member must follow, so {"a":1,} fails where string finds no quote.
        do {
            skipSpace();
            key.clear();
            if (!string(out ? &key : nullptr) || !take(':')) return false;
            skipSpace();
            // White space is skipped first and value stops right behind its last character, so
            // {"a" : 12 } gives exactly "12".
            const std::size_t start = at_;
            if (!value(depth)) return false;
            if (out) {
                for (const JsonMember& member : *out) {
                    if (member.key == key) return false; // which one counts is the parser's to say
                }
                out->push_back({key, text_.substr(start, at_ - start)});
            }
        } while (take(','));
        return take('}');
    }

private:
    bool array(int depth) {
        if (depth > maxNestingJsonScan || !take('[')) return false;
        if (take(']')) return true;
        do {
            if (!value(depth)) return false;
        } while (take(','));
        return take(']');
    }

    // Does not look at what follows: in "truex" it accepts the first four letters, and the caller
    // then fails on the x.
    bool word(std::string_view literal) noexcept {
        if (text_.substr(at_, literal.size()) != literal) return false;
        at_ += literal.size();
        return true;
    }

    std::size_t digits() noexcept {
        const std::size_t start = at_;
        while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
        return at_ - start;
    }

    bool number() noexcept {
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        if (at_ >= text_.size()) return false;
        long magnitude = 0; // digits before the point, past leading zeros
        // A leading zero stands alone: 012 ends after the 0, and the caller finds a digit where a
        // comma or a closing bracket belongs.
        if (text_[at_] == '0') {
            ++at_;
        } else if (isDigit(text_[at_])) {
            magnitude = static_cast<long>(digits());
        } else {
            return false;
        }
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (digits() == 0) return false;
        }
        long exponent = 0;
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            bool negative = false;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) negative = text_[at_++] == '-';
            const std::size_t start = at_;
            if (digits() == 0) return false;
            for (std::size_t i = start; i < at_; ++i) {
                exponent = exponent * 10 + (text_[i] - '0');
                // Tested at each digit, so a long exponent cannot overflow the sum. The sign is
                // not applied yet, so 1e-400 is refused as well.
                if (exponent > safeExponent) return false;
            }
            if (negative) exponent = -exponent;
        }
        // The digits before the point and the exponent together bound the size: 1e299 gives 1 +
        // 299 = 300 and passes, 12e299 gives 301 and does not.
        return magnitude <= safeExponent && magnitude + exponent <= safeExponent;
    }

    bool hex4(std::uint32_t& unit) noexcept {
        if (at_ + 4 > text_.size()) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(text_[at_++]);
            if (digit < 0) return false;
            unit = unit * 16 + static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    // After the backslash of an escape.
    bool escape(std::string* out) {
        ++at_;
        if (at_ >= text_.size()) return false;
        const char c = text_[at_++];
        char plain = 0;
        switch (c) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': break;
        default: return false;
        }
        if (plain != 0) {
            if (out) out->push_back(plain);
            return true;
        }
        std::uint32_t unit = 0;
        if (!hex4(unit)) return false;
        char32_t code = unit;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false; // a low half alone
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low = 0;
            if (!word("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out) appendUtf8(*out, code);
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

std::optional<std::vector<JsonMember>> scanJsonObject(std::string_view text) {
    // Outside strings only ASCII is JSON, so one check of the whole text
    // covers the strings' UTF-8.
    if (!isValidUtf8(text)) return std::nullopt;
    JsonScanScanner scanner(text);
    std::vector<JsonMember> members;
    scanner.skipSpace();
    // White space may follow the closing brace, anything else refuses the whole text.
    if (!scanner.object(1, &members) || !scanner.atEnd()) return std::nullopt;
    return members;
}

// Answers a pointer into the list, good only until the list changes or goes.
const JsonMember* findMember(const std::vector<JsonMember>& members, std::string_view key) noexcept {
    for (const JsonMember& member : members) {
        if (member.key == key) return &member;
    }
    return nullptr;
}

std::optional<std::string> jsonStringValue(std::string_view valueText) {
    if (!isValidUtf8(valueText)) return std::nullopt;
    // Leading white space is not skipped, so the text must begin with the quote, as the values
    // from scanJsonObject do; a number or null gives nullopt.
    JsonScanScanner scanner(valueText);
    std::string decoded;
    if (!scanner.string(&decoded) || !scanner.atEnd()) return std::nullopt;
    return decoded;
}

} // namespace core
