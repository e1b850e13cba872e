/*
 * Searches and edits XML as plain text, without parsing it. The scanners return half-open spans of
 * offsets into the text they were given, and the splices cut or insert at such offsets. An edit
 * shifts what follows it, so spans found earlier must be searched again; the removal loops do this
 * by resuming at the cut. The exactly-once splices check their marker first and edit only
 * afterwards, leaving the document unchanged when they throw.
 */
#include "etax_lab/xml_splice.h"

#include "core/errors.h"

namespace etax {

namespace {

// Serves as the "not found" result of find and, in replaceEvery, as the count that means "up to
// the end".
constexpr auto none = std::string_view::npos;

bool endsTagName(char c) noexcept { return c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\n' || c == '\r'; }

bool isCodeChar(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The length is kept with the position because the markers searched together may differ in size,
// and the caller must know where the matched one ends.
struct Hit {
    std::size_t at;
    std::size_t length;
};

std::optional<Hit> firstOfAny(std::string_view doc, std::initializer_list<std::string_view> markers,
                              std::size_t from) noexcept {
    std::optional<Hit> best;
    for (const auto marker : markers) {
        const auto at = doc.find(marker, from);
        // The strict comparison lets the marker listed first win a tie: with "<A" and "<AB" both
        // matching at 5, the hit has length 2 if "<A" comes first.
        if (at != none && (!best || at < best->at)) {
            best = Hit{at, marker.size()};
        }
    }
    return best;
}

} // namespace

std::optional<std::size_t> findText(std::string_view doc, std::string_view marker, std::size_t from) noexcept {
    const auto at = doc.find(marker, from);
    if (at == none) {
        return std::nullopt;
    }
    return at;
}

std::size_t countText(std::string_view doc, std::string_view marker) noexcept {
    // An empty marker matches everywhere and would advance the loop by 0, so it would never end.
    if (marker.empty()) {
        return 0;
    }
    std::size_t count = 0;
    for (auto at = doc.find(marker); at != none; at = doc.find(marker, at + marker.size())) {
        ++count;
    }
    return count;
}

bool containsText(std::string_view doc, std::string_view marker) noexcept { return doc.find(marker) != none; }

std::optional<Span> findStartTag(std::string_view doc, std::string_view tag, std::size_t from) noexcept {
    for (auto at = doc.find('<', from); at != none; at = doc.find('<', at + 1)) {
        const std::size_t nameEnd = at + 1 + tag.size();
        // The size test comes first because doc[nameEnd] is read last; a name that runs up to the
        // end of the text is no match.
        if (nameEnd < doc.size() && doc.compare(at + 1, tag.size(), tag) == 0 && endsTagName(doc[nameEnd])) {
            const auto close = doc.find('>', nameEnd);
            // With no ">" left from here on, no later tag could be complete either, so the search
            // stops.
            if (close == none) {
                return std::nullopt;
            }
            return Span{at, close + 1};
        }
    }
    return std::nullopt;
}

std::optional<Span> findStartTagWith(std::string_view doc, std::string_view tag, std::string_view attribute,
                                     std::string_view value) noexcept {
    // The leading blank keeps a name from matching the tail of a longer one: ID="1" is not found
    // inside VID="1". The attribute must be written with double quotes and no blanks around "=".
    std::string wanted;
    wanted.append(" ").append(attribute).append("=\"").append(value).append("\"");
    for (auto tagSpan = findStartTag(doc, tag); tagSpan; tagSpan = findStartTag(doc, tag, tagSpan->end)) {
        if (doc.substr(tagSpan->begin, tagSpan->size()).find(wanted) != none) {
            return tagSpan;
        }
    }
    return std::nullopt;
}

std::optional<Span> findRun(std::string_view doc, std::string_view open, std::string_view close, std::size_t from,
                            bool oneLine) noexcept {
    // A rejected run is retried one character after its open, not after its close. For open "<a",
    // close ">" and oneLine, the text "<a\n<a>" fails at 0 but yields the run at 3.
    for (auto at = doc.find(open, from); at != none; at = doc.find(open, at + 1)) {
        const auto closeAt = doc.find(close, at + open.size());
        if (closeAt == none) {
            return std::nullopt;
        }
        const Span span{at, closeAt + close.size()};
        if (!oneLine || doc.substr(span.begin, span.size()).find('\n') == none) {
            return span;
        }
    }
    return std::nullopt;
}

std::optional<Span> findRunOfAny(std::string_view doc, std::initializer_list<std::string_view> opens,
                                 std::initializer_list<std::string_view> closes, std::size_t from) noexcept {
    const auto open = firstOfAny(doc, opens, from);
    if (!open) {
        return std::nullopt;
    }
    // Starts behind the matched open, so characters of the open marker can't also serve as the
    // close.
    const auto close = firstOfAny(doc, closes, open->at + open->length);
    if (!close) {
        return std::nullopt;
    }
    return Span{open->at, close->at + close->length};
}

std::optional<Span> findElement(std::string_view doc, std::string_view tag, std::size_t from) noexcept {
    const auto start = findStartTag(doc, tag, from);
    if (!start) {
        return std::nullopt;
    }
    std::string close;
    close.append("</").append(tag).append(">");
    const auto closeAt = doc.find(close, start->end);
    if (closeAt == none) {
        return std::nullopt;
    }
    return Span{start->begin, closeAt + close.size()};
}

std::size_t countElements(std::string_view doc, std::string_view tag) noexcept {
    std::size_t count = 0;
    for (auto span = findElement(doc, tag); span; span = findElement(doc, tag, span->end)) {
        ++count;
    }
    return count;
}

std::optional<Span> findTextElement(std::string_view doc, std::string_view code, std::size_t from) noexcept {
    std::string open;
    open.append("<").append(code).append(">");
    std::string close;
    close.append("</").append(code).append(">");
    // The first "<" after the open tag must begin the matching close tag. In "<A><B>x</B></A>" a
    // search for A meets "<B>" and moves on, while B is found; "<A></A>" counts, with empty text.
    // An open tag with attributes doesn't match.
    for (auto at = doc.find(open, from); at != none; at = doc.find(open, at + 1)) {
        const auto textEnd = doc.find('<', at + open.size());
        if (textEnd != none && doc.compare(textEnd, close.size(), close) == 0) {
            return Span{at, textEnd + close.size()};
        }
    }
    return std::nullopt;
}

std::size_t countTextElements(std::string_view doc, std::string_view code) noexcept {
    std::size_t count = 0;
    for (auto span = findTextElement(doc, code); span; span = findTextElement(doc, code, span->end)) {
        ++count;
    }
    return count;
}

// The span must come from the current text of doc; replace throws std::out_of_range if begin lies
// past its end.
void replaceSpan(std::string& doc, Span span, std::string_view replacement) {
    doc.replace(span.begin, span.size(), replacement);
}

bool replaceFirst(std::string& doc, std::string_view marker, std::string_view replacement) {
    const auto at = doc.find(marker);
    if (at == none) {
        return false;
    }
    doc.replace(at, marker.size(), replacement);
    return true;
}

bool insertBefore(std::string& doc, std::string_view marker, std::string_view text) {
    const auto at = doc.find(marker);
    if (at == none) {
        return false;
    }
    doc.insert(at, text);
    return true;
}

bool insertAfter(std::string& doc, std::string_view marker, std::string_view text) {
    const auto at = doc.find(marker);
    if (at == none) {
        return false;
    }
    doc.insert(at + marker.size(), text);
    return true;
}

std::size_t replaceEvery(std::string& doc, std::string_view marker, std::string_view replacement) {
    if (marker.empty()) {
        return 0;
    }
    std::string out;
    std::size_t count = 0;
    std::size_t copied = 0;
    // Scans the untouched original while the result grows in out, so inserted text is never
    // matched again: replacing "a" by "aa" in "aba" gives "aabaa" and returns 2.
    for (auto at = doc.find(marker); at != none; at = doc.find(marker, at + marker.size())) {
        out.append(doc, copied, at - copied).append(replacement);
        copied = at + marker.size();
        ++count;
    }
    if (count > 0) {
        out.append(doc, copied, none);
        doc = std::move(out);
    }
    return count;
}

std::size_t removeEveryRun(std::string& doc, std::string_view open, std::string_view close, bool oneLine) {
    std::size_t count = 0;
    std::size_t from = 0;
    while (const auto span = findRun(doc, open, close, from, oneLine)) {
        doc.erase(span->begin, span->size());
        // What followed the run now starts at the cut, so the search resumes there: removing "["
        // to "]" from "x[a][b]y" cuts twice at 1 and leaves "xy". Text before the cut is not
        // searched again.
        from = span->begin;
        ++count;
    }
    return count;
}

std::size_t removeEveryRunOfAny(std::string& doc, std::initializer_list<std::string_view> opens,
                                std::initializer_list<std::string_view> closes) {
    std::size_t count = 0;
    std::size_t from = 0;
    while (const auto span = findRunOfAny(doc, opens, closes, from)) {
        doc.erase(span->begin, span->size());
        from = span->begin;
        ++count;
    }
    return count;
}

std::size_t removeReferencesTo(std::string& doc, std::string_view id) {
    std::string tail;
    // The tail covers everything after the element name, so IDREF must be the last attribute; the
    // walk back below then requires it to be the only one.
    tail.append(" IDREF=\"").append(id).append("\"/>");
    std::size_t count = 0;
    std::size_t from = 0;
    for (auto at = doc.find(tail, from); at != none; at = doc.find(tail, from)) {
        std::size_t nameStart = at;
        while (nameStart > 0 && isCodeChar(doc[nameStart - 1])) {
            --nameStart;
        }
        // Needs a nonempty name directly after "<". For id X, "<KOA IDREF="X"/>" has its tail at 4
        // and its name at 1, so 16 characters go from 0. With another attribute in between, the
        // walk stops at its quote and the element stays.
        if (nameStart < at && nameStart > 0 && doc[nameStart - 1] == '<') {
            doc.erase(nameStart - 1, at + tail.size() - (nameStart - 1));
            from = nameStart - 1;
            ++count;
        } else {
            // Steps over the tail that was kept; searching from the same place would find it
            // forever.
            from = at + tail.size();
        }
    }
    return count;
}

void requireOnce(std::string_view doc, std::string_view marker, const std::string& message) {
    // Zero and several occurrences fail alike, and so does an empty marker, which countText counts
    // as 0.
    if (countText(doc, marker) != 1) {
        throw core::FormatException(message);
    }
}

void replaceOnce(std::string& doc, std::string_view marker, std::string_view replacement,
                 const std::string& message) {
    requireOnce(doc, marker, message);
    // The result can be ignored, since the check above has proved the marker present.
    replaceFirst(doc, marker, replacement);
}

void insertAfterOnce(std::string& doc, std::string_view marker, std::string_view text, const std::string& message) {
    requireOnce(doc, marker, message);
    insertAfter(doc, marker, text);
}

void replaceTextElementOnce(std::string& doc, std::string_view code, std::string_view element,
                            const std::string& message) {
    const auto span = findTextElement(doc, code);
    // The second search starts after the first element, so a repeat is refused before anything
    // changes. The span includes both tags, so element must bring its own.
    if (!span || findTextElement(doc, code, span->end)) {
        throw core::FormatException(message);
    }
    replaceSpan(doc, *span, element);
}

} // namespace etax
