/*
 * Fits one edited row into a draft and keeps the family split, the medical section and the
 * document records in step with it. placeDeductionRow stores the rows and answers whether saving
 * can go on; confirmMedicalPresentation supplies the entry whose absence makes it answer
 * confirmPresentation. writeRowDocument comes after them, since for receipts it reads the list and
 * detail_mode that setMedical stored. The draft is the only state these steps share.
 */
#include "app/declaration/deduction_saving.h"

#include <cstdint>
#include <vector>

#include "app/declaration/etax_gaps.h"
#include "app/declaration/fiscal_field_checks.h"
#include "core/errors.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/family_documents.h"

namespace app {

namespace {

constexpr std::string_view kSpouse = "配偶者";
// The limit itself is still inside: a spouse with 620000 stays ordinary and one with 620001
// becomes special. placeFamily applies the same figure to relatives aged 19 to 22.
constexpr std::int64_t kSpouseIncomeLimit = 620000;

// Unlike mapInDeductionEdits, this replaces a value of any other type with an empty map instead of
// throwing.
core::Json& mapAt(core::Json& parent, const char* key) {
    core::Json& value = parent[key];
    if (!value.is_object()) value = core::Json::object();
    return value;
}

bool isText(const core::Json& row, const char* key, std::string_view text) {
    auto it = row.find(key);
    return it != row.end() && it->is_string() && it->get_ref<const std::string&>() == text;
}

bool isTrue(const core::Json& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_boolean() && it->get<bool>();
}

// Not the opposite of isTrue: a missing flag is neither, so a family row without resident is not
// treated as abroad.
bool isFalse(const core::Json& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_boolean() && !it->get<bool>();
}

// Only a whole number counts. A missing or fractional income is never above the limit, which
// leaves such a spouse in the ordinary section.
bool incomeAbove(const core::Json& row, std::int64_t limit) {
    auto it = row.find("income");
    return it != row.end() && it->is_number_integer() && it->get<std::int64_t>() > limit;
}

core::Json valueOr(const core::Json& row, const char* key) {
    auto it = row.find(key);
    return it == row.end() ? core::Json() : *it;
}

bool isCertificateKind(std::string_view kind, const core::Json& row) {
    if (kind == "life" || kind == "earthquake" || kind == "medical") return true;
    return kind == "social" && (isText(row, "kind", "国民年金") || isText(row, "kind", "国民年金基金"));
}

} // namespace

// The date is checked first, then age2026 is tried and its core::Error turned into false.
// placeFamily relies on this, as it later calls age2026 without a catch.
bool familyBirthValid(const core::Json& row) {
    auto it = row.find("birth");
    if (it == row.end() || !it->is_string() || !civilDate(it->get_ref<const std::string&>())) return false;
    try {
        etax::age2026(row);
        return true;
    } catch (const core::Error&) {
        return false;
    }
}

void placeFamily(core::Json& details, core::Json& extra, const core::Json& rows) {
    for (const auto& row : rows)
        if (!familyBirthValid(row)) throw core::FormatException("Data de nascimento inválida.");
    // Points into rows so that the loop below can skip exactly this row; a further spouse row
    // would be placed by age like anyone else.
    const core::Json* spouse = nullptr;
    for (const auto& row : rows)
        if (isText(row, "relation", kSpouse)) {
            spouse = &row;
            break;
        }
    const bool special = spouse && incomeAbove(*spouse, kSpouseIncomeLimit);
    // Both spouse sections are written every time, so a spouse whose income goes from 600000 to
    // 700000 leaves details and appears in extra, never in both.
    details["spouse"] = spouse && !special ? *spouse : core::Json();
    details["spouse_applicable"] = spouse && !special;
    extra["special_spouse"] = special ? *spouse : core::Json();
    extra["special_spouse_applicable"] = special;
    core::Json relatives = core::Json::array();
    core::Json dependents = core::Json::array();
    core::Json under16 = core::Json::array();
    for (const auto& row : rows) {
        if (&row == spouse) continue;
        const int age = etax::age2026(row);
        // With an income of 700000, a person aged 20 goes to special_relatives but one aged 23 to
        // dependents; at 500000 both are dependents. Under 16, income makes no difference.
        if (incomeAbove(row, kSpouseIncomeLimit) && age >= 19 && age <= 22) {
            relatives.push_back(row);
        } else if (age >= 16) {
            dependents.push_back(row);
        } else {
            under16.push_back(row);
        }
    }
    extra["special_relatives"] = std::move(relatives);
    details["dependents"] = std::move(dependents);
    extra["under16"] = std::move(under16);
}

void setMedical(core::Json& extra, const core::Json& receipts) {
    const core::Json groups = etax::groupedMedicalRows(receipts, true);
    // The groups serve only for this count, while the receipts are stored ungrouped below: 16
    // groups are still embedded, 17 need a separate statement.
    const bool separate = groups.size() > 16;
    core::Json old = extra.contains("medical") && extra["medical"].is_object() ? extra["medical"] : core::Json::object();
    extra["medical_applicable"] = true;
    core::Json medical = core::Json::object();
    // The confirmed procedure survives only while the statement stays separate. Once the receipts
    // fit again it is dropped, and passing 16 groups later asks for it anew.
    if (separate && old.contains("presentation")) medical["presentation"] = old["presentation"];
    medical["self_medication"] = false;
    medical["notification_used"] = false;
    medical["all_compensation_final"] = true;
    medical["receipts_retained"] = true;
    medical["receipts"] = receipts;
    medical["detail_mode"] = separate ? "separate_statement" : "embedded";
    extra["medical"] = std::move(medical);
}

void medicalDocuments(const core::Json& extra, const core::Json& receipts, core::Json& documents) {
    const core::Json* medical = core::find(extra, "medical");
    const bool separate = medical && medical->is_object() && isText(*medical, "detail_mode", "separate_statement");
    for (const auto& receipt : receipts) {
        const core::Json id = valueOr(receipt, "id");
        for (auto& document : documents) {
            // Only the first record of each receipt is updated, and a receipt without one gets
            // none here.
            if (!document.is_object() || valueOr(document, "source_id") != id) continue;
            if (separate) {
                document["mode"] = "retained_receipt";
                // These two keys belong to the embedded form; the other branch writes them again,
                // so a record can switch either way.
                document.erase("certificate_details_complete");
                document.erase("issuer");
            } else {
                document["mode"] = "electronic_details";
                document["certificate_details_complete"] = true;
                document["issuer"] = valueOr(receipt, "provider");
            }
            break;
        }
    }
}

DeductionFit placeDeductionRow(core::Json& draft, std::string_view kind, std::optional<std::size_t> index,
                               const core::Json& row) {
    core::Json& input = draft["input"];
    core::Json& details = mapAt(input, "details");
    core::Json& extra = mapAt(input, "extra");
    core::Json rows = deductionRowsOf(kind, details, extra);
    // An index past the end appends the row, just as no index does.
    if (index && *index < rows.size()) {
        rows[*index] = row;
    } else {
        rows.push_back(row);
    }
    if (kind == "family") {
        // Counted with the edited row already in the list, so saving the only spouse again gives 1
        // and is accepted.
        int spouses = 0;
        for (const auto& each : rows)
            if (isText(each, "relation", kSpouse)) ++spouses;
        if (spouses > 1) return DeductionFit::secondSpouse;
        // A row without a date of birth cannot be placed by age: it would be
        // lost on save and break every later edit of the family.
        for (const auto& each : rows)
            if (!familyBirthValid(each)) return DeductionFit::familyBirth;
        placeFamily(details, extra, rows);
    } else if (kind == "medical") {
        setMedical(extra, rows);
    } else if (kind == "social") {
        details["social"] = std::move(rows);
    } else if (kind == "salary") {
        extra["salaries"] = std::move(rows);
    } else {
        extra[std::string(kind)] = std::move(rows);
    }
    // The medical map is already stored at this point, so after confirmation the same draft can go
    // on to writeRowDocument.
    if (kind == "medical") {
        const core::Json& medical = extra["medical"];
        if (isText(medical, "detail_mode", "separate_statement") && !medical.contains("presentation"))
            return DeductionFit::confirmPresentation;
    }
    return DeductionFit::ready;
}

// Expects the medical map that placeDeductionRow stored. setMedical carries this entry over on
// later edits while the statement stays separate, so the question is not repeated.
void confirmMedicalPresentation(core::Json& draft) {
    core::Json& medical = draft["input"]["extra"]["medical"];
    medical["presentation"] = {{"mode", "paper_separate"}, {"reviewed", true}, {"receipts_retained_five_years", true}};
}

void writeRowDocument(core::Json& draft, std::string_view kind, const core::Json& row, int year) {
    core::Json& input = draft["input"];
    core::Json& profile = mapAt(input, "profile");
    core::Json& documents = profile["documents"];
    if (!documents.is_array()) documents = core::Json::array();
    const core::Json id = valueOr(row, "id");
    core::Json kept = core::Json::array();
    // Records that stay are moved out of the old list, which is why kept must replace it. Dropping
    // the row's earlier record first avoids a duplicate when the row is saved again.
    for (auto& document : documents)
        if (!(document.is_object() && valueOr(document, "source_id") == id)) kept.push_back(std::move(document));
    documents = std::move(kept);

    const bool certificate = isCertificateKind(kind, row);
    const bool family = kind == "family";
    const bool abroad = family && isFalse(row, "resident");
    core::Json document = core::Json::object();
    document["source_id"] = id;
    document["year"] = year;
    document["amount"] = valueOr(row, family ? "income" : kind == "salary" ? "gross" : "paid");
    const core::Json* identity = core::find(input, "identity");
    document["taxpayer"] = identity && identity->is_object() ? valueOr(*identity, "name") : core::Json();
    // A family member abroad whose papers the employer has not yet received gives paper_separate;
    // once already_employer_presented is true, the same row gives not_required.
    if (abroad && !isTrue(row, "already_employer_presented")) {
        document["mode"] = "paper_separate";
    } else {
        document["mode"] = certificate ? "electronic_details" : "not_required";
    }
    // The record is built anew, so this key and employer_presented disappear when a row is no
    // longer abroad.
    if (abroad) document["presentation_confirmed"] = isTrue(row, "paper_presentation_confirmed");
    document["reviewed"] = true;
    document["retained_five_years"] = true;
    if (certificate) {
        document["certificate_details_complete"] = true;
        core::Json issuer = valueOr(row, "issuer");
        const bool noIssuer = issuer.is_null() || (issuer.is_string() && issuer.get_ref<const std::string&>().empty());
        // A receipt may name only its provider, which then stands as the issuer; other kinds keep
        // an empty issuer as it is.
        if (kind == "medical" && noIssuer) issuer = valueOr(row, "provider");
        document["issuer"] = std::move(issuer);
    }
    if (abroad) document["employer_presented"] = isTrue(row, "already_employer_presented");
    documents.push_back(std::move(document));
    // The new record starts as electronic_details. This pass sets it and the other receipts'
    // records to the stored detail_mode, since a 17th group changes the mode for all of them at
    // once.
    if (kind == "medical") {
        const core::Json& extra = input["extra"];
        medicalDocuments(extra, extra["medical"]["receipts"], documents);
    }
}

} // namespace app
