/*
 * Holds the rules for editing one record of the declaration, such as a salary slip, a medical
 * receipt or a family member. openFiscalRow copies a stored JSON row into a FiscalRowState of
 * texts and ticks, the check functions read that state to tell what is missing or refused, and
 * concludeFiscalRow writes it over a copy of the stored row. The field table drives loading,
 * checking and saving alike, so a key added there takes part in all three. concludeFiscalRow runs
 * none of the checks itself, so canConclude is the question to ask before it.
 */
#include "app/declaration/fiscal_row.h"

#include <algorithm>
#include <array>

#include "app/declaration/deduction_saving.h"
#include "app/declaration/etax_blank_fields.h"
#include "app/reports/preparation_inputs.h"
#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "core/text.h"
#include "core/yen.h"
#include "etax_lab/combined_stages.h"

namespace app {
namespace {

using core::Json;

// Shared by the kinds that are proved by a certificate, so their labels stay the same.
constexpr PickedText kPaid{"Total efetivamente pago no ano (¥)", "年間支払額（円）"};
constexpr PickedText kIssuer{"Emissor do comprovante", "証明書発行者"};

// The order inside each list matters: it decides which marked field gets the focus and which
// refused field is reported first. The table is built on the first call and lives until the
// program ends, so references into it stay valid.
const std::map<std::string_view, std::vector<RowField>>& fieldTable() {
    static const std::map<std::string_view, std::vector<RowField>> table = {
        {"social",
         {{"paid", kPaid}, {"issuer", kIssuer}, {"kind", {"Tipo de contribuição social", "社会保険料の種類"}}}},
        {"life",
         {{"paid", kPaid},
          {"issuer", kIssuer},
          {"kind", {"Tipo de seguro", "保険の区分"}},
          {"contract_regime", {"Regime do contrato", "契約区分"}},
          {"contract_date", {"Data do contrato antigo, se houver", "旧契約日（該当する場合）"}}}},
        {"earthquake", {{"paid", kPaid}, {"issuer", kIssuer}}},
        {"family",
         {{"name", {"Nome do familiar", "家族の氏名"}},
          {"birth", {"Nascimento (AAAA-MM-DD)", "生年月日（YYYY-MM-DD）"}},
          {"relation", {"Parentesco", "続柄"}},
          {"income", {"Rendimento anual do familiar (¥)", "家族の年間所得（円）"}},
          {"country", {"País, se no exterior", "国外の場合は国名"}},
          {"remittance_yen", {"Remessas individuais no ano (¥)", "年間の本人宛送金額（円）"}}}},
        {"medical",
         {{"patient", {"Paciente", "患者氏名"}},
          {"provider", {"Hospital/prestador", "病院等"}},
          {"paid", {"Valor pago (¥)", "支払額（円）"}},
          {"compensated", {"Reembolso recebido para este gasto (¥)", "この費用に対応する補填額（円）"}}}},
        {"salary",
         {{"payer", {"Empregador", "勤務先の名称"}},
          {"address", {"Endereço do empregador", "勤務先の所在地"}},
          {"gross", {"Salário bruto anual (¥)", "年間給与収入（円）"}},
          {"tax", {"Imposto retido (¥)", "源泉徴収税額（円）"}},
          {"social", {"Contribuições sociais no Gensen (¥)", "社会保険料等の金額（円）"}},
          {"salary_income_printed", {"Após dedução salarial, se preenchido", "給与所得控除後の金額（記載時）"}},
          {"deductions_printed", {"Total de deduções impresso, se preenchido", "所得控除の額の合計額（記載時）"}}}},
        {"counterparty",
         {{"name", {"Nome", "名称"}},
          {"address", {"Endereço", "所在地"}},
          {"amount", {"Valor anual já incluído na contabilidade (¥)", "帳簿に計上済みの年間金額（円）"}}}},
        {"rent",
         {{"payee", {"Proprietário", "貸主の氏名"}},
          {"address", {"Endereço do proprietário", "貸主の住所"}},
          {"property", {"Imóvel", "物件"}},
          {"business_percent", {"Percentual profissional", "事業割合"}},
          {"date",
           {"Adicionar pagamento na data (AAAA-MM-DD); vazio preserva os existentes",
            "支払日（YYYY-MM-DD）。追加しない場合は空欄"}},
          {"payment_amount", {"Valor do pagamento a adicionar (¥)", "追加する支払額（円）"}}}},
    };
    return table;
}

// The first text of a choice is the value kept in the row, the pair is its label. Changing a
// stored value would orphan saved rows and the comparisons below, such as the one with "old" for
// the contract regime.
const std::vector<RowChoice> kLifeKinds = {
    {"general", {"Vida — geral", "一般生命"}},
    {"care", {"Saúde/cuidados", "介護医療"}},
    {"pension", {"Previdência privada", "個人年金"}},
};
const std::vector<RowChoice> kContractRegimes = {
    {"new", {"Contrato novo", "新契約"}},
    {"old", {"Contrato antigo (antes de 2012)", "旧契約（2012年より前）"}},
};
// The stored values are the Japanese words themselves, whatever language is shown.
// concludeFiscalRow compares the relation with the spouse entry to set legal_marriage.
const std::vector<RowChoice> kRelations = {
    {"配偶者", {"Cônjuge", "配偶者"}},         {"子", {"Filho ou filha", "子"}},
    {"父", {"Pai", "父"}},                     {"母", {"Mãe", "母"}},
    {"祖父", {"Avô", "祖父"}},                 {"祖母", {"Avó", "祖母"}},
    {"孫", {"Neto ou neta", "孫"}},            {"兄", {"Irmão mais velho", "兄"}},
    {"弟", {"Irmão mais novo", "弟"}},         {"姉", {"Irmã mais velha", "姉"}},
    {"妹", {"Irmã mais nova", "妹"}},
};
const std::vector<RowChoice> kSocialKinds = {
    {"国民健康保険", {"Seguro nacional de saúde", "国民健康保険"}},
    {"国民年金", {"Pensão nacional", "国民年金"}},
    {"健康保険", {"Saúde dos empregados", "健康保険"}},
    {"厚生年金", {"Previdência dos empregados", "厚生年金"}},
    {"雇用保険", {"Seguro-desemprego", "雇用保険"}},
    {"介護保険", {"Cuidados de longa duração", "介護保険"}},
    {"後期高齢者医療保険", {"Saúde dos idosos", "後期高齢者医療保険"}},
    {"国民年金基金", {"Fundo de pensão nacional", "国民年金基金"}},
    {"船員保険", {"Seguro dos marítimos", "船員保険"}},
};
// "none" is a value of its own and not a blank: concludeFiscalRow treats every other value as a
// disability.
const std::vector<RowChoice> kDisabilities = {
    {"none", {"Sem deficiência declarada", "障害なし"}},
    {"ordinary", {"Deficiência com classificação confirmada", "一般障害者（確認済み）"}},
    {"special", {"Deficiência especial comprovada", "特別障害者（確認済み）"}},
};

// Keys are matched without their kind, so "social" here is the amount on a salary slip and not the
// row kind of that name. A key in this list is saved as a number, any other as text. The size must
// match the entries: a larger one would leave empty keys at the end.
constexpr std::array<std::string_view, 12> kFiscalRowAmountKeys = {
    "paid", "income", "remittance_yen", "compensated", "gross", "tax", "social", "salary_income_printed",
    "deductions_printed", "amount", "business_percent", "payment_amount"};

// Gives the text to show for a stored value: a string comes back without quotes, a number as its
// digits (120000 gives "120000"), and a missing key, a null or a row that is no object gives an
// empty text. Identifiers are read through it too, so a numeric and a textual id with the same
// digits compare equal.
std::string valueText(const Json& row, std::string_view key) {
    const Json* value = row.is_object() ? core::find(row, key) : nullptr;
    if (!value || value->is_null()) return {};
    if (value->is_string()) return value->get<std::string>();
    return value->dump();
}

// A missing row or flag reads as false; "resident" needs the opposite default and is therefore not
// read through here.
bool rowFlag(const Json* row, std::string_view key) {
    return row && row->is_object() && core::boolAt(*row, key).value_or(false);
}

// The amount fields' one reading of whole yen.
std::optional<std::int64_t> rowAmount(std::string_view text) { return typedAmount(core::trim(text)); }

// An empty result means nothing is missing; missingLine turns it into no line at all.
std::string missingToConclude(bool issuerMissing, bool notConfirmed) {
    if (issuerMissing && notConfirmed) {
        return tr("Informe o emissor do comprovante e marque a confirmação acima");
    }
    if (issuerMissing) return tr("Informe o emissor do comprovante");
    if (notConfirmed) return confirmationMissingText();
    return {};
}

// Separates marks that name a text field from marks for boxes, such as "paper" and "confirm",
// which have no text to test.
bool isFieldOf(std::string_view kind, std::string_view key) {
    const auto& fields = rowFields(kind);
    return std::any_of(fields.begin(), fields.end(), [&](const RowField& f) { return f.key == key; });
}

} // namespace

// An unknown kind gives a shared empty list, so callers can loop over the result without a test.
// It is static because a reference to it is returned.
const std::vector<RowField>& rowFields(std::string_view kind) {
    static const std::vector<RowField> none;
    const auto& table = fieldTable();
    const auto found = table.find(kind);
    return found == table.end() ? none : found->second;
}

bool isRowAmountKey(std::string_view key) {
    return std::find(kFiscalRowAmountKeys.begin(), kFiscalRowAmountKeys.end(), key) != kFiscalRowAmountKeys.end();
}

// Null means that the field has no fixed choices.
const std::vector<RowChoice>* rowChoices(std::string_view kind, std::string_view key) {
    if (kind == "life" && key == "kind") return &kLifeKinds;
    if (kind == "life" && key == "contract_regime") return &kContractRegimes;
    if (kind == "family" && key == "relation") return &kRelations;
    if (kind == "social" && key == "kind") return &kSocialKinds;
    return nullptr;
}

const std::vector<RowChoice>& disabilityChoices() { return kDisabilities; }

// Names the group of earlier entries a field draws its suggestions from. The first three tests
// look at the key alone; a counterparty depends on the group the caller passes, so "clients" gives
// "clients" for the name and "clients-address" for the address. Names and addresses of other kinds
// get no group.
std::optional<std::string> rowSuggestionGroup(std::string_view kind, std::string_view key,
                                              const std::optional<std::string>& nameGroup) {
    if (key == "patient" || key == "provider" || key == "issuer" || key == "payer") return std::string(key);
    if (key == "payee") return std::string("landlord");
    if (key == "property") return std::string("property");
    if (kind == "counterparty" && nameGroup) {
        if (key == "name") return *nameGroup;
        if (key == "address") return *nameGroup + "-address";
    }
    return std::nullopt;
}

std::string issuerHint(std::string_view socialKind) {
    if (socialKind == "国民健康保険") return "市区町村";
    if (socialKind == "国民年金") return "日本年金機構";
    return "市区町村 / 日本年金機構";
}

// A key that was never loaded reads as blank, so the checks need not tell the two cases apart.
std::string FiscalRowState::text(std::string_view key) const {
    const auto found = texts.find(std::string(key));
    return found == texts.end() ? std::string() : found->second;
}

bool FiscalRowState::isMarked(std::string_view key) const {
    return std::find(marked.begin(), marked.end(), key) != marked.end();
}

// Builds the editing state from a stored row, or a blank one when row is null or no object. The
// marked keys are those the caller wants completed; they steer the focus here and the checks
// later.
FiscalRowState openFiscalRow(std::string_view kind, const Json* row, std::vector<std::string> marked) {
    FiscalRowState state;
    state.kind = std::string(kind);
    state.marked = std::move(marked);
    const Json& map = row && row->is_object() ? *row : core::nullJson();
    // Every field of the kind gets an entry, even when the stored row lacks it.
    for (const RowField& field : rowFields(kind)) state.texts[std::string(field.key)] = valueText(map, field.key);
    // A row flagged as disabled but without a kind opens as "ordinary". When the flag is not set,
    // the stored kind is ignored and the state keeps its default.
    if (rowFlag(row, "disabled")) {
        const std::string given = valueText(map, "disability_kind");
        state.disabilityKind = given.empty() ? "ordinary" : given;
    }
    state.cohabitingSpecial = rowFlag(row, "cohabiting_special");
    state.cohabitingAscendant = rowFlag(row, "cohabiting_ascendant");
    state.paperPresentationConfirmed = rowFlag(row, "paper_presentation_confirmed");
    state.includesPreviousEmployer = rowFlag(row, "includes_previous_employer");
    state.paidViaGensen = rowFlag(row, "paid_via_gensen");
    state.alreadyEmployerPresented = rowFlag(row, "already_employer_presented");
    // Only an explicit false makes the person a non-resident. An absent value compares unequal to
    // false, so a new row starts as resident.
    state.resident = !(row && row->is_object() && core::boolAt(*row, "resident") == false);
    // Only the ids of the included slips are kept; their amounts are taken afresh from the
    // candidates when the row is concluded.
    if (const Json* included = row && row->is_object() ? core::find(*row, "included_previous") : nullptr;
        included && included->is_array()) {
        for (const Json& slip : *included) {
            if (slip.is_object()) {
                const std::string id = valueText(slip, "slip_id");
                if (!id.empty()) state.includedPrevious.insert(id);
            }
        }
    }
    // The focus follows the order of the fields, not of the marks: a social row marked "confirm"
    // and then "issuer" opens on the issuer.
    for (const RowField& field : rowFields(kind)) {
        if (state.isMarked(field.key)) {
            state.focus = std::string(field.key);
            break;
        }
    }
    // Reached when no mark names a field of this kind, for example with only "paper" marked.
    if (!state.focus && !state.marked.empty()) state.focus = state.marked.front();
    return state;
}

// concludeFiscalRow asks this as well, so what is saved agrees with what was on screen.
bool paperBoxShown(const FiscalRowState& state) {
    return state.kind == "family" && !state.resident && !state.alreadyEmployerPresented;
}

// The engine reads both amounts of every medical receipt (no reimbursement
// is a typed 0), so a row without them is never concluded, marked or not.
bool neededAlways(std::string_view kind, std::string_view key) {
    return kind == "medical" && (key == "paid" || key == "compensated");
}

// Lists what still has to be filled in: first the marked fields that are blank, in the order of
// the marks, then the amounts a medical receipt always needs, then the paper box. Marks that are
// neither a field of this kind nor "paper" are passed over; a missing confirmation is judged by
// the callers.
std::vector<std::string> stillBlank(const FiscalRowState& state) {
    std::vector<std::string> blank;
    for (const std::string& key : state.marked) {
        if (isFieldOf(state.kind, key) && core::trim(state.text(key)).empty()) blank.push_back(key);
    }
    for (const std::string key : {"paid", "compensated"}) {
        // A marked and empty amount is already in the list from the loop above; the search keeps
        // it from being named twice.
        if (!neededAlways(state.kind, key) || std::find(blank.begin(), blank.end(), key) != blank.end()) continue;
        // Stricter than the test for marked fields: text that cannot be read as an amount counts
        // as missing too, not just an empty one.
        if (!rowAmount(state.text(key))) blank.push_back(key);
    }
    if (state.isMarked("paper") && !state.paperPresentationConfirmed && !state.alreadyEmployerPresented) {
        // A resident member has no paper to present: the mark no longer applies.
        if (state.kind != "family" || !state.resident) blank.emplace_back("paper");
    }
    return blank;
}

// Compares the figure printed on the slip with the one computed from the gross salary. It is
// advice only: canConclude does not consult it, so a row with differing figures can still be
// saved.
std::optional<std::string> salaryIncomeWarning(const FiscalRowState& state) {
    if (state.kind != "salary") return std::nullopt;
    const std::string grossText = core::trim(state.text("gross"));
    const std::string printedText = core::trim(state.text("salary_income_printed"));
    // The comparison needs two usable figures. A refused amount already has its own message from
    // fieldProblem, and a second one about the difference would only distract.
    if (grossText.empty() || printedText.empty() || amountFieldProblem(grossText) || amountFieldProblem(printedText))
        return std::nullopt;
    const std::optional<std::int64_t> gross = rowAmount(grossText), printed = rowAmount(printedText);
    if (!gross || !printed || *gross < 0 || *printed < 0) return std::nullopt;
    // Above the table's top the return asks for its own adjustment: the slip's figure is taken then.
    const std::int64_t computed = etax::combined::salaryIncome2026(*gross, true);
    if (computed == *printed) return std::nullopt;
    return fillPlaceholders(tr("O Gensen traz {0} após a dedução salarial, mas o salário bruto dá {1}. "
                                              "Confira os dois valores no comprovante."),
                            {yen(*printed), yen(computed)});
}

// Judges what was typed in an amount field. A blank is no problem here, since stillBlank handles
// missing values, and a key that is not an amount of this kind is never refused.
std::optional<std::string> fieldProblem(const FiscalRowState& state, std::string_view key) {
    if (!isRowAmountKey(key) || !isFieldOf(state.kind, key)) return std::nullopt;
    const std::string text = core::trim(state.text(key));
    if (text.empty()) return std::nullopt;
    if (auto problem = amountFieldProblem(text)) return problem;
    const std::optional<std::int64_t> value = rowAmount(text);
    if (value && *value < 0) return tr("Informe um valor de zero ou mais.");
    // A reimbursement equal to the payment passes: with 10000 paid, 10000 is accepted and 10001
    // refused. When the paid amount is unreadable or negative there is nothing sound to compare
    // with, and that field is reported by itself.
    if (state.kind == "medical" && key == "compensated" && value) {
        const std::optional<std::int64_t> paid = rowAmount(state.text("paid"));
        if (paid && *paid >= 0 && *value > *paid)
            return tr("O reembolso não pode passar do valor pago.");
    }
    return std::nullopt;
}

// A refused amount is red whether marked or not. An amount that is always needed is red until it
// can be read, and any other field only while it is both marked and blank.
bool fieldShownRed(const FiscalRowState& state, std::string_view key) {
    if (fieldProblem(state, key)) return true;
    if (neededAlways(state.kind, key)) return !rowAmount(state.text(key));
    return state.isMarked(key) && core::trim(state.text(key)).empty();
}

bool paperShownRed(const FiscalRowState& state) {
    return state.isMarked("paper") && !state.paperPresentationConfirmed;
}

bool confirmShownRed(const FiscalRowState& state) { return state.isMarked("confirm") && !state.confirmed; }

// The date is wrapped in a small row because the shared check reads a row; using that check keeps
// this form in line with its other users.
std::optional<std::string> familyBirthProblem(const FiscalRowState& state) {
    if (state.kind != "family") return std::nullopt;
    if (familyBirthValid(Json{{"birth", core::trim(state.text("birth"))}})) return std::nullopt;
    return tr("Informe a data de nascimento do familiar no formato AAAA-MM-DD.");
}

// Gives the one line that tells the user what to do next, or none. Only the first reason found is
// reported, in this order: a refused amount, blank fields, the family birth date, the
// confirmation.
std::optional<std::string> missingLine(const FiscalRowState& state) {
    // A refused field is said first: the row cannot be concluded with it.
    for (const RowField& field : rowFields(state.kind))
        if (auto problem = fieldProblem(state, field.key)) return rowFieldName(state.kind, field.key) + ": " + *problem;
    const std::vector<std::string> blank = stillBlank(state);
    const bool notConfirmed = !state.confirmed;
    std::string text;
    // all_of is also true for an empty list, so a social row comes here when nothing is blank as
    // well as when only the issuer is. The issuer is then tested directly, which reports it even
    // when it was not marked.
    if (state.kind == "social" && std::all_of(blank.begin(), blank.end(), [](const std::string& k) {
            return k == "issuer";
        })) {
        text = missingToConclude(core::trim(state.text("issuer")).empty(), notConfirmed);
    } else if (!blank.empty()) {
        std::vector<std::string> names;
        for (const std::string& key : blank) names.push_back(rowFieldName(state.kind, key));
        text = tr("Falta preencher") + ": " + core::join(names, ", ");
    } else if (auto birth = familyBirthProblem(state)) {
        // Shown even with nothing marked: the row cannot be concluded without it.
        return birth;
    } else if (state.kind == "social" || !state.marked.empty()) {
        // No blank is left at this point, so only the confirmation can be missing. A family or
        // salary row without marks gets no reminder of it here.
        text = missingToConclude(false, notConfirmed);
    }
    if (text.empty()) return std::nullopt;
    return text;
}

// The gate for saving. It asks for the confirmation on every row, marked or not, and gives no
// reason; missingLine supplies the text.
bool canConclude(const FiscalRowState& state) {
    if (!state.confirmed || !stillBlank(state).empty()) return false;
    for (const RowField& field : rowFields(state.kind))
        if (fieldProblem(state, field.key)) return false;
    // Repeated here because stillBlank reports the issuer only when it is marked, while a social
    // row always needs it.
    if (state.kind == "social" && core::trim(state.text("issuer")).empty()) return false;
    return !familyBirthProblem(state);
}

// Leaves out the slip being edited, so that it cannot be included in itself. A new row has no id
// yet and therefore excludes nothing.
std::vector<Json> offeredPreviousSlips(const std::vector<Json>& previousCandidates, const Json* row) {
    const std::string own = row ? valueText(*row, "id") : std::string();
    std::vector<Json> offered;
    for (const Json& candidate : previousCandidates) {
        if (!candidate.is_object()) continue;
        if (!own.empty() && valueText(candidate, "id") == own) continue;
        offered.push_back(candidate);
    }
    return offered;
}

// Returns the row to store, without touching the one passed in. Starting from a copy keeps stored
// keys that this form does not edit. The ids clock is used for a new row and for a new rent
// payment, so calling this twice can use up two ids.
Json concludeFiscalRow(const FiscalRowState& state, const Json* row, const std::vector<Json>& previousCandidates,
                       RecordIdClock& ids) {
    Json saved = row && row->is_object() ? *row : Json::object();
    std::string id = valueText(saved, "id");
    // An existing id is kept, so that references to the row from elsewhere still hold.
    if (id.empty()) id = ids.next("R");
    saved["id"] = id;
    saved["year"] = 2026;
    // Removed first and rebuilt below only while the previous employer box is ticked; otherwise
    // unticking it would leave the old list behind.
    saved.erase("included_previous");
    for (const RowField& field : rowFields(state.kind)) {
        const std::string key(field.key);
        const std::string text = core::trim(state.text(key));
        if (isRowAmountKey(key)) {
            // An amount that cannot be read is removed instead of stored as 0, so that "not given"
            // stays distinct from a typed zero. Text fields are stored even when empty.
            if (auto value = rowAmount(text)) {
                saved[key] = *value;
            } else {
                saved.erase(key);
            }
        } else {
            saved[key] = text;
        }
    }
    // These statements are set for every kind, replacing what the stored row said; the form has no
    // separate boxes for them.
    saved["actually_paid"] = true;
    saved["eligible"] = true;
    saved["certificate_confirmed"] = true;
    saved["in_business_expenses"] = false;
    const std::string& kind = state.kind;
    if (kind == "life" || kind == "earthquake") {
        saved["net_after_refunds_confirmed"] = true;
        saved["already_in_other_claim"] = false;
    }
    if (kind == "social") saved["paid_via_gensen"] = state.paidViaGensen;
    if (kind == "life") saved["old_contract_verified"] = state.text("contract_regime") == "old";
    if (kind == "earthquake") saved["old_long_term"] = false;
    if (kind == "salary") {
        // Links already given are kept. A first save derives them from the row, so id "R7" gives
        // employer "R7" and social source "SR7".
        if (valueText(saved, "employer_id").empty()) saved["employer_id"] = id;
        if (valueText(saved, "social_source_id").empty()) saved["social_source_id"] = "S" + id;
        saved["includes_previous_employer"] = state.includesPreviousEmployer;
        saved["consolidation_confirmed"] = state.confirmed;
        if (state.includesPreviousEmployer) {
            Json included = Json::array();
            // The ticked ids are matched against the slips offered now, so an id whose slip is
            // gone, or is this row itself, drops out.
            for (const Json& candidate : offeredPreviousSlips(previousCandidates, row)) {
                const std::string slip = valueText(candidate, "id");
                if (!state.includedPrevious.contains(slip)) continue;
                // Values are copied as the candidate holds them, with null for a missing one.
                included.push_back({{"slip_id", candidate.value("id", Json())},
                                    {"gross", candidate.value("gross", Json())},
                                    {"tax", candidate.value("tax", Json())},
                                    {"social", candidate.value("social", Json())}});
            }
            saved["included_previous"] = std::move(included);
        }
        saved["included_in_business_revenue"] = false;
        saved["social_excluded_from_other_claims"] = true;
    }
    if (kind == "medical") {
        saved["category"] = "treatment";
        saved["same_household"] = true;
    }
    if (kind == "family") {
        const bool resident = state.resident;
        const bool special = state.disabilityKind == "special";
        saved["reciprocal_claim"] = false;
        saved["withholding_claim_conditions_confirmed"] = state.confirmed;
        saved["resident"] = resident;
        saved["same_household"] = true;
        saved["eligibility_confirmed"] = true;
        saved["claimed_elsewhere"] = false;
        // The flag is derived from the chosen kind, so the two cannot disagree in the saved row.
        saved["disabled"] = state.disabilityKind != "none";
        saved["disability_kind"] = state.disabilityKind;
        saved["disability_certificate_confirmed"] = state.confirmed;
        // The cohabiting tick counts only with a special disability; after a change to "ordinary"
        // it is saved as false even if the tick is still in the state.
        saved["cohabiting_special"] = special && state.cohabitingSpecial;
        saved["cohabitation_confirmed"] = state.confirmed && special && state.cohabitingSpecial;
        saved["relationship_confirmed"] = true;
        saved["family_worker"] = false;
        saved["legal_marriage"] = state.text("relation") == "配偶者";
        saved["cohabiting_ascendant"] = resident && state.cohabitingAscendant;
        // Only the boxes on screen count: a tick left in a hidden box is dropped.
        saved["paper_presentation_confirmed"] = paperBoxShown(state) && state.paperPresentationConfirmed;
        // These four follow the residence alone, so changing a member back to resident clears
        // them.
        saved["foreign_reviewed"] = !resident;
        saved["relationship_document"] = !resident;
        saved["remittance_document"] = !resident;
        saved["translations_confirmed"] = !resident;
        saved["already_employer_presented"] = !resident && state.alreadyEmployerPresented;
    }
    if (kind == "counterparty") saved["included_in_summary"] = true;
    if (kind == "rent") {
        // The list is rebuilt from the stored payments, skipping entries that are no objects. A
        // date adds one more payment at the end; a blank date adds none.
        Json payments = Json::array();
        if (const Json* given = row && row->is_object() ? core::find(*row, "payments") : nullptr;
            given && given->is_array()) {
            for (const Json& payment : *given) {
                if (payment.is_object()) payments.push_back(payment);
            }
        }
        const std::string date = core::trim(state.text("date"));
        if (!date.empty()) {
            // The amount starts as null and is then either filled or removed, so a payment without
            // a readable amount has no such key, which the sum below detects.
            Json payment = {{"id", ids.next("P")}, {"date", date}, {"amount", Json()}, {"actually_paid", true}};
            if (auto amount = rowAmount(state.text("payment_amount"))) {
                payment["amount"] = *amount;
            } else {
                payment.erase("amount");
            }
            payments.push_back(std::move(payment));
        }
        // The field loop above has put these two entry fields on the row. They belong to the
        // payment now, and removing them makes the form open blank for the next one.
        saved.erase("date");
        saved.erase("payment_amount");
        saved["payments"] = payments;
        saved["rights"] = 0;
        saved["renewal"] = 0;
        saved["included_in_expenses"] = true;
        // The totals are written only when the percentage and every payment amount are known,
        // since a partial sum would look like a full one.
        const auto percent = core::intAt(saved, "business_percent");
        bool whole = percent.has_value();
        core::Yen total;
        for (const Json& payment : payments) {
            const auto amount = core::intAt(payment, "amount");
            if (!amount) {
                whole = false;
                break;
            }
            total += core::Yen(*amount);
        }
        if (whole) {
            saved["rent"] = total.value();
            // The business part is cut to whole yen after summing, not per payment. Two payments
            // of 80001 at 50 percent give a rent of 160002 and 80001 deductible, where cutting
            // each one first would give 80000.
            saved["deductible"] = total.share(*percent, core::YenRounding::towardZero).value();
        }
    }
    return saved;
}

std::string confirmationMissingText() {
    return tr("Marque a confirmação acima");
}

} // namespace app
