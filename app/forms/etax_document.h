#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

namespace app {

// One field of an official form as the review lists it.
struct FiscalField {
    std::string field; // local name of the element
    std::string label; // from the review field table, else the local name
    std::string value; // display value
};

// One official form found in the paper document, with its fields in
// document order.
struct FiscalFormRecord {
    std::string name; // local name of the form element, e.g. "KOA020"
    bool experimental = true;
    std::vector<FiscalField> fields;
};

// The review field table: labels of element local names and the names
// whose values are yen amounts.
struct FiscalFieldTable {
    std::unordered_map<std::string, std::string> labels;
    std::vector<std::string> money;

    // Reads the table's JSON text. Throws core::FormatException when it is
    // not an object of that shape.
    static FiscalFieldTable fromText(std::string_view text);
};

// The paper XML of a prepared return, parsed once and guarded: a text that
// is too long, declares a document type or entities, lacks the draft
// marker, repeats an id or points outside the document is refused before
// anyone reads it. Never changes after construction.
class FiscalDocument {
public:
    // Throws app::Refusal ("Documento inválido.", "ID duplicado.",
    // "Referência fiscal ausente.", "Referência externa bloqueada.") or a
    // core::FormatException carrying the parser's own error.
    explicit FiscalDocument(std::string_view xml);

    // The descendants of scope (of the whole document when null) whose local
    // name is name, in document order. Walks again on every call.
    std::vector<pugi::xml_node> nodes(std::string_view name, pugi::xml_node scope = {}) const;
    pugi::xml_node first(std::string_view name, pugi::xml_node scope = {}) const;
    // The display text of the first such element, or "" when there is none.
    std::string text(std::string_view name, pugi::xml_node scope = {}) const;
    std::string display(pugi::xml_node element) const;
    // The element an "IDREF" of element names; the element itself without one.
    pugi::xml_node resolved(pugi::xml_node element) const;
    // The official forms with their fields, labelled and formatted by table.
    std::vector<FiscalFormRecord> fields(const FiscalFieldTable& table) const;

    pugi::xml_node root() const { return root_->root(); }

    static constexpr std::size_t maxLength = 16u * 1024u * 1024u; // UTF-16 code units

private:
    std::shared_ptr<pugi::xml_document> root_;
    std::unordered_map<std::string, pugi::xml_node> ids_;
};

// The part of a qualified name after its prefix.
std::string_view localName(std::string_view qualified);
// Every text and CDATA node below element, concatenated.
std::string innerText(pugi::xml_node element);

} // namespace app
