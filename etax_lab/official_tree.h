#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace etax {

// Finished element texts of one sheet or row, keyed by element code. Setting
// a code again replaces its text in place; the order of filling never shows
// in the output (the tree's table decides it).
class ElementMap {
public:
    void set(std::string_view code, std::string text);
    const std::string* find(std::string_view code) const noexcept;
    bool contains(std::string_view code) const noexcept { return find(code) != nullptr; }
    bool empty() const noexcept { return entries_.empty(); }
    std::size_t size() const noexcept { return entries_.size(); }
    const std::vector<std::pair<std::string, std::string>>& entries() const noexcept { return entries_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// The official nesting of a sheet: its leaf codes in schema order, each with
// the path of group codes above it. Written in a compact notation:
//   "A, B (C, D (E)), F"
// lists leaves A, C, E, F and groups B, D in schema order. A group marked
// with "*" ("R* (X (Y))") is also a leaf of its own: its text is a finished
// block of rows, while its inner leaves serve to build one row at a time.
// Commas and semicolons both separate.
class OfficialTree {
public:
    explicit OfficialTree(std::string_view notation);

    struct Leaf {
        std::string code;
        std::vector<std::string> path; // groups from the top, then the code itself
    };

    const std::vector<Leaf>& leaves() const noexcept { return leaves_; }
    std::size_t groupCount() const noexcept { return groupCount_; }
    const Leaf* leaf(std::string_view code) const noexcept;

    // The codes of values that are not leaves here, in the map's order.
    std::vector<std::string> unknownCodes(const ElementMap& values) const;

    // Places every value at its leaf, in table order, inside the groups of
    // its path; a group appears only around something placed. A leaf that
    // is also a group gives its own text alone. With a group, only what lies
    // below it is placed and the result is wrapped in that group element;
    // a leaf whose path lacks the group throws FormatException(wrongGroup).
    // Unknown codes must have been refused by the caller (they are ignored).
    std::string nest(const ElementMap& values, std::string_view group = {},
                     std::string_view wrongGroup = {}) const;

private:
    std::vector<Leaf> leaves_;
    std::unordered_map<std::string, std::size_t> index_;
    std::size_t groupCount_ = 0;
};

// tree.nest after refusing every value that is not a leaf of the tree:
// FormatException "Campo fora do esquema oficial (<label>): <codes>.".
std::string nestOrRefuse(const OfficialTree& tree, const ElementMap& values, std::string_view label,
                         std::string_view group = {});

// The element <code>content</code>.
std::string wrapElement(std::string_view code, std::string_view content);

// Consecutive slices of size items (the last may be shorter); none for an
// empty list.
template <class T>
std::vector<std::vector<T>> chunks(const std::vector<T>& items, std::size_t size) {
    std::vector<std::vector<T>> out;
    for (std::size_t i = 0; i < items.size(); i += size) {
        out.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(i),
                         items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), i + size)));
    }
    return out;
}

} // namespace etax
