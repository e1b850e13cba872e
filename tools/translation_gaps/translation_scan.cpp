/*
 * Collects the Portuguese texts that C++ sources hand to translating calls or place beside their
 * Japanese, and checks them against the JSON translation tables of each language. scanFile walks
 * one source with Lexer and callArguments and gathers texts, constants defined by a literal, and
 * calls that receive such a constant by name. resolveUses turns those names into texts, which has
 * to wait until the constants are collected; for a tree that means after the last file. findGaps
 * then looks up each text in the languages it needs. japaneseOnlyRows and untranslatedRows work
 * the other way round, starting from the table rows.
 */
#include "tools/translation_gaps/translation_scan.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include "app/i18n/app_language.h"
#include "app/i18n/fiscal_tables.h"

namespace tools::i18n {

namespace {

namespace fs = std::filesystem;

// CallRule and NamedUse keep pointers to these lists, so they must stay at namespace scope and
// outlive every scan.
const std::vector<std::string> kAllLanguages{"ja", "es", "en", "vi", "zh"};
// Texts whose Japanese is written next to them in the code.
const std::vector<std::string> kBesideJapanese{"es", "en", "vi", "zh"};
// The Japanese row of a text given a context, keyed by both.
const std::vector<std::string> kJapaneseAlone{"ja"};

// Plain ASCII comparisons: a UTF-8 byte of an accented or Japanese character is never part of a
// name, and no locale has a say.
bool isIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
// Gives -1 for anything that is not a hex digit; the escape loops in quoted stop on that.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Escaped code points must end up as the same bytes as characters typed directly, or they would
// not match the table keys. U+00E7 gives C3 A7: 0xE7 >> 6 is 3, and the low six bits are 0x27.
void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Keeps no position of its own: each method takes an index into the source and returns the one to
// go on from. It holds only a view, so the source text must outlive it.
class Lexer {
public:
    explicit Lexer(std::string_view src) : src_(src) {}

    // Position after white space and comments from pos.
    std::size_t skipBlank(std::size_t pos) const {
        // Loops because blanks and comments may alternate; an unterminated comment runs to the end
        // of the source.
        while (pos < src_.size()) {
            if (isSpace(src_[pos])) {
                ++pos;
            } else if (src_.substr(pos, 2) == "//") {
                auto end = src_.find('\n', pos);
                pos = end == std::string_view::npos ? src_.size() : end + 1;
            } else if (src_.substr(pos, 2) == "/*") {
                auto end = src_.find("*/", pos + 2);
                pos = end == std::string_view::npos ? src_.size() : end + 2;
            } else {
                break;
            }
        }
        return pos;
    }

    // A string literal (with any encoding prefix, raw or not) at pos: its
    // decoded text and the position after it.
    std::optional<std::pair<std::string, std::size_t>> literal(std::size_t pos) const {
        // A prefix counts only when a quote or R" follows directly, so a name that merely begins
        // with u or L is not taken for a literal. An unterminated literal gives nullopt.
        std::size_t p = pos;
        for (std::string_view prefix : {"u8", "u", "U", "L"}) {
            if (src_.substr(p, prefix.size()) == prefix &&
                (src_.substr(p + prefix.size(), 1) == "\"" || src_.substr(p + prefix.size(), 2) == "R\"")) {
                p += prefix.size();
                break;
            }
        }
        if (src_.substr(p, 2) == "R\"") return rawLiteral(p + 2);
        if (p < src_.size() && src_[p] == '"') return quoted(p + 1, '"');
        return std::nullopt;
    }

