/*
 * Changes a finished PDF by appending to it: new page boxes, an outline and corrected text maps go
 * after the original bytes, which stay where they were. updatedPdf starts from the last
 * cross-reference table, follows the trailer to the catalog and the pages, and writes replacement
 * objects while recording their offsets. It ends with a new table linked to the previous one.
 * Reading is done by text search rather than a full parser, so it depends on a plain file layout,
 * and a structure it cannot follow raises a FormatException. The string views point into the
 * caller's pdf, not into the growing output.
 */
#include "app/forms/pdf_update.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "core/errors.h"
#include "core/text.h"

namespace app {
namespace {

// Marked noreturn so that functions such as objectBody may end in a refusal without returning a
// value.
[[noreturn]] void refuse(const std::string& why) { throw core::FormatException("PDF update: " + why); }

// PDF's six white-space characters, NUL among them.
bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

std::string_view skipSpace(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    return text;
}

// The unsigned integer at the start of text (after white space); text moves past it.
std::size_t readNumber(std::string_view& text) {
    // White space is skipped first because from_chars does not do so itself. A sign, a missing
    // number or a value too large for size_t is refused. From "12 0 R" it returns 12 and leaves "
    // 0 R".
    text = skipSpace(text);
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{}) refuse("a number was expected");
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

// Unlike readNumber, this accepts a minus sign and a fraction, as box coordinates need; a leading
// plus is refused.
double readReal(std::string_view& text) {
    text = skipSpace(text);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{}) refuse("a number was expected");
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

// The object number of "n 0 R" right after key in dictionary text.
std::size_t referenceAfter(std::string_view dictionary, std::string_view key) {
    const std::size_t at = dictionary.find(key);
    if (at == std::string_view::npos) refuse(std::string(key) + " is missing");
    std::string_view rest = dictionary.substr(at + key.size());
    const std::size_t number = readNumber(rest);
    // The generation number is read only to move past it.
    readNumber(rest);
    if (!skipSpace(rest).starts_with('R')) refuse(std::string(key) + " is not a reference");
    return number;
}

// The body of object "number 0 obj … endobj", without the two keywords.
std::string_view objectBody(std::string_view pdf, std::size_t number) {
    const std::string head = std::to_string(number) + " 0 obj";
    for (std::size_t at = pdf.find(head); at != std::string_view::npos; at = pdf.find(head, at + 1)) {
        // The text "2 0 obj" also occurs inside "12 0 obj", so a match counts only at the start of
        // the file or after white space.
        if (at > 0 && !isSpace(pdf[at - 1])) continue;
        const std::size_t begin = at + head.size();
        const std::size_t end = pdf.find("endobj", begin);
        if (end == std::string_view::npos) break;
        return pdf.substr(begin, end - begin);
    }
    refuse("object " + std::to_string(number) + " is missing");
}

// The dictionary of an object body, between its outer "<<" and ">>".
std::string_view dictionaryOf(std::string_view body) {
    const std::size_t open = body.find("<<");
    // Searching backwards for the close keeps nested dictionaries whole: "<</A <</B 1>> >>" yields
    // "/A <</B 1>> ".
    const std::size_t close = body.rfind(">>");
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) refuse("not a dictionary");
    return body.substr(open + 2, close - open - 2);
}

std::string real(double value) {
    std::array<char, 32> buffer{};
    // Fixed notation is needed because PDF numbers have no exponent form. Trailing zeros go only
    // while a dot is present: 841.8900 becomes "841.89", and 100.0000 becomes "100" rather than
    // "1".
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 4);
    std::string text(buffer.data(), ec == std::errc{} ? end : buffer.data());
    while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) {
        const bool dot = text.back() == '.';
        text.pop_back();
        if (dot) break;
    }
    return text.empty() ? "0" : text;
}

// The leading FEFF marks a PDF text string as big-endian UTF-16, and the hex form needs no
// escaping of brackets. "月" gives <FEFF6708>; a character outside the basic plane is written as
// its two surrogates.
std::string utf16Hex(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex = "<FEFF";
    for (char16_t unit : core::toUtf16(text)) {
        for (int shift = 12; shift >= 0; shift -= 4) hex += digits[(unit >> shift) & 0xF];
    }
    return hex + ">";
}

