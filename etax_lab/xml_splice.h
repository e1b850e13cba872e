#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace etax {

// The one splice engine of the e-Tax writers. Every layer extends the text of
// the layer below by finding exact markers and tags with these scanners and
// splicing built text in. Nothing here interprets the inserted text, so a
// value such as "$&" or "<" in a user's name can never rewrite the document
// (regular expressions are neither safe with built text nor with documents
// of tens of kilobytes).

struct Span {
    std::size_t begin = 0; // first character
    std::size_t end = 0;   // one past the last
    std::size_t size() const noexcept { return end - begin; }
};

// Literal search. count is of non-overlapping occurrences, left to right.
std::optional<std::size_t> findText(std::string_view doc, std::string_view marker, std::size_t from = 0) noexcept;
std::size_t countText(std::string_view doc, std::string_view marker) noexcept;
bool containsText(std::string_view doc, std::string_view marker) noexcept;

// The start tag of tag: "<tag" followed by a blank, "/" or ">", through its
// ">" ("<KOA020" does not find "<KOA020-1>").
std::optional<Span> findStartTag(std::string_view doc, std::string_view tag, std::size_t from = 0) noexcept;
// The first start tag of tag holding the attribute name="value".
std::optional<Span> findStartTagWith(std::string_view doc, std::string_view tag, std::string_view attribute,
                                     std::string_view value) noexcept;
// From the first open to the end of the first close after it: the shortest
// run. With oneLine, a run may not hold a line feed (such an open is passed
// over and the search goes on after it).
std::optional<Span> findRun(std::string_view doc, std::string_view open, std::string_view close,
                            std::size_t from = 0, bool oneLine = false) noexcept;
// As findRun, where any of opens starts the run and any of closes ends it.
std::optional<Span> findRunOfAny(std::string_view doc, std::initializer_list<std::string_view> opens,
                                 std::initializer_list<std::string_view> closes, std::size_t from = 0) noexcept;
// The element of tag, from its start tag (findStartTag) through the first
// "</tag>" after it.
std::optional<Span> findElement(std::string_view doc, std::string_view tag, std::size_t from = 0) noexcept;
std::size_t countElements(std::string_view doc, std::string_view tag) noexcept;
// "<code>", text without "<", "</code>".
std::optional<Span> findTextElement(std::string_view doc, std::string_view code, std::size_t from = 0) noexcept;
std::size_t countTextElements(std::string_view doc, std::string_view code) noexcept;

// Splices on the caller's text. The first occurrence only unless the name
// says otherwise; false (nothing changed) when the marker is absent.
void replaceSpan(std::string& doc, Span span, std::string_view replacement);
bool replaceFirst(std::string& doc, std::string_view marker, std::string_view replacement);
bool insertBefore(std::string& doc, std::string_view marker, std::string_view text);
bool insertAfter(std::string& doc, std::string_view marker, std::string_view text);
std::size_t replaceEvery(std::string& doc, std::string_view marker, std::string_view replacement);
// Removes every shortest run (findRun); returns how many.
std::size_t removeEveryRun(std::string& doc, std::string_view open, std::string_view close, bool oneLine = false);
std::size_t removeEveryRunOfAny(std::string& doc, std::initializer_list<std::string_view> opens,
                                std::initializer_list<std::string_view> closes);
// Removes every empty element "<CODE IDREF=\"id\"/>" whose code is made of
// A-Z and 0-9.
std::size_t removeReferencesTo(std::string& doc, std::string_view id);

// Exactly-once splices: the marker (or text element) must occur exactly once,
// else FormatException with message.
void requireOnce(std::string_view doc, std::string_view marker, const std::string& message);
void replaceOnce(std::string& doc, std::string_view marker, std::string_view replacement,
                 const std::string& message);
void insertAfterOnce(std::string& doc, std::string_view marker, std::string_view text, const std::string& message);
void replaceTextElementOnce(std::string& doc, std::string_view code, std::string_view element,
                            const std::string& message);

} // namespace etax
