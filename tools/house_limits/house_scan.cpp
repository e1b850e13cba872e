/*
 * Measures classes and functions in C++ text by tracking braces and parentheses rather than by
 * parsing the language. Both entry points first blank the text with code(), then cut it into
 * statements: what stands between the last ';' or '}' and a '{' is the head, and the head decides
 * whether the block is entered, measured or jumped over. classSizes goes through scanScope and
 * scanClass, functionSizes through its local Walk, and excesses runs both over the files of a
 * folder and keeps what passes the limits. Every position passed around is an offset into the
 * blanked text, so the helpers must be given that text and not the raw source.
 */
#include "tools/house_limits/house_scan.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace tools::house {
namespace {

// The text with comments, string and character literals blanked (newlines
// kept, so that line numbers hold) and preprocessor lines emptied.
std::string code(std::string_view source) {
    // Characters are overwritten in place and none is removed, so an offset in the result is the
    // same offset in the source.
    std::string out(source);
    std::size_t i = 0;
    bool lineStart = true;
    while (i < out.size()) {
        const char c = out[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        // lineStart survives leading blanks, so an indented '#' still opens a directive.
        // Directives have to go because a macro body may hold braces that do not pair up, which
        // would upset closingBrace.
        if (lineStart && c == '#') {
            // A directive, with its continuation lines.
            while (i < out.size() && out[i] != '\n') {
                // The backslash is blanked and the newline stepped over, so the directive runs on
                // into the next line while the newline stays in the text.
                if (out[i] == '\\' && i + 1 < out.size() && out[i + 1] == '\n') {
                    out[i] = ' ';
                    i += 2;
                    continue;
                }
                out[i++] = ' ';
            }
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) lineStart = false;
        if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
            continue;
        }
        if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            while (i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/')) {
                if (out[i] != '\n') out[i] = ' ';
                ++i;
            }
            // Blanks the closing star and slash. Each step checks the end again, since an
            // unterminated comment leaves i at the end of the text.
            if (i < out.size()) out[i++] = ' ';
            if (i < out.size()) out[i++] = ' ';
            continue;
        }
        // Tested before ordinary quotes, because a raw body may hold quotes and backslashes that
        // mean nothing there. The character before the R must not belong to a word, or the R is
        // just the end of an identifier.
        if (c == 'R' && i + 1 < out.size() && out[i + 1] == '"' &&
            (i == 0 || !(std::isalnum(static_cast<unsigned char>(out[i - 1])) || out[i - 1] == '_'))) {
            // A raw literal: R"delim( … )delim".
            const std::size_t open = out.find('(', i + 2);
            if (open != std::string::npos) {
                // The terminator is rebuilt from the delimiter: for R"x(a)x" the '(' is at i + 3,
                // the delimiter is the one character "x", and the search is for )x". If it is not
                // found, the rest of the text is blanked.
                const std::string end = ")" + out.substr(i + 2, open - i - 2) + "\"";
                const std::size_t close = out.find(end, open);
                const std::size_t stop = close == std::string::npos ? out.size() : close + end.size();
                for (std::size_t k = i + 1; k < stop; ++k)
                    if (out[k] != '\n') out[k] = ' ';
                // One '0' stays where the R was, so the statement still has a word in the
                // literal's place.
                out[i] = '0';
                i = stop;
                continue;
            }
        }
        if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(out[i - 1]))))) {
            // A literal, blanked to one placeholder; a digit separator (1'000) is not one.
            const char quote = c;
            out[i++] = '0';
            // Stops at a newline too, so a quote that is never closed does not swallow the lines
            // after it.
            while (i < out.size() && out[i] != quote && out[i] != '\n') {
                // A backslash is blanked together with the character after it, so an escaped quote
                // does not end the literal.
                if (out[i] == '\\' && i + 1 < out.size()) out[i++] = ' ';
                out[i++] = ' ';
            }
            if (i < out.size() && out[i] == quote) out[i++] = ' ';
            continue;
        }
        ++i;
    }
    return out;
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string trimmed(std::string_view text) {
    std::size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return std::string(text.substr(a, b - a));
}

