/*
 * Builds small pieces of XML by joining strings, and reads the integers that go into them. Text
 * values pass through escapeXml inside the string_view overload of field, where the other
 * overloads defined here also end, so that one function holds the escaping for fields. Codes and
 * ids are appended unescaped, which makes plain names a precondition on the caller.
 */
#include "etax_lab/xml_text.h"

#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/koa110_adapter.h"
#include "etax_lab/issue_codes.h"

namespace etax {

namespace {

// The gaps between the ranges leave out the surrogates D800 to DFFF and the noncharacters FFFE and
// FFFF, along with the control characters below 0x20 other than tab, LF and CR.
bool allowedInXml(char32_t c) noexcept {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

std::string escapeXml(std::string_view text) {
    // Bytes that are not UTF-8 (encoded lone surrogates among them) cannot be
    // written as they are, so they are refused like forbidden code points.
    if (!core::isValidUtf8(text)) {
        throw Koa110Exception("invalid_xml_character");
    }
    for (const char32_t c : core::codePoints(text)) {
        if (!allowedInXml(c)) {
            throw Koa110Exception("invalid_xml_character");
        }
    }
    std::string out;
    out.reserve(text.size());
    // Going byte by byte is enough here: in valid UTF-8 the bytes of a multi-byte character are
    // all 0x80 or above, so none can match an ASCII case.
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // A parser turns a literal CR into LF, and line breaks and tabs inside attributes into
        // spaces; character references survive both.
        case '\r': out += "&#13;"; break;
        case '\n': out += "&#10;"; break;
        case '\t': out += "&#9;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string field(std::string_view code, std::string_view value) {
    std::string out;
    // The 5 counts the characters of "<", ">", "</" and ">". Escaping can make the value longer,
    // in which case the string grows again.
    out.reserve(code.size() * 2 + value.size() + 5);
    out.append("<").append(code).append(">").append(escapeXml(value));
    out.append("</").append(code).append(">");
    return out;
}

// Without this overload a string literal would convert equally well to string_view and
// std::string, and the call would be ambiguous.
std::string field(std::string_view code, const char* value) { return field(code, std::string_view(value)); }

std::string field(std::string_view code, const std::string& value) { return field(code, std::string_view(value)); }

std::string field(std::string_view code, std::int64_t value) { return field(code, std::to_string(value)); }

std::string choiceField(std::string_view code, std::int64_t choice) {
    std::string out;
    out.append("<").append(code).append("><kubun_CD>").append(std::to_string(choice));
    out.append("</kubun_CD></").append(code).append(">");
    return out;
}

std::string checkbox(std::string_view code) {
    std::string out;
    out.append("<").append(code).append("><kubun_CD>1</kubun_CD></").append(code).append(">");
    return out;
}

std::int64_t wholeNumber(const core::Json& value) {
    const auto number = core::asInt64(value);
    if (!number) {
        throw CodedRefusal(IssueCode::blankAmount, {}, "Ienes inteiros não negativos explicitamente informados são obrigatórios.");
    }
    return *number;
}

std::int64_t wholeNumberAt(const core::Json& map, std::string_view key) { return wholeNumber(core::valueAt(map, key)); }

std::string idref(std::string_view code, std::string_view id) {
    std::string out;
    out.append("<").append(code).append(" IDREF=\"").append(id).append("\"/>");
    return out;
}

bool hasId(std::string_view document, std::string_view id) {
    std::string attribute;
    // Both quotes belong to the searched text, so only a complete attribute value matches.
    attribute.append("ID=\"").append(id).append("\"");
    return document.find(attribute) != std::string_view::npos;
}

} // namespace etax
