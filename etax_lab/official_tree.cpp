/*
 * Turns a flat set of finished element texts into nested XML, following a schema given in a
 * compact notation. The notation is parsed once, when an OfficialTree is constructed, into an
 * ordered list of leaves with their paths and an index by code. To write a sheet, nest builds a
 * temporary tree from the leaves that have a text and emits it in table order. It passes over
 * unknown codes, so nestOrRefuse checks for them first.
 */
#include "etax_lab/official_tree.h"

#include <memory>

#include "core/errors.h"

namespace etax {

// A replaced text keeps the place of its first setting, so entries, and with them the codes
// reported by unknownCodes, stay in order of first filling.
void ElementMap::set(std::string_view code, std::string text) {
    for (auto& entry : entries_) {
        if (entry.first == code) {
            entry.second = std::move(text);
            return;
        }
    }
    entries_.emplace_back(std::string(code), std::move(text));
}

// The pointer leads into the stored entry and may dangle after the next set, which can move the
// entries.
const std::string* ElementMap::find(std::string_view code) const noexcept {
    for (const auto& entry : entries_) {
        if (entry.first == code) return &entry.second;
    }
    return nullptr;
}

namespace {

bool isCodeChar(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':';
}

// Recursive descent over the notation; a malformed table is a programming
// error of the constant tables.
class NotationParser {
public:
    NotationParser(std::string_view text, std::vector<OfficialTree::Leaf>& leaves, std::size_t& groups)
        : text_(text), leaves_(leaves), groups_(groups) {}

    // parseList also stops at a closing bracket that no group opened; the test for the end of the
    // text catches it. "A)" fails at position 1.
    void parseAll() {
        std::vector<std::string> path;
        parseList(path);
        skipSpace();
        if (pos_ != text_.size()) fail();
    }

private:
    // Ends without an error at the end of the text or at a closing bracket, so an empty list and a
    // trailing separator are accepted. Two items with no separator between them end the list
    // early, and the caller's check then fails.
    void parseList(std::vector<std::string>& path) {
        while (true) {
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] == ')') return;
            parseItem(path);
            skipSpace();
            if (pos_ < text_.size() && (text_[pos_] == ',' || text_[pos_] == ';')) {
                ++pos_;
                continue;
            }
            return;
        }
    }

    // The code is on the path only while its item is parsed, so the caller gets its path back
    // unchanged. "B (C, D (E))" gives leaf C with path B, C and leaf E with path B, D, E, and
    // counts two groups.
    void parseItem(std::vector<std::string>& path) {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && isCodeChar(text_[pos_])) ++pos_;
        if (pos_ == start) fail();
        std::string code(text_.substr(start, pos_ - start));
        bool alsoLeaf = false;
        if (pos_ < text_.size() && text_[pos_] == '*') {
            alsoLeaf = true;
            ++pos_;
        }
        skipSpace();
        path.push_back(code);
        if (pos_ < text_.size() && text_[pos_] == '(') {
            ++pos_;
            ++groups_;
            // Recorded before the inner leaves, so the group's own entry precedes them in table
            // order.
            if (alsoLeaf) leaves_.push_back({code, path});
            parseList(path);
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != ')') fail();
            ++pos_;
        } else {
            if (alsoLeaf) fail();
            leaves_.push_back({code, path});
        }
        path.pop_back();
    }

    void skipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\t')) ++pos_;
    }

    [[noreturn]] void fail() const {
        throw core::StateError("official tree notation malformed at " + std::to_string(pos_));
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<OfficialTree::Leaf>& leaves_;
    std::size_t& groups_;
};

// The children are held by pointer, so a node keeps its address while its parent's list grows.
struct OfficialTreeNode {
    std::string code;
    const std::string* raw = nullptr;
    std::vector<std::unique_ptr<OfficialTreeNode>> children;

    OfficialTreeNode& child(const std::string& name) {
        for (auto& c : children) {
            if (c->code == name) return *c;
        }
        children.push_back(std::make_unique<OfficialTreeNode>());
        children.back()->code = name;
        return *children.back();
    }
};

void emitChildren(const OfficialTreeNode& node, std::string& out);

