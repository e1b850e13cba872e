/*
 * Handles forms that are described by a table of fields, each treated by its key, its kind and its
 * optional flag. realtyTexts turns a stored object into texts, realtyProblems judges them, and
 * writeRealty puts them into an object as strings or numbers. Judge before writing: writeRealty
 * throws on a number that does not parse, and stores a blank required text as an empty string.
 */
#include "app/sections/etax_realty_fields.h"

#include "app/i18n/refusal.h"
#include "app/shell/date_input.h"

namespace app {

namespace {

bool isNumber(const RealtyField& field) { return field.value != RealtyValue::text; }

} // namespace

SectionTexts realtyTexts(const RealtyFields& fields, const core::Json& values) {
    SectionTexts texts;
    for (const RealtyField& field : fields) texts[std::string(field.key)] = recordText(values, field.key);
    return texts;
}

SectionProblems realtyProblems(const RealtyFields& fields, const SectionTexts& texts,
                               const std::function<bool(std::string_view key)>& shown) {
    SectionProblems problems;
    for (const RealtyField& field : fields) {
        // An empty function means no filter, so without one every field is judged.
        if (shown && !shown(field.key)) continue;
        const std::string text = trimmedText(texts, field.key);
        if (!text.empty() && isNumber(field) && !sectionWholeYen(text)) {
            problems[std::string(field.key)] = tr("Informe um inteiro não negativo");
        } else if (text.empty() && !field.optional) {
            problems[std::string(field.key)] = tr("Preencha; se nenhum, informe 0");
        }
    }
    return problems;
}

void writeRealty(const RealtyFields& fields, const SectionTexts& texts, core::Json& target,
                 const std::function<bool(std::string_view key)>& shown) {
    if (!target.is_object()) target = core::Json::object();
    for (const RealtyField& field : fields) {
        const std::string key(field.key);
        const std::string text = trimmedText(texts, field.key);
        // A hidden field loses its key even if it has text, so an older value in target does not
        // survive.
        if ((shown && !shown(field.key)) || (text.empty() && field.optional)) {
            target.erase(key);
        } else if (isNumber(field)) {
            const std::optional<std::int64_t> number = sectionWholeYen(text);
            // The fields before this one are already in target when this throws.
            if (!number) throw Refusal("Informe um inteiro não negativo");
            target[key] = *number;
        } else {
            target[key] = text;
        }
    }
}

std::optional<std::string> realtyLabel(const RealtyFields& fields, std::string_view key) {
    for (const RealtyField& field : fields) {
        if (field.key == key) return field.label.text();
    }
    return std::nullopt;
}

SectionFields realtySectionFields(const RealtyFields& fields) {
    SectionFields shown;
    for (const RealtyField& field : fields) {
        SectionFieldKind kind = SectionFieldKind::text;
        // The number test comes first, so the key decides on a date only among text fields.
        if (isNumber(field)) kind = SectionFieldKind::amount;
        else if (isDateKey(field.key)) kind = SectionFieldKind::date;
        SectionField item{field.key, field.label, kind};
        item.suggestions = field.suggestions;
        shown.push_back(item);
    }
    return shown;
}

} // namespace app
