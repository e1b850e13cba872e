#include "etax_lab/form_text.h"

#include "core/errors.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace etax {

std::string valueField(std::string_view code, const core::Json& value) {
    if (const auto n = core::asInt64(value)) return field(code, *n);
    if (value.is_string()) return field(code, value.get<std::string>());
    throw core::StateError("value of " + std::string(code) + " is neither a whole number nor a text");
}

bool isFormCode(std::string_view name) noexcept {
    if (name.size() != 6) return false;
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = name[i];
        if (i < 3 ? !(c >= 'A' && c <= 'Z') : !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

std::string insertFormBefore(std::string document, std::string_view form,
                             const std::function<bool(std::string_view)>& followsForm) {
    for (std::size_t at = document.find('<'); at != std::string::npos; at = document.find('<', at + 1)) {
        if (at + 8 > document.size() || document[at + 7] != ' ') continue;
        const std::string_view code(document.data() + at + 1, 6);
        if (isFormCode(code) && followsForm(code)) {
            document.insert(at, form);
            return document;
        }
    }
    insertBefore(document, "</CONTENTS>", form);
    return document;
}

void removeEveryForm(std::string& document, std::string_view code) {
    removeEveryRun(document, "<" + std::string(code) + " ", "</" + std::string(code) + ">");
}

void removeEveryTextElement(std::string& document, std::string_view code) {
    while (const auto span = findTextElement(document, code)) replaceSpan(document, *span, "");
}

} // namespace etax
