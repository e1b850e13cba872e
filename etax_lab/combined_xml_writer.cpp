/*
 * Completes the taxpayer header of an already written document from a profile, and supplies the
 * row builders, person tests and sums used to fill its sections. Header completion first inserts
 * the identity elements that carry IDs, then writes headers that mostly point to them by IDREF, so
 * an element and its references must be added or removed together. A salary-only return leaves
 * that path early, before the business statement is touched. The row helpers work on copies and
 * leave their input records unchanged.
 */
#include "etax_lab/combined_xml_writer.h"

#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/expanded_xml_writer.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/inherited_annuity_2026.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace etax {

namespace {

// Only the type is checked, so an empty text passes. The result refers into the profile and is
// valid only as long as the profile is.
const std::string& profileText(const core::Json& profile, const char* key) {
    const core::Json& value = core::valueAt(profile, key);
    if (!value.is_string()) {
        throw core::FormatException(std::string("Perfil sem texto obrigatório: ") + key);
    }
    return value.get_ref<const std::string&>();
}

// A text or a whole number as its element; rows come from validated input.
std::string valueField(std::string_view code, const core::Json& value) {
    if (value.is_string()) {
        return field(code, value.get_ref<const std::string&>());
    }
    return field(code, wholeNumber(value));
}

// The anchor must occur exactly once. The error names the anchor, which tells which part of the
// base document no longer matches.
void insertAfterAnchor(std::string& doc, std::string_view anchor, std::string_view text) {
    insertAfterOnce(doc, anchor, text, "Cabeçalho base divergente: " + std::string(anchor));
}

std::string phoneXml(const core::Json& profile) {
    const core::Json phone = record(core::valueAt(profile, "phone"));
    std::string out;
    for (const char* part : {"tel1", "tel2", "tel3"}) {
        out.append(valueField(std::string("gen:") + part, core::valueAt(phone, part)));
    }
    return out;
}

// The year is dropped and the numbers are not padded: 2026-03-05 gives mm 3 and dd 5.
std::string monthDay(const std::string& date) {
    const core::CivilDate day = dateOnly(core::Json(date), "activity");
    return "<gen:mm>" + std::to_string(static_cast<unsigned>(day.month())) + "</gen:mm><gen:dd>" +
           std::to_string(static_cast<unsigned>(day.day())) + "</gen:dd>";
}

// The nesting is fixed: address and payee share AIN00010, while rights, renewal and rent share
// AIN00050. The property and the deductible part stand directly in the row between and after those
// groups.
std::string rentRow(const core::Json& row) {
    const auto f = [&](const char* code, const char* key) { return valueField(code, core::valueAt(row, key)); };
    std::string out = "<AIN00000><AIN00010>";
    out.append(f("AIN00020", "address")).append(f("AIN00030", "payee")).append("</AIN00010>");
    out.append(f("AIN00040", "property")).append("<AIN00050>").append(f("AIN00060", "rights"));
    out.append(f("AIN00070", "renewal")).append(f("AIN00080", "rent")).append("</AIN00050>");
    out.append(f("AIN00090", "deductible")).append("</AIN00000>");
    return out;
}

// Apart from the 1 January year, this holds only references. Their targets, such as BIRTHDAY or
// NOZEISHA_TEL, are inserted by completeHeaderAndRent before it puts this header in; a new
// reference here needs its element there.
std::string firstSheetHeader(const core::Json& profile) {
    // Only the year comes from the profile: jan1_year 2026 becomes 2026-01-01, a full date for
    // eraYearXml to convert.
    const std::string jan1 = std::to_string(wholeNumberAt(profile, "jan1_year")) + "-01-01";
    std::string out = "<ABA00000>";
    out.append(idref("ABA00010", "NENBUN")).append(idref("ABA00020", "SHINKOKU_KBN"));
    out.append(idref("ABA00030", "ZEIMUSHO")).append(idref("ABA00040", "TEISYUTSU_DAY"));
    out.append("<ABA00050><ABA00060>").append(idref("ABA00080", "NOZEISHA_ZIP")).append(idref("ABA00090", "NOZEISHA_ADR"));
    out.append("</ABA00060><ABA00100><ABA00110>").append(eraYearXml(jan1)).append("</ABA00110>");
    out.append(idref("ABA00120", "ICHIGATSUIPPI_ADR")).append("</ABA00100>");
    out.append(idref("ABA00130", "NOZEISHA_NM_KN")).append(idref("ABA00140", "NOZEISHA_NM"));
    out.append(idref("ABA00160", "SHOKUGYO")).append(idref("ABA00170", "NOZEISHA_YAGO"));
    out.append(idref("ABA00200", "BIRTHDAY")).append(idref("ABA00220", "NOZEISHA_TEL"));
    out.append("</ABA00050></ABA00000>");
    return out;
}

// Both addresses and the telephone are written out as values, while names, occupation and trade
// name are references. The home address comes from the identity and the business address from the
// profile.
std::string businessHeader(const core::Json& profile, const SyntheticIdentity& identity) {
    std::string out = "<AIB00000>";
    out.append(field("AIB00010", identity["address"])).append("<AIB00020>");
    out.append(idref("AIB00030", "NOZEISHA_NM_KN")).append(idref("AIB00040", "NOZEISHA_NM")).append("</AIB00020>");
    out.append(field("AIB00050", profileText(profile, "business_address")));
    out.append("<AIB00060><AIB00070>").append(phoneXml(profile)).append("</AIB00070></AIB00060>");
    out.append(idref("AIB00090", "SHOKUGYO")).append(idref("AIB00100", "NOZEISHA_YAGO")).append("</AIB00000>");
    return out;
}

} // namespace

