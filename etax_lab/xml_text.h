#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.h"

namespace etax {

// The only ways a value becomes XML text in the e-Tax writers.

// Escapes markup characters (and CR, LF, tab as character references) for
// element content and attribute values alike. A code point that XML 1.0
// forbids (or text that is not valid UTF-8) throws the Koa110Exception
// "invalid_xml_character" and nothing is returned.
std::string escapeXml(std::string_view text);

// <code>escaped value</code>; whole numbers in decimal with a leading "-"
// when negative. The code is written as given.
std::string field(std::string_view code, std::string_view value);
std::string field(std::string_view code, const char* value);
std::string field(std::string_view code, const std::string& value);
std::string field(std::string_view code, std::int64_t value);
inline std::string field(std::string_view code, int value) {
    return field(code, static_cast<std::int64_t>(value));
}

// <code><kubun_CD>choice</kubun_CD></code>
std::string choiceField(std::string_view code, std::int64_t choice);

// A ticked box: <code><kubun_CD>1</kubun_CD></code>.
std::string checkbox(std::string_view code);

// The one reader of every amount, month or age that a writer splices in as
// digits: the value must be an integer (a text never passes, so it cannot
// carry markup into the document), else the FormatException of the money
// readers.
std::int64_t wholeNumber(const core::Json& value);
std::int64_t wholeNumberAt(const core::Json& map, std::string_view key);

// The empty reference <code IDREF="id"/> to an element of the IT header.
std::string idref(std::string_view code, std::string_view id);

// Whether the document holds an element with the attribute ID="id" (a plain
// text test, so "NOZEISHA_NM" is not found in ID="NOZEISHA_NM_KN").
bool hasId(std::string_view document, std::string_view id);

} // namespace etax