// PDF coordinates count upward, so y1 serves as the page's top edge.
struct PageBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

PageBox mediaBoxOf(std::string_view dictionary) {
    const std::size_t at = dictionary.find("/MediaBox");
    // The box must stand in the page's own dictionary; one inherited from the page tree is
    // refused.
    if (at == std::string_view::npos) refuse("a page has no /MediaBox");
    std::string_view rest = skipSpace(dictionary.substr(at + 9));
    if (!rest.starts_with('[')) refuse("a /MediaBox is not an array");
    rest.remove_prefix(1);
    PageBox box;
    box.x0 = readReal(rest);
    box.y0 = readReal(rest);
    box.x1 = readReal(rest);
    box.y1 = readReal(rest);
    return box;
}

// The dictionary with its /MediaBox array replaced.
std::string withMediaBox(std::string_view dictionary, const std::string& array) {
    const std::size_t at = dictionary.find("/MediaBox");
    // If the key were missing, at would be npos and this search would find nothing, so that case
    // ends in the same refusal.
    const std::size_t close = dictionary.find(']', at);
    if (close == std::string_view::npos) refuse("a /MediaBox is not closed");
    return std::string(dictionary.substr(0, at)) + "/MediaBox " + array + std::string(dictionary.substr(close + 1));
}

// The radical look-alike's ideograph (⽉ → 月), or the code unit itself. A
// font gives one glyph to both, and the PDF writer names the glyph by the
// lower code point, the radical; what the forms draw is the ideograph.
char16_t ideographOf(char16_t unit, const RadicalIdeographs& drawn) {
    // These bounds span the radical blocks and are repeated in the range test of ideographTargets;
    // change both together.
    if (unit < 0x2E80 || unit > 0x2FDF) return unit;
    // The caller's table is asked before Unicode's own decomposition, so it can override a mapping
    // or supply one that Unicode lacks.
    if (const auto known = drawn.find(unit); known != drawn.end()) return known->second;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    icu::UnicodeString decomposed;
    if (U_FAILURE(status) || !nfkc->getDecomposition(static_cast<UChar32>(unit), decomposed)) return unit;
    // Only a one-unit result is used, because each unit is replaced by exactly one unit.
    if (decomposed.length() != 1) return unit;
    return static_cast<char16_t>(decomposed.charAt(0));
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// A ToUnicode map with every target that names a radical look-alike naming
// its ideograph instead. Sources (glyph codes) stay as they are: in a
// "bfchar" line the second hex string is the target, in a "bfrange" line
// the third (or every one inside its brackets).
std::uint32_t hexValue(std::string_view hex) {
    std::uint32_t value = 0;
    // Setting bit 0x20 turns "A" into "a", so both cases of a digit give the same value.
    for (const char h : hex) value = value * 16 + static_cast<std::uint32_t>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
    return value;
}

// Four digits are written even for small values, so U+0041 becomes "0041"; targets are read in
// groups of four.
void appendUnit(std::string& out, char16_t unit) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
}

