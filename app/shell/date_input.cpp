/*
 * Reformats dates, postal codes and numbers as they are typed, and chooses the formatters and
 * example hints by field key. A formatter receives the value before and after an edit and answers
 * the value to show. Text an input method is still composing passes through unchanged, since
 * rewriting it would disturb the composition; it is formatted once composing ends.
 * fieldFormatters() tests for a date key first, then the postal code, then the numeric flag.
 */
#include "app/shell/date_input.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/i18n/app_language.h"

namespace app {

namespace {

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string digitsOf(std::u16string_view text) {
    std::u16string digits;
    for (char16_t c : text) {
        if (isAsciiDigit(c)) digits += c;
    }
    return digits;
}

// Measures a caret position in digits, so that it survives hyphens being moved: in "2026-05"
// position 5 gives 4.
int digitsBefore(std::u16string_view text, int end) {
    int count = 0;
    for (int i = 0; i < end && i < static_cast<int>(text.size()); ++i) {
        if (isAsciiDigit(text[static_cast<std::size_t>(i)])) ++count;
    }
    return count;
}

EditingValue withoutComposing(EditingValue value) {
    value.composingStart = -1;
    value.composingEnd = -1;
    return value;
}

} // namespace

// Each character is replaced by exactly one other, so caret offsets stay valid. Fullwidth digits
// lie 0xFEE0 above the ASCII ones: 0xFF11 becomes 0x31, "1". The long vowel mark 0x30FC also
// becomes a hyphen, which suits numbers and dates but would spoil ordinary Japanese text.
std::u16string normalizeImeDigits(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c >= 0xFF10 && c <= 0xFF19) {
            c = static_cast<char16_t>(c - 0xFEE0);
        } else if (c == 0xFF0E) {
            c = u'.';
        } else if (c == 0x30FC || c == 0xFF0D || c == 0xFF70 || c == 0x2212 || c == 0x2010 || c == 0x2011 ||
                   c == 0x2013 || c == 0x2014 || c == 0x2015) {
            c = u'-';
        }
    }
    return out;
}

// An empty range, with start equal to end, does not count as composing.
bool isImeComposing(const EditingValue& value) {
    return value.composingStart >= 0 && value.composingEnd >= 0 && value.composingStart != value.composingEnd;
}

EditingValue ImeSafeFormatter::formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const {
    if (isImeComposing(newValue)) return newValue;
    EditingValue value = withoutComposing(newValue);
    value.text = normalizeImeDigits(newValue.text);
    // The further formatters run last, so they see ASCII digits and no composing range.
    return applyFormatters(further_, oldValue, std::move(value));
}

// Strips the text to its digits, sets the hyphens anew and puts the caret back after the same
// number of digits. "20260" with the caret at 5 becomes "2026-0" with the caret at 6.
EditingValue DateHyphenInputFormatter::formatEditUpdate(const EditingValue& oldValue,
                                                        const EditingValue& newValue) const {
    if (isImeComposing(newValue)) return newValue;
    const std::u16string n = normalizeImeDigits(newValue.text);
    const std::u16string o = normalizeImeDigits(oldValue.text);
    std::u16string digits = digitsOf(n);
    const int newEnd = newValue.selectionEnd();
    int a = newEnd < 0 ? static_cast<int>(digits.size()) : digitsBefore(n, newEnd);

    // Deleting a hyphen deletes the digit beside it, in the direction of the
    // deletion; otherwise the hyphen would only come back.
    if (oldValue.selectionCollapsed() && !isImeComposing(oldValue) && o.size() == n.size() + 1 &&
        digitsOf(o) == digits) {
        // Backspace moves the caret back, the Delete key does not. From "2026-05" with the caret
        // at 5, Backspace leaves a at 4, so index 3 goes and "2020-5" remains; Delete with the
        // caret at 4 removes index 4 and gives "2026-5".
        const int index = newEnd < oldValue.selectionEnd() ? a - 1 : a;
        if (index >= 0 && index < static_cast<int>(digits.size())) {
            digits.erase(static_cast<std::size_t>(index), 1);
            a = index;
        }
    }
    const std::size_t limit = monthOnly_ ? 6 : 8;
    // Surplus digits are cut from the end, so a digit typed into the middle of a full date pushes
    // out the last one.
    if (digits.size() > limit) digits.resize(limit);

    std::u16string text;
    int caret = 0;
    // The cut may have left fewer digits than stood before the caret, hence the minimum. With 0
    // the loop finds no match and the caret stays at the start.
    const int wanted = std::min<int>(a, static_cast<int>(digits.size()));
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A hyphen is written only when a digit follows it: "2026" stays bare, so no trailing
        // hyphen gets in the way of Backspace.
        if (i == 4 || i == 6) text += u'-';
        text += digits[i];
        if (static_cast<int>(i) + 1 == wanted) caret = static_cast<int>(text.size());
    }
    return EditingValue::collapsed(std::move(text), caret);
}

