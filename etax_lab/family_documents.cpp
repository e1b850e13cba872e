/*
 * Works out which paper documents a return needs for medical receipts and for relatives abroad,
 * and also decides a relative's category code and whether a loss is in scope. Receipts are folded
 * into groups first, and the medical plan totals those groups. Family plans come from one list of
 * persons gathered out of several places, then filtered by residence. Confirmations count only as
 * the boolean true, so missing ones leave a plan unready or a code refused. No state is kept
 * between calls.
 */
#include "etax_lab/family_documents.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/checked_int.h"
#include "core/errors.h"
#include "etax_lab/expanded_annual.h"

namespace etax {

namespace {

constexpr const char* medicalSource = "https://www.e-tax.nta.go.jp/toiawase/faq/nyuryoku/08_6.pdf";
constexpr const char* foreignSource = "https://www.nta.go.jp/taxes/shiraberu/taxanswer/shotoku/1180.htm";

bool isTrue(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    return value && value->is_boolean() && value->get<bool>();
}

// Not the negation of isTrue: a key that is absent, null or not a boolean fails both tests, so a
// stated false can be told from an unknown.
bool isFalse(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    return value && value->is_boolean() && !value->get<bool>();
}

bool isMap(const core::Json* value) { return value && value->is_object(); }

// Absent and null share one form, so receipts that both lack a provider can still fall into the
// same group.
std::string textForm(const core::Json* value) {
    if (!value || value->is_null()) {
        return "null";
    }
    return value->is_string() ? value->get<std::string>() : value->dump();
}

std::int64_t medicalAmount(const core::Json& receipt, std::string_view key) {
    const auto value = core::intAt(receipt, key);
    // Zero is accepted; a missing or negative amount is refused, so an unknown figure does not
    // enter a total as zero.
    if (!value || *value < 0) {
        throw core::FormatException("Valor médico desconhecido.");
    }
    return *value;
}

std::int64_t addMedical(std::int64_t a, std::int64_t b) {
    const auto sum = core::checkedAdd(a, b);
    if (!sum) {
        throw core::FormatException("Valor médico desconhecido.");
    }
    return *sum;
}

// Items of an optional list: absent or null gives none.
void appendPersons(std::vector<core::Json>& persons, const core::Json* list) {
    if (!list || list->is_null()) {
        return;
    }
    for (auto& person : records(*list)) {
        persons.push_back(std::move(person));
    }
}

bool sameNameAndBirth(const core::Json& a, const core::Json& b) {
    const core::Json* nameA = core::find(a, "name");
    const core::Json* nameB = core::find(b, "name");
    const core::Json* birthA = core::find(a, "birth");
    const core::Json* birthB = core::find(b, "birth");
    // A missing field compares as null, so two persons without a birth date match when their names
    // do.
    const core::Json none;
    return core::jsonEquals(nameA ? *nameA : none, nameB ? *nameB : none) &&
           core::jsonEquals(birthA ? *birthA : none, birthB ? *birthB : none);
}

} // namespace

// The lists keys and groups grow in step, so a key's position in one is its group's position in
// the other. That also keeps the order of first appearance.
core::Json groupedMedicalRows(const core::Json& receipts, bool separateStatement) {
    if (!receipts.is_array()) {
        throw core::TypeError("Medical receipts must be a list.");
    }
    std::vector<std::string> keys;
    core::Json groups = core::Json::array();
    for (const auto& receipt : receipts) {
        if (!receipt.is_object()) {
            throw core::TypeError("A medical receipt must be a map.");
        }
        const std::int64_t paid = medicalAmount(receipt, "paid");
        const std::int64_t compensated = medicalAmount(receipt, "compensated");
        std::string key = textForm(core::find(receipt, "patient"));
        // The NUL separator keeps the parts apart: without it, patient "ab" with provider "c" and
        // patient "a" with provider "bc" would build the same key.
        key += '\0';
        key += textForm(core::find(receipt, "provider"));
        key += '\0';
        key += textForm(core::find(receipt, "category"));
        auto found = std::find(keys.begin(), keys.end(), key);
        std::size_t index = static_cast<std::size_t>(found - keys.begin());
        if (found == keys.end()) {
            keys.push_back(key);
            // The group starts as a copy of its first receipt, which supplies the remaining
            // fields. The amounts restart at 0 because that same receipt is added again below.
            core::Json group = receipt;
            group["paid"] = 0;
            group["compensated"] = 0;
            core::setKeepingPlace(group, "receipt_ids", core::Json::array());
            groups.push_back(std::move(group));
        }
        core::Json& group = groups[index];
        group["paid"] = addMedical(group["paid"].get<std::int64_t>(), paid);
        // Compensation is capped per receipt, so a surplus on one does not spill over to another:
        // paid 3000 with compensated 5000 adds 3000.
        group["compensated"] = addMedical(group["compensated"].get<std::int64_t>(), std::min(paid, compensated));
        const core::Json* id = core::find(receipt, "id");
        if (!id || !id->is_string()) {
            throw core::TypeError("A medical receipt id must be a text.");
        }
        group["receipt_ids"].push_back(*id);
    }
    // The limit counts groups, not receipts: 16 pass, and 17 need a separate statement.
    if (groups.size() > 16 && !separateStatement) {
        throw core::FormatException("Mais de 16 grupos médicos: continuação oficial ainda não implementada.");
    }
    return groups;
}

std::optional<core::Json> medicalDocumentPlan(const core::Json& extra) {
    const core::Json* medical = core::find(extra, "medical");
    if (!isMap(medical) || core::stringAt(*medical, "detail_mode") != std::optional<std::string>("separate_statement")) {
        return std::nullopt;
    }
    const core::Json groups = groupedMedicalRows(records(core::find(*medical, "receipts")), true);
    std::int64_t paid = 0;
    std::int64_t compensated = 0;
    for (const auto& group : groups) {
        paid = addMedical(paid, group["paid"].get<std::int64_t>());
        compensated = addMedical(compensated, group["compensated"].get<std::int64_t>());
    }
    const core::Json* presentation = core::find(*medical, "presentation");
    // If one of these conditions fails, the plan is still returned, with ready false.
    const bool ready = isMap(presentation) &&
                       core::stringAt(*presentation, "mode") == std::optional<std::string>("paper_separate") &&
                       isTrue(*presentation, "reviewed") && isTrue(*presentation, "receipts_retained_five_years");
    const std::int64_t count = static_cast<std::int64_t>(groups.size());
    core::Json plan = core::Json::object();
    plan["kind"] = "medical_statement";
    plan["mode"] = "paper_separate";
    plan["ready"] = ready;
    plan["electronic_attachment"] = false;
    plan["submitted"] = false;
    plan["group_count"] = count;
    plan["paid"] = paid;
    plan["compensated"] = compensated;
    // The first page takes 16 groups and each further page 25, rounded up: 17 and 41 groups give 2
    // pages, 42 give 3, and no groups still give 1.
    plan["pages"] = count <= 16 ? 1 : 1 + ((count - 16) + 24) / 25;
    plan["retention_years"] = 5;
    plan["source"] = medicalSource;
    plan["export_ready"] = false;
    return plan;
}

core::Json foreignFamilyDocumentPlans(const core::Json& details, const core::Json& extra) {
    std::vector<core::Json> persons;
    appendPersons(persons, core::find(details, "dependents"));
    appendPersons(persons, core::find(extra, "special_relatives"));
    appendPersons(persons, core::find(extra, "under16"));
    if (const core::Json* spouse = core::find(details, "spouse"); isMap(spouse)) {
        persons.push_back(*spouse);
    }
    if (const core::Json* special = core::find(extra, "special_spouse"); isMap(special)) {
        persons.push_back(*special);
    }
    if (const core::Json* extensions = core::find(extra, "extensions2026"); isMap(extensions)) {
        if (const core::Json* adjustment = core::find(*extensions, "salary_adjustment"); isMap(adjustment)) {
            std::vector<core::Json> adjusted;
            appendPersons(adjusted, core::find(*adjustment, "persons"));
            for (auto& person : adjusted) {
                // These persons come last because they may repeat someone already gathered. Each
                // one kept joins persons at once, so a repeat inside this list is dropped as well.
                const bool known = std::any_of(persons.begin(), persons.end(), [&](const core::Json& other) {
                    return sameNameAndBirth(person, other);
                });
                if (!known) {
                    persons.push_back(std::move(person));
                }
            }
        }
    }

    core::Json plans = core::Json::array();
    for (const auto& person : persons) {
        // Only a stated resident = false leads to a plan; a person whose residence is unknown gets
        // none.
        if (!isFalse(person, "resident") || isTrue(person, "already_employer_presented")) {
            continue;
        }
        const core::Json* id = core::find(person, "id");
        core::Json plan = core::Json::object();
        plan["kind"] = "foreign_family_proof";
        plan["source_id"] = id ? *id : core::Json();
        plan["mode"] = "paper_separate";
        // Asks one confirmation more than foreignRelativeCode, the paper presentation, and does
        // not look at the country or the remittance amount.
        plan["ready"] = isTrue(person, "foreign_reviewed") && isTrue(person, "relationship_document") &&
                        isTrue(person, "remittance_document") && isTrue(person, "translations_confirmed") &&
                        isTrue(person, "paper_presentation_confirmed");
        plan["electronic_attachment"] = false;
        plan["submitted"] = false;
        plan["source"] = foreignSource;
        plan["export_ready"] = false;
        plans.push_back(std::move(plan));
    }
    return plans;
}

// The first matching test decides, so their order matters: a student with a certified disability
// gets 2, not 3. At 45 with neither ground, 380000 yen sent gives 4 and 379999 is refused.
int foreignRelativeCode(const core::Json& person, std::int64_t age) {
    const auto remittance = core::intAt(person, "remittance_yen");
    const auto country = core::stringAt(person, "country");
    // Checked ahead of the categories, so even a spouse or a child needs the proofs. A remittance
    // of 0 passes here, but a missing one does not.
    if (!isTrue(person, "foreign_reviewed") || !isTrue(person, "relationship_document") ||
        !isTrue(person, "remittance_document") || !isTrue(person, "translations_confirmed") || !remittance ||
        *remittance < 0 || !country || country->empty()) {
        throw core::FormatException("Confirme parentesco, remessas individuais e traduções do familiar no exterior.");
    }
    if (core::stringAt(person, "relation") == std::optional<std::string>("配偶者")) {
        return 1;
    }
    if (age < 16) {
        return 5;
    }
    // Ages 16 to 29 and from 70 upward need no further ground; from 30 to 69 one of the tests
    // below must hold.
    if (age <= 29 || age >= 70) {
        return 1;
    }
    if (isTrue(person, "study_visa_document")) {
        return 2;
    }
    if (isTrue(person, "disabled") && isTrue(person, "disability_certificate_confirmed")) {
        return 3;
    }
    if (*remittance >= 380000) {
        return 4;
    }
    throw core::FormatException("Familiar no exterior fora dos requisitos ordinários comprovados; não será deduzido.");
}

bool ordinaryLossScope2026(const core::Json& base, const core::Json& extra) {
    // A missing loss_carryforward fails like a nonzero one, because an empty optional differs from
    // 0.
    if (!isTrue(base, "shiroiro") || core::intAt(base, "loss_carryforward") != std::optional<std::int64_t>(0)) {
        return false;
    }
    const core::Json* profile = core::find(extra, "loss_profile");
    // A disposal year rules the loss out here, whereas ordinaryLossScope accepts one under a
    // different profile flag.
    if (!isMap(profile) || isMap(core::find(extra, "disposal_year"))) {
        return false;
    }
    return isTrue(*profile, "ordinary_business_salary_only") && isTrue(*profile, "no_restricted_losses");
}

bool ordinaryLossScope(const core::Json& base, const core::Json& extra) {
    if (!isTrue(base, "shiroiro") || core::intAt(base, "loss_carryforward") != std::optional<std::int64_t>(0)) {
        return false;
    }
    const core::Json* profile = core::find(extra, "loss_profile");
    if (!isMap(profile)) {
        return false;
    }
    // The presence of a disposal_year map selects which scope statement is required; the other one
    // is not consulted.
    const char* scopeKey = isMap(core::find(extra, "disposal_year")) ? "ordinary_business_salary_capital_only"
                                                                    : "ordinary_business_salary_only";
    for (const char* key : {"no_restricted_losses", "no_disaster", "no_prior_carryforward", "no_future_carryforward",
                            scopeKey}) {
        if (!isTrue(*profile, key)) {
            return false;
        }
    }
    return true;
}

} // namespace etax
