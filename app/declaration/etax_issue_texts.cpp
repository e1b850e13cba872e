/*
 * Turns an issue into one short sentence the user can act on. humanIssue asks issueRoute for the
 * hint behind the issue's code; a taxpayer-data issue whose arguments name a contract and a field
 * is worded from those two, and the rest goes through hintText, which maps the hint to its
 * sentence. Hints without a sentence of their own fall back to generalIssue, which reworks the
 * engine's message according to the selected language. blankAmounts walks the engine input
 * separately and supplies the field names for the blank-amount sentence. Nothing is stored between
 * calls beyond constant tables.
 */
#include "app/declaration/etax_issue_texts.h"

#include <algorithm>
#include <array>

#include <unicode/uchar.h>

#include "app/declaration/fiscal_field_checks.h"
#include "app/declaration/issue_routes.h"
#include "app/declaration/picked_text.h"
#include "app/i18n/yen_refusal.h"
#include "core/text.h"

namespace app {
namespace {

// key is the name looked up in the input maps, label the Portuguese and Japanese wording shown for
// it.
struct AmountLabel {
    std::string_view key;
    PickedText label;
};
// One table serves all three maps searched by blankAmounts, and its order is the order of the
// labels within a map. The declared size must follow the number of rows: a larger one would leave
// entries with an empty key at the end, a smaller one does not compile.
const std::array<AmountLabel, 10> kAmountLabels = {{
    {"sales", {"Vendas", "売上"}},
    {"opening_inventory", {"Estoque inicial", "期首棚卸高"}},
    {"closing_inventory", {"Estoque final", "期末棚卸高"}},
    {"household_consumption", {"Mercadoria retirada para uso próprio", "家事消費"}},
    {"other_revenue", {"Outras receitas", "その他収入"}},
    {"purchases", {"Compras", "仕入"}},
    {"depreciation", {"Depreciação", "減価償却費"}},
    {"expenses_excluding_depreciation", {"Despesas", "経費"}},
    {"bad_debts", {"Créditos incobráveis", "貸倒金"}},
    {"prepayments", {"Antecipação notificada", "予定納税額"}},
}};

// Accented letters do not count as word characters, so just ASCII letters, digits and the
// underscore next to "lab" keep it from being a whole word.
bool isAsciiWordChar(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Replaces, ignoring case, every occurrence of the words the engine's
// laboratory wording uses by "fiscal"; "LAB" only as a whole word.
std::string withFiscalWording(std::string_view message) {
    // points must be in lower case, because they are compared with the lowered copy of the
    // message.
    struct Needle {
        std::vector<char32_t> points;
        bool wholeWord;
    };
    // Built once, on the first call. At each position the first needle that fits wins. "Modo LAB
    // ativo" becomes "Modo fiscal ativo", while "label" stays as it is because a letter follows
    // "lab".
    static const std::array<Needle, 4> needles = {{
        {core::codePoints("experimental"), false},
        {core::codePoints("laboratório"), false},
        {core::codePoints("avaliação fictícia"), false},
        {core::codePoints("lab"), true},
    }};
    // The work is done on code points, and u_tolower maps one to one, so an index in lower points
    // at the same character in points. Lowering the whole string could change its length and break
    // that link.
    const std::vector<char32_t> points = core::codePoints(message);
    std::vector<char32_t> lower(points.size());
    std::transform(points.begin(), points.end(), lower.begin(),
                   [](char32_t c) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))); });
    std::vector<char32_t> out;
    out.reserve(points.size());
    const std::vector<char32_t> fiscal = core::codePoints("fiscal");
    for (std::size_t i = 0; i < points.size();) {
        const Needle* found = nullptr;
        for (const auto& needle : needles) {
            const std::size_t n = needle.points.size();
            // The length test comes first, so the comparison does not read past the end of the
            // text.
            if (i + n > lower.size() || !std::equal(needle.points.begin(), needle.points.end(), lower.begin() + static_cast<std::ptrdiff_t>(i))) {
                continue;
            }
            // The start and the end of the message count as word boundaries.
            if (needle.wholeWord && ((i > 0 && isAsciiWordChar(points[i - 1])) ||
                                     (i + n < points.size() && isAsciiWordChar(points[i + n])))) {
                continue;
            }
            found = &needle;
            break;
        }
        if (found) {
            out.insert(out.end(), fiscal.begin(), fiscal.end());
            // Jumps over the whole match, so the inserted word is not searched again; unmatched
            // characters are copied with their original case.
            i += found->points.size();
        } else {
            out.push_back(points[i++]);
        }
    }
    return core::fromCodePoints(out);
}

std::string blankAmountText(const core::Json* input) {
    const std::vector<std::string> labels = blankAmounts(input);
    // Happens without an input, or when the blank value sits under a key that the label table does
    // not hold.
    if (labels.empty()) {
        return tr("Há um valor em branco nas fichas desta declaração");
    }
    return tr("Campo em branco") + ": " + core::join(labels, ", ");
}

