/*
 * Checks a KOA110 document field by field and turns its amounts into an indented XML fragment
 * inside a LAB root. The write method tests the metadata first, then walks the fields in the fixed
 * order of fieldPaths; values that pass go into a small tree of nodes, which render prints once
 * the whole document has been accepted. A refusal is an exception, so a caller never receives a
 * partial fragment.
 */
#include "etax_lab/koa110_xml_writer.h"

#include <array>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "etax_lab/etax_namespaces.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/xml_text.h"

namespace etax {

namespace {

// The order is binding: write compares field i with entry i and prints in this order. The segment
// before the slash is the enclosing group; AIG00130 and AIG00370 have none and sit directly below
// AIG00000.
constexpr std::array<std::string_view, 13> fieldPaths = {
    "AIG00020/AIG00030", "AIG00020/AIG00040", "AIG00020/AIG00050", "AIG00020/AIG00060", "AIG00070/AIG00080",
    "AIG00070/AIG00090", "AIG00070/AIG00100", "AIG00070/AIG00110", "AIG00070/AIG00120", "AIG00130",
    "AIG00140/AIG00170", "AIG00140/AIG00360", "AIG00370"};

constexpr std::array<std::string_view, 4> states = {"known", "unknown", "out_of_scope", "not_applicable"};

// The value tree in insertion order: a node is a group (children) or a value.
struct Node {
    std::string code;
    std::string value;
    std::vector<Node> children;
    bool group = false;
};

// Creates the group on first use, so AIG00020/AIG00030 and AIG00020/AIG00040 share one AIG00020
// element. The returned reference holds until the same parent gets another child, which is why
// place only moves downwards from it.
Node& groupIn(Node& parent, std::string_view code) {
    for (auto& child : parent.children) {
        if (child.group && child.code == code) {
            return child;
        }
    }
    parent.children.push_back(Node{std::string(code), {}, {}, true});
    return parent.children.back();
}

// The last segment becomes the value node and those before it become groups. For "AIG00130" the
// loop does not run and the value hangs from the root.
void place(Node& root, std::string_view path, std::int64_t value) {
    const auto segments = core::split(path, "/");
    Node* node = &root;
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        node = &groupIn(*node, segments[i]);
    }
    node->children.push_back(Node{segments.back(), std::to_string(value), {}, false});
}

// Values need no escaping here: place fills them from std::to_string, so they hold digits and
// perhaps a minus sign.
void render(const Node& node, std::size_t indent, std::string& out) {
    const std::string pad(indent, ' ');
    for (const auto& child : node.children) {
        if (child.group) {
            out.append(pad).append("<").append(child.code).append(">\n");
            render(child, indent + 2, out);
            out.append(pad).append("</").append(child.code).append(">\n");
        } else {
            out.append(pad).append("<").append(child.code).append(">").append(child.value);
            out.append("</").append(child.code).append(">\n");
        }
    }
}

bool isState(std::string_view state) {
    for (const auto known : states) {
        if (state == known) {
            return true;
        }
    }
    return false;
}

// The one value under "not_applicable": a cost of sales of exactly 0 taken
// from the result itself.
bool admittedNotApplicableValue(const Koa110Field& field) {
    return field.path == "AIG00070/AIG00120" && field.value == 0 && field.source == "result.cost_of_sales";
}

} // namespace

std::string Koa110XmlWriter::write(const Koa110Document& document, const Koa110Metadata& metadata) const {
    if (core::trim(metadata.software).empty() || core::trim(metadata.creator).empty()) {
        throw Koa110Exception("invalid_metadata");
    }
    dateOnly(core::Json(metadata.creationDate), "sakuseiDay");
    // Must come before the loop, which indexes both lists with the same i.
    if (document.fields.size() != fieldPaths.size()) {
        throw Koa110Exception("invalid_field_set");
    }
    Node root;
    bool anyValue = false;
    for (std::size_t i = 0; i < fieldPaths.size(); ++i) {
        const Koa110Field& field = document.fields[i];
        if (field.path != fieldPaths[i] || core::trim(field.source).empty()) {
            throw Koa110Exception("invalid_field_order");
        }
        if (!isState(field.state)) {
            throw Koa110Exception("contradictory_state");
        }
        const bool hasValue = field.value.has_value();
        if ((field.state == "known" && !hasValue) ||
            ((field.state == "unknown" || field.state == "out_of_scope") && hasValue) ||
            (field.state == "not_applicable" && hasValue && !admittedNotApplicableValue(field))) {
            throw Koa110Exception("contradictory_state");
        }
        if (!hasValue) {
            continue;
        }
        checkXmlMoney(*field.value);
        place(root, field.path, *field.value);
        anyValue = true;
    }
    // A stored 0 counts as a value; the refusal applies when all fields lack one.
    if (!anyValue) {
        throw Koa110Exception("empty_fragment");
    }
    std::string out;
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out.append("<!-- LAB experimental parcial; export_ready=false; não é declaração oficial. -->\n");
    out.append("<LAB xmlns=\"").append(shotokuNamespace).append("\">\n");
    out.append("  <KOA110 VR=\"13.0\" softNM=\"").append(escapeXml(metadata.software));
    out.append("\" sakuseiNM=\"").append(escapeXml(metadata.creator));
    out.append("\" sakuseiDay=\"").append(escapeXml(metadata.creationDate)).append("\">\n");
    out.append("    <KOA110-1>\n");
    out.append("      <AIG00000>\n");
    render(root, 8, out);
    out.append("      </AIG00000>\n");
    out.append("    </KOA110-1>\n");
    out.append("  </KOA110>\n");
    out.append("</LAB>\n");
    return out;
}

} // namespace etax
