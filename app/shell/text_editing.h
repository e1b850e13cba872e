#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The value of a text field while it is edited. Offsets count UTF-16 units,
// as the fields do; a composing range of -1/-1 means none.
struct EditingValue {
    std::u16string text;
    int selectionBase = -1;
    int selectionExtent = -1;
    int composingStart = -1;
    int composingEnd = -1;

    int selectionStart() const { return std::min(selectionBase, selectionExtent); }
    int selectionEnd() const { return std::max(selectionBase, selectionExtent); }
    bool selectionCollapsed() const { return selectionBase == selectionExtent; }

    static EditingValue collapsed(std::u16string text, int caret) {
        return EditingValue{std::move(text), caret, caret, -1, -1};
    }
    static EditingValue atEnd(std::u16string text) {
        const int end = static_cast<int>(text.size());
        return collapsed(std::move(text), end);
    }
    friend bool operator==(const EditingValue&, const EditingValue&) = default;
};

// Turns the value a field would take into the value it shows.
class TextInputFormatter {
public:
    enum class Kind { imeSafe, dateHyphen, postalCode };
    virtual ~TextInputFormatter() = default;
    virtual Kind kind() const = 0;
    virtual EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const = 0;
};

using Formatters = std::vector<std::shared_ptr<const TextInputFormatter>>;

// Runs the formatters in order, each with the same old value.
EditingValue applyFormatters(const Formatters& formatters, const EditingValue& oldValue, EditingValue value);

// Digits only, at most maxDigits; the previous text is kept otherwise.
class DigitsOnlyFormatter : public TextInputFormatter {
public:
    explicit DigitsOnlyFormatter(std::size_t maxDigits) : maxDigits_(maxDigits) {}
    Kind kind() const override { return Kind::imeSafe; }
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;

private:
    std::size_t maxDigits_;
};

// The text read as a whole number; anything unreadable is 0.
std::int64_t wholeNumber(std::string_view digits);

// --- Amounts in whole yen -------------------------------------------------

// The digits an entry's amount takes.
inline constexpr std::size_t kEntryAmountChars = 12;

// What an amount field does with more than its characters.
enum class AmountOverflow {
    keepPrevious, // the edit is refused
    cut,          // a paste keeps its first characters; typing into a full field does nothing
};

// Every amount field's input: digits, "." and "," (full-width and ideographic
// forms too) kept as typed so that a decimal part can be refused rather than
// read as more digits; "-" when signed; blanks, yen signs and anything else
// dropped. maxChars counts digits and the sign, never separators.
class AmountInputFormatter : public TextInputFormatter {
public:
    AmountInputFormatter(std::size_t maxChars, bool allowSign, AmountOverflow overflow)
        : maxChars_(maxChars), allowSign_(allowSign), overflow_(overflow) {}
    Kind kind() const override { return Kind::imeSafe; }
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;

private:
    std::size_t maxChars_;
    bool allowSign_;
    AmountOverflow overflow_;
};

// An amount field's text read as whole yen.
struct YenReading {
    enum class Problem {
        none,
        empty,      // no text at all
        decimals,   // "1.500,00", "12.5", "0,50": yen have no cents
        separators, // digits with misplaced separators: "1.50.0", "1500,"
        invalid,    // a lone or misplaced sign, or beyond 64 bits
    };
    std::int64_t value = 0;
    Problem problem = Problem::none;
    bool ok() const { return problem == Problem::none; }
};

// Separators between groups of three digits are thousands separators
// ("1.500.000", "12,000"); a last group of another length, a "0" before the
// first separator, or a change of separator marks a decimal part.
YenReading readWholeYen(std::string_view text);
// The whole yen of a text, 0 when it does not read as one.
std::int64_t wholeYenOrZero(std::string_view text);
// The translated message for decimals and misplaced separators; none for
// any other reading (each field has its own words for empty and invalid).
std::optional<std::string> yenFormatProblem(const YenReading& reading);

} // namespace app
