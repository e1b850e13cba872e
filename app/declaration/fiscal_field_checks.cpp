/*
 * Checks a typed or stored taxpayer answer and returns a message in Portuguese and Japanese, or
 * nothing when it is acceptable. fiscalFieldProblem holds the rules for a single field;
 * invalidDraftKeys runs it over the engine input, and the advice texts are built from the
 * resulting list. Fixed tables give each key its label and its place in the input. Because the
 * dialog and the stored draft go through the same rules, a field is judged alike in both.
 */
#include "app/declaration/fiscal_field_checks.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "app/reports/preparation_inputs.h"
#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/fiscal_names.h"

namespace app {
namespace {

struct LabelRow {
    std::string_view key;
    PickedText label;
};

// The array size must equal the number of rows, as spare rows would have an empty key and match a
// lookup for one. Several keys may share a label: filing_date, creation_date and sakuseiDay all
// lead the user to the same question.
const std::array<LabelRow, 29> kLabels = {{
    {"name", {"Nome do contribuinte", "氏名"}},
    {"address", {"Endereço atual", "現在の住所"}},
    {"name_kana", {"Nome em katakana", "フリガナ"}},
    {"birth", {"Nascimento", "生年月日"}},
    {"occupation", {"Profissão", "職業"}},
    {"postal_code", {"Yūbin Bangō (郵便番号)", "郵便番号"}},
    {"business_address", {"Endereço da atividade", "事業所所在地"}},
    {"jan1_address", {"Endereço em 1º de janeiro de 2027", "2027年1月1日の住所"}},
    {"activity_from", {"Início da atividade", "事業開始日"}},
    {"activity_to", {"Fim do período", "事業終了日"}},
    {"filing_date", {"Data prevista da declaração", "提出予定日"}},
    {"creation_date", {"Data prevista da declaração", "提出予定日"}},
    {"sakuseiDay", {"Data prevista da declaração", "提出予定日"}},
    {"tel1", {"Telefone — primeira parte", "電話番号・市外局番"}},
    {"tel2", {"Telefone — segunda parte", "電話番号・市内局番"}},
    {"tel3", {"Telefone — terceira parte", "電話番号・加入者番号"}},
    {"office_code", {"Código da repartição fiscal", "税務署コード"}},
    {"office_name", {"Nome da repartição fiscal", "税務署名"}},
    {"opening_inventory", {"Estoque inicial", "期首棚卸高"}},
    {"closing_inventory", {"Estoque final", "期末棚卸高"}},
    {"household_consumption", {"Mercadoria retirada para uso próprio", "家事消費（自家消費分）"}},
    {"other_revenue", {"Outras receitas", "その他収入"}},
    {"bad_debts", {"Créditos incobráveis", "貸倒金"}},
    {"prepayments", {"Antecipação notificada", "予定納税額"}},
    {"rent_payment", {"Data do pagamento de aluguel", "家賃の支払日"}},
    {"old_contract_date", {"Data do contrato antigo do seguro", "旧保険契約日"}},
    {"old_damage_date", {"Data do contrato antigo de seguro contra danos", "旧長期損害保険の契約日"}},
    {"old_damage_start", {"Início da cobertura do seguro antigo", "旧長期損害保険の始期"}},
    {"acquired", {"Data de aquisição do bem", "資産の取得日"}},
}};

// Where each checked taxpayer key is stored in the engine input.
enum class Section { identity, profile, phone };
// section picks the map to read the key from; phone is the map inside profile, not one beside it.
struct DraftKey {
    std::string_view key;
    Section section;
    bool business; // skipped for a salary declaration
};
// The order here is the order in which wrong fields are listed to the user. The amounts are
// absent, so invalidDraftKeys never reports them.
const std::array<DraftKey, 16> kDraftKeys = {{
    {"name", Section::identity, false},
    {"address", Section::identity, false},
    {"name_kana", Section::profile, false},
    {"birth", Section::profile, false},
    {"occupation", Section::profile, false},
    {"postal_code", Section::profile, false},
    {"business_address", Section::profile, true},
    {"jan1_address", Section::profile, false},
    {"activity_from", Section::profile, true},
    {"activity_to", Section::profile, true},
    {"filing_date", Section::profile, false},
    {"tel1", Section::phone, false},
    {"tel2", Section::phone, false},
    {"tel3", Section::phone, false},
    {"office_code", Section::identity, false},
    {"office_name", Section::identity, false},
}};

template <std::size_t N>
bool isOneOf(std::string_view key, const std::array<std::string_view, N>& keys) {
    for (auto k : keys) {
        if (k == key) return true;
    }
    return false;
}

// Must list the same keys as isQuestionnaireAmountKey. An amount missing here would be treated as
// text, and leaving it blank would become an error.
constexpr std::array<std::string_view, 6> kAmountKeys = {"opening_inventory", "closing_inventory",
                                                         "household_consumption", "other_revenue",
                                                         "bad_debts", "prepayments"};
constexpr std::array<std::string_view, 4> kDateKeys = {"birth", "filing_date", "activity_from", "activity_to"};
// Counted in characters, not bytes, so a kanji counts as one.
constexpr std::size_t kOccupationLength = 16;

// The keys of both lists go through the same character check. office_name is in neither, so it
// only has to be filled in.
constexpr std::array<std::string_view, 4> kPlainKeys = {"address", "occupation", "jan1_address",
                                                        "business_address"};
constexpr std::array<std::string_view, 2> kNameKeys = {"name", "name_kana"};

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The size is in bytes, which equals the number of digits because anything but ASCII is refused.
bool digitsOnly(std::string_view text, std::size_t count) {
    return text.size() == count && core::isAsciiDigits(text);
}

FieldProblem problem(std::string_view portuguese, std::string_view japanese) {
    return FieldProblem{std::string(portuguese), std::string(japanese)};
}

// The stored value as the questionnaire would show it.
std::string asText(const core::Json& value) {
    // Numbers and other values become their JSON text, so a phone part stored as 90 is checked as
    // "90". Null becomes blank and is then reported as missing.
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

// A missing or wrongly typed section reads as an empty map, so its fields come out blank instead
// of raising an error. The empty map is static because a reference to it is returned.
const core::Json& mapAt(const core::Json& object, std::string_view key) {
    const core::Json& value = core::valueAt(object, key);
    static const core::Json empty = core::Json::object();
    return value.is_object() ? value : empty;
}

// The field with its bracketed indexes ("[0]") removed.
std::string withoutIndexes(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '[') {
            // An index needs at least one digit and a closing bracket: "rent_payment[2]" becomes
            // "rent_payment", while "a[]" and "a[x]" stay as they are. Setting i to j leaves it on
            // the bracket, and the loop's own step moves past it.
            std::size_t j = i + 1;
            while (j < field.size() && isAsciiDigit(field[j])) ++j;
            if (j > i + 1 && j < field.size() && field[j] == ']') {
                i = j;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

} // namespace

// Shared with the readiness checks; a change in what is accepted here changes when a return counts
// as complete.
std::optional<core::CivilDate> civilDate(std::string_view text) {
    return core::parseDateOnly(text);
}

// The pointer leads into a constant table and stays valid for the whole run; null means the key
// has no label.
const PickedText* fiscalFieldLabel(std::string_view key) {
    for (const auto& row : kLabels) {
        if (row.key == key) return &row.label;
    }
    return nullptr;
}

std::string fiscalFieldName(std::string_view key) {
    const PickedText* label = fiscalFieldLabel(key);
    // An unknown key is shown as it stands, so a message always names something.
    return label ? label->text() : std::string(key);
}

// The first matching rule decides. A key that no rule names has no problem once it is filled in,
// but a blank one is still reported. activityFrom matters for activity_to alone.
std::optional<FieldProblem> fiscalFieldProblem(std::string_view key, std::string_view rawText,
                                               std::string_view activityFrom) {
    const std::string text = core::trim(rawText);
    const bool amount = isOneOf(key, kAmountKeys);
    if (text.empty()) {
        // A blank amount is no error here, because it is saved as null and not as 0. Where one is
        // required, the questionnaire marks it through its highlight list.
        if (amount) return std::nullopt;
        return problem("Preencha este campo", "入力してください");
    }
    if (amount) {
        // Read as the save reads it (the program's amount input), so a field
        // that shows no message is saved as the number it shows.
        auto value = typedAmount(text);
        // The amount reading allows a sign, so a negative number has to be refused separately.
        if (!value || *value < 0) return problem("Use ienes inteiros, sem vírgulas", "円の整数で入力してください");
        return std::nullopt;
    }
    if (isOneOf(key, kDateKeys)) {
        if (!civilDate(text)) {
            return problem("Data incompleta ou inexistente (AAAA-MM-DD)", "正しい日付を入力してください（YYYY-MM-DD）");
        }
        // Dates written YYYY-MM-DD sort as text in date order, so strings can be compared
        // directly. Both limits are accepted: 1926-12-25 passes and 1926-12-24 does not.
        if (key == "birth" && (text < "1926-12-25" || text > "2008-01-01")) {
            return problem("Esta versão atende nascidos de 1926-12-25 a 2008-01-01", "対象は1926-12-25～2008-01-01生まれです");
        }
        // The year is tested on the text, hyphen included, after civilDate has accepted the date.
        if (key == "filing_date" && !core::startsWith(text, "2027-")) {
            return problem("A declaração de 2026 é entregue em 2027", "2026年分の提出日は2027年です");
        }
        if ((key == "activity_from" || key == "activity_to") && !core::startsWith(text, "2026-")) {
            return problem("A data precisa ser de 2026", "2026年の日付を入力してください");
        }
        if (key == "activity_to") {
            const std::string from = core::trim(activityFrom);
            // Skipped when the start is not itself a valid date, since that field gets its own
            // message. A start of 2026-04-01 refuses an end of 2026-03-31 but accepts the same
            // day.
            if (civilDate(from) && text < from) {
                return problem("O fim não pode ser anterior ao início", "終了日は開始日以後にしてください");
            }
        }
        return std::nullopt;
    }
    if (key == "postal_code") {
        // The size is tested first, so reading position 3 and the part from 4 stays within the
        // text. "100-0001" passes; "1000001" has seven bytes and is refused.
        const bool shaped = text.size() == 8 && text[3] == '-' && digitsOnly(std::string_view(text).substr(0, 3), 3) &&
                            digitsOnly(std::string_view(text).substr(4), 4);
        if (!shaped) return problem("Use o formato 100-0001", "100-0001の形式で入力してください");
        return std::nullopt;
    }
    if (key == "tel1" || key == "tel2" || key == "tel3") return phonePartProblem(text);
    if (key == "office_code") {
        // The code is handled as text so that leading zeros count: "01234" has five digits, but
        // the number 1234 would have four.
        if (!digitsOnly(text, 5)) return problem("Informe os 5 dígitos do código", "5桁の税務署コードを入力してください");
        return std::nullopt;
    }
    // The first sheet's occupation box holds 16 characters at a size still
    // read on paper; a longer text would be shrunk past reading, so it is
    // refused here, kept in the field, rather than drawn so.
    if (key == "occupation" && core::codePoints(text).size() > kOccupationLength) {
        return problem("Use até 16 caracteres: é o que o campo 職業 do formulário mostra",
                       "職業は16文字以内で入力してください（申告書の欄に表示できる長さです）");
    }
    // Addresses and the occupation are written and drawn on the return as
    // names are: a character the form cannot hold is refused, not lost.
    if (isOneOf(key, kPlainKeys) || isOneOf(key, kNameKeys)) {
        try {
            // The validator reports a bad character by throwing. Only FormatException becomes a
            // field message; any other error passes on to the caller.
            etax::validateFiscalName(core::Json(text));
        } catch (const core::FormatException&) {
            return problem("Há caractere não aceito pelo formulário fiscal", "申告書で使用できない文字があります");
        }
    }
    return std::nullopt;
}

std::vector<std::string> invalidDraftKeys(const core::Json* input) {
    std::vector<std::string> keys;
    // No input gives an empty list, the same answer as an input without errors, so callers that
    // need to tell them apart must test the pointer.
    if (!input) return keys;
    const core::Json& profile = mapAt(*input, "profile");
    const core::Json& identity = mapAt(*input, "identity");
    const core::Json& phone = mapAt(profile, "phone");
    const bool salary = core::valueAt(*input, "declaration_kind") == "salary";
    // Read once before the loop because the check of activity_to needs it beside its own value.
    const std::string activityFrom = asText(core::valueAt(profile, "activity_from"));
    for (const auto& draftKey : kDraftKeys) {
        // A salary declaration has no business address or activity period, so their blanks must
        // not be reported.
        if (salary && draftKey.business) continue;
        const core::Json& map = draftKey.section == Section::identity ? identity
                                : draftKey.section == Section::profile ? profile
                                                                       : phone;
        // An absent value reaches the check as blank text and is therefore listed, just like a
        // malformed one.
        if (fiscalFieldProblem(draftKey.key, asText(core::valueAt(map, draftKey.key)), activityFrom)) {
            keys.emplace_back(draftKey.key);
        }
    }
    return keys;
}

std::vector<std::string> invalidDraftFields(const core::Json* input, bool japanese) {
    std::vector<std::string> labels;
    for (const auto& key : invalidDraftKeys(input)) {
        const PickedText* label = fiscalFieldLabel(key);
        // A key without a label is listed under its own name, so the list has as many entries as
        // there are wrong keys.
        labels.push_back(label ? label->text(japanese) : key);
    }
    return labels;
}

namespace {

std::string pickIn(bool japanese, const std::string& portuguese, const std::string& japaneseText) {
    // True forces Japanese; false does not force Portuguese but leaves the choice to
    // AppLanguage::pick.
    return japanese ? japaneseText : AppLanguage::pick(portuguese, japaneseText);
}

std::string fieldsToCheck(const core::Json* input, bool japanese) {
    const std::vector<std::string> fields = invalidDraftFields(input, japanese);
    // Empty when nothing is wrong, which lets callers append the result as it is or test it. The
    // leading space separates it from the sentence before.
    if (fields.empty()) return {};
    return pickIn(japanese, " Campos a conferir: " + core::join(fields, ", ") + ".",
                  " 確認する項目：" + core::join(fields, "、") + "。");
}

} // namespace

std::string taxpayerDataAdvice(const core::Json* input, bool japanese) {
    const std::string where = fieldsToCheck(input, japanese);
    // With wrong fields the advice points to the questionnaire and names them. With none, the
    // cause must lie outside the checked keys, so the text below sends the user to the business
    // name and the sheets.
    if (!where.empty()) {
        return pickIn(japanese, "Abra \"Editar informações fiscais\" e corrija os campos com contorno vermelho.",
                      "「申告情報を確認・補完」を開き、赤枠の項目を修正してください。") +
               where;
    }
    return pickIn(japanese,
                  "Há informação fiscal incompleta ou fora do formato aceito. Confira o nome da empresa no cadastro e as fichas desta declaração.",
                  "申告情報に未入力または形式の誤りがあります。事業者名と各明細を確認してください。");
}

std::string contractFieldIssue(std::string_view code, const std::string& path, const core::Json* input, bool japanese) {
    const std::string where = fieldsToCheck(input, japanese);
    const auto segments = core::split(path, ".");
    // The last part of the path names the field: "profile.activity_from" gives "activity_from",
    // whose label is then shown.
    const std::string field = segments.empty() ? path : segments.back();
    const PickedText* label = fiscalFieldLabel(field);
    // A second try for list entries: the exact name goes first, then the name without its index.
    if (!label) label = fiscalFieldLabel(withoutIndexes(field));

    // Any code other than these two gets the general wording, so a new code still yields a
    // complete sentence.
    const PickedText reason = code == "invalid_date"
                                  ? PickedText{"informe uma data válida (AAAA-MM-DD)", "正しい日付（YYYY-MM-DD）を入力してください"}
                              : code == "invalid_money"
                                  ? PickedText{"informe ienes inteiros; se não houver, 0", "円の整数を入力してください（なしは0）"}
                                  : PickedText{"preencha corretamente", "正しく入力してください"};
    const std::string reasonPt(reason.portuguese);
    const std::string reasonJa(reason.japanese);
    // A labelled field is enough to guide the user. Without a label the raw field name is shown,
    // and the list of wrong taxpayer fields is added as a further lead.
    if (label) {
        return pickIn(japanese, "Corrija o campo \"" + std::string(label->portuguese) + "\": " + reasonPt + ".",
                      "「" + std::string(label->japanese) + "」を修正してください：" + reasonJa + "。");
    }
    return pickIn(japanese, "Há um dado inválido (" + field + "): " + reasonPt + ".",
                  "入力内容に誤りがあります（" + field + "）：" + reasonJa + "。") +
           where;
}

} // namespace app
