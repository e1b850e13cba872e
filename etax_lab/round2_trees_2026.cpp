/*
 * Keeps the parsed official trees for the sheets and their rows, and turns maps of element codes
 * into nested sheet content through them. The trees are built from the notation tables on first
 * use and then shared by the lookups. Nesting a row first checks that the row exists and that the
 * codes belong to it.
 */
#include "etax_lab/round2_trees_2026.h"

#include <map>

#include "core/errors.h"
#include "etax_lab/xml_text.h"

namespace etax {

namespace {

// The transparent std::less<> lets a string_view be looked up without building a std::string for
// it.
struct Round2Trees {
    std::map<std::string, OfficialTree, std::less<>> sheets;
    std::map<std::string, OfficialTree, std::less<>> rows;
};

const Round2Trees& trees() {
    // A function-local static is built once, even with concurrent first callers; if a notation
    // throws, the next call tries again.
    static const Round2Trees built = [] {
        Round2Trees t;
        for (const auto& [sheet, notation] : round2SheetNotations()) t.sheets.emplace(sheet, OfficialTree(notation));
        for (const auto& [sheet, notation] : round2RowNotations()) t.rows.emplace(sheet, OfficialTree(notation));
        return t;
    }();
    return built;
}

// An unknown sheet is a StateError, unlike the FormatException for a code outside a row. The
// reference points into the static map and stays valid between calls.
const OfficialTree& lookup(const std::map<std::string, OfficialTree, std::less<>>& table, std::string_view sheet) {
    const auto it = table.find(sheet);
    if (it == table.end()) throw core::StateError("no official tree for sheet " + std::string(sheet));
    return it->second;
}


} // namespace

const OfficialTree& round2Sheet(std::string_view sheet) { return lookup(trees().sheets, sheet); }

const OfficialTree& round2Rows(std::string_view sheet) { return lookup(trees().rows, sheet); }

std::string officialTree2026(std::string_view sheet, const ElementMap& values) {
    return nestOrRefuse(round2Sheet(sheet), values, sheet, {});
}

std::string officialRow2026(std::string_view sheet, std::string_view row, const ElementMap& values) {
    const OfficialTree& rows = round2Rows(sheet);
    bool known = false;
    // The first step of a leaf's path is its row code, so a row is known when at least one leaf
    // starts with it.
    for (const auto& leaf : rows.leaves()) known = known || leaf.path.front() == row;
    if (!known) throw core::StateError("no official row " + std::string(row) + " on " + std::string(sheet));
    // Only the leaves of this row count as inside the schema.
    ElementMap inRow;
    std::vector<std::string> outside;
    // Foreign codes are collected before refusing, so one message names them together. A code that
    // exists on the sheet but under another row is foreign too.
    for (const auto& [code, text] : values.entries()) {
        const OfficialTree::Leaf* leaf = rows.leaf(code);
        if (leaf == nullptr || leaf->path.front() != row) {
            outside.push_back(code);
        } else {
            inRow.set(code, text);
        }
    }
    if (!outside.empty()) {
        std::string message = "Campo fora do esquema oficial (" + std::string(sheet) + "/" + std::string(row) + "): ";
        for (std::size_t i = 0; i < outside.size(); ++i) message += (i ? ", " : "") + outside[i];
        throw core::FormatException(message + ".");
    }
    return rows.nest(inRow, row);
}

std::string_view officialDateKind2026(std::string_view code) noexcept {
    for (const auto& [c, kind] : round2DateKinds()) {
        if (c == code) return kind;
    }
    return {};
}

std::size_t officialDateKindCount2026() noexcept { return round2DateKinds().size(); }

ElementMap officialAmounts2026(const std::vector<std::pair<std::string, std::int64_t>>& amounts, bool keepZero) {
    ElementMap out;
    for (const auto& [code, amount] : amounts) {
        // Only an exact zero is dropped; a negative amount is still written.
        if (amount == 0 && !keepZero) continue;
        out.set(code, field(code, amount));
    }
    return out;
}

} // namespace etax
