#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/shell/text_editing.h"

namespace app {

// Full-width digits and stop, and the dash-like characters of Japanese input
// methods, each replaced by one ASCII character (the length is kept).
std::u16string normalizeImeDigits(std::u16string_view text);
bool isImeComposing(const EditingValue& value);

class ImeSafeFormatter : public TextInputFormatter {
public:
    explicit ImeSafeFormatter(Formatters further = {}) : further_(std::move(further)) {}
    Kind kind() const override { return Kind::imeSafe; }
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;

private:
    Formatters further_;
};

class DateHyphenInputFormatter : public TextInputFormatter {
public:
    explicit DateHyphenInputFormatter(bool monthOnly) : monthOnly_(monthOnly) {}
    Kind kind() const override { return Kind::dateHyphen; }
    bool monthOnly() const { return monthOnly_; }
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;

private:
    bool monthOnly_;
};

class JapanesePostalCodeFormatter : public TextInputFormatter {
public:
    Kind kind() const override { return Kind::postalCode; }
    EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue) const override;
};

bool isDateKey(std::string_view key);
std::optional<Formatters> fieldFormatters(std::string_view key, bool numeric);
Formatters numberFormatters(Formatters extra = {});
std::optional<Formatters> dateFormatters(std::string_view key);

// The example date shown as the hint of a date field.
std::string dateExample(std::string_view key);
// How a field presents itself around its text: the grey hint inside it and
// whether its label stays above the field even while the field is empty.
struct FieldDecoration {
    std::optional<std::string> hint;
    bool labelAlwaysFloats = false;
    bool operator==(const FieldDecoration&) const = default;
};

// A copy of the decoration with the example as its hint ("Ex.: …" / "例：…"
// through the language) and the label always floating, so label and hint
// show together.
FieldDecoration exampleDecoration(FieldDecoration decoration, std::string_view example);
// For a date key, the example decoration with the key's example date;
// for any other key, the decoration unchanged.
FieldDecoration dateDecoration(std::string_view key, FieldDecoration decoration);

} // namespace app
