/*
 * Builds the CATALOG element as text once the form list and the resource list are shown to
 * describe the same document. The writer validates first, so a broken rule throws before any
 * output exists, and the fixed KOA110 catalogue takes the same path. The rules make sure that the
 * literal references #DATA and #IT, and each reference in FORM_SEC, meet a resource with that id.
 */
#include "etax_lab/catalog_rdf.h"

#include <array>
#include <map>
#include <set>
#include <string_view>

#include "core/errors.h"
#include "etax_lab/xml_text.h"

namespace etax {

namespace {

// A resource whose part is listed here counts as a form and must appear in FORM_SEC.
constexpr std::array<std::string_view, 15> formCodes = {"KOA020", "KOA110", "KOB560", "KOC020", "KOA080",
                                                        "KOB570", "KOB575", "KOB890", "KOB900", "KOC050",
                                                        "KOA130", "KOA090", "KOC080", "KOA210", "KOA220"};

// Parts accepted without a FORM_SEC entry; a part in neither table is refused.
constexpr std::array<std::string_view, 10> otherParts = {"DATA",     "RKO0010",     "CATALOG",     "CONTENTS",
                                                         "IT",       "ZEIMUSHO",    "NOZEISHA_ID", "NOZEISHA_NM",
                                                         "NOZEISHA_ADR", "TETSUZUKI"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name) {
    for (const auto known : names) {
        if (known == name) {
            return true;
        }
    }
    return false;
}

// ASCII letters or an underscore first, then also digits, dots and hyphens: "KOA110-LAB" passes,
// "1KOA" and an empty id do not.
bool isRdfId(std::string_view id) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (id.empty() || !letter(id.front())) {
        return false;
    }
    for (const char c : id) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '-') {
            return false;
        }
    }
    return true;
}

[[noreturn]] void refuse(const char* message) { throw core::FormatException(message); }

} // namespace

void CatalogRdf::validate(const std::vector<std::string>& forms, const std::vector<CatalogResource>& resources) {
    std::map<std::string, std::string, std::less<>> parts;
    for (const auto& resource : resources) {
        // REPORT is reserved because write gives that ID to the description itself. emplace
        // reports a repeated id by returning false.
        if (!isRdfId(resource.id) || resource.id == "REPORT" || !parts.emplace(resource.id, resource.part).second) {
            refuse("ID RDF inválido, reservado ou duplicado.");
        }
    }
    const auto data = parts.find("DATA");
    const auto it = parts.find("IT");
    if (data == parts.end() || data->second != "DATA" || it == parts.end() || it->second != "IT") {
        refuse("SEND_DATA/IT_SEC não apontam para DATA/IT.");
    }
    // Collected in resource order, which is the order that forms must follow.
    std::vector<std::string> formIds;
    for (const auto& resource : resources) {
        if (among(formCodes, resource.part)) {
            formIds.push_back(resource.id);
        }
    }
    const std::set<std::string> distinct(forms.begin(), forms.end());
    // Once the counts agree and no form repeats, the comparison below can fail only on a wrong id
    // or a wrong order, which is what its message says. Forms B, A against resources A, B pass
    // here and are refused there.
    if (forms.empty() || distinct.size() != forms.size() || forms.size() != formIds.size()) {
        refuse("FORM_SEC exige todos os formulários uma única vez.");
    }
    if (forms != formIds) {
        refuse("Referência FORM_SEC ausente, indevida ou fora de ordem.");
    }
    for (const auto& resource : resources) {
        if (!among(formCodes, resource.part) && !among(otherParts, resource.part)) {
            refuse("Recurso fora do subconjunto implementado.");
        }
    }
}

std::string CatalogRdf::write(const std::vector<std::string>& forms, const std::vector<CatalogResource>& resources) {
    validate(forms, resources);
    std::string out;
    out.append("<CATALOG id=\"CATALOG\">\n");
    out.append("<rdf:RDF><rdf:Description ID=\"REPORT\">\n");
    out.append("<SEND_DATA><rdf:Description about=\"#DATA\"/></SEND_DATA>\n");
    out.append("<IT_SEC><rdf:Description about=\"#IT\"/></IT_SEC>\n");
    out.append("<FORM_SEC><rdf:Seq>\n");
    for (const auto& form : forms) {
        out.append("<rdf:li><rdf:Description about=\"#").append(escapeXml(form)).append("\"/></rdf:li>\n");
    }
    out.append("</rdf:Seq></FORM_SEC>\n");
    out.append("<TENPU_SEC/><XBRL_SEC/><XBRL2_1_SEC/><SOFUSHO_SEC/><ATTACH_SEC/><CSV_SEC/>\n");
    out.append("</rdf:Description></rdf:RDF>\n");
    out.append("</CATALOG>");
    return out;
}

std::string ExperimentalCatalog::toXml() {
    return CatalogRdf::write({"KOA110-LAB"}, {{"DATA", "DATA"}, {"IT", "IT"}, {"KOA110-LAB", "KOA110"}});
}

} // namespace etax
