/*
 * Turns a stored casualty record into an editable form and a form back into a record. The
 * functions that say which controls are shown are asked by both the checks and the record builder,
 * so a hidden control is neither reported nor stored as typed. saveCasualty ties the steps
 * together in a fixed order: field problems, confirmation, id, then the calculator, and a record
 * comes back only after the last of them.
 */
#include "app/sections/etax_casualty_record.h"

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/shell/record_ids.h"
#include "core/text.h"
#include "etax_lab/personal_casualty_2026.h"

namespace app {

// Each key names both the form text and the value in the record. casualtyProblems and
// casualtyRecord spell the keys out again, so a renamed key must change there too.
const SectionFields& casualtyFields() {
    using K = SectionFieldKind;
    static const SectionFields fields = {
        {"date", {"Data AAAA-MM-DD", "損害年月日 YYYY-MM-DD"}, K::date},
        {"asset_description", {"Bem atingido (até 24 caracteres)", "損害を受けた資産（24文字以内）"}, K::text},
        {"value_before", {"Valor imediatamente antes (¥)", "損害直前の時価（円）"}, K::amount},
        {"recoverable_value", {"Valor recuperável após o sinistro (¥)", "損害後の残存価額（円）"}, K::amount},
        {"related_expenses", {"Despesas relacionadas (¥)", "関連支出（円）"}, K::amount},
        {"insurance", {"Indenizações e compensações (¥)", "保険金等の補填額（円）"}, K::amount},
        {"owner_income", {"Rendimento anual do familiar proprietário (¥)", "所有親族の合計所得金額（円）"}, K::amount},
    };
    return fields;
}

const SectionFieldMessages& casualtyMessages() {
    static const SectionFieldMessages messages = {
        {"Preencha; se nenhum, informe 0", "入力してください。金額なしは0"},
        {"Informe ienes inteiros", "円の整数で入力してください"},
    };
    return messages;
}

const std::vector<SectionChoice>& casualtyCauses() {
    static const std::vector<SectionChoice> causes = {
        {"disaster", {"Desastre", "災害"}},
        {"theft", {"Furto", "盗難"}},
        {"embezzlement", {"Apropriação indébita", "横領"}},
    };
    return causes;
}

const std::vector<SectionChoice>& casualtyOwners() {
    static const std::vector<SectionChoice> owners = {
        {"self", {"Eu", "本人"}},
        {"relative", {"Familiar da mesma economia doméstica", "生計を一にする親族"}},
    };
    return owners;
}

namespace {

bool isChoice(const std::vector<SectionChoice>& choices, const std::string& value) {
    for (const SectionChoice& choice : choices) {
        if (choice.value == value) return true;
    }
    return false;
}

// No record, a missing key or a value that is not a boolean, such as the text "true", reads as
// false, so the option opens unticked instead of throwing.
bool flagOf(const core::Json* record, const char* key) {
    if (!record || !record->is_object()) return false;
    const auto found = record->find(key);
    return found != record->end() && found->is_boolean() && found->get<bool>();
}

} // namespace

CasualtyForm casualtyForm(const core::Json* record) {
    CasualtyForm form;
    form.texts = sectionTexts(casualtyFields(), record);
    if (record) {
        const std::string cause = recordText(*record, "cause");
        // A stored value that is not among the choices is ignored and the form's default stays: an
        // unknown cause opens as "disaster", an unknown owner as "self".
        if (isChoice(casualtyCauses(), cause)) form.cause = cause;
        const std::string owner = recordText(*record, "owner");
        if (isChoice(casualtyOwners(), owner)) form.owner = owner;
        form.designationReference = recordText(*record, "designation_reference");
    }
    form.removalExpenses = flagOf(record, "disaster_removal_expenses");
    form.fiveYear = flagOf(record, "five_year");
    return form;
}

bool casualtyFieldShown(const CasualtyForm& form, std::string_view key) {
    return key != "owner_income" || form.owner == "relative";
}

bool casualtyDisasterOptionsShown(const CasualtyForm& form) { return form.cause == "disaster"; }

// Needs the cause as well as the tick: a five-year tick left over after the cause changes to theft
// no longer counts.
bool casualtyDesignationShown(const CasualtyForm& form) {
    return casualtyDisasterOptionsShown(form) && form.fiveYear;
}

// The shared field checks run first and skip hidden fields. Each rule after them looks at a field
// only if it has no problem yet, so the first message, such as a missing value, is not
// overwritten.
SectionProblems casualtyProblems(const CasualtyForm& form) {
    SectionProblems problems = sectionFieldProblems(
        casualtyFields(), form.texts, [&form](std::string_view key) { return casualtyFieldShown(form, key); },
        casualtyMessages());
    // What the calculator would refuse in one field is said under that field,
    // before the save, instead of one sentence for the whole record.
    if (!problems.contains("date")) {
        if (!sectionDayOfYear(trimmedText(form.texts, "date"), kCasualtyYear)) {
            problems["date"] = tr("Informe uma data de 2026");
        }
    }
    // Counts UTF-16 units, not bytes: "資産" is 2 here though it takes 6 bytes in UTF-8, while a
    // character outside the basic plane counts as 2.
    if (!problems.contains("asset_description") &&
        core::utf16Length(trimmedText(form.texts, "asset_description")) > kCasualtyDescriptionLimit) {
        problems["asset_description"] =
            PickedText{"Use no máximo 24 caracteres", "24文字以内で入力してください"}.text();
    }
    const auto amount = [&](std::string_view key) { return sectionWholeYen(trimmedText(form.texts, key)); };
    if (!problems.contains("recoverable_value")) {
        const auto before = amount("value_before"), recoverable = amount("recoverable_value");
        // Equal values pass: 500000 before and 500000 after is accepted, 500001 after is reported.
        // If either amount cannot be read the comparison is skipped.
        if (before && recoverable && *recoverable > *before) {
            problems["recoverable_value"] = PickedText{"O valor recuperável não pode passar do valor antes do sinistro",
                                                       "損害後の残存価額が損害直前の時価を超えています"}
                                                .text();
        }
    }
    // The shown check matters because the text may still hold an amount typed before the owner
    // went back to "self". Exactly 620000 passes, 620001 does not.
    if (casualtyFieldShown(form, "owner_income") && !problems.contains("owner_income")) {
        if (const auto income = amount("owner_income"); income && *income > kCasualtyRelativeIncomeLimit) {
            problems["owner_income"] = PickedText{"A renda do familiar proprietário deve ser de até ¥620.000",
                                                  "所有親族の合計所得金額は62万円以下にしてください"}
                                           .text();
        }
    }
    return problems;
}

// Does no checking of its own; it expects a form that casualtyProblems has passed and the user has
// confirmed.
core::Json casualtyRecord(const CasualtyForm& form, const std::string& id) {
    const bool disaster = casualtyDisasterOptionsShown(form);
    const bool fiveYear = casualtyDesignationShown(form);
    core::Json record = core::Json::object();
    record["id"] = id;
    record["date"] = trimmedText(form.texts, "date");
    record["asset_description"] = trimmedText(form.texts, "asset_description");
    record["cause"] = form.cause;
    record["owner"] = form.owner;
    // These statements do not come from form fields. They stand for what the user confirms, which
    // is why saveCasualty asks for the confirmation before it builds the record.
    record["asset_kind"] = "ordinary_personal";
    record["same_household"] = true;
    record["not_business_or_stock"] = true;
    record["ordinary_living_asset"] = true;
    record["documents_confirmed"] = true;
    record["disaster_removal_expenses"] = disaster && form.removalExpenses;
    // Outside the five-year case these keys are left out altogether, not stored as false or empty.
    if (fiveYear) {
        record["five_year"] = true;
        record["specified_disaster_confirmed"] = true;
        record["designation_reference"] = core::trim(form.designationReference);
    }
    for (const char* key : {"value_before", "recoverable_value", "related_expenses", "insurance"}) {
        record[key] = amountText(form.texts, key);
    }
    record["owner_income"] = casualtyFieldShown(form, "owner_income") ? amountText(form.texts, "owner_income") : 0;
    return record;
}

CasualtySave saveCasualty(const CasualtyForm& form, const core::Json* edited, RecordIdClock& ids) {
    CasualtySave save;
    save.problems = casualtyProblems(form);
    if (!save.problems.empty()) return save;
    if (!form.confirmed) {
        throw Refusal("Confirme os comprovantes e a utilização do bem.");
    }
    // An edited record keeps its id; a new one, or one stored without an id, draws the next. This
    // comes after the two checks above, so a form they stop uses up no id.
    std::string id = edited ? recordText(*edited, "id") : std::string();
    if (id.empty()) id = ids.next("CAS-");
    core::Json record = casualtyRecord(form, id);
    // Run on a list of just this record for its refusal alone; the result is dropped, and a throw
    // here means no record is returned.
    etax::personalCasualty2026(core::Json::array({record}), 0);
    save.record = std::move(record);
    return save;
}

} // namespace app
