/*
 * Turns the dialog for one person of the salary income adjustment into a JSON record and back, and
 * derives the relationship documents of the tax input from those records. On save the form is
 * validated, written over a copy of the edited record and tried alone in the 2026 calculator; the
 * list dialog later runs the same calculator over all persons together. Validation and record
 * building ask the same visibility function, so a hidden text field is neither required nor
 * written. The document step needs the extensions from before and after the change, because the
 * old ones tell it what to drop.
 */
#include "app/sections/etax_salary_adjustment.h"

#include <set>

#include "app/shell/record_ids.h"
#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/extended_income_2026.h"

namespace app {

// Each key names both the entry in form.texts and the member of the saved record, so a changed key
// must also change in adjustmentFieldShown and adjustmentPersonRecord. The kind matters to the
// shared field check only for amounts, which must be whole yen; a date is merely required there
// and gets its real check in adjustmentPersonProblems.
const SectionFields& adjustmentPersonFields() {
    using K = SectionFieldKind;
    static const SectionFields fields = {
        {"name", {"Nome completo", "氏名"}, K::text},
        {"birth", {"Nascimento AAAA-MM-DD", "生年月日 YYYY-MM-DD"}, K::date},
        {"income", {"Rendimento líquido anual (¥; nenhum: 0)", "年間合計所得金額（円。なしは0）"}, K::amount},
        {"country", {"País de residência", "居住国"}, K::text},
        {"remittance_yen", {"Remessas individuais no ano (¥)", "本人宛の年間送金額（円）"}, K::amount},
        {"relation_label", {"Parentesco específico, por exemplo pai/mãe", "具体的な続柄（父・母等）"}, K::text},
    };
    return fields;
}

const SectionFieldMessages& adjustmentPersonMessages() {
    static const SectionFieldMessages messages = {
        {"Preencha este campo", "入力してください"},
        {"Informe ienes inteiros", "整数円を入力"},
    };
    return messages;
}

const std::vector<SectionChoice>& adjustmentRelations() {
    static const std::vector<SectionChoice> relations = {
        {"child", {"Filho/filha", "子"}},
        {"spouse", {"Cônjuge", "配偶者"}},
        {"other_relative", {"Outro familiar", "その他の親族"}},
    };
    return relations;
}

// A null person leaves the form at its defaults. The confirmed flag is not taken from the record,
// so it starts false for an edited person too.
AdjustmentPersonForm adjustmentPersonForm(const core::Json* person) {
    AdjustmentPersonForm form;
    form.texts = sectionTexts(adjustmentPersonFields(), person);
    if (person) {
        form.relation = sectionChoiceOr(adjustmentRelations(), recordText(*person, "relation"), "child");
        const core::Json* resident = core::find(*person, "resident");
        // Not read with recordFlag, which would turn a missing value into false and so make the
        // person live abroad; here a missing or non-boolean value keeps the default of true.
        if (resident && resident->is_boolean()) form.resident = resident->get<bool>();
    }
    form.specialDisability = recordFlag(person, "special_disability");
    form.alreadyPresented = recordFlag(person, "already_employer_presented");
    form.paperPresentation = recordFlag(person, "paper_presentation_confirmed");
    return form;
}

bool adjustmentFieldShown(const AdjustmentPersonForm& form, std::string_view key) {
    if (key == "country" || key == "remittance_yen") return !form.resident;
    if (key == "relation_label") return form.relation == "other_relative";
    return true;
}

bool adjustmentAbroadShown(const AdjustmentPersonForm& form) { return !form.resident; }

bool adjustmentPaperShown(const AdjustmentPersonForm& form) { return !form.resident && !form.alreadyPresented; }

SectionProblems adjustmentPersonProblems(const AdjustmentPersonForm& form) {
    SectionProblems problems = sectionFieldProblems(
        adjustmentPersonFields(), form.texts,
        [&form](std::string_view key) { return adjustmentFieldShown(form, key); }, adjustmentPersonMessages());
    // A blank birth already has its message, which must not be replaced. The computed age is
    // discarded: the call is made for the core::FormatException it throws on a date it refuses.
    if (!problems.count("birth")) {
        try {
            etax::fiscalAge2026(trimmedText(form.texts, "birth"));
        } catch (const core::FormatException&) {
            problems["birth"] = tr("Data inválida");
        }
    }
    return problems;
}

// Expects a form without problems, since amountText throws on anything but whole yen. Starting
// from the edited record keeps the keys this dialog does not write.
core::Json adjustmentPersonRecord(const AdjustmentPersonForm& form, const core::Json* edited, const std::string& id) {
    core::Json record = edited && edited->is_object() ? *edited : core::Json::object();
    // Without this, a person changed from abroad to resident would keep the old country and
    // remittance, and one changed from other_relative to child would keep the old relation label.
    for (const char* key : {"relation_label", "country", "remittance_yen", "foreign_reviewed", "relationship_document",
                            "remittance_document", "translations_confirmed", "already_employer_presented",
                            "paper_presentation_confirmed"}) {
        record.erase(key);
    }
    record["id"] = id;
    record["name"] = trimmedText(form.texts, "name");
    record["birth"] = trimmedText(form.texts, "birth");
    record["income"] = amountText(form.texts, "income");
    record["relation"] = form.relation;
    if (adjustmentFieldShown(form, "relation_label")) record["relation_label"] = trimmedText(form.texts, "relation_label");
    // The form has no separate question for the marriage or the certificate: the first follows
    // from the relation, the second from the disability box.
    record["legal_marriage"] = form.relation == "spouse";
    record["special_disability"] = form.specialDisability;
    record["disability_certificate_confirmed"] = form.specialDisability;
    // Fixed answers, not read from the form. saveAdjustmentPerson gets this far only when
    // form.confirmed is set.
    record["same_household"] = true;
    record["family_worker"] = false;
    record["resident"] = form.resident;
    if (!form.resident) {
        record["country"] = trimmedText(form.texts, "country");
        record["remittance_yen"] = amountText(form.texts, "remittance_yen");
        for (const char* key : {"foreign_reviewed", "relationship_document", "remittance_document",
                                "translations_confirmed"}) {
            record[key] = true;
        }
        record["already_employer_presented"] = form.alreadyPresented;
        // A tick can remain in the form after its box was hidden. With alreadyPresented set, the
        // result is false whatever paperPresentation holds.
        record["paper_presentation_confirmed"] = adjustmentPaperShown(form) && form.paperPresentation;
    }
    return record;
}

namespace {

core::Json sectionOf(const core::Json& persons) {
    return core::Json{{"conditions_confirmed", true}, {"persons", persons}};
}

} // namespace

// Has three outcomes: problems filled in, both members empty when only the confirmation is
// missing, or a record. A calculator refusal leaves as an exception, so the caller gets no result
// at all.
AdjustmentPersonSave saveAdjustmentPerson(const AdjustmentPersonForm& form, const core::Json* edited,
                                          RecordIdClock& ids) {
    AdjustmentPersonSave save;
    save.problems = adjustmentPersonProblems(form);
    // The save button waits for the box; an unticked form builds nothing.
    if (!save.problems.empty() || !form.confirmed) return save;
    // The id of an edited person has to survive, because documents point to it through source_id.
    // A new id is drawn only after the field checks, and also for an edited record that has none.
    std::string id = edited ? recordText(*edited, "id") : std::string();
    if (id.empty()) id = ids.next("ADJ");
    core::Json record = adjustmentPersonRecord(form, edited, id);
    etax::salaryAdjustmentPersons2026(sectionOf(core::Json::array({record})));
    save.record = std::move(record);
    return save;
}

// The given copy stays unchanged, and a refusal leaves before any result exists. An empty list is
// checked and stored as well, as a section with an empty persons array.
core::Json saveSalaryAdjustment(const core::Json& copy, const std::vector<core::Json>& persons) {
    const core::Json section = sectionOf(core::Json(persons));
    // The whole list, not only each person: two spouses each pass alone.
    etax::salaryAdjustmentPersons2026(section);
    core::Json result = copy;
    result["salary_adjustment"] = section;
    return result;
}

namespace {


// Collects one key for each family member already entered in the input, built from name and birth
// as JSON text. A JSON string escapes its line breaks, so the bare newline between the parts
// cannot be mistaken for part of a name.
std::set<std::string> registeredKeys(const core::Json& input) {
    std::set<std::string> keys;
    auto note = [&keys](const core::Json& person) {
        if (person.is_object()) keys.insert(core::valueAt(person, "name").dump() + "\n" + core::valueAt(person, "birth").dump());
    };
    const core::Json& details = core::valueAt(input, "details");
    const core::Json& extra = core::valueAt(input, "extra");
    for (const core::Json* list : {&core::valueAt(details, "dependents"), &core::valueAt(extra, "special_relatives"),
                                   &core::valueAt(extra, "under16")}) {
        if (list->is_array()) {
            for (const core::Json& person : *list) note(person);
        }
    }
    note(core::valueAt(details, "spouse"));
    note(core::valueAt(extra, "special_spouse"));
    return keys;
}

// Must build the key exactly as registeredKeys does. The match is literal: a second space within
// the name or another spelling makes a different person.
bool registered(const std::set<std::string>& keys, const core::Json& person) {
    return keys.count(core::valueAt(person, "name").dump() + "\n" + core::valueAt(person, "birth").dump()) > 0;
}

std::vector<core::Json> adjustmentPersons(const core::Json& extensions) {
    return sectionRecords(core::valueAt(extensions, "salary_adjustment"), "persons");
}

} // namespace

// Changes input in place and judges registration by the family lists it holds at the time of the
// call, for both the previous and the next persons. Persons found in those lists are passed over:
// their documents are neither dropped nor added here.
void attachSalaryAdjustmentDocuments(core::Json& input, const core::Json& previousExtensions,
                                     const core::Json& nextExtensions) {
    if (!input.is_object()) return;
    const std::set<std::string> keys = registeredKeys(input);
    core::Json& profile = input["profile"];
    if (!profile.is_object()) profile = core::Json::object();
    const core::Json& stored = core::valueAt(profile, "documents");
    core::Json documents = stored.is_array() ? stored : core::Json::array();

    // Old documents are removed by person id and then built anew, so repeating the call with the
    // same section on both sides does not pile up duplicates. A person who has since become
    // resident loses the document and gets no new one.
    std::set<std::string> replaced;
    for (const core::Json& person : adjustmentPersons(previousExtensions)) {
        if (!registered(keys, person)) replaced.insert(core::valueAt(person, "id").dump());
    }
    core::Json kept = core::Json::array();
    for (const core::Json& document : documents) {
        if (!replaced.count(core::valueAt(document, "source_id").dump())) kept.push_back(document);
    }
    const core::Json& taxpayer = core::valueAt(core::valueAt(input, "identity"), "name");
    for (const core::Json& person : adjustmentPersons(nextExtensions)) {
        // Only a stored false counts as living abroad.
        if (core::valueAt(person, "resident") != false || registered(keys, person)) continue;
        const bool presented = recordFlag(&person, "already_employer_presented");
        core::Json document = core::Json::object();
        document["source_id"] = core::valueAt(person, "id");
        document["year"] = 2026;
        document["amount"] = core::valueAt(person, "income");
        document["taxpayer"] = taxpayer;
        // For a person whose papers the employer already has, the mode is not_required,
        // employer_presented is true and presentation_confirmed is false, because
        // adjustmentPersonRecord stored the paper flag as false. Otherwise the mode is
        // paper_separate and the paper flag carries the user's tick.
        document["mode"] = presented ? "not_required" : "paper_separate";
        document["reviewed"] = true;
        document["retained_five_years"] = true;
        document["presentation_confirmed"] = recordFlag(&person, "paper_presentation_confirmed");
        document["employer_presented"] = presented;
        kept.push_back(std::move(document));
    }
    profile["documents"] = std::move(kept);
}

} // namespace app
