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
// The hint text of an example: "Ex.: …" / "例：…" through the language.
std::string exampleHint(std::string_view example);
// The hint for a field key: the example hint for date keys, nullopt otherwise.
std::optional<std::string> dateHint(std::string_view key);

} // namespace app
