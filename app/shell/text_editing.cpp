/*
 * Filters what is typed into text fields and reads the resulting text as numbers. A formatter gets
 * the old and the proposed value and returns the one to show; returning the old value refuses the
 * edit. AmountInputFormatter drops characters and limits the length but leaves misplaced
 * separators and signs in the text, so that readWholeYen can judge them afterwards.
 * yenFormatProblem then turns two of its problems into messages.
 */
#include "app/shell/text_editing.h"

#include <limits>

#include "app/i18n/app_language.h"

namespace app {

EditingValue applyFormatters(const Formatters& formatters, const EditingValue& oldValue, EditingValue value) {
    for (const auto& formatter : formatters) {
        // Each formatter sees its predecessor's result, so a refusal hands the old value to those
        // after it.
        value = formatter->formatEditUpdate(oldValue, value);
    }
    return value;
}

EditingValue DigitsOnlyFormatter::formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const {
    // Empty text passes both tests, so the field can be cleared.
    if (newValue.text.size() > maxDigits_) return oldValue;
    for (char16_t c : newValue.text) {
        if (c < u'0' || c > u'9') return oldValue;
    }
    return newValue;
}

std::int64_t wholeNumber(std::string_view digits) {
    // Any 18 digits fit in 64 bits, so the loop needs no overflow test.
    if (digits.empty() || digits.size() > 18) return 0;
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

namespace {

// What an amount field keeps of one character: the character itself, a
// separator in its ASCII form, or nothing (0).
char16_t amountChar(char16_t c, bool allowSign) {
    if (c >= u'0' && c <= u'9') return c;
    switch (c) {
    case u'.':
    case u'\u3002': // 。
    case u'\uFF0E': return u'.';
    case u',':
    case u'\u3001': // 、
    case u'\uFF0C': return u',';
    case u'-': return allowSign ? u'-' : 0;
    default: return 0;
    }
}

bool countsTowardsLimit(char16_t c) { return c != u'.' && c != u','; }

int keptBefore(const std::u16string& text, int offset, bool allowSign) {
    // A negative offset means no selection and is kept. Otherwise the caret moves back by the
    // characters dropped before it: in "¥1 234" offset 4 becomes 2, still after the digit 2.
    if (offset < 0) return offset;
    int count = 0;
    const int end = std::min<int>(offset, static_cast<int>(text.size()));
    for (int i = 0; i < end; ++i) {
        if (amountChar(text[static_cast<std::size_t>(i)], allowSign) != 0) ++count;
    }
    return count;
}

std::size_t limitedChars(const std::u16string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), countsTowardsLimit));
}

bool isSeparator(char c) { return c == '.' || c == ','; }

bool allDigitsOrSeparators(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return isSeparator(c) || (c >= '0' && c <= '9'); });
}

} // namespace

EditingValue AmountInputFormatter::formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const {
    EditingValue value;
    for (char16_t c : newValue.text) {
        if (const char16_t kept = amountChar(c, allowSign_)) value.text += kept;
    }
    value.selectionBase = keptBefore(newValue.text, newValue.selectionBase, allowSign_);
    value.selectionExtent = keptBefore(newValue.text, newValue.selectionExtent, allowSign_);
    if (limitedChars(value.text) <= maxChars_) return value;
    if (overflow_ == AmountOverflow::keepPrevious) return oldValue;
    // A full field ignores further typing; a paste is cut after its last
    // character that still fits.
    if (limitedChars(oldValue.text) >= maxChars_ && oldValue.selectionCollapsed()) return oldValue;
    // Reached by an insertion into a field with room, or by replacing a selection in a full one.
    // With a limit of 3, "1.234" stops at the 4 and becomes "1.23".
    std::size_t counted = 0;
    std::size_t end = 0;
    for (; end < value.text.size(); ++end) {
        if (countsTowardsLimit(value.text[end]) && ++counted > maxChars_) break;
    }
    value.text.resize(end);
    const int limit = static_cast<int>(end);
    // The caret may have stood in the part cut off.
    value.selectionBase = std::min(value.selectionBase, limit);
    value.selectionExtent = std::min(value.selectionExtent, limit);
    return value;
}

namespace {

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits, either plain or in groups of three after a first group of one to
// three, all groups separated by the same separator.
bool isWholeNumber(std::string_view text) {
    const std::size_t first = text.find_first_of(".,");
    if (first == std::string_view::npos) return !text.empty() && allDigits(text);
    if (first == 0 || first > 3) return false;
    const char separator = text[first];
    // The index steps from separator to separator: in "1.500.000" it visits 1 and 5 and ends at 9,
    // the length.
    for (std::size_t at = first; at < text.size(); at += 4) {
        if (text[at] != separator || at + 4 > text.size() || !allDigits(text.substr(at + 1, 3))) return false;
    }
    return allDigits(text.substr(0, first));
}

// A decimal part after the last separator: what comes before it is a whole
// number (or a lone "0"), and the tail is not one more group of three of the
// same separator.
bool hasDecimalPart(std::string_view text) {
    const std::size_t last = text.find_last_of(".,");
    if (last == std::string_view::npos) return false;
    const std::string_view head = text.substr(0, last);
    const std::string_view tail = text.substr(last + 1);
    if (tail.empty() || !allDigits(tail) || !(head.empty() || isWholeNumber(head))) return false;
    const std::size_t previous = head.find_last_of(".,");
    const bool separatorChanges = previous != std::string_view::npos && head[previous] != text[last];
    // "1.500" is a group of three and stays whole, while "0.500", "1,500.000" and "12.5" have a
    // decimal part.
    return head.empty() || head == "0" || tail.size() != 3 || separatorChanges;
}

} // namespace

YenReading readWholeYen(std::string_view text) {
    using Problem = YenReading::Problem;
    if (text.empty()) return {0, Problem::empty};
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Decimals are tested first, because isWholeNumber would reject "12.5" too and it would be
    // reported as misplaced separators.
    if (hasDecimalPart(text)) return {0, Problem::decimals};
    if (!isWholeNumber(text)) {
        const bool separated = text.find_first_of(".,") != std::string_view::npos;
        return {0, separated && allDigitsOrSeparators(text) ? Problem::separators : Problem::invalid};
    }
    // Accumulated negatively so that the most negative value fits too.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (char c : text) {
        if (isSeparator(c)) continue;
        const int digit = c - '0';
        // Tests value * 10 - digit against the lowest value before computing it, since signed
        // overflow is undefined. Division truncates towards zero: at -922337203685477580 a digit
        // of 8 passes and 9 is refused.
        if (value < (lowest + digit) / 10) return {0, Problem::invalid};
        value = value * 10 - digit;
    }
    if (negative) return {value, Problem::none};
    // The lowest value has no positive counterpart, so negating it would overflow.
    if (value == lowest) return {0, Problem::invalid};
    return {-value, Problem::none};
}

// A reading with a problem carries the value 0, so the problem needs no test here.
std::int64_t wholeYenOrZero(std::string_view text) { return readWholeYen(text).value; }

std::optional<std::string> yenFormatProblem(const YenReading& reading) {
    switch (reading.problem) {
    case YenReading::Problem::decimals:
        return tr("Valores em ienes não têm centavos: informe só o valor inteiro (ex.: 1.500).");
    case YenReading::Problem::separators:
        return tr("Confira o valor: use só algarismos, com ponto ou vírgula a cada três (ex.: 1.500.000).");
    default: return std::nullopt;
    }
}

} // namespace app
