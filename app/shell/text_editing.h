#pragma once

#include <cstdint>
#include <memory>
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

} // namespace app