// Portuguese shows the message itself after the wording change. Japanese gets one fixed sentence,
// whatever the message says.
std::string generalIssue(std::string_view message) {
    const std::string replaced = withFiscalWording(message);
    const std::string language = AppLanguage::selected();
    if (language == "pt") return replaced;
    if (language == "ja") return "確認が必要な項目があります。該当の画面で見直してください。";
    // A result equal to the text passed in is taken as "no translation found"; the general
    // sentence then replaces it, so that Portuguese engine text does not appear in another
    // language.
    std::string translated = translateFiscal(language, replaced);
    if (translated != replaced) return translated;
    return tr("Falta conferir uma informação. Abra a ficha e revise os valores.");
}

// The instruction of a hint; worded and taxpayer-data hints need the issue.
std::string hintText(IssueHint hint, std::string_view message, const core::Json* input) {
    // There is no default branch: worded, and a value without a case, leave the switch and end in
    // generalIssue.
    switch (hint) {
    case IssueHint::taxpayerData:
        return taxpayerDataAdvice(input, AppLanguage::isJapanese());
    case IssueHint::blankAmount:
        return blankAmountText(input);
    case IssueHint::expenseDetail:
        return tr("Falta detalhar uma despesa, como funcionários ou aluguel. Abra a ficha e complete.");
    case IssueHint::businessForm:
        return tr("O formulário da atividade ainda não pode ser montado. Confira \"Clientes e receitas\" e \"Fornecedores e compras\".");
    case IssueHint::counterparty:
        return tr("Há um cliente ou fornecedor sem nome ou endereço. Complete em \"Clientes e receitas\" ou \"Fornecedores e compras\".");
    case IssueHint::rents:
        return tr("Confira os pagamentos de aluguel e a parcela profissional: o detalhe deve conferir com a contabilidade.");
    case IssueHint::inventory:
        return tr("Confirme os valores do estoque inicial e final. Se não houver, informe zero.");
    case IssueHint::family:
        return tr("Confira nascimento, renda, sustento e comprovantes do familiar. No exterior, confirme também as remessas e traduções.");
    case IssueHint::carryforward:
        return tr("Para usar um prejuízo, confira a ficha de perdas e guarde os comprovantes.");
    case IssueHint::assets:
        return tr("Confira a ficha do bem, os pagamentos vinculados e o percentual profissional.");
    case IssueHint::insurance:
        return tr("Confira os valores pagos e os comprovantes dos seguros e contribuições.");
    case IssueHint::medical:
        return tr("Confira os recibos médicos, reembolsos e a identificação dos prestadores. Casos que exigem continuação ainda ficam pendentes.");
    case IssueHint::officialForm:
        return tr("O formulário oficial não pôde ser montado com os dados atuais. Toque em \"Clique para ver\" para abrir a ficha correspondente.");
    case IssueHint::otherRevenue:
        return tr("Há um valor antigo em \"Outras receitas\" diferente do total da contabilidade. Abra \"Editar informações fiscais\", confira e salve.");
    case IssueHint::unbookedVehicle:
        return tr("Há operações de veículo cuja ficha não existe neste aparelho: elas ficam fora da "
                                 "declaração. Sincronize ou restaure a ficha, ou exclua as operações.");
    case IssueHint::moneyLimit:
        return yenOverflowText();
    case IssueHint::asWritten:
        // Passed through untouched in every language, without even the wording change of
        // generalIssue.
        return std::string(message);
    case IssueHint::worded:
        break;
    }
    return generalIssue(message);
}

} // namespace

std::vector<std::string> blankAmounts(const core::Json* input) {
    std::vector<std::string> labels;
    if (!input || !input->is_object()) return labels;
    const core::Json& extra = core::valueAt(*input, "extra");
    const std::array<const core::Json*, 3> maps = {&core::valueAt(*input, "business"),
                                                   &core::valueAt(extra, "extra_expenses"),
                                                   &core::valueAt(*input, "details")};
    for (const core::Json* map : maps) {
        if (!map->is_object()) continue;
        for (const auto& row : kAmountLabels) {
            // find tells a missing key (nullptr) from a key holding null; just the second counts
            // as blank. An amount of 0 is not blank either.
            const core::Json* value = core::find(*map, row.key);
            if (!value || !value->is_null()) continue;
            std::string label = row.label.text();
            // Duplicates are judged by label: depreciation blank in both business and details
            // gives "Depreciação" once, at the place where it was first met.
            if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(std::move(label));
        }
    }
    return labels;
}

std::string humanIssue(const EngineIssue& issue, const core::Json* input) {
    // The code alone picks the hint; the message text has no influence on the choice.
    const IssueHint hint = issueRoute(issue.code).hint;
    if (hint == IssueHint::taxpayerData) {
        // A refusal of one field of the contract names that field.
        const core::Json& contract = core::valueAt(issue.args, "contract");
        const core::Json& field = core::valueAt(issue.args, "field");
        // Both arguments must be strings and the field must not be empty; otherwise the issue
        // falls through to the general taxpayer advice in hintText.
        if (contract.is_string() && field.is_string() && !field.get_ref<const std::string&>().empty()) {
            return contractFieldIssue(contract.get<std::string>(), field.get<std::string>(), input,
                                      AppLanguage::isJapanese());
        }
    }
    return hintText(hint, issue.message, input);
}

} // namespace app
