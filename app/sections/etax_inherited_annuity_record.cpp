/*
 * Edits one inherited annuity and its list of payments. A form takes over the stored record, and
 * the choices made in it (settlement, law, calculation and annuity kind) decide through one rule
 * which fields are shown. The same rule governs which fields are checked and saved, so the three
 * stay in agreement. Saving clears the field values from a copy, writes back the shown ones with
 * the fixed flags and passes the result to the calculator. Payments are built by their own small
 * save and reach the record through the form's payment list.
 */
#include "app/sections/etax_inherited_annuity_record.h"

#include <algorithm>

#include "app/i18n/app_language.h"
#include "app/shell/record_ids.h"
#include "etax_lab/inherited_annuity_2026.h"

namespace app {

namespace {

using K = SectionFieldKind;

// Only a real boolean true counts; a missing key, a number or the text "true" gives false.
bool trueAt(const core::Json& record, const char* key) {
    const auto found = record.find(key);
    return found != record.end() && found->is_boolean() && found->get<bool>();
}

std::optional<std::int64_t> dueYear(const core::Json& payment) {
    const auto found = payment.find("due_year");
    if (found == payment.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<std::int64_t>();
}

// A payment without an integer due year counts as due in 2026. Any other year makes it an arrear:
// 2025 does, 2026 does not.
bool isArrear(const core::Json& payment) {
    const auto year = dueYear(payment);
    return year && *year != 2026;
}

// An empty or unknown stored value leaves what the caller had, so the form's own default stays in
// place.
void pickChoice(const core::Json& record, const char* key, const std::vector<SectionChoice>& choices,
                std::string& value) {
    const std::string stored = recordText(record, key);
    for (const SectionChoice& choice : choices) {
        if (choice.value == stored) value = stored;
    }
}

} // namespace

const SectionFields& annuityFields() {
    // A key that annuityFieldShown does not cover by name or prefix is neither shown nor saved, so
    // a new field here also needs a rule there. Month counts use the amount kind to get the same
    // whole-number check as yen.
    static const SectionFields fields = [] {
        SectionFields all = {
            {"payer", {"Seguradora/pagador", "保険会社・支払者"}, K::text},
            {"address", {"Endereço do pagador", "支払者所在地"}, K::text},
            {"contract_reference", {"Identificação do contrato", "契約の識別番号"}, K::text},
            {"gross", {"Total recebido em 2026 (¥)", "2026年の受取総額（円）"}, K::amount},
            {"tax", {"Imposto nacional retido (¥; nenhum: 0)", "源泉徴収税額（円。なしは0）"}, K::amount},
            {"social", {"Seguro social descontado (¥; nenhum: 0)", "天引き社会保険料（円。なしは0）"}, K::amount},
            {"start_date", {"Primeiro recebimento do direito herdado AAAA-MM-DD", "相続した年金の受給開始日 YYYY-MM-DD"}, K::date},
            {"contract_total", {"Total dos pagamentos previsto no comprovante (¥)", "証明書の年金支払総額・見込額（円）"}, K::amount},
            {"contract_premiums_total", {"Prêmios correspondentes ao contrato, líquidos de restituições (¥)", "対応する保険料総額・事前の割戻金控除後（円）"}, K::amount},
            {"premium_payment_total", {"Total contratual original, inclusive pagamentos ao falecido (¥)", "被相続人等の受取分を含む当初の年金支払総額（円）"}, K::amount},
            {"inheritance_valuation", {"Valor sucessório do direito (¥)", "相続税評価額（円）"}, K::amount},
            {"annual_contract_amount", {"Pensão anual contratual (¥)", "契約年額（円）"}, K::amount},
            {"term_months", {"Prazo restante do contrato em meses", "残存支払期間（月数）"}, K::amount},
            {"guarantee_months", {"Prazo garantido restante em meses", "保証残存期間（月数）"}, K::amount},
            {"birth_at_contract", {"Nascimento do titular na data inicial AAAA-MM-DD", "受給開始時の対象者の生年月日 YYYY-MM-DD"}, K::date},
            {"policy_bonus", {"Bonificações após o início (¥; nenhuma: 0)", "開始後の剰余金等（円。なしは0）"}, K::amount},
            {"certified_taxable_payment", {"Parcela tributável certificada, sem bonificações (¥)", "証明書の課税部分・剰余金等を除く（円）"}, K::amount},
            {"certified_attributable_premiums", {"Prêmios dedutíveis certificados (¥)", "証明書の対応必要経費（円）"}, K::amount},
            {"settlement_date", {"Data do pagamento único AAAA-MM-DD", "全額一時金の受取日 YYYY-MM-DD"}, K::date},
        };
        // The index relies on the payer standing first in the list.
        all[0].suggestions = "issuer";
        return all;
    }();
    return fields;
}

const SectionFieldMessages& annuityMessages() {
    static const SectionFieldMessages messages = {
        {"Preencha este campo", "入力してください"},
        {"Informe ienes ou meses inteiros", "整数円・整数月を入力"},
    };
    return messages;
}

const SectionFields& annuityPaymentFields() {
    static const SectionFields fields = {
        {"date", {"Data AAAA-MM-DD", "支払日 YYYY-MM-DD"}, K::date},
        {"months", {"Meses a que se refere este pagamento", "この支払に対応する月数"}, K::amount},
        {"amount", {"Valor recebido, sem bonificação (¥)", "剰余金等を除く受取額（円）"}, K::amount},
        {"due_year", {"Ano do vencimento, só se for parcela atrasada de outro ano (vazio: 2026)", "支払期日の年（過年度分のみ入力。空欄は2026年）"}, K::amount},
    };
    return fields;
}

// The "guaranteed_" prefix is tested as such: a new kind with it gets the guarantee months by
// itself, but the remaining term only when added by name in annuityFieldShown.
const std::vector<SectionChoice>& annuityKinds() {
    static const std::vector<SectionChoice> kinds = {
        {"fixed", {"Prazo determinado", "確定年金"}},
        {"life", {"Vitalícia", "終身年金"}},
        {"temporary", {"Temporária enquanto viver", "有期年金"}},
        {"guaranteed_life", {"Vitalícia com período garantido", "保証期間付終身年金"}},
        {"guaranteed_temporary", {"Temporária com período garantido", "保証期間付有期年金"}},
    };
    return kinds;
}

const std::vector<SectionChoice>& annuityLaws() {
    static const std::vector<SectionChoice> laws = {
        {"old", {"Regime antigo", "旧相続税法対象年金"}},
        {"new", {"Regime novo", "新相続税法対象年金"}},
    };
    return laws;
}

const std::vector<SectionChoice>& annuityCalculations() {
    static const std::vector<SectionChoice> calculations = {
        {"contract", {"Calcular pelos termos do contrato", "契約条件から自動計算"}},
        {"insurer_certificate", {"Discriminação tributável/isenta da seguradora", "保険会社の課税・非課税内訳"}},
    };
    return calculations;
}

const std::vector<SectionChoice>& annuitySexes() {
    static const std::vector<SectionChoice> sexes = {{"male", {"Masculino", "男"}}, {"female", {"Feminino", "女"}}};
    return sexes;
}

// The form works on its own copy, which also carries stored keys that have no field, so
// saveAnnuity can pass them on. The confirmation is not read from the record.
AnnuityForm annuityForm(const core::Json* record) {
    AnnuityForm form;
    form.record = sectionWorkingCopy(record ? *record : core::Json::object());
    form.texts = sectionTexts(annuityFields(), &form.record);
    pickChoice(form.record, "annuity_kind", annuityKinds(), form.annuityKind);
    pickChoice(form.record, "inheritance_law", annuityLaws(), form.law);
    pickChoice(form.record, "inherited_calculation", annuityCalculations(), form.calculation);
    pickChoice(form.record, "sex_at_contract", annuitySexes(), form.sex);
    form.settlement = trueAt(form.record, "settlement_before_start");
    form.arrears = trueAt(form.record, "prior_year_arrears_confirmed");
    form.payments = sectionRecords(form.record, "payments");
    return form;
}

bool annuityFieldShown(const AnnuityForm& form, std::string_view key) {
    static constexpr std::string_view always[] = {"payer", "address", "contract_reference", "gross",
                                                  "tax",   "social",  "start_date"};
    if (std::find(std::begin(always), std::end(always), key) != std::end(always)) return true;
    // A single settlement leaves only its date beyond the common fields, whatever the other
    // choices say, so this test has to come before those that follow.
    if (form.settlement) return key == "settlement_date";
    if (key == "contract_total" || key == "contract_premiums_total" || key == "premium_payment_total" ||
        key == "policy_bonus") {
        return true;
    }
    if (key == "inheritance_valuation") return form.law == "new";
    if (key.substr(0, 10) == "certified_") return form.calculation == "insurer_certificate";
    // From here on come the terms that only the contract calculation uses.
    if (form.calculation != "contract") return false;
    const std::string& kind = form.annuityKind;
    // Of the four contract terms, "fixed" asks for the remaining term alone, "life" for the annual
    // amount and birth date, and "guaranteed_temporary" for all four.
    if (key == "term_months") return kind == "fixed" || kind == "temporary" || kind == "guaranteed_temporary";
    if (key == "guarantee_months") return kind.rfind("guaranteed_", 0) == 0;
    if (key == "annual_contract_amount" || key == "birth_at_contract") return kind != "fixed";
    return false;
}

bool annuityChoicesShown(const AnnuityForm& form) { return !form.settlement; }

// The conditions match those of the birth date field, so the two appear together.
bool annuitySexShown(const AnnuityForm& form) {
    return !form.settlement && form.annuityKind != "fixed" && form.calculation == "contract";
}

bool annuityPaymentsShown(const AnnuityForm& form) { return !form.settlement && form.calculation == "contract"; }

bool annuityArrearsShown(const AnnuityForm& form) {
    return std::any_of(form.payments.begin(), form.payments.end(), isArrear);
}

RecordSave saveAnnuity(const AnnuityForm& form, RecordIdClock& ids) {
    RecordSave save;
    const auto shown = [&form](std::string_view key) { return annuityFieldShown(form, key); };
    save.problems = sectionFieldProblems(annuityFields(), form.texts, shown, annuityMessages());
    // An unticked confirmation builds nothing; the dialog says so.
    if (!save.problems.empty() || !form.confirmed) return save;
    core::Json record = form.record;
    // All field keys go first, so a value hidden by a changed choice does not linger: after a
    // switch from the "new" law to "old", the inheritance valuation is gone from the record.
    for (const SectionField& field : annuityFields()) record.erase(std::string(field.key));
    // Payments entered earlier are left out when the present choices hide them; the form itself
    // still holds them.
    const std::vector<core::Json> payments =
        annuityPaymentsShown(form) ? form.payments : std::vector<core::Json>{};
    const std::string keptId = recordText(form.record, "id");
    record["id"] = keptId.empty() ? ids.next("ANN") : keptId;
    record["kind"] = "inherited";
    record["year"] = 2026;
    record["annuity_kind"] = form.annuityKind;
    record["inheritance_law"] = form.law;
    record["inherited_calculation"] = form.calculation;
    record["sex_at_contract"] = form.sex;
    record["settlement_before_start"] = form.settlement;
    record["payments"] = core::Json(payments);
    // The form's one confirmation stands for all these flags; without it the method has already
    // returned.
    for (const char* flag : {"certificate_confirmed", "inherited_right_confirmed", "social_excluded_from_other_claims",
                             "premium_allocation_confirmed", "contract_terms_confirmed", "insurer_tax_split_confirmed"}) {
        record[flag] = true;
    }
    record["included_elsewhere"] = false;
    record["full_settlement_confirmed"] = form.settlement;
    // The tick counts only with an arrear among the payments being saved. With the tick and one
    // payment due in 2025 this is true, but it is false once the payments are hidden, because the
    // list is then empty.
    record["prior_year_arrears_confirmed"] = form.arrears && std::any_of(payments.begin(), payments.end(), isArrear);
    for (const SectionField& field : annuityFields()) {
        if (!shown(field.key)) continue;
        const std::string key(field.key);
        if (field.kind == K::amount) record[key] = amountText(form.texts, key);
        else record[key] = trimmedText(form.texts, key);
    }
    // The calculator sees the record in its final state. Its result is not used, and an exception
    // from it reaches the caller, so no record is handed out.
    etax::inheritedAnnuity2026(record);
    save.record = std::move(record);
    return save;
}

RecordSave saveAnnuityPayment(const SectionTexts& texts) {
    RecordSave save;
    const PickedText message{"Preencha corretamente", "入力を確認してください"};
    for (const SectionField& field : annuityPaymentFields()) {
        const std::string text = trimmedText(texts, field.key);
        if (text.empty()) {
            // The due year is the one field that may stay blank.
            if (field.key != "due_year") save.problems[std::string(field.key)] = message.text();
        } else if (field.kind == K::amount && !sectionWholeYen(text)) {
            save.problems[std::string(field.key)] = message.text();
        }
    }
    if (!save.problems.empty()) return save;
    core::Json payment = {{"date", trimmedText(texts, "date")},
                          {"months", amountText(texts, "months")},
                          {"amount", amountText(texts, "amount")}};
    // The key is left out when blank, which isArrear reads as due in 2026.
    if (!trimmedText(texts, "due_year").empty()) payment["due_year"] = amountText(texts, "due_year");
    save.record = std::move(payment);
    return save;
}

std::string annuityPaymentLine(const core::Json& payment) {
    return recordText(payment, "date") + " · ¥" + recordText(payment, "amount");
}

std::string annuityPaymentDetail(const core::Json& payment) {
    // Twelve months due in 2025 read "12 meses · venceu em 2025: fora de 2026" in Portuguese;
    // without a due year only the months are shown.
    std::string line = recordText(payment, "months") + " " + tr("meses");
    if (isArrear(payment)) {
        // isArrear is true only when dueYear has a value, so there is one to read here.
        const std::string year = std::to_string(*dueYear(payment));
        line += " · " + tr("venceu em {0}: fora de 2026", {year});
    }
    return line;
}

} // namespace app
