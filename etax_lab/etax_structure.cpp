/*
 * Checks a placeholder identity and wraps a KOA110 form in the larger document envelope.
 * SyntheticIdentity::parse builds an identity from JSON only after all its checks pass, so the
 * writers read its values without checking them again. EtaxStructureWriter::write lets the KOA110
 * writer produce its own text, cuts the form element out of it, and places it after the catalog
 * and the IT header. The cut depends on the exact layout of that text, so a change of indentation
 * or wrapper there makes write refuse.
 */
#include "etax_lab/etax_structure.h"

#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/catalog_rdf.h"
#include "etax_lab/etax_namespaces.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/fiscal_names.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace etax {

namespace {

// For these keys parse accepts exactly one text. That is why the output can insert them without
// escaping.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> fixedValues = {{
    {"procedure", "RKO0010"},
    {"procedure_version", "26.0.0"},
    {"it_version", "1.5"},
    {"user_id", "0000000000000000"},
}};

// The position in keys is also the position in values_, so both follow one order. An unknown key
// is treated as an error in the calling code, not as bad input.
std::size_t indexOf(std::string_view key) {
    for (std::size_t i = 0; i < SyntheticIdentity::keys.size(); ++i) {
        if (SyntheticIdentity::keys[i] == key) {
            return i;
        }
    }
    throw core::StateError("Chave de identidade sintética desconhecida: " + std::string(key));
}

bool isFiveDigits(std::string_view text) { return text.size() == 5 && core::isAsciiDigits(text); }

} // namespace

SyntheticIdentity SyntheticIdentity::parse(const core::Json& identity) {
    const core::Json& synthetic = core::valueAt(identity, "synthetic");
    const core::Json& exportReady = core::valueAt(identity, "export_ready");
    // Both flags must be real booleans: the text "false" for export_ready is refused, just like
    // true.
    if (!(synthetic.is_boolean() && synthetic.get<bool>()) || !(exportReady.is_boolean() && !exportReady.get<bool>()) ||
        core::intAt(identity, "year") != 2026) {
        throw core::FormatException("Exige fixture sintética 2026, export_ready=false.");
    }
    SyntheticIdentity parsed;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const core::Json& value = core::valueAt(identity, keys[i]);
        // Trimming serves only this test; the stored text keeps its outer spaces.
        if (!value.is_string() || core::trim(value.get_ref<const std::string&>()).empty()) {
            throw core::FormatException("Campo sintético obrigatório ausente: " + std::string(keys[i]));
        }
        const auto& text = value.get_ref<const std::string&>();
        // Called only for its refusal of characters that XML does not allow. The result is dropped
        // because values are stored raw and escaped when written; storing it would escape them
        // twice.
        escapeXml(text);
        if (text.find_first_of("\r\n\t") != std::string::npos) {
            throw core::FormatException("Campo de uma linha: " + std::string(keys[i]));
        }
        parsed.values_[i] = text;
    }
    // Runs after the loop because the lookup by key reads the values stored there.
    for (const auto& [key, fixed] : fixedValues) {
        if (parsed[key] != fixed) {
            throw core::FormatException("Fora da allowlist do procedimento: " + std::string(key));
        }
    }
    if (!isFiveDigits(parsed["office_code"])) {
        throw core::FormatException("Código da repartição fiscal inválido: informe os 5 dígitos.");
    }
    // This call and the next are made for their refusals; their results are not used.
    validateFiscalName(core::Json(parsed["name"]));
    dateOnly(core::Json(parsed["creation_date"]), "creation_date");
    return parsed;
}

// The reference points into this object and is valid only as long as the identity lives.
const std::string& SyntheticIdentity::operator[](std::string_view key) const { return values_[indexOf(key)]; }

Koa110Metadata SyntheticIdentity::metadata() const {
    return Koa110Metadata{(*this)["software"], (*this)["creator"], (*this)["creation_date"]};
}

// The office code, version, user id and procedure go in unescaped because parse limits them to
// five digits or a fixed text; the free texts are escaped. The gen prefix is not declared here but
// on the DATA element, so this text cannot stand alone.
std::string SyntheticIdentity::toXml() const {
    const auto& self = *this;
    std::string out;
    out.append("<IT id=\"IT\" VR=\"").append(self["it_version"]).append("\">\n");
    out.append("<ZEIMUSHO ID=\"ZEIMUSHO\"><gen:zeimusho_CD>").append(self["office_code"]);
    out.append("</gen:zeimusho_CD><gen:zeimusho_NM>").append(escapeXml(self["office_name"]));
    out.append("</gen:zeimusho_NM></ZEIMUSHO>\n");
    out.append("<NOZEISHA_ID ID=\"NOZEISHA_ID\">").append(self["user_id"]).append("</NOZEISHA_ID>\n");
    out.append("<NOZEISHA_NM ID=\"NOZEISHA_NM\">").append(escapeXml(self["name"])).append("</NOZEISHA_NM>\n");
    out.append("<NOZEISHA_ADR ID=\"NOZEISHA_ADR\">").append(escapeXml(self["address"])).append("</NOZEISHA_ADR>\n");
    out.append("<TETSUZUKI ID=\"TETSUZUKI\"><procedure_CD>").append(self["procedure"]);
    out.append("</procedure_CD></TETSUZUKI>\n");
    out.append("</IT>");
    return out;
}

std::string EtaxStructureWriter::write(const Koa110Document& document, const SyntheticIdentity& identity) const {
    const std::string fragment = Koa110XmlWriter().write(document, identity.metadata());
    const std::string labStart = "<LAB xmlns=\"" + std::string(shotokuNamespace) + "\">";
    const auto start = findText(fragment, "  <KOA110 ");
    const auto end = start ? findText(fragment, "  </KOA110>", *start) : std::nullopt;
    // A missing start also leaves end empty, so testing end covers both before they are
    // dereferenced. Requiring the LAB default namespace matters because DATA declares the same
    // one, and the form's elements keep their namespace after the move.
    if (!end || !core::endsWith(fragment, "</LAB>\n") || !containsText(fragment, labStart)) {
        throw core::FormatException("Envelope KOA110 anterior divergente.");
    }
    // The 11 is the length of the closing line with its two leading spaces, so the cut includes
    // the closing tag but not the line feed after it.
    std::string koa110 = fragment.substr(*start, *end + 11 - *start);
    replaceFirst(koa110, "<KOA110 ", "<KOA110 id=\"KOA110-LAB\" ");

    std::string out;
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out.append("<!-- EXPERIMENTAL PARCIAL. CATALOG RDF verificado no subconjunto LAB. export_ready=false. "
               "NÃO TRANSMITIR. -->\n");
    out.append("<DATA xmlns=\"").append(shotokuNamespace).append("\" xmlns:gen=\"").append(generalNamespace);
    out.append("\" xmlns:rdf=\"").append(rdfNamespace).append("\" id=\"DATA\">\n");
    out.append("<RKO0010 id=\"RKO0010\" VR=\"").append(identity["procedure_version"]).append("\">\n");
    out.append(ExperimentalCatalog::toXml()).append("\n");
    out.append("<CONTENTS id=\"CONTENTS\">\n");
    out.append(identity.toXml()).append("\n");
    out.append(koa110).append("\n");
    out.append("</CONTENTS>\n");
    out.append("</RKO0010>\n");
    out.append("</DATA>\n");
    return out;
}

} // namespace etax
