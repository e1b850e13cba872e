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

struct AmountLabel {
    std::string_view key;
    PickedText label;
};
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

bool isAsciiWordChar(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Replaces, ignoring case, every occurrence of the words the engine's
// laboratory wording uses by "fiscal"; "LAB" only as a whole word.
std::string withFiscalWording(std::string_view message) {
    struct Needle {
        std::vector<char32_t> points;
        bool wholeWord;
    };
    static const std::array<Needle, 4> needles = {{
        {core::codePoints("experimental"), false},
        {core::codePoints("laboratório"), false},
        {core::codePoints("avaliação fictícia"), false},
        {core::codePoints("lab"), true},
    }};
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
            if (i + n > lower.size() || !std::equal(needle.points.begin(), needle.points.end(), lower.begin() + static_cast<std::ptrdiff_t>(i))) {
                continue;
            }
            if (needle.wholeWord && ((i > 0 && isAsciiWordChar(points[i - 1])) ||
                                     (i + n < points.size() && isAsciiWordChar(points[i + n])))) {
                continue;
            }
            found = &needle;
            break;
        }
        if (found) {
            out.insert(out.end(), fiscal.begin(), fiscal.end());
            i += found->points.size();
        } else {
            out.push_back(points[i++]);
        }
    }
    return core::fromCodePoints(out);
}

std::string blankAmountText(const core::Json* input) {
    const std::vector<std::string> labels = blankAmounts(input);
    if (labels.empty()) {
        return AppLanguage::pick("Há um valor em branco nas fichas desta declaração", "申告の明細に未入力の金額があります");
    }
    return AppLanguage::pick("Campo em branco", "未入力の項目") + ": " + core::join(labels, ", ");
}

std::string generalIssue(std::string_view message) {
    const std::string replaced = withFiscalWording(message);
    const std::string language = AppLanguage::selected();
    if (language == "pt") return replaced;
    if (language == "ja") return "確認が必要な項目があります。該当の画面で見直してください。";
    std::string translated = translateFiscal(language, replaced);
    if (translated != replaced) return translated;
    return AppLanguage::pick("Falta conferir uma informação. Abra a ficha e revise os valores.",
                             "確認が必要な項目があります。該当の画面で見直してください。");
}

// The instruction of a hint; worded and taxpayer-data hints need the issue.
std::string hintText(IssueHint hint, std::string_view message, const core::Json* input) {
    switch (hint) {
    case IssueHint::taxpayerData:
        return taxpayerDataAdvice(input, AppLanguage::isJapanese());
    case IssueHint::blankAmount:
        return blankAmountText(input);
    case IssueHint::expenseDetail:
        return AppLanguage::pick("Falta detalhar uma despesa, como funcionários ou aluguel. Abra a ficha e complete.",
                                 "給料や家賃などの内訳が未入力です。該当の画面で入力してください。");
    case IssueHint::businessForm:
        return AppLanguage::pick("O formulário da atividade ainda não pode ser montado. Confira \"Clientes e receitas\" e \"Fornecedores e compras\".",
                                 "事業の帳票をまだ作成できません。「売上先と収入」「仕入先と仕入」を確認してください。");
    case IssueHint::counterparty:
        return AppLanguage::pick("Há um cliente ou fornecedor sem nome ou endereço. Complete em \"Clientes e receitas\" ou \"Fornecedores e compras\".",
                                 "名称または所在地が未入力の取引先があります。「売上先と収入」「仕入先と仕入」で入力してください。");
    case IssueHint::rents:
        return AppLanguage::pick("Confira os pagamentos de aluguel e a parcela profissional: o detalhe deve conferir com a contabilidade.",
                                 "家賃の支払明細・事業割合と帳簿の金額を確認してください。");
    case IssueHint::inventory:
        return AppLanguage::pick("Confirme os valores do estoque inicial e final. Se não houver, informe zero.",
                                 "期首・期末棚卸高を確認してください。ない場合は0を入力します。");
    case IssueHint::family:
        return AppLanguage::pick("Confira nascimento, renda, sustento e comprovantes do familiar. No exterior, confirme também as remessas e traduções.",
                                 "家族の生年月日・所得・生計関係・証明書を確認してください。国外は送金・翻訳書類も必要です。");
    case IssueHint::carryforward:
        return AppLanguage::pick("Para usar um prejuízo, confira a ficha de perdas e guarde os comprovantes.",
                                 "損失を使う場合は、繰越損失の内容と書類を確認してください。");
    case IssueHint::assets:
        return AppLanguage::pick("Confira a ficha do bem, os pagamentos vinculados e o percentual profissional.",
                                 "資産情報・購入代金の紐付け・事業割合を確認してください。");
    case IssueHint::insurance:
        return AppLanguage::pick("Confira os valores pagos e os comprovantes dos seguros e contribuições.",
                                 "保険料・社会保険料の支払額と証明書を確認してください。");
    case IssueHint::medical:
        return AppLanguage::pick("Confira os recibos médicos, reembolsos e a identificação dos prestadores. Casos que exigem continuação ainda ficam pendentes.",
                                 "医療費の領収書・補填額・病院等を確認してください。未対応の続紙が必要な場合は保留となります。");
    case IssueHint::officialForm:
        return AppLanguage::pick("O formulário oficial não pôde ser montado com os dados atuais. Toque em \"Clique para ver\" para abrir a ficha correspondente.",
                                 "現在の内容では帳票を作成できません。「未確認事項を表示」から該当する入力画面を開いてください。");
    case IssueHint::otherRevenue:
        return AppLanguage::pick(
            "Há um valor antigo em \"Outras receitas\" diferente do total da contabilidade. Abra \"Editar informações fiscais\", confira e salve.",
            "以前入力した「その他収入」が帳簿の合計と異なります。「申告情報を編集」を開き、確認して保存してください。");
    case IssueHint::unbookedVehicle:
        return AppLanguage::pick("Há operações de veículo cuja ficha não existe neste aparelho: elas ficam fora da "
                                 "declaração. Sincronize ou restaure a ficha, ou exclua as operações.",
                                 "車両台帳が見つからない車両の取引があります。申告には含めていません。台帳を同期・復元するか、取引を削除してください。");
    case IssueHint::moneyLimit:
        return yenOverflowText();
    case IssueHint::asWritten:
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
            const core::Json* value = core::find(*map, row.key);
            if (!value || !value->is_null()) continue;
            std::string label = row.label.text();
            if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(std::move(label));
        }
    }
    return labels;
}

std::string humanIssue(const EngineIssue& issue, const core::Json* input) {
    const IssueHint hint = issueRoute(issue.code).hint;
    if (hint == IssueHint::taxpayerData) {
        // A refusal of one field of the contract names that field.
        const core::Json& contract = core::valueAt(issue.args, "contract");
        const core::Json& field = core::valueAt(issue.args, "field");
        if (contract.is_string() && field.is_string() && !field.get_ref<const std::string&>().empty()) {
            return contractFieldIssue(contract.get<std::string>(), field.get<std::string>(), input,
                                      AppLanguage::isJapanese());
        }
    }
    return hintText(hint, issue.message, input);
}

} // namespace app
