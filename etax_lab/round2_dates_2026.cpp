/*
 * Writes a date as the XML element of a form code, keeping just the parts that the code's official
 * kind asks for.
 */
#include "core/errors.h"
#include "etax_lab/form_text.h"
#include "etax_lab/round2_trees_2026.h"
#include "etax_lab/expanded_xml_writer.h"

namespace etax {

std::string officialDate2026(std::string_view code, std::string_view date) {
    const std::string_view kind = officialDateKind2026(code);
    if (kind.empty()) throw core::FormatException("Campo de data sem tipo oficial: " + std::string(code) + ".");
    std::string day(date);
    // A month alone, such as "2025-03", becomes "2025-03-01" so that it can be converted as a full
    // date.
    if (day.size() == 7) day += "-01";
    return wrapElement(code, trimmedEraDate(birthdayXml(day), kind.starts_with("yy"),
                                            kind.find("mm") != std::string_view::npos, kind.ends_with("dd")));
}

} // namespace etax
