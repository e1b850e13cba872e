/*
 * Builds the XML of the loss-offset pages by joining two things: constant tables that fix the
 * order and the groups of the amount codes, and a map of amounts filled from the assessment and
 * the calculated values. amountTree does the joining, and the two public writers fill the map,
 * call it and put the header elements and references around its result. A code reaches the output
 * only if it stands both in the table and in the map. Apart from the constant tables nothing is
 * kept between calls.
 */
#include "etax_lab/loss_xml_writer.h"

#include "etax_lab/calculator_checks.h"
#include "etax_lab/xml_text.h"

namespace etax {

namespace {

// A node is either a group, which has children and an unused amount of 0, or a leaf, which has an
// amount and no children. The code only views text held elsewhere, so the strings behind the table
// must outlive the tree.
struct Node {
    std::string_view code;
    std::int64_t amount = 0;
    std::vector<Node> children;
    bool group = false;
};

// Looks among the direct children only and adds the group at the end when it is new, so rows that
// share a group end up in one element. The test of the group flag keeps a leaf with the same code
// from being taken for a container. The returned reference points into the parent's vector and
// lasts only until that parent gets another child.
Node& childGroup(Node& parent, std::string_view code) {
    for (auto& child : parent.children) {
        if (child.group && child.code == code) {
            return child;
        }
    }
    parent.children.push_back(Node{code, 0, {}, true});
    return parent.children.back();
}

// Depth first, in the order of the children. The node passed in does not write its own tag, so the
// nameless root leaves no trace and the result can be several sibling elements. Codes go out
// unescaped and must therefore be plain element names; a negative amount keeps its minus sign.
void emit(const Node& node, std::string& out) {
    for (const auto& child : node.children) {
        out.append("<").append(child.code).append(">");
        if (child.group) {
            emit(child, out);
        } else {
            out.append(std::to_string(child.amount));
        }
        out.append("</").append(child.code).append(">");
    }
}

// Half of a long-term amount: a loss or zero whole, a gain halved down.
std::int64_t half(std::int64_t value) { return value <= 0 ? value : value / 2; }

using Amounts = std::map<std::string_view, std::int64_t>;

std::int64_t at(const core::Json& map, const char* key) { return wholeNumberAt(map, key); }

// The order of the rows is the order of the elements, so moving a row moves its element in the
// form. Rows nest together as far as their groups agree: ARC00060 and ARC00110 share ARC00000,
// ARC00010 and ARC00020, then part into ARC00030 and ARC00070.
const std::vector<AmountPath>& koa080Table() {
    static const std::vector<AmountPath> table = {
        {"ARB00010", {"ARB00000"}},
        {"ARC00060", {"ARC00000", "ARC00010", "ARC00020", "ARC00030"}},
        {"ARC00110", {"ARC00000", "ARC00010", "ARC00020", "ARC00070"}},
        {"ARC00350", {"ARC00000", "ARC00300", "ARC00310", "ARC00320"}},
        {"ARC00400", {"ARC00000", "ARC00300", "ARC00310", "ARC00360"}},
        {"ARC00480", {"ARC00000", "ARC00450", "ARC00460", "ARC00470"}},
        {"ARC00510", {"ARC00000", "ARC00450", "ARC00490", "ARC00500"}},
        {"ARC00630", {"ARC00000", "ARC00600"}},
        {"ARC00670", {"ARC00000", "ARC00600"}},
        {"ARD00020", {"ARD00000", "ARD00010"}},
        {"ARD00070", {"ARD00000", "ARD00010", "ARD00030", "ARD00040"}},
        {"ARD00120", {"ARD00000", "ARD00010", "ARD00030", "ARD00080"}},
        {"ARD00160", {"ARD00000", "ARD00150"}},
        {"ARD00210", {"ARD00000", "ARD00150", "ARD00170", "ARD00180"}},
        {"ARD00260", {"ARD00000", "ARD00150", "ARD00170", "ARD00220"}},
        {"ARD00310", {"ARD00000", "ARD00300"}},
        {"ARD00360", {"ARD00000", "ARD00300", "ARD00320", "ARD00330"}},
        {"ARD00410", {"ARD00000", "ARD00300", "ARD00320", "ARD00370"}},
        {"ARD00510", {"ARD00000", "ARD00500"}},
        {"ARD00560", {"ARD00000", "ARD00500", "ARD00520", "ARD00530"}},
        {"ARD00610", {"ARD00000", "ARD00500", "ARD00520", "ARD00570"}},
        {"ARD00710", {"ARD00000", "ARD00700"}},
        {"ARD00740", {"ARD00000", "ARD00700"}},
        {"ARD00780", {"ARD00000", "ARD00700"}},
        {"ARD00810", {"ARD00000", "ARD00700"}},
    };
    return table;
}

// Same rules as koa080Table. Where the whole path agrees, the leaves become siblings: ABN00170,
// ABN00190 and ABN00200 stand side by side in one ABN00160.
const std::vector<AmountPath>& fourthTable() {
    static const std::vector<AmountPath> table = {
        {"ABN00030", {"ABN00000", "ABN00010", "ABN00020"}},
        {"ABN00170", {"ABN00000", "ABN00010", "ABN00040", "ABN00050", "ABN00060", "ABN00160"}},
        {"ABN00190", {"ABN00000", "ABN00010", "ABN00040", "ABN00050", "ABN00060", "ABN00160"}},
        {"ABN00200", {"ABN00000", "ABN00010", "ABN00040", "ABN00050", "ABN00060", "ABN00160"}},
        {"ABN00330", {"ABN00000", "ABN00010", "ABN00040", "ABN00050", "ABN00220", "ABN00320"}},
        {"ABN00350", {"ABN00000", "ABN00010", "ABN00040", "ABN00050", "ABN00220", "ABN00320"}},
        {"ABN00360", {"ABN00000", "ABN00010", "ABN00040", "ABN00050", "ABN00220", "ABN00320"}},
        {"ABN00810", {"ABN00000", "ABN00780", "ABN00790", "ABN00800"}},
        {"ABN00860", {"ABN00000", "ABN00780", "ABN00790", "ABN00820", "ABN00830", "ABN00840"}},
        {"ABN00890", {"ABN00000", "ABN00780", "ABN00790", "ABN00820", "ABN00830", "ABN00870"}},
        {"ABN00930", {"ABN00000", "ABN00780", "ABN00910", "ABN00920"}},
        {"ABN00980", {"ABN00000", "ABN00780", "ABN00910", "ABN00940", "ABN00950", "ABN00960"}},
        {"ABN01010", {"ABN00000", "ABN00780", "ABN00910", "ABN00940", "ABN00950", "ABN00990"}},
        {"ABN01070", {"ABN00000", "ABN00780", "ABN01050", "ABN01060"}},
        {"ABN01120", {"ABN00000", "ABN00780", "ABN01050", "ABN01080", "ABN01090", "ABN01100"}},
        {"ABN01150", {"ABN00000", "ABN00780", "ABN01050", "ABN01080", "ABN01090", "ABN01130"}},
        {"ABN01230", {"ABN00000", "ABN00780", "ABN01210", "ABN01220"}},
        {"ABN01280", {"ABN00000", "ABN00780", "ABN01210", "ABN01240", "ABN01250", "ABN01260"}},
        {"ABN01310", {"ABN00000", "ABN00780", "ABN01210", "ABN01240", "ABN01250", "ABN01290"}},
        {"ABN01390", {"ABN00000", "ABN00780", "ABN01370", "ABN01380"}},
        {"ABN01440", {"ABN00000", "ABN00780", "ABN01370", "ABN01400", "ABN01410", "ABN01420"}},
        {"ABN01470", {"ABN00000", "ABN00780", "ABN01370", "ABN01400"}},
        {"ABN01520", {"ABN00000", "ABN00780"}},
    };
    return table;
}

} // namespace

// The table drives the loop, so the sorting of the map has no effect, and an amount whose code the
// table lacks is dropped without an error. With 100 for ARC00060 and 200 for ARC00110 and
// koa080Table, the result is one chain ARC00000, ARC00010, ARC00020, inside which ARC00030 holds
// the 100 and ARC00070 the 200.
std::string amountTree(const std::vector<AmountPath>& table, const Amounts& amounts) {
    Node root;
    for (const auto& entry : table) {
        const auto amount = amounts.find(entry.code);
        // The skip comes before any group is made; otherwise a row without an amount would leave
        // empty groups behind.
        if (amount == amounts.end()) {
            continue;
        }
        // Each row starts again at the root and finds the groups of earlier rows through
        // childGroup. The walk only goes down, so the vector that holds the current node does not
        // grow while the pointer is in use.
        Node* node = &root;
        for (const auto group : entry.groups) {
            node = &childGroup(*node, group);
        }
        // Added without a search: a code listed twice under the same groups would be written
        // twice.
        node->children.push_back(Node{entry.code, amount->second, {}, false});
    }
    std::string out;
    emit(root, out);
    return out;
}

// The figures of the disposals come from the assessment, those before and after the offset from
// values. The amounts after the offset repeat through three stages, and only the last one halves
// the long-term part: 1001 stays 1001 in ARD00410 and ARD00610 and becomes 500 in ARD00780, while
// -1001 stays whole in all three.
std::string writeCapitalOffsetForm(const core::Json& assessment, const core::Json& values,
                                   const SyntheticIdentity& identity) {
    const std::int64_t before = at(values, "ordinary_before_capital_offset");
    const std::int64_t after = at(values, "ordinary_after_capital_offset");
    const std::int64_t shortAfter = at(values, "capital_short_after_offset");
    const std::int64_t longAfter = at(values, "capital_long_after_offset");
    const Amounts amounts = {
        {"ARB00010", before},
        {"ARC00060", at(assessment, "short_gain")},
        {"ARC00110", at(assessment, "long_gain")},
        {"ARC00350", at(assessment, "short_net")},
        {"ARC00400", at(assessment, "long_net")},
        {"ARC00480", at(assessment, "short_deduction")},
        {"ARC00510", at(assessment, "long_deduction")},
        {"ARC00630", at(assessment, "short_income")},
        {"ARC00670", at(assessment, "long_income")},
        {"ARD00020", before},
        {"ARD00070", at(assessment, "short_income")},
        {"ARD00120", at(assessment, "long_income")},
        {"ARD00160", after}, {"ARD00210", shortAfter}, {"ARD00260", longAfter},
        {"ARD00310", after}, {"ARD00360", shortAfter}, {"ARD00410", longAfter},
        {"ARD00510", after}, {"ARD00560", shortAfter}, {"ARD00610", longAfter},
        {"ARD00710", after}, {"ARD00740", shortAfter}, {"ARD00780", half(longAfter)},
        {"ARD00810", at(values, "total_income")},
    };
    // The identity texts stand inside quoted attributes and are free text, hence the escaping. The
    // two references after them need elements with the ids NENBUN and NOZEISHA_NM in the document
    // that takes in this form.
    std::string out = "<KOA080 VR=\"5.0\" id=\"KOA080-LAB\" softNM=\"";
    out.append(escapeXml(identity["software"])).append("\" sakuseiNM=\"").append(escapeXml(identity["creator"]));
    out.append("\" sakuseiDay=\"").append(escapeXml(identity["creation_date"])).append("\">");
    out.append("<ARA00010 IDREF=\"NENBUN\"/><ARA00020 IDREF=\"NOZEISHA_NM\"/>");
    out.append(amountTree(koa080Table(), amounts)).append("</KOA080>");
    return out;
}

// The document is only searched for ids; nothing of it is copied. The result is two sibling
// elements, one for each sheet, with no common parent.
std::string writeCapitalFourthPages(const core::Json& assessment, const core::Json& values,
                                    std::string_view document) {
    const std::int64_t before = at(values, "ordinary_before_capital_offset");
    const std::int64_t after = at(values, "ordinary_after_capital_offset");
    const std::int64_t shortAfter = at(values, "capital_short_after_offset");
    const std::int64_t longAfter = at(values, "capital_long_after_offset");
    const std::int64_t total = at(values, "total_income");
    // Both nets are derived here from gain and deduction, and each goes to two places (the short
    // one to ABN00200 and ABN00860), so the detail and the start of the offset table agree.
    const std::int64_t shortNet = subMoney(at(assessment, "short_gain"), at(assessment, "short_deduction"));
    const std::int64_t longNet = subMoney(at(assessment, "long_gain"), at(assessment, "long_deduction"));
    const Amounts amounts = {
        {"ABN00030", before},
        {"ABN00170", at(assessment, "short_gain")},
        {"ABN00190", at(assessment, "short_deduction")},
        {"ABN00200", shortNet},
        {"ABN00330", at(assessment, "long_gain")},
        {"ABN00350", at(assessment, "long_deduction")},
        {"ABN00360", longNet},
        {"ABN00810", before}, {"ABN00860", shortNet}, {"ABN00890", longNet},
        {"ABN00930", after}, {"ABN00980", shortAfter}, {"ABN01010", longAfter},
        {"ABN01070", after}, {"ABN01120", shortAfter}, {"ABN01150", longAfter},
        {"ABN01230", after}, {"ABN01280", shortAfter}, {"ABN01310", longAfter},
        {"ABN01390", after}, {"ABN01440", shortAfter}, {"ABN01470", half(longAfter)},
        {"ABN01520", total},
    };
    // A document without a complete profile has no SHINKOKU_KBN or kana name:
    // a reference to them would point nowhere.
    const bool kind = hasId(document, "SHINKOKU_KBN");
    std::string out = "<KOA020-4><ABM00000><ABM00010 IDREF=\"NENBUN\"/>";
    out.append(kind ? idref("ABM00020", "SHINKOKU_KBN") : "");
    out.append("<ABM00030><ABM00040><ABM00060 IDREF=\"NOZEISHA_ADR\"/></ABM00040>");
    // Tested apart from the return kind, since a document may hold one id without the other. A
    // missing target adds an empty string and leaves the surrounding elements as they are.
    out.append(hasId(document, "NOZEISHA_NM_KN") ? idref("ABM00070", "NOZEISHA_NM_KN") : "");
    out.append("<ABM00080 IDREF=\"NOZEISHA_NM\"/></ABM00030></ABM00000>");
    out.append(amountTree(fourthTable(), amounts));
    // The second sheet needs no table: its one amount has a fixed path and is the same total as
    // ABN01520 on the sheet before.
    out.append("</KOA020-4><KOA020-5><ABO00000><ABO00010 IDREF=\"NENBUN\"/>");
    out.append(kind ? idref("ABO00020", "SHINKOKU_KBN") : "");
    out.append("</ABO00000><ABP00000><ABP00310><ABP01200><ABP01445>");
    out.append(std::to_string(total)).append("</ABP01445></ABP01200></ABP00310></ABP00000></KOA020-5>");
    return out;
}

} // namespace etax