// Digits after the seventh are dropped, and the caret goes to the end after every edit. "123"
// stays as it is, "1234" becomes "123-4".
EditingValue JapanesePostalCodeFormatter::formatEditUpdate(const EditingValue&, const EditingValue& newValue) const {
    if (isImeComposing(newValue)) return newValue;
    std::u16string digits;
    for (char16_t c : newValue.text) {
        if (c >= 0xFF10 && c <= 0xFF19) c = static_cast<char16_t>(c - 0xFEE0);
        if (isAsciiDigit(c) && digits.size() < 7) digits += c;
    }
    if (digits.size() > 3) digits.insert(3, 1, u'-');
    return EditingValue::atEnd(std::move(digits));
}

bool isDateKey(std::string_view key) {
    static constexpr std::array<std::string_view, 9> named = {
        "contract_from", "contract_to", "date", "birth", "birth_at_contract", "acquired",
        "counterparty_acquired", "activity_from", "activity_to"};
    if (std::find(named.begin(), named.end(), key) != named.end()) return true;
    return key.size() >= 5 && key.substr(key.size() - 5) == "_date";
}

Formatters numberFormatters(Formatters extra) {
    return {std::make_shared<ImeSafeFormatter>(std::move(extra))};
}

std::optional<Formatters> dateFormatters(std::string_view key) {
    if (!isDateKey(key)) return std::nullopt;
    // These two keys hold a year and month. dateExample() gives them month examples, so the two
    // functions must agree.
    const bool monthOnly = key == "contract_from" || key == "contract_to";
    return Formatters{std::make_shared<DateHyphenInputFormatter>(monthOnly)};
}

// An empty result means the field takes no formatter. For a date key the numeric flag has no
// effect.
std::optional<Formatters> fieldFormatters(std::string_view key, bool numeric) {
    if (isDateKey(key)) return dateFormatters(key);
    if (key == "postal_code") return numberFormatters({std::make_shared<JapanesePostalCodeFormatter>()});
    if (numeric) return numberFormatters();
    return std::nullopt;
}

std::string dateExample(std::string_view key) {
    if (key == "contract_from") return "2026-01";
    if (key == "contract_to") return "2026-12";
    if (key == "activity_to") return "2026-12-31";
    if (key == "birth" || key == "birth_at_contract") return "1980-05-01";
    if (key == "filing_date") return "2027-02-16";
    return "2026-01-01";
}

FieldDecoration exampleDecoration(FieldDecoration decoration, std::string_view example) {
    decoration.hint = tr("Ex.: {0}", {std::string(example)});
    decoration.labelAlwaysFloats = true;
    return decoration;
}

// A key that is not a date leaves the decoration unchanged; without this test it would get the
// fallback date of dateExample() as its hint.
FieldDecoration dateDecoration(std::string_view key, FieldDecoration decoration) {
    if (!isDateKey(key)) return decoration;
    return exampleDecoration(std::move(decoration), dateExample(key));
}

} // namespace app