std::string CombinedXmlWriter::completeHeaderAndRent(std::string doc, const core::Json& profile,
                                                     const SyntheticIdentity& identity, bool salaryDeclaration) {
    // The insertions put each new element beside one that the base document already has. They come
    // first because the headers written further down refer to their IDs.
    insertAfterAnchor(doc, "</ZEIMUSHO>",
                      "<TEISYUTSU_DAY ID=\"TEISYUTSU_DAY\">" + birthdayXml(profileText(profile, "filing_date")) +
                          "</TEISYUTSU_DAY>");
    // The search includes "ID=" so that it finds the name element itself and not NOZEISHA_NM_KN,
    // which starts with the same letters. The kana name is placed just before it.
    replaceFirst(doc, "<NOZEISHA_NM ID=",
                 "<NOZEISHA_NM_KN ID=\"NOZEISHA_NM_KN\">" + escapeXml(profileText(profile, "name_kana")) +
                     "</NOZEISHA_NM_KN><NOZEISHA_NM ID=");
    // Exactly one hyphen is required: "100-0001" gives zip1 100 and zip2 0001, while "1000001"
    // yields one part and is refused with the same message as a missing text.
    const auto postal = core::split(profileText(profile, "postal_code"), "-");
    if (postal.size() != 2) {
        throw core::FormatException("Perfil sem texto obrigatório: postal_code");
    }
    replaceFirst(doc, "<NOZEISHA_ADR ID=",
                 "<NOZEISHA_ZIP ID=\"NOZEISHA_ZIP\"><gen:zip1>" + escapeXml(postal[0]) + "</gen:zip1><gen:zip2>" +
                     escapeXml(postal[1]) + "</gen:zip2></NOZEISHA_ZIP><NOZEISHA_ADR ID=");
    // The trade name is the one optional text here. Without it an empty element is still written,
    // so the references to NOZEISHA_YAGO keep a target.
    const core::Json& tradeName = core::valueAt(profile, "trade_name");
    std::string personal;
    personal.append("<ICHIGATSUIPPI_ADR ID=\"ICHIGATSUIPPI_ADR\">").append(escapeXml(profileText(profile, "jan1_address")));
    personal.append("</ICHIGATSUIPPI_ADR><NOZEISHA_YAGO ID=\"NOZEISHA_YAGO\">");
    personal.append(tradeName.is_string() ? escapeXml(tradeName.get_ref<const std::string&>()) : "");
    personal.append("</NOZEISHA_YAGO><NOZEISHA_TEL ID=\"NOZEISHA_TEL\">").append(phoneXml(profile));
    personal.append("</NOZEISHA_TEL><BIRTHDAY ID=\"BIRTHDAY\">").append(birthdayXml(profileText(profile, "birth")));
    personal.append("</BIRTHDAY><SHOKUGYO ID=\"SHOKUGYO\">").append(escapeXml(profileText(profile, "occupation")));
    personal.append("</SHOKUGYO>");
    insertAfterAnchor(doc, "</NOZEISHA_ADR>", personal);
    insertAfterAnchor(doc, "</NENBUN>",
                      "<SHINKOKU_KBN ID=\"SHINKOKU_KBN\"><kubun_CD>1</kubun_CD><kubun_NM>確定</kubun_NM></SHINKOKU_KBN>");
    // A document without this header is left as it is; no header is created for it.
    if (const auto header = findRun(doc, "<ABA00000>", "</ABA00000>")) {
        replaceSpan(doc, *header, firstSheetHeader(profile));
    }
    // Each page must still open with the bare tag to be matched. Pages added to the document after
    // this call do not get the header.
    replaceEvery(doc, "<KOA020-2>",
                 "<KOA020-2><ABC00000><ABC00010 IDREF=\"NENBUN\"/><ABC00015 IDREF=\"SHINKOKU_KBN\"/><ABC00020>"
                 "<ABC00040 IDREF=\"NOZEISHA_ADR\"/><ABC00050 IDREF=\"NOZEISHA_YAGO\"/><ABC00060 "
                 "IDREF=\"NOZEISHA_NM_KN\"/><ABC00070 IDREF=\"NOZEISHA_NM\"/></ABC00020></ABC00000>");
    // Comes after the headers are written, since those have just added references to the trade
    // name. Element and references go together, as a leftover IDREF would have no target. The
    // early return skips the business statement, its activity period and the rent pages.
    if (salaryDeclaration) {
        removeEveryRun(doc, "<NOZEISHA_YAGO", "</NOZEISHA_YAGO>", true);
        removeReferencesTo(doc, "NOZEISHA_YAGO");
        return doc;
    }

    const std::string header = businessHeader(profile, identity);
    // The second search starts where the first header ends. Two headers are refused, because
    // replacing only one would leave conflicting data in the statement.
    const auto existing = findRun(doc, "<AIB00000>", "</AIB00000>");
    if (existing && findRun(doc, "<AIB00000>", "</AIB00000>", existing->end)) {
        throw core::FormatException("Cabeçalho KOA110 duplicado.");
    }
    if (existing) {
        replaceSpan(doc, *existing, header);
    } else {
        insertAfterAnchor(doc, "<AIA00000 IDREF=\"NENBUN\"/>", header);
    }
    // The activity period is placed directly ahead of AIG00000, which serves as the marker for its
    // position.
    replaceFirst(doc, "<AIG00000>",
                 "<AIF00000><AIF00010>" + monthDay(profileText(profile, "activity_from")) + "</AIF00010><AIF00020>" +
                     monthDay(profileText(profile, "activity_to")) + "</AIF00020></AIF00000><AIG00000>");
    const core::Json* rentsValue = core::find(profile, "rents");
    const core::Json rents = rentsValue ? records(*rentsValue) : core::Json::array();
    // Two rents fit on a page, so three rents give one page with the first two and a second page
    // with the third. No rents means no page.
    for (std::size_t i = 0; i < rents.size(); i += 2) {
        std::string page = "<KOA110-2>" + rentRow(rents[i]);
        if (i + 1 < rents.size()) {
            page.append(rentRow(rents[i + 1]));
        }
        page.append("</KOA110-2></KOA110>");
        // Each page is put in front of the closing tag and brings that tag back with it. The next
        // round therefore finds it after the page just added, which keeps the pages in rent order.
        replaceFirst(doc, "</KOA110>", page);
    }
    return doc;
}

