/*
 * Builds XML fragments and record lists for annuity statements, receipt rows, form attributes and
 * casualty pages. The functions share no changing state: each takes JSON or text and returns a
 * fresh value, and the caller places the fragment in its document. A required receipt text that is
 * absent raises FormatException instead of yielding an empty element. The receipt rows and the
 * counted total use the same capping helper, so they agree.
 */
#include "etax_lab/extended_xml_2026.h"

#include <algorithm>
#include <array>

#include "core/errors.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/xml_text.h"

namespace etax {

namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

struct ExtendedXml2026Era {
    int code;
    core::CivilDate start;
};

// Newest first, because annuityYearXml takes the first era whose start is not after the date; in
// another order an old era would capture recent dates.
const std::array<ExtendedXml2026Era, 5> annuityEras = {{
    {5, year(2019) / month(5) / day(1)},
    {4, year(1989) / month(1) / day(8)},
    {3, year(1926) / month(12) / day(25)},
    {2, year(1912) / month(7) / day(30)},
    {1, year(1868) / month(1) / day(25)},
}};

// The compensation, held to at most the amount paid: paid 3000 with compensated 5000 gives 3000.
std::int64_t counted(const core::Json& receipt) {
    return std::min(yen(core::find(receipt, "paid")), yen(core::find(receipt, "compensated")));
}

std::string textField(std::string_view code, const core::Json& row, const char* key) {
    const core::Json* value = core::find(row, key);
    if (!value || value->is_null()) {
        throw core::FormatException(std::string("Campo obrigatório ausente: ") + key);
    }
    // Text goes to field directly; any other JSON type has to pass through wholeNumber first.
    return value->is_string() ? field(code, value->get_ref<const std::string&>()) : field(code, wholeNumber(*value));
}

} // namespace

std::string annuityYearXml(std::string_view code, std::string_view date) {
    const core::CivilDate when = dateOnly(core::Json(std::string(date)), "date");
    for (const auto& era : annuityEras) {
        if (era.start <= when) {
            // The era's first calendar year counts as 1: 2019-05-01 gives era 5 year 1, while
            // 2019-04-30 still falls in era 4 as 2019 - 1989 + 1 = 31.
            const int number = static_cast<int>(when.year()) - static_cast<int>(era.start.year()) + 1;
            return "<" + std::string(code) + "><gen:era>" + std::to_string(era.code) + "</gen:era><gen:yy>" +
                   std::to_string(number) + "</gen:yy></" + std::string(code) + ">";
        }
    }
    throw core::FormatException("Ano da pensão fora das eras oficiais implementadas.");
}

core::Json annuityStatementRecords(const core::Json& pensions) {
    core::Json selected = core::Json::array();
    for (const auto& row : records(pensions)) {
        if (core::stringAt(row, "kind") == "inherited" && !flagAt(row, "settlement_before_start")) {
            selected.push_back(row);
        }
    }
    // A plain partition could shuffle the records inside either group.
    std::stable_partition(selected.begin(), selected.end(),
                          [](const core::Json& row) { return core::stringAt(row, "inheritance_law") == "new"; });
    return selected;
}

std::string receiptRowXml(const core::Json& receipt, std::string_view prefix) {
    const std::string p(prefix);
    std::string out = "<" + p + "00010>";
    out.append(textField(p + "00020", receipt, "provider")).append(textField(p + "00030", receipt, "product"));
    out.append(textField(p + "00040", receipt, "paid")).append(field(p + "00050", counted(receipt)));
    out.append("</" + p + "00010>");
    return out;
}

std::int64_t receiptsPaid(const core::Json& receipts) {
    std::int64_t total = 0;
    for (const auto& receipt : records(receipts)) {
        total = addMoney(total, yen(core::find(receipt, "paid")));
    }
    return total;
}

std::int64_t receiptsCounted(const core::Json& receipts) {
    std::int64_t total = 0;
    for (const auto& receipt : records(receipts)) {
        // Capped receipt by receipt, not on the totals: 1000 paid with 3000 compensated plus 5000
        // paid with 0 compensated counts 1000, where capping the sums would give 3000.
        total = addMoney(total, counted(receipt));
    }
    return total;
}

// Returns bare attributes without surrounding spaces, so the caller supplies the space after the
// tag name. The identity texts are escaped here; formId is inserted as given.
std::string extendedFormAttributes(std::string_view formId, const SyntheticIdentity& identity) {
    std::string out = "VR=\"6.0\" id=\"";
    out.append(formId).append("\" softNM=\"").append(escapeXml(identity["software"]));
    out.append("\" sakuseiNM=\"").append(escapeXml(identity["creator"]));
    out.append("\" sakuseiDay=\"").append(escapeXml(identity["creation_date"])).append("\"");
    return out;
}

std::string casualtyPage(std::string_view row, std::string_view document) {
    // ABC00015 is the reference to the return kind; ABC00020 is the group of
    // the taxpayer references and holds no IDREF of its own. A return without
    // a complete profile has no return kind to point at.
    std::string out = "<KOA020-2><ABC00000><ABC00010 IDREF=\"NENBUN\"/>";
    if (hasId(document, "SHINKOKU_KBN")) out.append(idref("ABC00015", "SHINKOKU_KBN"));
    out.append("</ABC00000><ABH00000>").append(row).append("</ABH00000></KOA020-2>");
    return out;
}

} // namespace etax