// The words of a head, in order.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        // A ':' counts as part of a word, which keeps a qualified name such as app::Page in one
        // piece. A ':' standing alone becomes a word of its own.
        if (isWordChar(c) || c == ':') {
            word += c;
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

// The matching closing brace of the one at `open`, or npos.
std::size_t closingBrace(const std::string& text, std::size_t open) {
    // Expects text[open] to be a '{', which brings depth to 1. In "{a{b}c}" depth goes 1, 2, 1, 0
    // and the result is index 6. Braces in comments and literals would spoil the count, so the
    // text must have been through code().
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{') ++depth;
        if (text[i] == '}' && --depth == 0) return i;
    }
    return std::string::npos;
}

// Lines count from 1: the number is one more than the newlines before `at`.
int lineOf(const std::string& text, std::size_t at) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// A head that opens a class-like body: "class X", "struct X : …", not an
// enum, not a declaration ending in a variable.
bool classHead(const std::vector<std::string>& head, std::string& name) {
    for (std::size_t i = 0; i < head.size(); ++i) {
        // In "enum class X" the word enum comes before class, so the head is turned down before
        // class is looked at.
        if (head[i] == "enum") return false;
        if ((head[i] == "class" || head[i] == "struct") && i + 1 < head.size()) {
            // A word is skipped only if it is all capitals, digits and underscores, has at least
            // one underscore, and another word follows. "class APP_EXPORT Widget" therefore gives
            // Widget, while "class X" keeps X.
            std::size_t n = i + 1;
            // Skips attributes and export macros written before the name.
            while (n + 1 < head.size() && std::all_of(head[n].begin(), head[n].end(), [](char c) {
                       return std::isupper(static_cast<unsigned char>(c)) || c == '_' ||
                              std::isdigit(static_cast<unsigned char>(c));
                   }) && head[n].find('_') != std::string::npos)
                ++n;
            name = head[n];
            return true;
        }
    }
    return false;
}

// Counts the members of a class body between its braces, and collects its
// nested classes.
void scanClass(const std::string& text, std::size_t open, std::size_t close, const std::string& name,
               const std::string& head, std::vector<ClassSize>& out);

// The classes among the statements of a stretch of text at one brace depth.
void scanScope(const std::string& text, std::size_t from, std::size_t to, std::vector<ClassSize>& out) {
    // `start` is where the current statement begins; the text from there to a '{' is the head of
    // that block.
    std::size_t start = from;
    int parens = 0;
    for (std::size_t i = from; i < to; ++i) {
        const char c = text[i];
        if (c == '(') ++parens;
        if (c == ')') --parens;
        // Semicolons and braces inside parentheses, such as a braced default argument, do not end
        // a statement.
        if (parens > 0) continue;
        if (c == ';' || c == '}') {
            start = i + 1;
        } else if (c == '{') {
            const std::size_t close = closingBrace(text, i);
            // A block that does not close within the range ends the scan; the classes found so far
            // stay in `out`.
            if (close == std::string::npos || close > to) return;
            const std::string head = text.substr(start, i - start);
            std::string name;
            const std::vector<std::string> headWords = words(head);
            if (!headWords.empty() && headWords.front() == "namespace")
                scanScope(text, i + 1, close, out);
            else if (classHead(headWords, name) && head.find('(') == std::string::npos)
                scanClass(text, i, close, name, head, out);
            // Jumps over the whole block, whatever it was. Function bodies are never entered here,
            // so a class local to a function is not listed.
            i = close;
            start = close + 1;
        }
    }
}

// Adds the entry for the class before walking its body, so an outer class comes before its nested
// ones in `out`. The walk then counts statements at the body's own depth, calling itself for
// nested classes and jumping over every inner block.
void scanClass(const std::string& text, std::size_t open, std::size_t close, const std::string& name,
               const std::string& head, std::vector<ClassSize>& out) {
    ClassSize size;
    size.name = name;
    // Only the words from the first ':' on are taken as bases. In "class A : public QWidget" the
    // word QWidget has a capital after its Q and marks the class; a base named Queue would not.
    const std::size_t colon = head.find(':');
    if (colon != std::string::npos)
        for (const std::string& base : words(head.substr(colon)))
            if (base.size() > 1 && base[0] == 'Q' && std::isupper(static_cast<unsigned char>(base[1])))
                size.qtObject = true;
    // Kept as an index and not a reference: scanning a nested class pushes to `out`, which may
    // move the elements.
    const std::size_t slot = out.size();
    out.push_back(size);
    std::size_t start = open + 1;
    int parens = 0;
    int members = 0;
    // Judges the text from `start` to `end` as one statement. It reads `start` as it stands at the
    // call, so callers move `start` only afterwards.
    auto statement = [&](std::size_t end) {
        std::string part = trimmed(std::string_view(text).substr(start, end - start));
        // Access labels come before the statement they label.
        for (;;) {
            const std::size_t label = part.find(':');
            // A first colon that is half of "::" belongs to a qualified name, not to a label.
            if (label == std::string::npos || (label + 1 < part.size() && part[label + 1] == ':')) break;
            const std::string before = trimmed(part.substr(0, label));
            const std::vector<std::string> w = words(before);
            if (w.empty() || w.size() > 2 ||
                !(w[0] == "public" || w[0] == "private" || w[0] == "protected" || w[0] == "signals" ||
                  w[0] == "Q_SIGNALS" || w[0] == "slots" || w[0] == "Q_SLOTS"))
                break;
            // The loop goes round again, since several labels may stand in front of one statement,
            // as in "public: signals: void done()".
            part = trimmed(part.substr(label + 1));
        }
        // Q_OBJECT is written without a ';', so it arrives glued to the front of the statement
        // after it. Its 8 characters are cut off and the rest is still counted.
        if (part.rfind("Q_OBJECT", 0) == 0) {
            out[slot].qtObject = true;
            part = trimmed(part.substr(8));
        }
        if (part.rfind("Q_PROPERTY", 0) == 0 || part.rfind("Q_DISABLE_COPY", 0) == 0 || part.rfind("friend", 0) == 0)
            return;
        // Nothing is left for a stray ';' or for a label at the end of the body, and these add no
        // member.
        if (!part.empty()) ++members;
    };
    for (std::size_t i = open + 1; i < close; ++i) {
        const char c = text[i];
        if (c == '(') ++parens;
        if (c == ')') --parens;
        if (parens > 0) continue;
        if (c == ';') {
            statement(i);
            start = i + 1;
        } else if (c == '{') {
            const std::size_t end = closingBrace(text, i);
            if (end == std::string::npos || end > close) break;
            // The head of the inner block, taken before statement() and the move of `start`, to
            // tell a nested class from an inline body or an initializer.
            const std::string inner = text.substr(start, i - start);
            std::string nested;
            if (classHead(words(inner), nested) && inner.find('(') == std::string::npos)
                scanClass(text, i, end, nested, inner, out);
            // An inline body, a nested type or a braced initializer: one member.
            statement(i);
            i = end;
            // What follows the brace up to its ';' belongs to the same member.
            std::size_t next = i + 1;
            while (next < close && std::isspace(static_cast<unsigned char>(text[next]))) ++next;
            if (next < close && text[next] == ';') i = next;
            start = i + 1;
        }
    }
    // Takes whatever follows the last ';' or '}'. Plain blanks count for nothing.
    statement(close);
    out[slot].members = members;
}

} // namespace