std::string ideographTargets(std::string_view map, const RadicalIdeographs& drawn) {
    // First and last source codes of the current range line, stored as its first two strings pass
    // and used at the third to find the length of the run.
    std::array<std::uint32_t, 2> rangeEnds{};
    std::string out;
    out.reserve(map.size());
    enum class Block { none, chars, ranges } block = Block::none;
    int position = 0; // hex strings met on the current line of a block
    bool bracket = false;
    for (std::size_t at = 0; at < map.size();) {
        // Keywords are recognised at the current position but still copied out character by
        // character, like all text outside the targets.
        if (map.substr(at).starts_with("beginbfchar")) block = Block::chars;
        if (map.substr(at).starts_with("beginbfrange")) block = Block::ranges;
        if (map.substr(at).starts_with("endbfchar") || map.substr(at).starts_with("endbfrange")) block = Block::none;
        const char c = map[at];
        // Counting restarts at each line end, so string positions rely on one mapping per line.
        if (c == '\n' || c == '\r') position = 0;
        if (c == '[') bracket = true;
        if (c == ']') bracket = false;
        // Outside the two kinds of block, "<" is ordinary text, which leaves dictionaries and code
        // space ranges as they are.
        if (c != '<' || block == Block::none) {
            out += c;
            ++at;
            continue;
        }
        const std::size_t close = map.find('>', at);
        // Without a closing bracket the rest is copied unchanged and the scan ends.
        if (close == std::string_view::npos) {
            out.append(map.substr(at));
            break;
        }
        std::string_view hex = map.substr(at + 1, close - at - 1);
        ++position;
        const bool target = bracket || (block == Block::chars && position == 2) ||
                            (block == Block::ranges && position == 3);
        const bool units = hex.size() % 4 == 0 && std::all_of(hex.begin(), hex.end(), isHex);
        at = close + 1;
        if (!target || !units) {
            if (block == Block::ranges && position <= 2) rangeEnds[static_cast<std::size_t>(position - 1)] = hexValue(hex);
            out.append("<").append(hex).append(">");
            continue;
        }
        // Consecutive radicals do not map to consecutive ideographs, so one starting value cannot
        // describe the result. For <01> <03> <2F47>, with no entries in drawn, the target becomes
        // [<65E5><66F0><6708>].
        if (block == Block::ranges && !bracket && hex.size() == 4 && rangeEnds[1] >= rangeEnds[0]) {
            // A run of targets counts up from its first: one that meets a
            // radical is written out target by target.
            const std::uint32_t first = hexValue(hex);
            const std::uint32_t last = first + (rangeEnds[1] - rangeEnds[0]);
            // The run is expanded only if it overlaps 2E80 to 2FDF and ends within one UTF-16
            // unit; other runs keep a single target.
            if (last <= 0xFFFF && first <= 0x2FDF && last >= 0x2E80) {
                out += '[';
                // The counter is wider than a UTF-16 unit, so the loop also ends when last is
                // FFFF.
                for (std::uint32_t unit = first; unit <= last; ++unit) {
                    out += '<';
                    appendUnit(out, ideographOf(static_cast<char16_t>(unit), drawn));
                    out += '>';
                }
                out += ']';
                continue;
            }
        }
        out += '<';
        // A target may hold several units, as for a ligature, and each is converted on its own.
        // Digits come out in upper case, so lower-case targets change the text even without a
        // radical.
        for (std::size_t i = 0; i < hex.size(); i += 4)
            appendUnit(out, ideographOf(static_cast<char16_t>(hexValue(hex.substr(i, 4))), drawn));
        out += '>';
    }
    return out;
}

// The object numbers that "/ToUnicode n 0 R" names anywhere in the file.
std::vector<std::size_t> toUnicodeMaps(std::string_view pdf) {
    std::vector<std::size_t> numbers;
    constexpr std::string_view key = "/ToUnicode";
    for (std::size_t at = pdf.find(key); at != std::string_view::npos; at = pdf.find(key, at + key.size())) {
        std::string_view rest = skipSpace(pdf.substr(at + key.size()));
        // A value that does not start with a digit, such as a predefined map's name, has no object
        // to rewrite.
        if (rest.empty() || rest.front() < '0' || rest.front() > '9') continue;
        const std::size_t number = readNumber(rest);
        // Several fonts may share one map, which should be rewritten only once.
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) numbers.push_back(number);
    }
    return numbers;
}

} // namespace

std::string pdfTextAsDrawn(std::string_view map, const RadicalIdeographs& drawn) {
    return ideographTargets(map, drawn);
}

