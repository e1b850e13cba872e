/*
 * Edits the rows of a draft in place and finds the title and amount to show for a row. Deletion
 * gets the rows of a kind from deductionRowsOf, takes one out together with its document records,
 * then has placeFamily or setMedical rebuild the section, or writes the rest back where the kind
 * is stored. References into the draft are taken only once the needed keys exist.
 */
#include "app/declaration/deduction_edits.h"

#include "app/declaration/deduction_saving.h"
#include "app/declaration/etax_gaps.h"
#include "app/declaration/fiscal_row.h"
#include "core/errors.h"

namespace app {
namespace {

using core::Json;

// An absent or null value becomes an empty map, but any other type throws, so data of an
// unexpected shape is not overwritten.
Json& mapInDeductionEdits(Json& parent, const char* key) {
    Json& value = parent[key];
    if (value.is_null()) value = Json::object();
    if (!value.is_object()) throw core::TypeError(std::string(key) + " is not a map");
    return value;
}

// Where the rows of a kind other than family are stored, created when absent.
Json& storedRowsFor(Json& input, std::string_view kind) {
    // Both maps should already exist in input: adding extra here could move details after its
    // reference was taken.
    Json& details = mapInDeductionEdits(input, "details");
    Json& extra = mapInDeductionEdits(input, "extra");
    Json* list = nullptr;
    if (kind == "social") {
        list = &details["social"];
    } else if (kind == "salary") {
        list = &extra["salaries"];
    } else {
        list = &extra[std::string(kind)];
    }
    if (list->is_null()) *list = Json::array();
    if (!list->is_array()) throw core::TypeError(std::string(kind) + " rows are not a list");
    return *list;
}

Json& documentsOf(Json& input) {
    Json& profile = mapInDeductionEdits(input, "profile");
    Json& documents = profile["documents"];
    if (documents.is_null()) documents = Json::array();
    if (!documents.is_array()) throw core::TypeError("documents is not a list");
    return documents;
}

// Removes every record with this source_id; entries that are not maps are kept.
void dropDocumentsOf(Json& input, const Json& id) {
    Json& documents = documentsOf(input);
    Json kept = Json::array();
    for (const Json& document : documents) {
        if (!(document.is_object() && core::jsonEquals(core::valueAt(document, "source_id"), id))) {
            kept.push_back(document);
        }
    }
    documents = std::move(kept);
}

} // namespace

bool salaryIncludedElsewhere(const Json& draft, std::size_t index) {
    const Json& input = core::valueAt(draft, "input");
    // A local list that id and included refer into, so it has to outlive the search.
    const Json rows = deductionRowsOf("salary", core::valueAt(input, "details"), core::valueAt(input, "extra"));
    if (index >= rows.size()) return false;
    const Json& id = core::valueAt(rows[index], "id");
    for (const Json& slip : rows) {
        const Json& included = core::valueAt(slip, "included_previous");
        if (!included.is_array()) continue;
        for (const Json& entry : included) {
            if (entry.is_object() && core::jsonEquals(core::valueAt(entry, "slip_id"), id)) return true;
        }
    }
    return false;
}

void deleteDeductionRow(Json& draft, std::string_view kind, std::size_t index,
                        const std::function<void(Json& input)>& afterFamily) {
    Json& input = draft.at("input");
    // Every map first: adding a key to a map moves the values it holds.
    for (const char* key : {"details", "extra", "profile"}) mapInDeductionEdits(input, key);
    // Called for its effect: a missing list is created, and one of the wrong type throws before
    // any row is removed.
    documentsOf(input);
    Json& details = input["details"];
    Json& extra = input["extra"];
    Json rows = deductionRowsOf(kind, details, extra);
    if (index >= rows.size()) return;
    // Copied, because the erase below shifts the later rows and a reference would then show
    // another row's id.
    const Json id = core::valueAt(rows[index], "id");
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
    dropDocumentsOf(input, id);
    if (kind == "family") {
        // The document records are already dropped when this throws, so the caller must discard
        // its copy.
        placeFamily(details, extra, rows);
        if (afterFamily) afterFamily(input);
    } else if (kind == "medical") {
        if (rows.empty()) {
            extra["medical"] = nullptr;
            extra["medical_applicable"] = false;
        } else {
            setMedical(extra, rows);
            // Runs after setMedical because it reads the detail_mode just chosen: going from 17
            // groups to 16 turns the remaining records from retained_receipt to
            // electronic_details.
            medicalDocuments(extra, rows, documentsOf(input));
        }
    } else {
        storedRowsFor(input, kind) = rows;
    }
}

void restoreOrdinaryMedical(Json& draft) {
    Json& input = draft.at("input");
    Json& extra = mapInDeductionEdits(input, "extra");
    Json removed;
    // The contains test comes first because [] would add the key to extra.
    if (Json* extensions = extra.contains("extensions2026") ? &extra["extensions2026"] : nullptr;
        extensions && extensions->is_object() && extensions->contains("self_medication")) {
        removed = (*extensions)["self_medication"];
        extensions->erase("self_medication");
    }
    // Adding a key to draft may move input, so only extra, which lies inside the map input owns,
    // is used from here on.
    draft["self_medication_saved"] = removed;
    Json ordinary;
    if (draft.contains("medical_ordinary_saved")) {
        ordinary = draft["medical_ordinary_saved"];
        draft.erase("medical_ordinary_saved");
    }
    // Read before the move below, which leaves ordinary null.
    extra["medical_applicable"] = !ordinary.is_null();
    extra["medical"] = std::move(ordinary);
}

std::string deductionRowTitle(const Json& row, std::size_t index, std::string_view section) {
    for (const char* key : {"name", "kind", "provider", "payer", "issuer"}) {
        const Json& value = core::valueAt(row, key);
        if (value.is_null()) continue;
        // A value that is not text ends the search and shows as its JSON.
        if (!value.is_string()) return value.dump();
        const std::string text = value.get<std::string>();
        if (const auto* choices = rowChoices(section, key)) {
            for (const RowChoice& choice : *choices) {
                if (choice.value == text) return choice.label.text();
            }
        }
        // Text without a matching choice shows as stored, even when it is empty.
        return text;
    }
    return std::to_string(index + 1);
}

// A paid of 0 is an amount and ends the search; only null moves on to the next key. The result can
// refer into row, so row must outlive it.
const Json& deductionRowAmount(const Json& row) {
    for (const char* key : {"paid", "income", "gross"}) {
        const Json& value = core::valueAt(row, key);
        if (!value.is_null()) return value;
    }
    return core::nullJson();
}

} // namespace app