// A raw text is written without tags of its own, so it must already contain its element. It also
// wins over any children, which is how a starred group gives its own text alone.
void emitOfficialTree(const OfficialTreeNode& node, std::string& out) {
    if (node.raw != nullptr) {
        out += *node.raw;
        return;
    }
    out.append("<").append(node.code).append(">");
    emitChildren(node, out);
    out.append("</").append(node.code).append(">");
}

void emitChildren(const OfficialTreeNode& node, std::string& out) {
    for (const auto& c : node.children) emitOfficialTree(*c, out);
}

} // namespace

// The index holds positions in leaves_, so it is filled only after parsing. A leaf must be unique
// because values are looked up by code alone; group codes are not checked for repeats.
OfficialTree::OfficialTree(std::string_view notation) {
    NotationParser(notation, leaves_, groupCount_).parseAll();
    for (std::size_t i = 0; i < leaves_.size(); ++i) {
        if (!index_.emplace(leaves_[i].code, i).second) {
            throw core::StateError("official tree lists a leaf twice: " + leaves_[i].code);
        }
    }
}

// Null also for a group without a star, since only leaves are indexed.
const OfficialTree::Leaf* OfficialTree::leaf(std::string_view code) const noexcept {
    const auto it = index_.find(std::string(code));
    return it == index_.end() ? nullptr : &leaves_[it->second];
}

std::vector<std::string> OfficialTree::unknownCodes(const ElementMap& values) const {
    std::vector<std::string> out;
    for (const auto& entry : values.entries()) {
        if (leaf(entry.first) == nullptr) out.push_back(entry.first);
    }
    return out;
}

// The first pass checks the group of every known value before anything is built; the second places
// the texts. With "A, B (C, D (E))", group B and a text for E, the path B, D, E is placed from D
// on and the result is wrapped in B.
std::string OfficialTree::nest(const ElementMap& values, std::string_view group, std::string_view wrongGroup) const {
    OfficialTreeNode root;
    for (const auto& entry : values.entries()) {
        const Leaf* l = leaf(entry.first);
        if (l == nullptr) continue;
        if (!group.empty()) {
            bool found = false;
            // The last path entry is the leaf's own code and is left out, so a starred group does
            // not count as lying below itself.
            for (std::size_t i = 0; i + 1 < l->path.size(); ++i) found = found || l->path[i] == group;
            if (!found) throw core::FormatException(std::string(wrongGroup));
        }
    }
    // Table order, not map order, decides where every group and leaf stands.
    for (const Leaf& l : leaves_) {
        const std::string* text = values.find(l.code);
        if (text == nullptr) continue;
        // Becomes the index just after the group. The search for it has no end test and relies on
        // the first pass having found the group in this path.
        std::size_t from = 0;
        if (!group.empty()) {
            while (l.path[from] != group) ++from;
            ++from;
        }
        OfficialTreeNode* node = &root;
        for (std::size_t i = from; i < l.path.size(); ++i) node = &node->child(l.path[i]);
        node->raw = text;
    }
    std::string out;
    emitChildren(root, out);
    // Without any placed value this gives an empty string, or an empty group element when a group
    // was asked for.
    return group.empty() ? out : wrapElement(group, out);
}

std::string wrapElement(std::string_view code, std::string_view content) {
    std::string out;
    // The 5 covers the brackets and the slash around the two codes.
    out.reserve(code.size() * 2 + content.size() + 5);
    out.append("<").append(code).append(">").append(content).append("</").append(code).append(">");
    return out;
}

std::string nestOrRefuse(const OfficialTree& tree, const ElementMap& values, std::string_view label,
                         std::string_view group) {
    // Gathers every unknown code first, so that one message names them all.
    const std::vector<std::string> unknown = tree.unknownCodes(values);
    if (!unknown.empty()) {
        std::string message = "Campo fora do esquema oficial (" + std::string(label) + "): ";
        for (std::size_t i = 0; i < unknown.size(); ++i) message += (i ? ", " : "") + unknown[i];
        throw core::FormatException(message + ".");
    }
    return tree.nest(values, group);
}

} // namespace etax
