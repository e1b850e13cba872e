#include "app/forms/pdf_update.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>

#include "core/errors.h"
#include "core/text.h"

namespace app {
namespace {

[[noreturn]] void refuse(const std::string& why) { throw core::FormatException("PDF update: " + why); }

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

std::string_view skipSpace(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    return text;
}

// The unsigned integer at the start of text (after white space); text moves past it.
std::size_t readNumber(std::string_view& text) {
    text = skipSpace(text);
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{}) refuse("a number was expected");
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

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
    readNumber(rest);
    if (!skipSpace(rest).starts_with('R')) refuse(std::string(key) + " is not a reference");
    return number;
}

// The body of object "number 0 obj … endobj", without the two keywords.
std::string_view objectBody(std::string_view pdf, std::size_t number) {
    const std::string head = std::to_string(number) + " 0 obj";
    for (std::size_t at = pdf.find(head); at != std::string_view::npos; at = pdf.find(head, at + 1)) {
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
    const std::size_t close = body.rfind(">>");
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) refuse("not a dictionary");
    return body.substr(open + 2, close - open - 2);
}

std::string real(double value) {
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 4);
    std::string text(buffer.data(), ec == std::errc{} ? end : buffer.data());
    while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) {
        const bool dot = text.back() == '.';
        text.pop_back();
        if (dot) break;
    }
    return text.empty() ? "0" : text;
}

std::string utf16Hex(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex = "<FEFF";
    for (char16_t unit : core::toUtf16(text)) {
        for (int shift = 12; shift >= 0; shift -= 4) hex += digits[(unit >> shift) & 0xF];
    }
    return hex + ">";
}

struct PageBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

PageBox mediaBoxOf(std::string_view dictionary) {
    const std::size_t at = dictionary.find("/MediaBox");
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
    const std::size_t close = dictionary.find(']', at);
    if (close == std::string_view::npos) refuse("a /MediaBox is not closed");
    return std::string(dictionary.substr(0, at)) + "/MediaBox " + array + std::string(dictionary.substr(close + 1));
}

} // namespace

std::string updatedPdf(std::string_view pdf, const std::vector<PdfOutlineEntry>& outline,
                       const std::vector<PdfPageBox>& boxes) {
    const std::size_t startxref = pdf.rfind("startxref");
    if (startxref == std::string_view::npos) refuse("no startxref");
    std::string_view after = pdf.substr(startxref + 9);
    const std::size_t previous = readNumber(after);
    if (previous >= pdf.size() || !pdf.substr(previous).starts_with("xref")) refuse("no classic cross-reference table");
    const std::size_t trailerAt = pdf.rfind("trailer", startxref);
    if (trailerAt == std::string_view::npos || trailerAt < previous) refuse("no trailer");
    const std::string_view trailer = dictionaryOf(pdf.substr(trailerAt, startxref - trailerAt));
    std::string_view sizeText = trailer.substr(std::min(trailer.find("/Size"), trailer.size()));
    if (sizeText.empty()) refuse("the trailer has no /Size");
    sizeText.remove_prefix(5);
    std::size_t next = readNumber(sizeText);
    const std::size_t root = referenceAfter(trailer, "/Root");
    const bool hasInfo = trailer.find("/Info") != std::string_view::npos;
    const std::size_t info = hasInfo ? referenceAfter(trailer, "/Info") : 0;

    const std::string_view catalog = dictionaryOf(objectBody(pdf, root));
    if (!outline.empty() && catalog.find("/Outlines") != std::string_view::npos) refuse("the catalog has an outline");
    const std::string_view pagesTree = dictionaryOf(objectBody(pdf, referenceAfter(catalog, "/Pages")));
    const std::size_t kidsAt = pagesTree.find("/Kids");
    if (kidsAt == std::string_view::npos) refuse("the page tree has no /Kids");
    std::string_view kids = skipSpace(pagesTree.substr(kidsAt + 5));
    if (!kids.starts_with('[')) refuse("/Kids is not an array");
    kids.remove_prefix(1);
    std::vector<std::size_t> pages;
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
        if (dictionary.find("/Type /Pages") != std::string_view::npos) refuse("nested page trees are not handled");
        written.push_back(mediaBoxOf(dictionary));
    }
    if (!boxes.empty() && boxes.size() != pages.size()) refuse("the boxes do not match the pages");
    for (const PdfOutlineEntry& entry : outline)
        if (entry.page >= pages.size()) refuse("an outline entry names a page the file lacks");

    std::string out(pdf);
    if (!out.ends_with('\n')) out += '\n';
    std::map<std::size_t, std::size_t> offsets; // object number → offset
    auto write = [&](std::size_t number, const std::string& body) {
        offsets[number] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };

    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const PageBox& box = written[i];
        const std::string array = "[" + real(box.x0) + " " + real(box.y1 - boxes[i].height) + " " +
                                  real(box.x0 + boxes[i].width) + " " + real(box.y1) + "]";
        write(pages[i], "<<" + withMediaBox(dictionaryOf(objectBody(pdf, pages[i])), array) + ">>");
    }
    if (!outline.empty()) {
        const std::size_t outlineRoot = next++;
        const std::size_t first = next;
        next += outline.size();
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const PdfOutlineEntry& entry = outline[i];
            std::string item = "<<\n/Title " + utf16Hex(entry.title) + "\n/Parent " + std::to_string(outlineRoot) + " 0 R\n";
            if (i > 0) item += "/Prev " + std::to_string(first + i - 1) + " 0 R\n";
            if (i + 1 < outline.size()) item += "/Next " + std::to_string(first + i + 1) + " 0 R\n";
            item += "/Dest [" + std::to_string(pages[entry.page]) + " 0 R /XYZ 0 " +
                    real(written[entry.page].y1 - entry.top) + " null]\n>>";
            write(first + i, item);
        }
        write(outlineRoot, "<<\n/Type /Outlines\n/First " + std::to_string(first) + " 0 R\n/Last " +
                               std::to_string(first + outline.size() - 1) + " 0 R\n/Count " +
                               std::to_string(outline.size()) + "\n>>");
        write(root, "<<" + std::string(catalog) + "/Outlines " + std::to_string(outlineRoot) +
                        " 0 R\n/PageMode /UseOutlines\n>>");
    }
    if (offsets.empty()) return out;

    const std::size_t xref = out.size();
    out += "xref\n";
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
            std::snprintf(line.data(), line.size(), "%010zu 00000 n\r\n", run->second);
            out += line.data();
        }
    }
    out += "trailer\n<<\n/Size " + std::to_string(next) + "\n/Root " + std::to_string(root) + " 0 R\n";
    if (hasInfo) out += "/Info " + std::to_string(info) + " 0 R\n";
    out += "/Prev " + std::to_string(previous) + "\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

} // namespace app