std::string updatedPdf(std::string_view pdf, const std::vector<PdfOutlineEntry>& outline,
                       const std::vector<PdfPageBox>& boxes, const RadicalIdeographs& drawn) {
    // The last startxref is the one in force when a file already carries appended updates.
    const std::size_t startxref = pdf.rfind("startxref");
    if (startxref == std::string_view::npos) refuse("no startxref");
    std::string_view after = pdf.substr(startxref + 9);
    const std::size_t previous = readNumber(after);
    // A file indexed by a cross-reference stream has an object at this offset instead of "xref"
    // and is refused.
    if (previous >= pdf.size() || !pdf.substr(previous).starts_with("xref")) refuse("no classic cross-reference table");
    const std::size_t trailerAt = pdf.rfind("trailer", startxref);
    if (trailerAt == std::string_view::npos || trailerAt < previous) refuse("no trailer");
    const std::string_view trailer = dictionaryOf(pdf.substr(trailerAt, startxref - trailerAt));
    // Clamping npos to the length makes a missing key an empty view, which the next line refuses,
    // instead of an exception from substr.
    std::string_view sizeText = trailer.substr(std::min(trailer.find("/Size"), trailer.size()));
    if (sizeText.empty()) refuse("the trailer has no /Size");
    sizeText.remove_prefix(5);
    // /Size is one more than the highest object number, so it is also the first number free for
    // new objects.
    std::size_t next = readNumber(sizeText);
    const std::size_t root = referenceAfter(trailer, "/Root");
    const bool hasInfo = trailer.find("/Info") != std::string_view::npos;
    const std::size_t info = hasInfo ? referenceAfter(trailer, "/Info") : 0;

    const std::string_view catalog = dictionaryOf(objectBody(pdf, root));
    // The catalog text is reused with an /Outlines key appended, so an existing one would appear
    // twice. Without a requested outline it does no harm.
    if (!outline.empty() && catalog.find("/Outlines") != std::string_view::npos) refuse("the catalog has an outline");
    const std::string_view pagesTree = dictionaryOf(objectBody(pdf, referenceAfter(catalog, "/Pages")));
    const std::size_t kidsAt = pagesTree.find("/Kids");
    if (kidsAt == std::string_view::npos) refuse("the page tree has no /Kids");
    std::string_view kids = skipSpace(pagesTree.substr(kidsAt + 5));
    if (!kids.starts_with('[')) refuse("/Kids is not an array");
    kids.remove_prefix(1);
    std::vector<std::size_t> pages;
    // Each turn consumes one "n 0 R". The order of /Kids gives the page index used by both boxes
    // and outline entries.
    while (!skipSpace(kids).starts_with(']')) {
        pages.push_back(readNumber(kids));
        readNumber(kids);
        kids = skipSpace(kids);
        if (!kids.starts_with('R')) refuse("/Kids holds something other than references");
        kids.remove_prefix(1);
    }
    std::vector<PageBox> written;
    for (std::size_t page : pages) {
        const std::string_view dictionary = dictionaryOf(objectBody(pdf, page));
        // A nested tree would break the match between a position in /Kids and a page number.
        if (dictionary.find("/Type /Pages") != std::string_view::npos) refuse("nested page trees are not handled");
        written.push_back(mediaBoxOf(dictionary));
    }
    // An empty list leaves the page sizes alone; otherwise there must be one box per page.
    if (!boxes.empty() && boxes.size() != pages.size()) refuse("the boxes do not match the pages");
    for (const PdfOutlineEntry& entry : outline)
        if (entry.page >= pages.size()) refuse("an outline entry names a page the file lacks");

    // The original is copied whole, so offsets in the old table stay valid.
    std::string out(pdf);
    if (!out.ends_with('\n')) out += '\n';
    std::map<std::size_t, std::size_t> offsets; // object number → offset
    auto write = [&](std::size_t number, const std::string& body) {
        // The offset is taken before appending, so it points at the object's number.
        offsets[number] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };

    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const PageBox& box = written[i];
        // The top left corner stays fixed and the lower edge moves: [0 0 595 842] with width 500
        // and height 400 becomes [0 442 500 842]. Since y1 is unchanged, outline targets computed
        // from the old box still fit.
        const std::string array = "[" + real(box.x0) + " " + real(box.y1 - boxes[i].height) + " " +
                                  real(box.x0 + boxes[i].width) + " " + real(box.y1) + "]";
        write(pages[i], "<<" + withMediaBox(dictionaryOf(objectBody(pdf, pages[i])), array) + ">>");
    }
    if (!outline.empty()) {
        // With next at 20 and three entries, the outline root is 20, the items are 21 to 23, and
        // next ends at 24, the new /Size.
        const std::size_t outlineRoot = next++;
        const std::size_t first = next;
        next += outline.size();
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const PdfOutlineEntry& entry = outline[i];
            std::string item = "<<\n/Title " + utf16Hex(entry.title) + "\n/Parent " + std::to_string(outlineRoot) + " 0 R\n";
            if (i > 0) item += "/Prev " + std::to_string(first + i - 1) + " 0 R\n";
            if (i + 1 < outline.size()) item += "/Next " + std::to_string(first + i + 1) + " 0 R\n";
            // The entry's distance from the top is turned into an upward coordinate: 100 on a page
            // whose y1 is 842 gives 742. The null keeps the reader's current zoom.
            item += "/Dest [" + std::to_string(pages[entry.page]) + " 0 R /XYZ 0 " +
                    real(written[entry.page].y1 - entry.top) + " null]\n>>";
            write(first + i, item);
        }
        write(outlineRoot, "<<\n/Type /Outlines\n/First " + std::to_string(first) + " 0 R\n/Last " +
                               std::to_string(first + outline.size() - 1) + " 0 R\n/Count " +
                               std::to_string(outline.size()) + "\n>>");
        // The catalog keeps its object number, so the new trailer names the same /Root.
        write(root, "<<" + std::string(catalog) + "/Outlines " + std::to_string(outlineRoot) +
                        " 0 R\n/PageMode /UseOutlines\n>>");
    }
    // Text copied out of the file reads as drawn: the fonts' maps name the
    // ideographs, not their radical look-alikes. A compressed map is left as
    // it is (the writer leaves these maps plain).
    for (const std::size_t number : toUnicodeMaps(pdf)) {
        const std::string_view body = objectBody(pdf, number);
        const std::size_t open = body.find("stream");
        const std::size_t close = body.rfind("endstream");
        if (open == std::string_view::npos || close == std::string_view::npos || close < open) continue;
        if (body.substr(0, open).find("/Filter") != std::string_view::npos) continue;
        // The line end after "stream" and the one before "endstream" are not part of the data, so
        // both are cut before the map is compared.
        std::size_t start = open + 6;
        if (start < body.size() && body[start] == '\r') ++start;
        if (start < body.size() && body[start] == '\n') ++start;
        std::size_t end = close;
        if (end > start && body[end - 1] == '\n') --end;
        if (end > start && body[end - 1] == '\r') --end;
        const std::string_view map = body.substr(start, end - start);
        const std::string mended = ideographTargets(map, drawn);
        // Only maps that differ are written again.
        if (mended == map) continue;
        write(number, "<< /Length " + std::to_string(mended.size()) + " >>\nstream\n" + mended + "\nendstream");
    }
    // With nothing to replace, no new table or trailer is appended.
    if (offsets.empty()) return out;

    const std::size_t xref = out.size();
    out += "xref\n";
    // The table lists consecutive object numbers in runs, which relies on the map's ascending
    // order: 4, 5, 6 and 20 give the headings "4 3" and "20 1".
    for (auto run = offsets.begin(); run != offsets.end();) {
        auto end = run;
        std::size_t expected = run->first;
        while (end != offsets.end() && end->first == expected) {
            ++end;
            ++expected;
        }
        out += std::to_string(run->first) + " " + std::to_string(expected - run->first) + "\n";
        for (; run != end; ++run) {
            std::array<char, 24> line{};
            // A table entry must be exactly 20 bytes: ten digits, a space, five digits, a space,
            // "n" and a two-byte line end.
            std::snprintf(line.data(), line.size(), "%010zu 00000 n\r\n", run->second);
            out += line.data();
        }
    }
    out += "trailer\n<<\n/Size " + std::to_string(next) + "\n/Root " + std::to_string(root) + " 0 R\n";
    if (hasInfo) out += "/Info " + std::to_string(info) + " 0 R\n";
    // /Prev leads readers to the old table for the objects not replaced here.
    out += "/Prev " + std::to_string(previous) + "\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

} // namespace app
