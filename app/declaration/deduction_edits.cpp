#include "app/declaration/deduction_edits.h"

#include <set>
#include <tuple>

#include "app/declaration/etax_blank_fields.h"
#include "app/declaration/etax_gaps.h"
#include "core/errors.h"
#include "etax_lab/extended_income_2026.h"

namespace app {
namespace {

using core::Json;

constexpr std::int64_t kSpouseIncomeLimit = 620'000;
constexpr std::size_t kEmbeddedMedicalGroups = 16;

Json& mapIn(Json& parent, const char* key) {
    Json& value = parent[key];
    if (value.is_null()) value = Json::object();
    if (!value.is_object()) throw core::TypeError(std::string(key) + " is not a map");
    return value;
}

bool isSpouse(const Json& row) { return row.is_object() && core::valueAt(row, "relation") == "配偶者"; }

std::optional<int> ageOf(const Json& row) {
    const auto birth = core::stringAt(row, "birth");
    if (!birth) return std::nullopt;
    try {
        return etax::fiscalAge2026(*birth);
    } catch (const core::FormatException&) {
        return std::nullopt;
    }
}

std::string text(const Json& row, const char* key) {
    const Json& value = core::valueAt(row, key);
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

// Where the rows of a kind other than family are stored, created when absent.
Json& storedRowsFor(Json& input, std::string_view kind) {
    Json& details = mapIn(input, "details");
    Json& extra = mapIn(input, "extra");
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
    Json& profile = mapIn(input, "profile");
    Json& documents = profile["documents"];
    if (documents.is_null()) documents = Json::array();
    if (!documents.is_array()) throw core::TypeError("documents is not a list");
    return documents;
}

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

void placeFamily(Json& details, Json& extra, const Json& rows) {
    Json spouse;
    Json specialSpouse;
    Json specialRelatives = Json::array();
    Json dependents = Json::array();
    Json under16 = Json::array();
    bool spousePlaced = false;
    for (const Json& row : rows) {
        if (!row.is_object()) continue;
        const auto income = core::intAt(row, "income");
        const bool aboveLimit = income && *income > kSpouseIncomeLimit;
        if (!spousePlaced && isSpouse(row)) {
            spousePlaced = true;
            (aboveLimit ? specialSpouse : spouse) = row;
            continue;
        }
        const std::optional<int> age = ageOf(row);
        if (!age) {
            dependents.push_back(row);
        } else if (aboveLimit && *age >= 19 && *age <= 22) {
            specialRelatives.push_back(row);
        } else if (*age >= 16) {
            dependents.push_back(row);
        } else {
            under16.push_back(row);
        }
    }
    details["spouse_applicable"] = !spouse.is_null();
    extra["special_spouse_applicable"] = !specialSpouse.is_null();
    details["spouse"] = std::move(spouse);
    extra["special_spouse"] = std::move(specialSpouse);
    extra["special_relatives"] = std::move(specialRelatives);
    details["dependents"] = std::move(dependents);
    extra["under16"] = std::move(under16);
}

void setMedical(Json& extra, const Json& receipts) {
    std::set<std::tuple<std::string, std::string, std::string>> groups;
    for (const Json& receipt : receipts) {
        if (receipt.is_object()) {
            groups.emplace(text(receipt, "patient"), text(receipt, "provider"), text(receipt, "category"));
        }
    }
    const bool separate = groups.size() > kEmbeddedMedicalGroups;
    Json medical = Json::object();
    const Json& old = core::valueAt(extra, "medical");
    if (separate && old.is_object() && old.contains("presentation")) medical["presentation"] = old["presentation"];
    medical["self_medication"] = false;
    medical["notification_used"] = false;
    medical["all_compensation_final"] = true;
    medical["receipts_retained"] = true;
    medical["receipts"] = receipts;
    medical["detail_mode"] = separate ? "separate_statement" : "embedded";
    extra["medical_applicable"] = true;
    extra["medical"] = std::move(medical);
}

void medicalDocuments(const Json& extra, const Json& receipts, Json& documents) {
    const bool separate = core::valueAt(core::valueAt(extra, "medical"), "detail_mode") == "separate_statement";
    for (const Json& receipt : receipts) {
        if (!receipt.is_object()) continue;
        const Json& id = core::valueAt(receipt, "id");
        for (Json& document : documents) {
            if (!document.is_object() || !core::jsonEquals(core::valueAt(document, "source_id"), id)) continue;
            if (separate) {
                document["mode"] = "retained_receipt";
                document.erase("certificate_details_complete");
                document.erase("issuer");
            } else {
                document["mode"] = "electronic_details";
                document["certificate_details_complete"] = true;
                document["issuer"] = core::valueAt(receipt, "provider");
            }
        }
    }
}

void replaceRowDocument(Json& input, std::string_view kind, const Json& row) {
    const Json& id = core::valueAt(row, "id");
    dropDocumentsOf(input, id);
    const Json& extra = core::valueAt(input, "extra");
    const std::string mode = documentMode(kind, row, extra.is_object() ? extra : Json::object());
    Json record = {{"source_id", id},
                   {"year", 2026},
                   {"amount", documentAmount(kind, row)},
                   {"taxpayer", core::valueAt(core::valueAt(input, "identity"), "name")},
                   {"mode", mode}};
    if (kind == "family" && core::boolAt(row, "resident") == false) {
        record["presentation_confirmed"] = core::boolAt(row, "paper_presentation_confirmed").value_or(false);
        record["employer_presented"] = core::boolAt(row, "already_employer_presented").value_or(false);
    }
    record["reviewed"] = true;
    record["retained_five_years"] = true;
    if (mode == "electronic_details") {
        record["certificate_details_complete"] = true;
        record["issuer"] = core::valueAt(row, kind == "medical" ? "provider" : "issuer");
    }
    documentsOf(input).push_back(std::move(record));
}

bool hasSecondSpouse(const Json& familyRows) {
    int spouses = 0;
    for (const Json& row : familyRows) spouses += isSpouse(row) ? 1 : 0;
    return spouses > 1;
}

PickedText secondSpouseTitle() { return {"Confira o familiar", "家族情報"}; }
PickedText secondSpouseText() {
    return {"Já existe um cônjuge. Edite o cadastro existente.", "配偶者は登録済みです。既存情報を編集してください。"};
}

DeductionSave applyDeductionRow(Json& draft, std::string_view kind, std::optional<std::size_t> index,
                                const Json& row, const std::function<bool()>& confirmSeparate) {
    Json& input = draft.at("input");
    Json& details = mapIn(input, "details");
    Json& extra = mapIn(input, "extra");
    Json rows = deductionRowsOf(kind, details, extra);
    if (index && *index < rows.size()) {
        rows[*index] = row;
    } else {
        rows.push_back(row);
    }
    if (kind == "family") {
        if (hasSecondSpouse(rows)) return DeductionSave::secondSpouse;
        placeFamily(details, extra, rows);
    } else if (kind == "medical") {
        setMedical(extra, rows);
        Json& medical = extra["medical"];
        if (medical["detail_mode"] == "separate_statement" && !medical.contains("presentation")) {
            if (!confirmSeparate || !confirmSeparate()) return DeductionSave::statementRefused;
            medical["presentation"] = {
                {"mode", "paper_separate"}, {"reviewed", true}, {"receipts_retained_five_years", true}};
        }
    } else {
        storedRowsFor(input, kind) = rows;
    }
    replaceRowDocument(input, kind, row);
    if (kind == "medical") medicalDocuments(extra, extra["medical"]["receipts"], documentsOf(input));
    return DeductionSave::saved;
}

bool salaryIncludedElsewhere(const Json& draft, std::size_t index) {
    const Json& input = core::valueAt(draft, "input");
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
    Json& details = mapIn(input, "details");
    Json& extra = mapIn(input, "extra");
    Json rows = deductionRowsOf(kind, details, extra);
    if (index >= rows.size()) return;
    const Json id = core::valueAt(rows[index], "id");
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
    dropDocumentsOf(input, id);
    if (kind == "family") {
        placeFamily(details, extra, rows);
        if (afterFamily) afterFamily(input);
    } else if (kind == "medical") {
        if (rows.empty()) {
            extra["medical"] = nullptr;
            extra["medical_applicable"] = false;
        } else {
            setMedical(extra, rows);
            medicalDocuments(extra, rows, documentsOf(input));
        }
    } else {
        storedRowsFor(input, kind) = rows;
    }
}

void restoreOrdinaryMedical(Json& draft) {
    Json& input = draft.at("input");
    Json& extra = mapIn(input, "extra");
    Json removed;
    if (Json* extensions = extra.contains("extensions2026") ? &extra["extensions2026"] : nullptr;
        extensions && extensions->is_object() && extensions->contains("self_medication")) {
        removed = (*extensions)["self_medication"];
        extensions->erase("self_medication");
    }
    draft["self_medication_saved"] = removed;
    Json ordinary;
    if (draft.contains("medical_ordinary_saved")) {
        ordinary = draft["medical_ordinary_saved"];
        draft.erase("medical_ordinary_saved");
    }
    extra["medical_applicable"] = !ordinary.is_null();
    extra["medical"] = std::move(ordinary);
}

std::string deductionRowTitle(const Json& row, std::size_t index) {
    for (const char* key : {"name", "kind", "provider", "payer", "issuer"}) {
        const Json& value = core::valueAt(row, key);
        if (value.is_null()) continue;
        return value.is_string() ? value.get<std::string>() : value.dump();
    }
    return std::to_string(index + 1);
}

const Json& deductionRowAmount(const Json& row) {
    for (const char* key : {"paid", "income", "gross"}) {
        const Json& value = core::valueAt(row, key);
        if (!value.is_null()) return value;
    }
    return core::nullJson();
}

} // namespace app
