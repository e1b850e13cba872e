/*
 * Finds the municipality at the start of a Japanese address for the issuer suggestions, and
 * carries the questionnaire's answers between the draft's nested JSON and a flat map of text.
 * openQuestionnaire fills a state from the draft, the dialog actions change that state alone, and
 * saveQuestionnaire writes it back. One field table drives both directions, so the place an answer
 * is read from and the place it is saved to must stay the same. The save also derives the loss
 * flags, the blue-return section and the stock flag, in an order that matters because its helpers
 * reshape the maps they are given.
 */
#include "app/declaration/etax_questionnaire.h"

#include <algorithm>
#include <array>

#include "app/declaration/fiscal_field_checks.h"
#include "app/declaration/picked_text.h"
#include "app/reports/preparation_rules.h"
#include "app/shell/postal_code.h"
#include "core/text.h"

namespace app {
namespace {

using Points = std::vector<char32_t>;

// Addresses are typed in either width, so full-width digits count as well as ASCII ones.
bool isDigit(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９'); }
// The long vowel mark ー counts as a hyphen because it is often typed in place of one; a name that
// contains it therefore matches no pattern.
bool isHyphen(char32_t c) { return c == U'-' || c == U'ー' || c == U'−' || c == U'－'; }
// Digits, hyphens and commas end a name.
bool endsName(char32_t c) { return isDigit(c) || isHyphen(c) || c == U'、' || c == U','; }

// The length test comes first, so a prefix running past the end is a plain mismatch and the loop
// never reads beyond the text.
bool startsWithAt(const Points& text, std::size_t at, const Points& prefix) {
    if (at + prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (text[at + i] != prefix[i]) return false;
    }
    return true;
}

// The shortest name of minLength to maxLength characters from at that is
// followed by the terminator: the position just after the terminator.
std::optional<std::size_t> shortestNameBefore(const Points& text, std::size_t at, std::size_t minLength,
                                              std::size_t maxLength, char32_t terminator) {
    // length counts the characters before the terminator. For 世田谷区 with 区, lengths 1 and 2 find no
    // terminator, and length 3 finds it at index 3 and returns 4. A digit, hyphen or comma ends
    // the search even below minLength, so a block number is never taken into a name.
    for (std::size_t length = 1; length <= maxLength && at + length <= text.size(); ++length) {
        if (endsName(text[at + length - 1])) return std::nullopt;
        if (length < minLength) continue;
        if (at + length < text.size() && text[at + length] == terminator) return at + length + 1;
    }
    return std::nullopt;
}

// A leading "〒123-4567" (optional mark and hyphen, either digit width).
std::size_t postalCodeLength(const Points& text) {
    // All or nothing: an incomplete code returns 0, so even a leading 〒 stays in the text. For
    // 〒123-4567 the index goes to 1 after the mark, 4 after three digits, 5 after the hyphen and 9
    // at the end.
    std::size_t i = 0;
    if (i < text.size() && text[i] == U'〒') ++i;
    for (int n = 0; n < 3; ++n, ++i) {
        if (i >= text.size() || !isDigit(text[i])) return 0;
    }
    if (i < text.size() && isHyphen(text[i])) ++i;
    for (int n = 0; n < 4; ++n, ++i) {
        if (i >= text.size() || !isDigit(text[i])) return 0;
    }
    return i;
}

// The length of a leading prefecture, 0 without one.
std::size_t prefectureLength(const Points& text) {
    // These four are matched by name because they do not end in 県; each is three characters long,
    // hence the fixed result.
    for (const char* name : {"東京都", "北海道", "京都府", "大阪府"}) {
        if (startsWithAt(text, 0, core::codePoints(name))) return 3;
    }
    // Two or three characters and 県, the longer tried first.
    for (std::size_t length : {std::size_t{3}, std::size_t{2}}) {
        // The result includes 県 itself: 神奈川県 gives 4 and 千葉県 gives 3. The characters before 県 are
        // not compared with a list of prefectures.
        if (text.size() > length && text[length] == U'県') return length + 1;
    }
    return 0;
}

// Cities whose own name holds 市 or 郡, which the patterns would cut short.
const std::array<const char*, 10> kExceptionCities = {"市川市", "市原市", "四日市市", "廿日市市", "野々市市",
                                                      "大和郡山市", "郡山市", "郡上市", "蒲郡市", "小郡市"};

// Takes the characters from "from" up to but not including "to". The caller must keep both within
// the text and in order, as nothing is checked here.
std::string slice(const Points& text, std::size_t from, std::size_t to) {
    return core::fromCodePoints(Points(text.begin() + static_cast<std::ptrdiff_t>(from),
                                       text.begin() + static_cast<std::ptrdiff_t>(to)));
}

// A town or village after a district ("…郡…町", "…郡…村"), as the name
// after the district.
std::optional<std::string> townAfterDistrict(const Points& rest) {
    // district is the number of characters before 郡, from one to five. A digit, hyphen or comma
    // among them ends the search, because the address has then reached its block number.
    for (std::size_t district = 1; district <= 5 && district < rest.size(); ++district) {
        if (endsName(rest[district - 1])) return std::nullopt;
        if (rest[district] != U'郡') continue;
        const std::size_t start = district + 1;
        if (auto end = shortestNameBefore(rest, start, 1, 6, U'町')) {
            // Takes in a second 町 when the town's own name ends in one: in 杵島郡大町町 the shortest
            // match stops at 大町, and this step extends it to 大町町.
            if (*end < rest.size() && rest[*end] == U'町') ++*end;
            return slice(rest, start, *end);
        }
        // Reached when no 町 closes a name of up to six characters after this 郡. If 村 fails too,
        // the loop goes on to look for a later 郡.
        if (auto end = shortestNameBefore(rest, start, 1, 6, U'村')) return slice(rest, start, *end);
    }
    return std::nullopt;
}

} // namespace

// Strips white space, postal code and prefecture in that order, since each step expects its part
// at the very start of the text. What remains is tried against the patterns from the most specific
// to the most general.
std::optional<std::string> municipalityOf(std::optional<std::string_view> address) {
    if (!address) return std::nullopt;
    Points text;
    for (char32_t c : core::codePoints(*address)) {
        // White space is dropped everywhere, not just at the ends, so a gap between prefecture and
        // city does not become part of a name.
        if (!core::isTrimSpace(c)) text.push_back(c);
    }
    text.erase(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(postalCodeLength(text)));
    const std::size_t prefecture = prefectureLength(text);
    // Wards count as municipalities only after 東京都. Elsewhere a ward belongs to a city, so 横浜市西区
    // gives 横浜市.
    const bool tokyo = prefecture > 0 && startsWithAt(text, 0, core::codePoints("東京都"));
    const Points rest(text.begin() + static_cast<std::ptrdiff_t>(prefecture), text.end());

    // Must run before the patterns. Otherwise 四日市市 would stop at its first 市 and give 四日市, and
    // 大和郡山市北郡山町 would be read as a district 大和郡 followed by the town 山市北郡山町.
    for (const char* city : kExceptionCities) {
        if (startsWithAt(rest, 0, core::codePoints(city))) return std::string(city);
    }
    // Tried before the city pattern because a district's name may hold 市: 余市郡余市町 gives 余市町 here,
    // while the city pattern would stop at 余市.
    if (auto town = townAfterDistrict(rest)) return town;
    if (auto end = shortestNameBefore(rest, 0, 1, 6, U'市')) return slice(rest, 0, *end);
    if (tokyo) {
        if (auto end = shortestNameBefore(rest, 0, 1, 4, U'区')) return slice(rest, 0, *end);
    }
    return std::nullopt;
}

std::vector<IssuerSuggestion> socialIssuerSuggestions(std::string_view kind,
                                                       std::optional<std::string_view> taxpayerAddress) {
    const IssuerSuggestion municipal{tr("Prefeitura municipal (市区町村)"), "市区町村"};
    const IssuerSuggestion pension{tr("Serviço de Pensão do Japão (日本年金機構)"),
                                   "日本年金機構"};
    if (kind == "国民健康保険") {
        std::vector<IssuerSuggestion> out{municipal};
        // The place name serves as both label and value, as it has no translation. When the
        // address yields none, the general municipal choice stands alone.
        if (auto name = municipalityOf(taxpayerAddress)) out.push_back({*name, *name});
        return out;
    }
    if (kind == "国民年金") return {pension};
    return {municipal, pension};
}

} // namespace app

// --- The questionnaire ------------------------------------------------------

namespace app {
namespace {

using core::Json;

// Each key names the answer in FiscalAnswers and also, below its section, the value in the engine
// input. The order decides which highlighted field is revealed first.
const std::vector<QuestionnaireField> kQuestionnaireFields = {
    {"name", {"Nome do contribuinte", "氏名"}},
    {"address", {"Endereço atual", "現在の住所"}},
    {"name_kana", {"Nome em katakana", "フリガナ"}},
    {"birth", {"Nascimento (AAAA-MM-DD)", "生年月日（YYYY-MM-DD）"}},
    {"occupation", {"Profissão", "職業"}},
    {"postal_code", {"Yūbin Bangō (郵便番号)", "郵便番号"}},
    {"business_address", {"Endereço da atividade", "事業所所在地"}},
    {"jan1_address", {"Endereço em 1º de janeiro de 2027", "2027年1月1日の住所"}},
    {"activity_from", {"Início da atividade em 2026", "2026年の事業開始日"}},
    {"activity_to", {"Fim do período em 2026", "2026年の事業終了日"}},
    {"filing_date", {"Data prevista da declaração (AAAA-MM-DD)", "提出予定日（YYYY-MM-DD）"}},
    {"tel1", {}},
    {"tel2", {}},
    {"tel3", {}},
    {"office_name", {"Nome da repartição fiscal", "税務署名"}},
    {"office_code", {"Código da repartição fiscal", "税務署コード（5桁）"}},
    {"opening_inventory", {"Estoque inicial (¥; informe 0 se não houver)", "期首棚卸高（円。なしは0）"}},
    {"closing_inventory", {"Estoque final (¥; informe 0 se não houver)", "期末棚卸高（円。なしは0）"}},
    {"household_consumption", {"Mercadoria retirada para uso próprio (¥)", "家事消費（自家消費分）（円）"}},
    {"other_revenue", {"Outras receitas (¥; total da contabilidade)", "その他の収入（円。帳簿の合計）"}},
    {"bad_debts", {"Créditos incobráveis (¥; informe 0 se não houver)", "貸倒金（円。なしは0）"}},
    {"prepayments", {"Antecipação notificada (¥; informe 0 se não houver)", "通知された予定納税額（円。なしは0）"}},
};

// The keys kept under input.identity. A key that none of these groups claims falls through to
// input.profile, so a new field stored elsewhere needs its own case in both storedAnswer and the
// save.
bool isIdentityKey(std::string_view key) {
    return key == "name" || key == "address" || key == "office_code" || key == "office_name";
}
bool isPhoneKey(std::string_view key) { return key == "tel1" || key == "tel2" || key == "tel3"; }
bool isInventoryKey(std::string_view key) {
    return key == "opening_inventory" || key == "closing_inventory" || key == "household_consumption";
}

// Null, booleans, fractions, lists and maps all give blank text, so a stored 1500 shows as "1500"
// and a stored 1500.5 as an empty field.
std::string valueText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return value.dump();
    return {};
}

// Where an answer is kept in the engine input.
const Json& storedAnswer(const Json& input, std::string_view key) {
    // The save loop sorts keys by the same groups. Changing a place here without changing it there
    // would make a saved answer come back blank at the next opening.
    if (isIdentityKey(key)) return core::valueAt(core::valueAt(input, "identity"), key);
    if (isPhoneKey(key)) return core::valueAt(core::valueAt(core::valueAt(input, "profile"), "phone"), key);
    if (isInventoryKey(key)) return core::valueAt(core::valueAt(input, "business"), key);
    if (key == "bad_debts") return core::valueAt(core::valueAt(core::valueAt(input, "extra"), "extra_expenses"), key);
    if (key == "prepayments") return core::valueAt(core::valueAt(input, "details"), key);
    return core::valueAt(core::valueAt(input, "profile"), key);
}

// Whatever is not a map, including null or a list, is replaced by an empty map and its content
// lost. The reference returned must not be used after another key is added to parent.
Json& mapUnder(Json& parent, const char* key) {
    Json& value = parent[key];
    if (!value.is_object()) value = Json::object();
    return value;
}

// Looks up without inserting, so asking for an absent answer leaves the state as it was.
std::string answerOf(const QuestionnaireState& state, std::string_view key) {
    const auto found = state.answers.find(std::string(key));
    return found == state.answers.end() ? std::string() : found->second;
}

// A missing or null list counts as empty. A value of another type counts as present, which keeps
// the "no carryforward" flags off.
bool emptyCarryforward(const Json& input) {
    const Json& carry = core::valueAt(core::valueAt(core::valueAt(input, "extra"), "extensions2026"), "carryforward");
    return carry.is_null() || (carry.is_array() && carry.empty());
}

} // namespace

const std::vector<QuestionnaireField>& questionnaireFields() { return kQuestionnaireFields; }

bool isQuestionnaireAmountKey(std::string_view key) {
    return isInventoryKey(key) || key == "other_revenue" || key == "bad_debts" || key == "prepayments";
}

bool isQuestionnaireDateKey(std::string_view key) {
    return key == "birth" || key == "activity_from" || key == "activity_to" || key == "filing_date";
}

QuestionnaireState openQuestionnaire(const Json& draft, std::optional<std::int64_t> booksOtherRevenue,
                                     std::vector<std::string> highlight) {
    QuestionnaireState state;
    const Json& input = core::valueAt(draft, "input");
    for (const QuestionnaireField& field : kQuestionnaireFields) {
        // Each field gets an entry, blank if need be, so the state holds the full set of keys from
        // the start.
        state.answers[std::string(field.key)] = valueText(storedAnswer(input, field.key));
    }
    // Overrides what the loop read, since storedAnswer would look for this key in the profile
    // although the total belongs to the books.
    state.answers["other_revenue"] = booksOtherRevenue ? std::to_string(*booksOtherRevenue) : std::string();
    const Json& extra = core::valueAt(input, "extra");
    // Reads back one of the flags the save sets directly from lossChoice, so the choice survives a
    // save and a reopening. A missing or non-boolean value means no.
    state.lossChoice = core::valueAt(core::valueAt(extra, "loss_profile"), "ordinary_business_salary_capital_only") == true;
    // Both start equal. The dialog may change blue, while hadBlue keeps the value at opening so
    // that opensBlueSettings can tell a first choice of the blue return.
    state.blue = state.hadBlue = declarationRegime(draft) == TaxRegime::blue;
    state.scopeConfirmed = core::valueAt(draft, "scope_confirmed") == true;
    state.highlight = std::move(highlight);
    for (const QuestionnaireField& field : kQuestionnaireFields) {
        // Follows the table's order, not the highlight list's: for a highlight of tel1 and birth,
        // birth is revealed.
        if (std::find(state.highlight.begin(), state.highlight.end(), field.key) != state.highlight.end()) {
            state.reveal = std::string(field.key);
            break;
        }
    }
    if (!state.reveal && std::find(state.highlight.begin(), state.highlight.end(), "scope") != state.highlight.end()) {
        state.reveal = "scope";
    }
    return state;
}

bool questionnaireFieldRed(const QuestionnaireState& state, std::string_view key) {
    // A field that is not highlighted is never red, even with a bad value in it.
    if (std::find(state.highlight.begin(), state.highlight.end(), key) == state.highlight.end()) return false;
    const std::string text = answerOf(state, key);
    // Blank is tested separately because fiscalFieldProblem accepts a blank amount; a highlighted
    // opening_inventory left empty must still turn red.
    if (core::trim(text).empty()) return true;
    return fiscalFieldProblem(key, text, core::trim(answerOf(state, "activity_from"))).has_value();
}

void usePrefecture(QuestionnaireState& state, const std::string& prefecture) {
    // The current address is rewritten even when it has text, whereas the two addresses below are
    // filled only when blank, so typed ones are kept.
    state.answers["address"] = addressWithPrefecture(answerOf(state, "address"), prefecture);
    for (const char* key : {"business_address", "jan1_address"}) {
        if (core::trim(answerOf(state, key)).empty()) state.answers[key] = prefecture;
    }
}

void postalCodeTyped(QuestionnaireState& state) {
    const auto prefecture = prefectureForPostalCode(answerOf(state, "postal_code"));
    if (prefecture && core::trim(answerOf(state, "address")).empty()) state.answers["address"] = *prefecture;
}

void saveQuestionnaire(Json& draft, const QuestionnaireState& state, const std::string& tradeName) {
    FiscalAnswers answers;
    for (const QuestionnaireField& field : kQuestionnaireFields) {
        // other_revenue is left out because it is shown for information and comes from the books;
        // saving it would store a second figure that could drift from them.
        if (field.key != "other_revenue") answers[std::string(field.key)] = core::trim(answerOf(state, field.key));
    }
    for (const char* key : {"address", "business_address", "jan1_address"})
        answers[key] = withoutRepeatedPrefecture(answers[key]);
    // Without an input map a whole new input is built from the answers. Otherwise the answered
    // keys are replaced in place, so other data already in the input survives.
    if (!core::valueAt(draft, "input").is_object()) {
        draft["input"] = newFiscalInput(answers, tradeName, state.scopeConfirmed);
    } else {
        Json& input = draft["input"];
        // Every map first: adding a key to a map moves the values it holds.
        for (const char* key : {"identity", "profile", "extra", "details", "base"}) mapUnder(input, key);
        mapUnder(input["profile"], "phone");
        mapUnder(input["extra"], "extra_expenses");
        Json& identity = input["identity"];
        Json& profile = input["profile"];
        Json& extra = input["extra"];
        Json& details = input["details"];
        // A copy, not a reference: the loop overwrites identity.name, and the old name is still
        // needed to find the documents that carry it.
        const Json oldName = core::valueAt(identity, "name");
        for (const QuestionnaireField& field : kQuestionnaireFields) {
            const std::string key(field.key);
            if (isIdentityKey(key)) {
                identity[key] = answers[key];
            } else if (isInventoryKey(key) || key == "other_revenue") {
                // The inventory amounts are written by applyBusinessAmounts after the loop, and
                // other_revenue has no saved answer.
                continue;
            } else if (key == "bad_debts") {
                // An amount goes in as a number or null, never as text, so a blank stays distinct
                // from 0.
                extra["extra_expenses"][key] = numberOfAnswer(answers, key);
            } else if (key == "prepayments") {
                details[key] = numberOfAnswer(answers, key);
            } else if (isPhoneKey(key)) {
                profile["phone"][key] = answers[key];
            } else {
                profile[key] = answers[key];
            }
        }
        applyBusinessAmounts(input, answers);
        input["base"]["filing_date"] = answers["filing_date"];
        identity["creation_date"] = answers["filing_date"];
        applyScopeConfirmation(input, state.scopeConfirmed);
        if (Json* documents = profile.contains("documents") ? &profile["documents"] : nullptr;
            documents && documents->is_array()) {
            for (Json& document : *documents) {
                // A renamed taxpayer takes along the documents that bore the old name. A document
                // under a different name keeps it.
                if (document.is_object() && core::jsonEquals(core::valueAt(document, "taxpayer"), oldName)) {
                    document["taxpayer"] = answers["name"];
                }
            }
        }
    }
    Json& input = draft["input"];
    input["declaration_kind"] = "business";
    completeBusinessShape(input);
    // An input from either branch must have its business amounts; this fills them in when the map
    // is still absent.
    if (!input.contains("business")) applyBusinessAmounts(input, answers);
    Json& extra = mapUnder(input, "extra");
    // Giving up the blue return moves its section to another key instead of deleting it, so the
    // entries are kept. An earlier aoiro_inactive is replaced by the current section.
    if (!state.blue) {
        if (Json* extensions = extra.contains("extensions2026") ? &extra["extensions2026"] : nullptr;
            extensions && extensions->is_object() && core::valueAt(*extensions, "aoiro").is_object()) {
            (*extensions)["aoiro_inactive"] = (*extensions)["aoiro"];
            extensions->erase("aoiro");
        }
    }
    // Needs input and input.extra to be maps, which the steps above have ensured.
    parkBusinessExtensions(draft);
    const bool loss = state.lossChoice;
    // The two carryforward flags need the loss choice and an empty list. With the choice made and
    // one carryforward row present, the first four flags are true and these two false.
    const bool noCarry = loss && emptyCarryforward(draft["input"]);
    // Assigns the whole map, so any other key that loss_profile held is dropped.
    draft["input"]["extra"]["loss_profile"] = {{"ordinary_business_salary_only", loss},
                                               {"ordinary_business_salary_capital_only", loss},
                                               {"no_restricted_losses", loss},
                                               {"no_disaster", loss},
                                               {"no_prior_carryforward", noCarry},
                                               {"no_future_carryforward", noCarry}};
    // Last: erasing keys of the draft moves the maps that references above point into.
    draft["scope_confirmed"] = state.scopeConfirmed;
    // The input was just made a business declaration, so a leftover choice of salary would
    // contradict it.
    if (core::valueAt(draft, "activity_choice") == "salary") draft.erase("activity_choice");
    // Compares the trimmed text, so both answers must be exactly "0" to record that there is no
    // stock. If either is blank or another amount, the flag is removed rather than set to true.
    if (answers["opening_inventory"] == "0" && answers["closing_inventory"] == "0") {
        draft["has_stock"] = false;
    } else {
        draft.erase("has_stock");
    }
}

} // namespace app
