/*
 * Edits two kinds of declaration records, pensions and self-medication purchases, through one set
 * of functions that branch on the section. A form is filled from a stored record, checked for
 * problems and for its confirmations, and turned back into JSON only when both pass. The list
 * around those records has its own state and its own save, which writes into a copy of the
 * declaration data and lets the section's calculator check the complete list. Field keys are also
 * the JSON keys, so renaming one changes what is stored.
 */
#include "app/sections/etax_extended_record.h"

#include "app/shell/record_ids.h"
#include "core/civil_time.h"
#include "core/text.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/extended_income_2026.h"

namespace app {

ExtendedSection extendedSectionOf(std::string_view name) {
    return name == "pensions" ? ExtendedSection::pensions : ExtendedSection::selfMedication;
}

const SectionFields& pensionFields() {
    using K = SectionFieldKind;
    static const SectionFields fields = {
        {"payer", {"Pagador da pensão", "年金支払者"}, K::text, "payer"},
        {"address", {"Endereço do pagador", "支払者の所在地"}, K::text},
        {"gross", {"Valor bruto recebido em 2026 (¥)", "2026年の支払金額（円）"}, K::amount},
        {"tax", {"Imposto nacional japonês retido (¥; nenhum: 0)", "日本の源泉徴収税額（円。なしは0）"}, K::amount},
        {"social", {"Seguro social descontado (¥; nenhum: 0)", "天引き社会保険料（円。なしは0）"}, K::amount},
        {"attributable_premiums",
         {"Prêmios correspondentes à pensão privada (¥)", "個人年金に対応する必要経費（円）"},
         K::amount},
    };
    return fields;
}

const SectionFields& receiptFields() {
    using K = SectionFieldKind;
    static const SectionFields fields = {
        {"date", {"Data AAAA-MM-DD", "購入日 YYYY-MM-DD"}, K::date},
        {"provider", {"Farmácia ou fornecedor", "薬局等の支払先"}, K::text, "provider"},
        {"product", {"Medicamento elegível", "対象医薬品名"}, K::text},
        {"paid", {"Valor pago (¥)", "支払額（円）"}, K::amount},
        {"compensated", {"Reembolso deste medicamento (¥; nenhum: 0)", "この医薬品への補填額（円。なしは0）"}, K::amount},
    };
    return fields;
}

const SectionFieldMessages& extendedMessages() {
    static const SectionFieldMessages messages = {
        {"Preencha este campo", "入力してください"},
        {"Informe ienes inteiros; nenhum: 0", "整数円を入力。なしは0"},
    };
    return messages;
}

// "private" is the kind that brings in the premiums field and its extra confirmation, so other
// functions here compare against that string.
const std::vector<SectionChoice>& pensionKinds() {
    static const std::vector<SectionChoice> kinds = {
        {"public", {"Aposentadoria/pensão pública tributável", "課税対象の公的年金"}},
        {"private", {"Pensão de seguro privado", "生命保険契約の個人年金"}},
        {"survivor", {"Pensão pública por falecimento — isenta", "非課税の遺族年金"}},
        {"disability", {"Pensão pública por incapacidade — isenta", "非課税の障害年金"}},
    };
    return kinds;
}

const std::vector<SectionChoice>& healthActions() {
    static const std::vector<SectionChoice> actions = {
        {"health_check", {"Exame pelo seguro/município", "健康診査"}},
        {"vaccination", {"Vacinação", "予防接種"}},
        {"employer_check", {"Exame periódico do trabalho", "定期健康診断"}},
        {"specific_check", {"Exame ou orientação específica", "特定健康診査"}},
        {"cancer_check", {"Exame de câncer pelo município", "がん検診"}},
    };
    return actions;
}

// The confirmation is not read from the record, so editing an old one needs the tick again.
// Without a record the kind stays at the form's default, "public".
ExtendedForm extendedForm(ExtendedSection section, const core::Json* record) {
    ExtendedForm form;
    form.section = section;
    form.texts = sectionTexts(section == ExtendedSection::pensions ? pensionFields() : receiptFields(), record);
    if (record) form.kind = sectionChoiceOr(pensionKinds(), recordText(*record, "kind"), "public");
    form.policyholderPaid = recordFlag(record, "policyholder_is_recipient");
    return form;
}

const SectionFields& extendedFields(const ExtendedForm& form) {
    return form.section == ExtendedSection::pensions ? pensionFields() : receiptFields();
}

// Only the premiums field can be hidden. No purchase field has that key, so the purchase form
// shows all of its fields.
bool extendedFieldShown(const ExtendedForm& form, std::string_view key) {
    return key != "attributable_premiums" || form.kind == "private";
}

bool extendedSaveAllowed(const ExtendedForm& form) {
    const bool privatePension = form.section == ExtendedSection::pensions && form.kind == "private";
    return form.confirmed && (!privatePension || form.policyholderPaid);
}

SectionProblems extendedProblems(const ExtendedForm& form) {
    SectionProblems problems = sectionFieldProblems(
        extendedFields(form), form.texts, [&form](std::string_view key) { return extendedFieldShown(form, key); },
        extendedMessages());
    // The date is tested further only when it has no message yet, so an earlier message is not
    // overwritten. A purchase dated 2025-12-31 gets the message about 2026. Pensions have no date
    // field.
    if (form.section == ExtendedSection::selfMedication && !problems.count("date")) {
        if (!sectionDayOfYear(trimmedText(form.texts, "date"), 2026)) {
            problems["date"] = tr("Informe uma data de 2026");
        }
    }
    return problems;
}

core::Json extendedRecord(const ExtendedForm& form, const core::Json* edited, const std::string& id) {
    core::Json record = edited && edited->is_object() ? *edited : core::Json::object();
    record["id"] = id;
    record["year"] = 2026;
    // The premiums are dropped first and written back by the loop only when shown. A pension
    // changed from "private" to "public" would otherwise keep its old premiums.
    record.erase("attributable_premiums");
    for (const SectionField& field : extendedFields(form)) {
        if (!extendedFieldShown(form, field.key)) continue;
        const std::string key(field.key);
        if (field.kind == SectionFieldKind::amount) {
            record[key] = amountText(form.texts, key);
        } else {
            record[key] = trimmedText(form.texts, key);
        }
    }
    if (form.section == ExtendedSection::pensions) {
        record["kind"] = form.kind;
        // These fixed flags are not read from the form: the one confirmation that
        // extendedSaveAllowed demands stands for them. Only the policyholder flag follows the
        // form, and it is stored for all pension kinds.
        record["certificate_confirmed"] = true;
        record["included_elsewhere"] = false;
        record["social_excluded_from_other_claims"] = true;
        record["exemption_confirmed"] = true;
        record["premiums_confirmed"] = true;
        record["policyholder_is_recipient"] = form.policyholderPaid;
    } else {
        record["eligible_otc"] = true;
        record["actually_paid"] = true;
        record["same_household"] = true;
        record["in_business_expenses"] = false;
    }
    return record;
}

ExtendedSave saveExtendedRecord(const ExtendedForm& form, const core::Json* edited, RecordIdClock& ids) {
    ExtendedSave save;
    save.problems = extendedProblems(form);
    // An empty problem list without a record tells the caller that a confirmation is missing, not
    // a field.
    if (!save.problems.empty() || !extendedSaveAllowed(form)) return save;
    std::string id = edited ? recordText(*edited, "id") : std::string();
    // An edited record keeps its id; a new one is drawn only after the checks above have passed,
    // so a refused save uses up none.
    if (id.empty()) id = ids.next("EXT");
    save.record = extendedRecord(form, edited, id);
    return save;
}

ExtendedList extendedList(ExtendedSection section, const core::Json& copy) {
    ExtendedList list;
    list.section = section;
    const core::Json& stored = core::valueAt(copy, "self_medication");
    // Both values are read for either section, but saveExtended uses them only for
    // self-medication.
    list.healthAction = sectionChoiceOr(healthActions(), recordText(stored, "health_action_kind"), "employer_check");
    list.issuer = recordText(stored, "health_action_issuer");
    return list;
}

std::vector<core::Json> extendedRecords(ExtendedSection section, const core::Json& copy) {
    // Pensions lie directly in the declaration data, while receipts lie inside the
    // "self_medication" map.
    if (section == ExtendedSection::pensions) return sectionRecords(copy, "pensions");
    return sectionRecords(core::valueAt(copy, "self_medication"), "receipts");
}

std::optional<std::string> issuerProblem(const ExtendedList& list) {
    if (list.section != ExtendedSection::selfMedication || !core::trim(list.issuer).empty()) return std::nullopt;
    return tr("Preencha este campo");
}

core::Json saveExtended(const ExtendedList& list, const core::Json& copy, const std::vector<core::Json>& records,
                        const std::string& birth) {
    // The confirmation is required before anything is built, and the caller's data stays as it is:
    // all writes go to a copy.
    etax::fiscalRequire(list.confirmed, "Confira os comprovantes antes de concluir.");
    core::Json result = copy;
    if (list.section == ExtendedSection::pensions) {
        const core::Json pensions(records);
        // With no pensions the birth date is not read at all, so an empty list does not depend on
        // it.
        const int age = records.empty() ? 0 : etax::fiscalAge2026(birth);
        // Called for its checks; the result is not used. A refusal leaves by exception before the
        // list is stored in the copy.
        etax::assessPensions2026(pensions, age, 0);
        result["pensions"] = pensions;
        return result;
    }
    const core::Json& stored = core::valueAt(copy, "self_medication");
    // The stored map is the base, so keys not set below survive the save.
    core::Json map = stored.is_object() ? stored : core::Json::object();
    map["health_action_kind"] = list.healthAction;
    map["health_action_issuer"] = core::trim(list.issuer);
    map["health_action_year"] = 2026;
    map["health_action_confirmed"] = true;
    map["receipts_retained_five_years"] = true;
    map["exclusive_choice_confirmed"] = true;
    map["receipts"] = core::Json(records);
    // The calculator must see the finished map, so this comes after the receipts and flags are
    // set.
    etax::selfMedication2026(map);
    result["self_medication"] = map;
    return result;
}

} // namespace app