    // A character literal at pos: the position after it.
    std::size_t skipCharLiteral(std::size_t pos) const {
        // pos is the opening quote. When the closing one is not found on the line, the result is
        // the end of the source, which stops the caller's loop.
        auto parsed = quoted(pos + 1, '\'');
        return parsed ? parsed->second : src_.size();
    }

private:
    // p is just after R". The delimiter up to the parenthesis is part of the closing mark: for
    // R"x(a)x" the search is for )x" and the text is a. Escapes stay as written, as raw strings
    // require.
    std::optional<std::pair<std::string, std::size_t>> rawLiteral(std::size_t p) const {
        auto open = src_.find('(', p);
        if (open == std::string_view::npos) return std::nullopt;
        std::string closing = ")" + std::string(src_.substr(p, open - p)) + "\"";
        auto close = src_.find(closing, open + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return std::make_pair(std::string(src_.substr(open + 1, close - open - 1)), close + closing.size());
    }

    // p is just after the opening quote, and the returned position is just after the closing one.
    // A bare line break before that makes it no literal.
    std::optional<std::pair<std::string, std::size_t>> quoted(std::size_t p, char quote) const {
        std::string out;
        while (p < src_.size() && src_[p] != quote) {
            char c = src_[p];
            if (c == '\n') return std::nullopt;
            if (c != '\\') {
                out.push_back(c);
                ++p;
                continue;
            }
            if (++p >= src_.size()) return std::nullopt;
            char e = src_[p++];
            switch (e) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'a': out.push_back('\a'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'v': out.push_back('\v'); break;
            case 'x': {
                // A hex escape takes every hex digit that follows, and the low byte is kept, so
                // UTF-8 written byte by byte as \xC3\xA7 comes out as those two bytes.
                unsigned long value = 0;
                while (p < src_.size() && hexValue(src_[p]) >= 0) value = value * 16 + hexValue(src_[p++]);
                out.push_back(static_cast<char>(value & 0xFF));
                break;
            }
            case 'u':
            case 'U': {
                std::size_t digits = e == 'u' ? 4 : 8;
                unsigned long cp = 0;
                for (std::size_t i = 0; i < digits && p < src_.size() && hexValue(src_[p]) >= 0; ++i)
                    cp = cp * 16 + hexValue(src_[p++]);
                appendUtf8(out, cp);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    unsigned value = e - '0';
                    // The first digit is already read, so at most two more belong to the escape:
                    // \101 gives 1*64 + 0*8 + 1 = 65, the letter A.
                    for (int i = 0; i < 2 && p < src_.size() && src_[p] >= '0' && src_[p] <= '7'; ++i)
                        value = value * 8 + (src_[p++] - '0');
                    out.push_back(static_cast<char>(value & 0xFF));
                } else {
                    out.push_back(e); // \" \' \\ \?
                }
            }
        }
        // The source ended before the closing quote.
        if (p >= src_.size()) return std::nullopt;
        return std::make_pair(out, p + 1);
    }

    std::string_view src_;
};

// One argument of a call, or one field of a braced list, as callArguments saw it.
struct Argument {
    bool literalOnly = false;
    // Joins the literals outside nested brackets, and may be filled even when literalOnly is
    // false: a conditional argument has both its branches here, one after the other.
    std::string text;
    std::string name; // last part of the argument when it is a name alone ("kSaveFailed")
    std::vector<std::string> branches; // literal branches of a conditional argument
};

bool isNameChar(char c) { return isIdentChar(c) || c == ':'; }

// The last part of a (qualified) name written alone, else empty.
std::string loneName(std::string_view raw) {
    std::size_t b = 0;
    std::size_t e = raw.size();
    while (b < e && isSpace(raw[b])) ++b;
    while (e > b && isSpace(raw[e - 1])) --e;
    raw = raw.substr(b, e - b);
    // The allowed characters include the colon, so app::kSaveFailed gives kSaveFailed, while a.b,
    // f(x) or two words with a space between give an empty name.
    if (raw.empty() || !isIdentStart(raw[0]) || !std::all_of(raw.begin(), raw.end(), isNameChar)) return {};
    auto cut = raw.rfind("::");
    return std::string(cut == std::string_view::npos ? raw : raw.substr(cut + 2));
}

// The arguments of the call whose "(" is at open, each with its literal text
// when it is made of string literals alone.
std::vector<Argument> callArguments(const Lexer& lex, std::string_view src, std::size_t open) {
    // Adjacent literals are joined as the compiler would join them. Commas separate arguments only
    // at depth 0, where depth counts the brackets opened since the one at open.
    std::vector<Argument> args;
    Argument current;
    bool sawLiteral = false;
    bool sawOther = false;
    // The parts of a conditional argument (c ? "a" : "b"), split at ? and :.
    bool conditional = false;
    // These restart at each ? and :, whereas sawLiteral and sawOther cover the whole argument.
    bool partLiteral = false;
    bool partOther = false;
    std::string partText;
    std::vector<std::string> literalParts;
    int depth = 0;
    std::size_t argStart = open + 1;
    // Keeps a part only when it is made of literals alone. In ok ? "Sim" : "Não" the part ok is
    // dropped and the other two stay.
    auto closePart = [&] {
        if (partLiteral && !partOther) literalParts.push_back(partText);
        partLiteral = partOther = false;
        partText.clear();
    };
    // The last part has to be closed before the branches are read. Everything is then reset, so
    // nothing of this argument leaks into the next.
    auto finish = [&](std::size_t argEnd) {
        closePart();
        current.literalOnly = sawLiteral && !sawOther;
        if (!sawLiteral) current.name = loneName(src.substr(argStart, argEnd - argStart));
        // A plain literal argument also leaves one entry in literalParts. Copying it without a ?
        // would make scanFile record the same text twice.
        if (conditional) current.branches = literalParts;
        argStart = argEnd + 1;
        args.push_back(current);
        current = {};
        sawLiteral = sawOther = conditional = false;
        literalParts.clear();
    };
    auto other = [&] {
        sawOther = true;
        partOther = true;
    };
    std::size_t pos = open + 1;
    while (pos < src.size()) {
        pos = lex.skipBlank(pos);
        if (pos >= src.size()) break;
        char c = src[pos];
        if (auto lit = lex.literal(pos)) {
            // A literal inside nested brackets belongs to the inner call or list, which scanFile
            // reaches on its own later.
            if (depth == 0) {
                current.text += lit->first;
                partText += lit->first;
                sawLiteral = true;
                partLiteral = true;
            }
            pos = lit->second;
            continue;
        }
        if (c == '\'') {
            other();
            pos = lex.skipCharLiteral(pos);
            continue;
        }
        // Taken as one token; otherwise the colons of a qualified name would be read as the
        // divider of a conditional.
        if (c == ':' && pos + 1 < src.size() && src[pos + 1] == ':') {
            other();
            pos += 2;
            continue;
        }
        // The bracket itself counts as something other than a literal, so an argument such as
        // std::string("x") is never literalOnly.
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
            other();
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) {
                // Empty brackets, or a comma before the closing one, add no empty argument.
                if (sawLiteral || sawOther) finish(pos);
                return args;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            finish(pos);
        } else if ((c == '?' || c == ':') && depth == 0) {
            closePart();
            // Sets only the flag of the whole argument. Calling other() here would also mark the
            // part that is just beginning, and its literal would be lost.
            sawOther = true;
            conditional = conditional || c == '?';
        } else {
            other();
        }
        ++pos;
    }
    // The source ended inside the brackets: the arguments already finished are returned and the
    // open one is dropped.
    return args;
}

struct CallRule {
    // Counted from 0: bilingual has its text in the second argument, so its rule says 1.
    std::size_t argument;
    const std::vector<std::string>* languages;
};

// The rule for a called name, with its qualifiers ("Refusal::picked").
std::optional<CallRule> ruleFor(const std::vector<std::string>& name) {
    // name must not be empty. The qualifier matters only for picked; the other names match
    // whatever stands before them.
    const std::string& last = name.back();
    const std::string qualifier = name.size() > 1 ? name[name.size() - 2] : "";
    if (last == "tr" || last == "t" || last == "Refusal") return CallRule{0, &kAllLanguages};
    if (last == "pick" || (last == "picked" && qualifier == "Refusal")) return CallRule{0, &kBesideJapanese};
    if (last == "bilingual") return CallRule{1, &kBesideJapanese};
    return std::nullopt;
}

// Counts from 1, and goes through the source from its start on each call.
int lineOf(std::string_view src, std::size_t pos) {
    return 1 + static_cast<int>(std::count(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

} // namespace

namespace {

// A constant handed by name to a translating call.
struct NamedUse {
    std::string name;
    std::string file;
    int line = 0;
    // Points at one of the language lists above, so it stays valid after the scan that filled it
    // is gone.
    const std::vector<std::string>* languages = nullptr;
};

struct FileScan {
    std::vector<SourceText> texts;
    std::vector<NamedUse> uses;
    // A multimap, since different scopes or files may define the same name with different texts;
    // resolveUses takes them all.
    std::multimap<std::string, std::string> constants; // name → literal text
};

// The ranges are kana, the common ideographs and full-width forms, all three bytes long in UTF-8,
// so only lead bytes E0 to EF are decoded. For 取, E5 8F 96 gives 0x53D6, which is in the second
// range. Chinese text passes as well.
bool holdsJapanese(std::string_view text) {
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        if ((lead & 0xF0) != 0xE0) continue;
        unsigned cp = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                      (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
        if ((cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xFF01 && cp <= 0xFF5E))
            return true;
    }
    return false;
}

// Whether a text reads as a sentence or label rather than a code: it begins
// with a capital letter (accented ones included) or a digit.
bool readsAsText(std::string_view text) {
    if (text.empty()) return false;
    unsigned char c = static_cast<unsigned char>(text[0]);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // U+00C0..U+00DD, the Latin-1 capitals, are C3 80..C3 9D in UTF-8.
    return c == 0xC3 && text.size() > 1 && static_cast<unsigned char>(text[1]) >= 0x80 &&
           static_cast<unsigned char>(text[1]) <= 0x9D;
}

// Whether the brace at pos opens the value list of a keyed row
// ({"type", {"Transaction Type", "取引種別"}}): names to recognise, not texts.
bool keyedList(std::string_view src, std::size_t pos) {
    // Steps back from the brace over blanks, a comma and more blanks, and expects the closing
    // quote of the key. Any other bracket, a parenthesis included, is not a keyed list.
    if (src[pos] != '{') return false;
    auto back = [&](std::size_t p) {
        while (p > 0 && isSpace(src[p - 1])) --p;
        return p;
    };
    std::size_t p = back(pos);
    if (p == 0 || src[p - 1] != ',') return false;
    p = back(p - 1);
    return p > 0 && src[p - 1] == '"';
}

// A definition "name = literal ... ;" or "name{literal ...}" starting at pos
// (just after the name): its text.
std::optional<std::string> definedText(const Lexer& lex, std::string_view src, std::size_t pos) {
    pos = lex.skipBlank(pos);
    if (pos >= src.size()) return std::nullopt;
    char closing = 0;
    // A comparison with == is not a definition.
    if (src[pos] == '=' && src.substr(pos, 2) != "==") {
        closing = ';';
    } else if (src[pos] == '{') {
        closing = '}';
    } else {
        return std::nullopt;
    }
    std::string text;
    bool any = false;
    pos = lex.skipBlank(pos + 1);
    while (auto lit = lex.literal(pos)) {
        text += lit->first;
        any = true;
        pos = lex.skipBlank(lit->second);
    }
    // The closing mark must follow the last literal directly. kName = "a" "b"; gives ab, while "a"
    // + other; or {"a", "b"} gives nothing, as the text would not be known in full.
    if (!any || pos >= src.size() || src[pos] != closing) return std::nullopt;
    return text;
}

// Moves forward one whole token at a time, so a call that only appears inside a string or a
// comment is not seen. It works on tokens, without types or scopes.
FileScan scanFile(std::string_view src, const std::string& file) {
    Lexer lex(src);
    FileScan scan;
    // A constant's name is stored for resolveUses, since its definition may come later or in
    // another file. Conditional arguments add a text for each literal branch.
    auto take = [&](const Argument& arg, std::size_t start, const std::vector<std::string>& languages) {
        if (arg.literalOnly) {
            scan.texts.push_back({arg.text, file, lineOf(src, start), languages});
        } else if (!arg.name.empty()) {
            scan.uses.push_back({arg.name, file, lineOf(src, start), &languages});
        }
        for (const auto& branch : arg.branches) scan.texts.push_back({branch, file, lineOf(src, start), languages});
    };
    std::size_t pos = 0;
    while (pos < src.size()) {
        std::size_t next = lex.skipBlank(pos);
        if (next != pos) {
            pos = next;
            continue;
        }
        char c = src[pos];
        // Must come before the names, or the prefix of L"..." would be read as an identifier.
        if (auto lit = lex.literal(pos)) {
            pos = lit->second;
            continue;
        }
        if (c == '\'') {
            pos = lex.skipCharLiteral(pos);
            continue;
        }
        // Without this step the quote in 1'000 would open a character literal and swallow the code
        // behind it.
        if (c >= '0' && c <= '9') {
            // Numbers, digit separators included (1'000).
            while (pos < src.size() && (isIdentChar(src[pos]) || src[pos] == '\'' || src[pos] == '.')) ++pos;
            continue;
        }
        if (!isIdentStart(c)) {
            if ((c == '(' || c == '{') && !keyedList(src, pos)) {
                // A Portuguese literal followed by its Japanese one, as the
                // arguments of a call or the fields of a table row, is shown
                // through pick: the other languages need its row.
                // Lists naming several Japanese texts (column-name aliases) are
                // not such rows.
                // A Portuguese text may quote a Japanese term ("… como
                // 特定非常災害: …"): it is Portuguese when it reads as text.
                auto items = callArguments(lex, src, pos);
                // Exactly one Japanese item is required: {"Salvar", "保存"} qualifies, a list with
                // two Japanese aliases does not.
                const auto japaneseItems = std::count_if(items.begin(), items.end(), [](const Argument& item) {
                    return item.literalOnly && holdsJapanese(item.text) && !readsAsText(item.text);
                });
                for (std::size_t i = 0; japaneseItems == 1 && i + 1 < items.size(); ++i) {
                    const auto& portuguese = items[i];
                    const auto& japanese = items[i + 1];
                    if (portuguese.literalOnly && japanese.literalOnly && readsAsText(portuguese.text) &&
                        holdsJapanese(japanese.text) && !readsAsText(japanese.text)) {
                        scan.texts.push_back({portuguese.text, file, lineOf(src, pos), kBesideJapanese});
                    }
                }
            }
            // Moves past the bracket alone, so its content is scanned too and pairs in nested rows
            // are found.
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        std::vector<std::string> name;
        std::size_t end = pos;
        // Collects the parts of a qualified name, blanks and comments allowed between them:
        // Refusal::picked gives two entries. A :: with no name after it ends the loop.
        while (true) {
            std::size_t identEnd = end;
            while (identEnd < src.size() && isIdentChar(src[identEnd])) ++identEnd;
            name.emplace_back(src.substr(end, identEnd - end));
            end = identEnd;
            std::size_t after = lex.skipBlank(end);
            if (src.substr(after, 2) != "::") break;
            std::size_t following = lex.skipBlank(after + 2);
            if (following >= src.size() || !isIdentStart(src[following])) break;
            end = following;
        }
        // Scanning resumes right after the name and not after its arguments, so translating calls
        // nested in them are visited in their turn.
        pos = end;
        // A plain assignment of a literal is recorded as well. The entry matters only if a
        // translating call receives that name.
        if (name.size() == 1) {
            if (auto text = definedText(lex, src, end)) scan.constants.emplace(name.back(), *text);
        }
        // A member of some other object (x.t(...), p->tr(...)) is not ours.
        std::size_t before = start;
        while (before > 0 && isSpace(src[before - 1])) --before;
        const bool member = before > 0 && (src[before - 1] == '.' || src.substr(0, before).ends_with("->"));
        std::size_t open = lex.skipBlank(end);
        if (member || open >= src.size() || src[open] != '(') continue;
        if (name.back() == "localizedJapaneseLabel") {
            auto args = callArguments(lex, src, open);
            if (!args.empty()) {
                // In Japanese a label "term · text" shows its term alone.
                const bool japaneseInCode = args[0].text.find(" · ") != std::string::npos;
                take(args[0], start, japaneseInCode ? kBesideJapanese : kAllLanguages);
            }
            continue;
        }
        if (name.back() == "trIn" || (name.back() == "inContext" && name.size() > 1 && name[name.size() - 2] == "Refusal")) {
            // The other languages translate the Portuguese; Japanese has a row
            // for the text in its context.
            auto args = callArguments(lex, src, open);
            // Both the context and the text must be literals, as the key is built from the two;
            // otherwise nothing is recorded.
            if (args.size() >= 2 && args[0].literalOnly && args[1].literalOnly) {
                scan.texts.push_back({args[1].text, file, lineOf(src, start), kBesideJapanese});
                scan.texts.push_back({app::contextKey(args[0].text, args[1].text), file, lineOf(src, start), kJapaneseAlone});
            }
            continue;
        }
        // Declarations of these functions match too, but a parameter such as std::string_view text
        // is neither a literal nor a lone name, so take adds nothing.
        auto rule = ruleFor(name);
        if (!rule) continue;
        auto args = callArguments(lex, src, open);
        if (rule->argument < args.size()) take(args[rule->argument], start, *rule->languages);
    }
    // A pick call is also a Portuguese–Japanese pair: keep each text once.
    std::set<std::tuple<std::string, int, std::vector<std::string>>> seen;
    // The first of equal entries stays. The file is the same for the whole scan and need not be in
    // the key; the same text on another line, or for another set of languages, is kept.
    std::erase_if(scan.texts, [&](const SourceText& text) {
        return !seen.emplace(text.text, text.line, text.languages).second;
    });
    return scan;
}

// The texts of the constants handed by name, from every definition of that
// name that was seen.
void resolveUses(const std::vector<NamedUse>& uses, const std::multimap<std::string, std::string>& constants,
                 std::vector<SourceText>& texts) {
    // The texts get the position of the call, not of the definition. A name with no recorded
    // definition, such as a parameter, adds nothing.
    for (const auto& use : uses) {
        auto [from, to] = constants.equal_range(use.name);
        for (auto it = from; it != to; ++it) texts.push_back({it->second, use.file, use.line, *use.languages});
    }
}

} // namespace

// Names resolve only against constants defined in this same source; scanTree resolves them across
// files.
std::vector<SourceText> scanSource(std::string_view src, const std::string& file) {
    FileScan scan = scanFile(src, file);
    resolveUses(scan.uses, scan.constants, scan.texts);
    return scan.texts;
}

std::vector<SourceText> scanTree(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& item : fs::recursive_directory_iterator(dir)) {
        if (!item.is_regular_file()) continue;
        auto ext = item.path().extension();
        if (ext == ".cpp" || ext == ".h") files.push_back(item.path());
    }
    // Directory iteration has no fixed order; sorting keeps the result the same from run to run.
    std::sort(files.begin(), files.end());
    std::vector<SourceText> all;
    std::vector<NamedUse> uses;
    std::multimap<std::string, std::string> constants;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        // scanFile works on views into this temporary string, which lives until the statement
        // ends. FileScan holds its own strings, so nothing points into it afterwards.
        FileScan scan = scanFile(buffer.str(), fs::relative(path, dir).generic_string());
        all.insert(all.end(), scan.texts.begin(), scan.texts.end());
        uses.insert(uses.end(), scan.uses.begin(), scan.uses.end());
        constants.insert(scan.constants.begin(), scan.constants.end());
    }
    // Runs after the loop because a constant may be defined in a file that sorts after the one
    // using it.
    resolveUses(uses, constants, all);
    return all;
}

namespace {

// The rows of one language's table files, in file-name order, with the file
// name in front of each key; unreadable files are left out (the shape test
// reports them).
std::vector<std::pair<std::string, std::string>> tableRows(const fs::path& i18nDir, const std::string& language,
                                                           bool withFile = false) {
    std::vector<std::pair<std::string, std::string>> rows;
    std::error_code ec;
    // With the error code, a missing language folder gives no rows instead of an exception.
    if (!fs::is_directory(i18nDir / language, ec)) return rows;
    std::vector<fs::path> files;
    for (const auto& item : fs::directory_iterator(i18nDir / language)) {
        if (item.path().extension() == ".json") files.push_back(item.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        core::Json table;
        try {
            table = core::parseObject(buffer.str());
        } catch (const std::exception&) {
            continue;
        }
        for (const auto& [key, value] : table.items()) {
            if (!value.is_string()) continue;
            // With the file name a row reads "menu.json: Salvar"; untranslatedRows cuts it apart
            // at the first colon and space.
            rows.emplace_back(withFile ? path.filename().string() + ": " + key : key, value.get<std::string>());
        }
    }
    return rows;
}

} // namespace

std::map<std::string, std::vector<std::string>> findGaps(const std::vector<SourceText>& texts,
                                                         const fs::path& i18nDir) {
    auto tables = app::i18n::TranslationTables::load(i18nDir);
    // The set sorts the texts and lists one only once, however many places use it.
    std::map<std::string, std::set<std::string>> gaps;
    for (const auto& source : texts) {
        if (source.text.empty()) continue;
        for (const auto& language : source.languages) {
            // Stays false for a language code that fiscalLanguage does not recognise, so its texts
            // are reported as gaps.
            bool covered = false;
            if (language == "ja") {
                covered = tables->japanese(source.text).has_value();
            } else if (auto lang = app::i18n::fiscalLanguage(language)) {
                covered = tables->exact(*lang, source.text) || tables->byTemplate(*lang, source.text);
            }
            if (!covered) gaps[language].insert(source.text);
        }
    }
    std::map<std::string, std::vector<std::string>> out;
    // A language with nothing missing has no entry at all, which is why main can take an empty map
    // as success.
    for (auto& [language, missing] : gaps) out[language].assign(missing.begin(), missing.end());
    return out;
}

std::map<std::string, std::vector<std::string>> japaneseOnlyRows(const fs::path& i18nDir) {
    auto tables = app::i18n::TranslationTables::load(i18nDir);
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [key, value] : tableRows(i18nDir, "ja")) {
        // A row given a context is shown, in the other languages, as its
        // Portuguese is.
        const std::string portuguese(app::portugueseOfContextKey(key).value_or(key));
        for (const auto& language : kBesideJapanese) {
            auto lang = app::i18n::fiscalLanguage(language);
            // The lookup uses the Portuguese alone, but the report gives the key as it stands in
            // the Japanese table, context included, so the row can be found there.
            if (!tables->exact(*lang, portuguese) && !tables->byTemplate(*lang, portuguese)) out[language].push_back(key);
        }
    }
    // Rows arrive file by file, so the keys are not yet in order.
    for (auto& [language, keys] : out) std::sort(keys.begin(), keys.end());
    return out;
}

namespace {

// Whether a text holds a word: three lower-case letters in a row (a code,
// an acronym, a number or a placeholder alone reads the same in any language).
bool holdsWord(std::string_view text) {
    // Counts bytes, and every byte of a non-ASCII character counts as lower case. "Não" passes
    // with the two bytes of ã plus o, while "PDF" and "{0} kg" do not reach three.
    int run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool lower = (c >= 'a' && c <= 'z') || c >= 0x80;
        run = lower ? run + 1 : 0;
        if (run >= 3) return true;
    }
    return false;
}

} // namespace

std::map<std::string, std::vector<std::string>> untranslatedRows(const fs::path& i18nDir) {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& language : kAllLanguages) {
        for (const auto& [fileAndKey, value] : tableRows(i18nDir, language, true)) {
            // Only the first colon and space separate the file name, so a key with its own stays
            // whole: "menu.json: Total: {0}" gives "Total: {0}".
            const std::string key = fileAndKey.substr(fileAndKey.find(": ") + 2);
            if (value == key && holdsWord(key)) out[language].push_back(fileAndKey);
        }
    }
    return out;
}

core::Json asJson(const std::map<std::string, std::vector<std::string>>& perLanguage) {
    // Starts as an object so that an empty map prints as {} and not as null.
    core::Json out = core::Json::object();
    for (const auto& [language, texts] : perLanguage) out[language] = texts;
    return out;
}

} // namespace tools::i18n