std::vector<ClassSize> classSizes(std::string_view source) {
    const std::string text = code(source);
    std::vector<ClassSize> out;
    scanScope(text, 0, text.size(), out);
    return out;
}

// Functions written inside a class body are not measured: a class head is turned down by
// function(), and its block is then jumped over whole.
std::vector<FunctionSize> functionSizes(std::string_view source) {
    const std::string text = code(source);
    std::vector<FunctionSize> out;
    // Namespace bodies are walked into; any other brace block at namespace
    // scope whose head ends in a parameter list is a function.
    struct Walk {
        const std::string& text;
        std::vector<FunctionSize>& out;
        void scope(std::size_t from, std::size_t to) {
            std::size_t start = from;
            int parens = 0;
            for (std::size_t i = from; i < to; ++i) {
                const char c = text[i];
                if (c == '(') ++parens;
                if (c == ')') --parens;
                if (parens > 0) continue;
                if (c == ';' || c == '}') {
                    start = i + 1;
                    continue;
                }
                if (c != '{') continue;
                const std::size_t close = closingBrace(text, i);
                if (close == std::string::npos || close > to) return;
                const std::string head = text.substr(start, i - start);
                std::size_t after = close + 1;
                while (after < to && std::isspace(static_cast<unsigned char>(text[after]))) ++after;
                // `start` is left alone here, so the head keeps growing. In "X::X() : a{1}, b{2} {
                // }" the first block is followed by ',' and the second by '{'; both are passed
                // over, and the third is taken as the body with X::X still at the front of its
                // head.
                if (head.find('(') != std::string::npos && after < to && (text[after] == ',' || text[after] == '{')) {
                    // A member's braced initializer in a constructor's list: the body is still to come.
                    i = close;
                    continue;
                }
                const std::vector<std::string> w = words(head);
                // In a linkage block such as extern "C" { the literal has become a placeholder and
                // the head has no '(', so the block is walked into like a namespace. An extern
                // function has a '(' and is measured instead.
                if (!w.empty() &&
                    (w.front() == "namespace" || (w.front() == "extern" && head.find('(') == std::string::npos))) {
                    scope(i + 1, close);
                } else if (function(head, w)) {
                    std::size_t first = start;
                    while (first < i && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
                    const int line = lineOf(text, first);
                    out.push_back({name(head), lineOf(text, close) - line + 1, line});
                }
                i = close;
                start = close + 1;
            }
        }
        static bool function(const std::string& head, const std::vector<std::string>& w) {
            if (w.empty() || head.find('(') == std::string::npos) return false;
            // A class head has no parameter list before its body.
            std::string ignored;
            if (classHead(w, ignored)) {
                // find gives npos, the largest value, for a word that is absent, so min picks the
                // one present. In "void f(struct P p)" the word comes after the '(' and the head
                // still passes as a function.
                const std::size_t at = std::min(head.find("class"), head.find("struct"));
                if (at < head.find('(')) return false;
            }
            // A variable's initializer (a lambda, a table) is not a function.
            int depth = 0;
            for (char c : head) {
                if (c == '(' || c == '<' || c == '[') ++depth;
                if (c == ')' || c == '>' || c == ']') --depth;
                // In "int f(int a = 1)" the '=' is at depth 1 and is ignored; in "auto g = [](int
                // x)" it is at depth 0, so the block is an initializer.
                if (c == '=' && depth == 0) return false;
            }
            return true;
        }
        static std::string name(const std::string& head) {
            // The name is the word before the parameter list's '(' at depth 0.
            int depth = 0;
            for (std::size_t i = 0; i < head.size(); ++i) {
                if (head[i] == '<') ++depth;
                if (head[i] == '>') --depth;
                // Parentheses inside template arguments are passed over: in
                // "std::function<void(int)> make()" the first '(' is at depth 1, and the name
                // found is make.
                if (head[i] == '(' && depth <= 0) {
                    std::size_t end = i;
                    while (end > 0 && std::isspace(static_cast<unsigned char>(head[end - 1]))) --end;
                    std::size_t begin = end;
                    while (begin > 0 && (isWordChar(head[begin - 1]) || head[begin - 1] == ':' ||
                                         head[begin - 1] == '~'))
                        --begin;
                    // operator() and friends keep their symbol.
                    const std::string found = head.substr(begin, end - begin);
                    if (!found.empty()) return found;
                }
            }
            // Reached when no '(' at depth 0 has a word before it. For "bool operator>(const X&
            // a)" the character before the '(' is a symbol, so the whole head serves as the name.
            return trimmed(head);
        }
    };
    Walk{text, out}.scope(0, text.size());
    return out;
}

std::vector<Excess> excesses(const std::filesystem::path& dir, int maxMembers, int maxLines) {
    namespace fs = std::filesystem;
    std::vector<Excess> found;
    // Made absolute so that a relative folder such as "app" has a parent to name files from; the
    // reported paths then begin with the folder's own name.
    const fs::path root = fs::absolute(dir).lexically_normal();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const fs::path& path = entry.path();
        const std::string ext = path.extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(path, std::ios::binary);
        std::stringstream read;
        read << in.rdbuf();
        const std::string source = read.str();
        const std::string file = path.lexically_relative(root.parent_path()).generic_string();
        // The added '/' lets a leading folder match as well: "ui/a.h" becomes "/ui/a.h".
        const bool inUi = ("/" + file).find("/ui/") != std::string::npos;
        if (ext == ".h" && inUi)
            for (const ClassSize& size : classSizes(source))
                if (size.qtObject && size.members > maxMembers)
                    found.push_back({"class", file, size.name, size.members});
        // Applies to headers and sources alike, in every folder. The limit itself is allowed: only
        // a function with more than maxLines lines is reported.
        for (const FunctionSize& size : functionSizes(source))
            if (size.lines > maxLines) found.push_back({"function", file, size.name, size.lines});
    }
    // Directory iteration has no fixed order, so sorting by key keeps the list the same from run
    // to run. The key leaves out the size, so overloads of one name in one file share a key.
    std::sort(found.begin(), found.end(), [](const Excess& a, const Excess& b) { return a.key() < b.key(); });
    return found;
}

} // namespace tools::house
