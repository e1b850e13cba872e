/*
 * Collects names per group from two sources and ranks them against typed text. books and load each
 * build a sorted, duplicate-free result through Sets and swap it in whole, so one source can be
 * renewed without touching the other. matching reads both, books first. The mutex guards just the
 * two stored maps; parsing, sorting and searching run outside it.
 */
#include "app/shell/name_suggestions.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string_view>

#include "core/text.h"

namespace app {
namespace {

using Groups = NameSuggestions::Groups;


constexpr std::size_t kMaxSuggestions = 8;

// Maps a document key to its group, or null for keys that hold no name; two keys share "issuer".
const char* groupOfKey(std::string_view key) {
    static const std::pair<std::string_view, const char*> table[] = {
        {"patient", "patient"}, {"provider", "provider"}, {"issuer", "issuer"},
        {"health_action_issuer", "issuer"}, {"payer", "payer"}, {"payee_name", "supplier"},
        {"payee", "landlord"}, {"property", "property"}, {"tenant_name", "tenant"},
    };
    for (const auto& [k, group] : table) {
        if (k == key) return group;
    }
    return nullptr;
}

using Sets = std::map<std::string, std::set<std::string>>;

// The filter for names found in a document: values that aren't strings and blank names are
// dropped, and the set absorbs repeats.
void add(Sets& sets, const std::string& group, const core::Json& value) {
    if (!value.is_string()) return;
    std::string name = core::trim(value.get<std::string>());
    if (!name.empty()) sets[group].insert(std::move(name));
}

void collectRows(Sets& sets, const core::Json& rows, const std::string& group) {
    if (!rows.is_array()) return;
    for (const auto& row : rows) {
        if (!row.is_object()) continue;
        if (const auto* name = core::find(row, "name")) add(sets, group, *name);
    }
}

// Visits the document depth first, so a name is found at whatever depth its key stands, except
// under the keys handled separately below.
void walk(Sets& sets, const core::Json& node) {
    if (node.is_array()) {
        for (const auto& item : node) walk(sets, item);
        return;
    }
    if (!node.is_object()) return;
    const core::Json* kind = core::find(node, "kind");
    // The kind is read before the loop because it changes how a sibling key, "payer", is treated,
    // whatever the order of the keys.
    const bool inherited = kind && kind->is_string() && kind->get<std::string>() == "inherited";
    for (const auto& [key, value] : node.items()) {
        // The whole subtree is left out, so names inside it are never proposed.
        if (key == "documents") continue;
        if (key == "revenue_rows") {
            // Rows keep their name under the plain key "name", which has no group of its own; the
            // enclosing key supplies it. Nothing else in the rows is searched.
            collectRows(sets, value, "payer");
            continue;
        }
        if (key == "purchase_rows") {
            collectRows(sets, value, "supplier");
            continue;
        }
        if (const char* group = groupOfKey(key)) add(sets, group, value);
        // In an inherited node the payer is proposed as an issuer too, in addition to the payer
        // group.
        if (key == "payer" && inherited) add(sets, "issuer", value);
        // Scalars end the recursion at once, so the value can be passed on without checking its
        // type.
        walk(sets, value);
    }
}

// std::set orders std::string by bytes; UTF-16 code-unit order differs only
// for characters above U+FFFF against U+E000..U+FFFF, so sort by UTF-16.
std::vector<std::string> sortedByCodeUnits(const std::set<std::string>& names) {
    // Each name is converted once and kept beside its key, rather than converted again at every
    // comparison.
    std::vector<std::pair<std::u16string, std::string>> keyed;
    keyed.reserve(names.size());
    for (const auto& name : names) keyed.emplace_back(core::toUtf16(name), name);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& item : keyed) out.push_back(std::move(item.second));
    return out;
}

Groups toGroups(const Sets& sets) {
    Groups groups;
    for (const auto& [group, names] : sets) groups[group] = sortedByCodeUnits(names);
    return groups;
}

} // namespace

void NameSuggestions::books(const Groups& groups) {
    Sets sets;
    for (const auto& [group, names] : groups) {
        auto& set = sets[group];
        for (const auto& name : names) {
            // Trimming comes before the insert, so "Ana" and "Ana " become one entry.
            std::string trimmed = core::trim(name);
            if (!trimmed.empty()) set.insert(std::move(trimmed));
        }
    }
    Groups cleaned = toGroups(sets);
    std::lock_guard lock(mutex_);
    books_ = std::move(cleaned);
}

void NameSuggestions::load(const core::Json& document) {
    Sets sets;
    walk(sets, document);
    Groups found = toGroups(sets);
    std::lock_guard lock(mutex_);
    document_ = std::move(found);
}

std::vector<std::string> NameSuggestions::matching(const std::string& group, const std::string& text) const {
    const std::string query = core::toLowerUnicode(core::trim(text));
    if (query.empty()) return {};
    std::vector<std::string> candidates;
    {
        // Candidates are copied under the lock, so the slower case folding below doesn't hold up
        // books or load.
        std::lock_guard lock(mutex_);
        for (const Groups* source : {&books_, &document_}) {
            auto it = source->find(group);
            if (it == source->end()) continue;
            for (const auto& name : it->second) {
                // A name in both sources keeps its place among the books' names.
                if (std::find(candidates.begin(), candidates.end(), name) == candidates.end()) candidates.push_back(name);
            }
        }
    }
    std::vector<std::string> starting;
    std::vector<std::string> containing;
    for (const auto& name : candidates) {
        // This compares with the text exactly as typed: "Ana" hides the name "Ana", while "ana"
        // still proposes it.
        if (name == text) continue;
        const std::string lower = core::toLowerUnicode(name);
        const auto at = lower.find(query);
        if (at == 0) {
            starting.push_back(name);
        } else if (at != std::string::npos) {
            containing.push_back(name);
        }
    }
    // Within both halves the candidate order is kept, and the cut comes last, so names that merely
    // contain the text are the first to go.
    starting.insert(starting.end(), containing.begin(), containing.end());
    if (starting.size() > kMaxSuggestions) starting.resize(kMaxSuggestions);
    return starting;
}

} // namespace app
