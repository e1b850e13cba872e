/*
 * Common ground of the section dialogs: reading stored records into field texts, checking what was
 * typed, and turning refusals into messages and places to show them. Values that are missing or of
 * the wrong type read as empty text or false, so an old or damaged record still opens. amountText
 * is stricter and throws, because it is meant to run after sectionFieldProblems has found nothing.
 * A coded refusal is located in two steps: refusedSectionField strips the section from its path,
 * then refusedSectionRow splits the rest into list, row and field.
 */
#include "app/sections/section_frame.h"

#include <charconv>

#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/i18n/refusal.h"
#include "core/civil_time.h"
#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/issue_codes.h"

namespace app {

// Anything but an object becomes an empty object, so the dialog can set keys on the result without
// testing it.
core::Json sectionWorkingCopy(const core::Json& extensions) {
    if (!extensions.is_object()) return core::Json::object();
    return core::Json::parse(extensions.dump());
}

std::vector<core::Json> sectionRecords(const core::Json& copy, std::string_view key) {
    std::vector<core::Json> records;
    if (!copy.is_object()) return records;
    const auto found = copy.find(std::string(key));
    if (found == copy.end() || !found->is_array()) return records;
    for (const core::Json& item : *found) {
        // Items that are not objects are dropped, so later records move up: in a list of object,
        // number, object, the last one gets index 1 instead of 2.
        if (item.is_object()) records.push_back(core::Json::parse(item.dump()));
    }
    return records;
}

std::string recordText(const core::Json& record, std::string_view key) {
    if (!record.is_object()) return {};
    const auto found = record.find(std::string(key));
    if (found == record.end()) return {};
    if (found->is_string()) return found->get<std::string>();
    if (found->is_number_integer()) return found->dump();
    return {};
}

// A whole number is formatted as yen, and other text is shown as stored behind the sign. An empty
// value stays empty, so no lone yen sign appears.
std::string recordYen(const core::Json& record, std::string_view key) {
    if (const auto amount = core::intAt(record, key)) return yen(*amount);
    const std::string text = recordText(record, key);
    return text.empty() ? text : "¥ " + text;
}

bool recordFlag(const core::Json* record, std::string_view key) {
    const core::Json* value = record ? core::find(*record, key) : nullptr;
    return value && value->is_boolean() && value->get<bool>();
}

std::string sectionChoiceOr(const std::vector<SectionChoice>& choices, const std::string& value,
                            std::string_view fallback) {
    for (const SectionChoice& choice : choices) {
        if (choice.value == value) return value;
    }
    return std::string(fallback);
}

// Takes no sign or separator: "-5" and "1,000" give none, as does a number beyond 64 bits.
// Surrounding spaces are allowed.
std::optional<std::int64_t> sectionWholeYen(std::string_view text) {
    const std::string trimmed = core::trim(text);
    if (trimmed.empty() || !core::isAsciiDigits(trimmed)) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (ec != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
    return value;
}

bool sectionDayOfYear(std::string_view text, int year) {
    const std::optional<core::CivilDate> date = core::parseDateOnly(text);
    // Comparing with the date written back refuses text that parses but is not in the standard
    // spelling, including any with spaces around it.
    return date && static_cast<int>(date->year()) == year && core::formatDate(*date) == text;
}

SectionTexts sectionTexts(const SectionFields& fields, const core::Json* record) {
    SectionTexts texts;
    for (const SectionField& field : fields) {
        texts[std::string(field.key)] = record ? recordText(*record, field.key) : std::string();
    }
    return texts;
}

std::string trimmedText(const SectionTexts& texts, std::string_view key) {
    const auto found = texts.find(key);
    return found == texts.end() ? std::string() : core::trim(found->second);
}

// An absent key counts as blank text and therefore throws too.
std::int64_t amountText(const SectionTexts& texts, std::string_view key) {
    const std::optional<std::int64_t> value = sectionWholeYen(trimmedText(texts, key));
    // Reached only after validation; a failed parse still refuses as a parse does.
    if (!value) throw core::FormatException("Informe ienes inteiros");
    return *value;
}

// Gives at most one message per field, with blank tested before malformed. An empty shown function
// means that no field is hidden. Dates and plain text are only required to be present; their
// content is up to the caller.
SectionProblems sectionFieldProblems(const SectionFields& fields, const SectionTexts& texts,
                                     const std::function<bool(std::string_view key)>& shown,
                                     const SectionFieldMessages& messages) {
    SectionProblems problems;
    for (const SectionField& field : fields) {
        if (shown && !shown(field.key)) continue;
        const std::string text = trimmedText(texts, field.key);
        if (text.empty()) {
            problems[std::string(field.key)] = messages.fill.text();
        } else if (field.kind == SectionFieldKind::amount && !sectionWholeYen(text)) {
            problems[std::string(field.key)] = messages.wholeNumber.text();
        }
    }
    return problems;
}

std::string sectionRefusalText(std::string_view message, std::string_view japanese) {
    return AppLanguage::pick(message, japanese);
}

} // namespace app

namespace app {

std::string sectionFailureText(const core::Error& failure, std::string_view japanese) {
    // A Refusal brings its own message, so the section's Japanese text is used only for other
    // errors.
    if (const auto* refusal = dynamic_cast<const Refusal*>(&failure)) return refusal->message();
    return sectionRefusalText(failure.message(), japanese);
}

} // namespace app

namespace app {

std::optional<std::string> refusedSectionField(const std::exception& failure, std::string_view section) {
    const auto* coded = dynamic_cast<const etax::CodedRefusal*>(&failure);
    if (coded == nullptr) return std::nullopt;
    const std::string& path = coded->path();
    // The length test guarantees a character after the dot and makes the index valid. For section
    // "salary_adjustment", the path "salary_adjustment.persons.1.birth" gives "persons.1.birth",
    // while "salary_adjustments.x" gives none because the next character is not a dot.
    if (path.size() <= section.size() + 1 || !core::startsWith(path, section) || path[section.size()] != '.') {
        return std::nullopt;
    }
    return path.substr(section.size() + 1);
}

std::string refusedFieldText() { return tr("Confira este campo."); }

std::string refusedRowText(const std::optional<std::string>& label) {
    if (!label) return refusedFieldText();
    return *label + (AppLanguage::isJapanese() ? "：" : ": ") + refusedFieldText();
}

// Splits at the first two dots: "persons.1.birth" gives list "persons", row 1 and field "birth",
// and further dots stay in the field. With one dot, or an index that is empty or not a plain
// number, there is no row. The row is not compared with any list, so the caller has to check that
// it exists.
std::optional<RefusedRow> refusedSectionRow(std::string_view field) {
    const std::size_t first = field.find('.');
    const std::size_t second = first == std::string_view::npos ? first : field.find('.', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const std::string_view index = field.substr(first + 1, second - first - 1);
    std::size_t row = 0;
    const auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), row);
    if (ec != std::errc() || end != index.data() + index.size()) return std::nullopt;
    return RefusedRow{std::string(field.substr(0, first)), row, std::string(field.substr(second + 1))};
}

} // namespace app