void replaceSingleField(std::string& document, std::string_view code, std::int64_t value) {
    replaceTextElementOnce(document, code, field(code, value), "Campo único ausente/duplicado: " + std::string(code) + ".");
}

void replaceSingleField(std::string& document, std::string_view code, std::string_view value) {
    replaceTextElementOnce(document, code, field(code, value), "Campo único ausente/duplicado: " + std::string(code) + ".");
}

bool samePerson(const core::Json& a, const core::Json& b) {
    return core::jsonEquals(core::valueAt(a, "birth"), core::valueAt(b, "birth")) &&
           core::jsonEquals(core::valueAt(a, "name"), core::valueAt(b, "name"));
}

// A person with no "resident" flag is not counted as non-resident, because an empty optional does
// not equal false.
bool isNonResident(const core::Json& person) { return core::boolAt(person, "resident") == false; }

bool isEmployerPresented(const core::Json& person) { return flagAt(person, "already_employer_presented"); }

bool isSpouseRelation(const core::Json& person) { return core::stringAt(person, "relation") == "配偶者"; }

// A spouse is excluded by relation alone, even when absent from the listed rows. Everyone else is
// compared by birth and name, so a person listed with a differently written name counts as extra.
bool isExtraAdjustmentPerson(const core::Json& person, const core::Json& listedRows) {
    if (isSpouseRelation(person)) {
        return false;
    }
    for (const auto& row : listedRows) {
        if (samePerson(person, row)) {
            return false;
        }
    }
    return true;
}

