/*
 * Edits XML documents as plain text, without building a tree: forms are found by scanning for "<",
 * a six-character code and what follows it. The helpers build tags and fields, and insert, remove
 * or replace runs of text in place. Since edits shift positions, each function either stops after
 * its edit or works out its next position anew. Rebuilding the catalogue reads the form ids from
 * the text, so it belongs after the edits that add or remove forms.
 */
#include "etax_lab/form_text.h"

#include "core/errors.h"
#include "etax_lab/catalog_rdf.h"
#include "etax_lab/etax_structure.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace etax {

// A whole number is tried first, then a text; null fits neither and throws.
std::string valueField(std::string_view code, const core::Json& value) {
    if (const auto n = core::asInt64(value)) return field(code, *n);
    if (value.is_string()) return field(code, value.get<std::string>());
    throw core::StateError("value of " + std::string(code) + " is neither a whole number nor a text");
}

// Three capital ASCII letters and then three digits: "ABC123" passes, "abc123" and "AB1234" do
// not.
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
        // The character after the code sits at at + 7, so at + 8 must fit in the document.
        // Requiring a space there skips a tag without attributes.
        if (at + 8 > document.size() || document[at + 7] != ' ') continue;
        const std::string_view code(document.data() + at + 1, 6);
        if (isFormCode(code) && followsForm(code)) {
            // The insertion may move the buffer that code points into, so the function returns
            // without using code again.
            document.insert(at, form);
            return document;
        }
    }
    // With no accepted form in the document, the new one goes last in the contents.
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

namespace etax {

// Only the identity values are escaped; code, version and id go in as given and must already suit
// an attribute. The element is left open for the caller to close.
std::string formStartTag(std::string_view code, std::string_view version, std::string_view id,
                         const SyntheticIdentity& identity) {
    std::string tag;
    tag.append("<").append(code).append(" VR=\"").append(version).append("\" id=\"").append(id);
    tag.append("\" softNM=\"").append(escapeXml(identity["software"]));
    tag.append("\" sakuseiNM=\"").append(escapeXml(identity["creator"]));
    tag.append("\" sakuseiDay=\"").append(escapeXml(identity["creation_date"])).append("\">");
    return tag;
}

void replaceEveryTextElement(std::string& document, std::string_view code, std::string_view element) {
    std::size_t from = 0;
    while (const auto span = findTextElement(document, code, from)) {
        replaceSpan(document, *span, element);
        // Resumes behind the inserted text: a begin of 40 and 12 new bytes give 52. Otherwise an
        // element with the same code would be found again without end.
        from = span->begin + element.size();
    }
}

// A true flag keeps its part and a part not found is skipped. Era and year go together, since one
// flag governs both.
std::string trimmedEraDate(std::string parts, bool eraYear, bool month, bool day) {
    auto drop = [&](std::string_view open, std::string_view close) {
        if (const auto span = findRun(parts, open, close)) replaceSpan(parts, *span, "");
    };
    if (!day) drop("<gen:dd>", "</gen:dd>");
    if (!month) drop("<gen:mm>", "</gen:mm>");
    if (!eraYear) {
        drop("<gen:era>", "</gen:era>");
        drop("<gen:yy>", "</gen:yy>");
    }
    return parts;
}

std::string rebuildCatalog(std::string document, const std::function<bool(std::string_view)>& isForm) {
    std::vector<std::string> ids;
    std::vector<CatalogResource> resources{{"DATA", "DATA"}, {"IT", "IT"}};
    for (std::size_t at = document.find('<'); at != std::string::npos; at = document.find('<', at + 1)) {
        // Later "<" positions lie even nearer the end, so none of them could fit either.
        if (at + 8 > document.size()) break;
        const std::string_view code(document.data() + at + 1, 6);
        const char after = document[at + 7];
        if (!(after == ' ' || after == '\t' || after == '\n' || after == '\r') || !isFormCode(code) ||
            !isForm(code)) {
            continue;
        }
        const std::size_t tagEnd = document.find('>', at);
        if (tagEnd == std::string::npos) break;
        const std::string_view tag(document.data() + at, tagEnd - at);
        // The attribute id="..." (not softNM's or another attribute ending in "id").
        for (std::size_t p = tag.find("id=\""); p != std::string_view::npos; p = tag.find("id=\"", p + 1)) {
            // The tag starts with "<", so p is at least 1 and p - 1 stays inside it.
            const char before = tag[p - 1];
            if (!(before == ' ' || before == '\t' || before == '\n' || before == '\r')) continue;
            const std::size_t valueEnd = tag.find('"', p + 4);
            // The value starts at p + 4. In <ABC123 id="F1"> p is 8 and the closing quote is at
            // 14, giving length 2. An empty value adds no entry.
            if (valueEnd == std::string_view::npos || valueEnd == p + 4) break;
            ids.emplace_back(tag.substr(p + 4, valueEnd - p - 4));
            resources.push_back({ids.back(), std::string(code)});
            break;
        }
    }
    // The list is validated even when the document has no catalogue to hold it.
    const std::string catalog = CatalogRdf::write(ids, resources);
    // Done after the scan, because the new length would shift the positions it uses. Only the
    // first catalogue found is replaced.
    if (const auto old = findRun(document, "<CATALOG", "</CATALOG>")) replaceSpan(document, *old, catalog);
    return document;
}

} // namespace etax
