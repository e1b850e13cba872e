/*
 * Finds where the rows of each deduction kind are stored and drops document records that no longer
 * belong to a row. deductionRowsOf returns copies and storedDeductionRows a pointer for changes in
 * place; both go through rowsPlace and listOrNone, so they agree on the place and on what is
 * refused. pruneDocuments builds the set of ids still in use with documentedIds, then rewrites the
 * profile's documents. A missing row list counts as empty, while one of the wrong type raises
 * core::TypeError.
 */
#include "app/declaration/etax_gaps.h"

#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/errors.h"

namespace app {
namespace {

using core::Json;

// The stored value that holds the kind's rows, or nullptr; family has no
// single place.
const Json* rowsPlace(std::string_view kind, const Json& details, const Json& extra) {
    // Social rows lie in details. A kind without a branch of its own, such as "life", is looked up
    // in extra under its own name.
    if (kind == "social") return core::find(details, "social");
    if (kind == "medical") {
        const Json* medical = core::find(extra, "medical");
        if (medical == nullptr || medical->is_null()) return nullptr;
        if (!medical->is_object()) throw core::TypeError("medical is not a map");
        return core::find(*medical, "receipts");
    }
    if (kind == "salary") return core::find(extra, "salaries");
    return core::find(extra, kind);
}

// A list, or nothing for a missing or null value; any other value is refused.
const Json* listOrNone(const Json* value, std::string_view what) {
    if (value == nullptr || value->is_null()) return nullptr;
    if (!value->is_array()) throw core::TypeError(std::string(what) + " is not a list");
    return value;
}

void appendAll(Json& rows, const Json* list, std::string_view what) {
    if (const Json* stored = listOrNone(list, what)) {
        for (const Json& row : *stored) rows.push_back(row);
    }
}

// The order is part of the result, since a DeductionGap's index counts in this joined list: with a
// spouse, two special relatives and one dependent, the dependent is at index 3.
Json familyRows(const Json& details, const Json& extra) {
    Json rows = Json::array();
    for (const Json* single : {core::find(details, "spouse"), core::find(extra, "special_spouse")}) {
        if (single != nullptr && !single->is_null()) rows.push_back(*single);
    }
    appendAll(rows, core::find(extra, "special_relatives"), "special_relatives");
    appendAll(rows, core::find(details, "dependents"), "dependents");
    appendAll(rows, core::find(extra, "under16"), "under16");
    return rows;
}

// Hands the value back so that the check can stand inside an expression.
const Json& requireMap(const Json& value, std::string_view what) {
    if (!value.is_object()) throw core::TypeError(std::string(what) + " is not a map");
    return value;
}

// Ids are compared as JSON values; their compact text is the set's key.
std::string idKey(const Json& id) { return core::compactJson(id); }

// Gathers the ids a document may refer to: those of deduction rows, withholding rows and some
// salary adjustment persons. Null ids are left out, so a record without a source_id never finds a
// match.
std::unordered_set<std::string> documentedIds(const Json& details, const Json& extra) {
    std::unordered_set<std::string> ids;
    auto collect = [&](const Json& rows, std::string_view what) {
        for (const Json& row : rows) {
            const Json& id = core::valueAt(requireMap(row, what), "id");
            if (!id.is_null()) ids.insert(idKey(id));
        }
    };
    static constexpr std::array<std::string_view, 6> kinds{"social", "life", "earthquake", "medical", "family",
                                                           "salary"};
    Json family;
    for (std::string_view kind : kinds) {
        Json rows = deductionRowsOf(kind, details, extra);
        collect(rows, "deduction row");
        // Kept for the comparison with the adjustment persons further down.
        if (kind == "family") family = std::move(rows);
    }
    if (const Json* withholding = listOrNone(core::find(details, "withholding"), "withholding")) {
        collect(*withholding, "withholding row");
    }

    const Json* adjustment = core::find(core::valueAt(core::valueAt(extra, "extensions2026"), "salary_adjustment"),
                                        "persons");
    if (const Json* persons = listOrNone(adjustment, "persons")) {
        for (const Json& person : *persons) {
            requireMap(person, "adjustment person");
            if (core::boolAt(person, "resident") != false) continue;
            const Json& name = core::valueAt(person, "name");
            const Json& birth = core::valueAt(person, "birth");
            bool alsoFamily = false;
            for (const Json& row : family) {
                // Adjustment persons are matched to family rows by name and birth, not by id. A
                // person found there is covered by the family row's id, so the person's own id is
                // not added.
                if (core::valueAt(row, "name") == name && core::valueAt(row, "birth") == birth) {
                    alsoFamily = true;
                    break;
                }
            }
            const Json& id = core::valueAt(person, "id");
            if (!alsoFamily && !id.is_null()) ids.insert(idKey(id));
        }
    }
    return ids;
}

} // namespace

// The result is a copy; changes to it do not reach the stored input.
Json deductionRowsOf(std::string_view kind, const Json& details, const Json& extra) {
    if (kind == "family") return familyRows(details, extra);
    const Json* stored = listOrNone(rowsPlace(kind, details, extra), kind);
    return stored != nullptr ? *stored : Json::array();
}

// Family has no single list to point at, as its rows are joined from five places. Null is also
// returned for a list not stored yet, so callers must test the pointer.
Json* storedDeductionRows(std::string_view kind, Json& details, Json& extra) {
    if (kind == "family") return nullptr;
    // The place lies inside the mutable maps given; only the lookup is const.
    return const_cast<Json*>(listOrNone(rowsPlace(kind, details, extra), kind));
}

// The documents are replaced in the last step, so a TypeError raised on the way leaves the input
// as it was.
void pruneDocuments(Json& input) {
    if (!input.is_object()) return;
    const auto profile = input.find("profile");
    if (profile == input.end() || !profile->is_object()) return;
    const Json* documents = core::find(*profile, "documents");
    if (documents == nullptr || !documents->is_array()) return;

    const Json& details = core::valueAt(input, "details");
    const Json& extra = core::valueAt(input, "extra");
    const auto ids = documentedIds(details, extra);

    Json kept = Json::array();
    // Holds positions in kept, not pointers, because push_back may move the elements.
    std::unordered_map<std::string, std::size_t> placeOf;
    for (const Json& document : *documents) {
        const std::string key = idKey(core::valueAt(requireMap(document, "document"), "source_id"));
        if (!ids.contains(key)) continue;
        // For a repeated source_id the later record wins but takes the earlier one's place: A1, B,
        // A2 becomes A2, B. One record per id is also what documentOf needs to find a match.
        if (const auto found = placeOf.find(key); found != placeOf.end()) {
            kept[found->second] = document;
        } else {
            placeOf.emplace(key, kept.size());
            kept.push_back(document);
        }
    }
    (*profile)["documents"] = std::move(kept);
}

} // namespace app
