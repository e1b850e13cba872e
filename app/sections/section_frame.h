#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/declaration/picked_text.h"
#include "core/errors.h"
#include "core/json.h"

namespace app {

// What a field of a record dialog holds, which decides its formatters,
// keyboard and validator.
enum class SectionFieldKind { text, date, amount };

struct SectionField {
    std::string_view key;
    PickedText label;
    SectionFieldKind kind = SectionFieldKind::text;
    // The group of names proposed while typing (SuggestField); empty for none.
    std::string_view suggestions = {};
};
using SectionFields = std::vector<SectionField>;

// One option of a drop-down choice: the stored value and its label.
struct SectionChoice {
    std::string_view value;
    PickedText label;
};
// The stored value when it is one of the choices, else the fallback.
std::string sectionChoiceOr(const std::vector<SectionChoice>& choices, const std::string& value,
                            std::string_view fallback);

// The two validator messages of a record dialog.
struct SectionFieldMessages {
    PickedText fill;
    PickedText wholeNumber;
};

// Field texts of a record dialog, by record key.
using SectionTexts = std::map<std::string, std::string, std::less<>>;
// Validator messages shown under their fields, by record key.
using SectionProblems = std::map<std::string, std::string, std::less<>>;

// The section map a dialog edits: a deep copy through JSON text, so that
// nothing the dialog does reaches the caller's map. Anything but a map
// counts as an empty map.
core::Json sectionWorkingCopy(const core::Json& extensions);

// The records of a list section, each copied on its own; a missing or
// malformed list counts as empty, and only maps are records.
std::vector<core::Json> sectionRecords(const core::Json& copy, std::string_view key);

// A record's value as the text its field starts from: texts as they are,
// whole numbers in plain digits, anything else (absent included) empty.
std::string recordText(const core::Json& record, std::string_view key);

// A record's amount as people read it (grouped, with the yen sign); a text
// as "¥ " and the text; empty when absent.
std::string recordYen(const core::Json& record, std::string_view key);

// Whether a record's key holds the boolean true (an absent record: false).
bool recordFlag(const core::Json* record, std::string_view key);

// A trimmed text of plain ASCII digits as a whole number that is not
// negative; none for anything else (signs, separators, more than 64 bits).
std::optional<std::int64_t> sectionWholeYen(std::string_view text);
// Whether text is exactly "YYYY-MM-DD" of a day the calendar has in year.
bool sectionDayOfYear(std::string_view text, int year);

// The starting texts of the fields of a record (an absent record: all empty).
SectionTexts sectionTexts(const SectionFields& fields, const core::Json* record);

// Validates the shown fields: blank after trimming gives the fill-in
// message; an amount that is not a whole number ≥ 0 the number message.
// A field that is not shown is never judged.
SectionProblems sectionFieldProblems(const SectionFields& fields, const SectionTexts& texts,
                                     const std::function<bool(std::string_view key)>& shown,
                                     const SectionFieldMessages& messages);

// What the error line shows for a calculator's refusal (or a failed parse):
// the dialog's fixed Japanese text in Japanese, else the refusal's own
// Portuguese message in the selected language.
std::string sectionRefusalText(std::string_view message, std::string_view japanese);

// The text of a field, trimmed; the empty text for an unknown key.
std::string trimmedText(const SectionTexts& texts, std::string_view key);
// An amount field already validated as a whole number.
std::int64_t amountText(const SectionTexts& texts, std::string_view key);

} // namespace app

namespace app {

// The field of a section that a refusal of the engine names: the part of its
// path below section ("workers.0.months" below "extra.extensions2026.aoiro"),
// or none when the refusal names no field of that section.
std::optional<std::string> refusedSectionField(const std::exception& failure, std::string_view section);

// What a field named by a refusal says under it: the error line says why.
std::string refusedFieldText();
// The same on a record's line of a list, after the field's label when known.
std::string refusedRowText(const std::optional<std::string>& label);

// A refused field inside a list's record: "properties.0.contract_to" is the
// list "properties", its first record, and the key "contract_to" (the rest
// of the path, which may go deeper). None for a field of no record.
struct RefusedRow {
    std::string list;
    std::size_t row = 0;
    std::string key;
};
std::optional<RefusedRow> refusedSectionRow(std::string_view field);

// The error line's text for a failed save: a refusal worded in both
// languages by this program speaks for itself; any other format failure (a
// calculator's refusal, a failed parse) as sectionRefusalText gives it.
std::string sectionFailureText(const core::Error& failure, std::string_view japanese);

} // namespace app