namespace {

// An "income_kind" already in the row is overwritten in the copy.
core::Json withIncomeKind(const core::Json& row, const char* kind) {
    core::Json copy = record(row);
    copy["income_kind"] = kind;
    return copy;
}

} // namespace

core::Json businessIncomeRow(const core::Json& withholding) { return withIncomeKind(withholding, "営業等"); }

core::Json salaryIncomeRow(const core::Json& salary) { return withIncomeKind(salary, "給与"); }

bool isPensionKind(const core::Json& pension) {
    return textIsOneOf(pension, "kind", {"public", "private", "inherited"});
}

// Kind is tested on the source record. For an inherited pension the gross is replaced by the
// computed taxable payment; public and private ones keep the gross they came with.
core::Json pensionIncomeRow(const core::Json& pension) {
    const bool isPublic = core::stringAt(pension, "kind") == "public";
    core::Json row = withIncomeKind(pension, isPublic ? "公的年金等" : "雑（その他）");
    if (core::stringAt(pension, "kind") == "inherited") {
        row["gross"] = core::valueAt(inheritedAnnuity2026(pension), "taxable_payment");
    }
    return row;
}

// Only the integer 0 means no social insurance. A null or a text therefore counts as having some,
// and the social row would carry that value on as "paid".
bool hasSocial(const core::Json& row) {
    const core::Json& social = core::valueAt(row, "social");
    return !(core::isInteger(social) && core::asInt64(social) == 0);
}

namespace {

// The amount is carried over as it stands, without conversion to yen. The "payroll" flag marks the
// row as withheld by a payer.
core::Json payrollSocialRow(const char* kind, const core::Json& row) {
    return core::Json{{"kind", kind}, {"paid", core::valueAt(row, "social")}, {"payroll", true}};
}

} // namespace

core::Json salarySocialRow(const core::Json& salary) { return payrollSocialRow("給与天引社会保険料", salary); }

core::Json pensionSocialRow(const core::Json& pension) { return payrollSocialRow("年金天引社会保険料", pension); }

std::int64_t amountTotal(const core::Json& rows) { return sumOf(rows, "amount"); }

// Amounts are added through addMoney, not with a plain plus. Rows of 1,200 and 800 give 2,000, and
// an empty list gives 0.
std::int64_t sumOf(const core::Json& rows, std::string_view key) {
    std::int64_t total = 0;
    for (const auto& row : records(rows)) {
        total = addMoney(total, yen(core::find(row, key)));
    }
    return total;
}

// A disposal without a "long_term" flag matches neither term, so it appears in neither group. Any
// term other than "long" is treated as short: with long_term false and term "short", both sides of
// the comparison are false and the result is true.
bool isTransferOfTerm(const core::Json& disposal, std::string_view term) {
    if (!textIsOneOf(disposal, "kind", {"sale", "exchange"})) {
        return false;
    }
    const auto longTerm = core::boolAt(disposal, "long_term");
    return longTerm.has_value() && *longTerm == (term == "long");
}

} // namespace etax
