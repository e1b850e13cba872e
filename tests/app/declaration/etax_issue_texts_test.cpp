/*
 * Pins the wording people see for the issues the fiscal engine reports. humanIssue takes an issue
 * with its code and message, plus an optional pointer to the fiscal input. From these it gives a
 * fixed instruction for the code, a list of the blank fields found in the input, or a text based
 * on the message. The wording depends on the language selected globally, so the fixture sets that
 * before and after each test.
 */
#include "app/declaration/etax_issue_texts.h"

#include <gtest/gtest.h>

#include "app/declaration/engine_issue.h"
#include "app/i18n/app_language.h"
#include "core/text.h"

namespace app {
namespace {

using core::Json;

// The selection is global and outlives a test, so TearDown matters as much as SetUp: a test that
// ends in Japanese or English would otherwise change what tests of other suites read.
class IssueTextsTest : public ::testing::Test {
protected:
    void SetUp() override { AppLanguage::select("pt"); }
    void TearDown() override { AppLanguage::select("pt"); }
};

// One expectation: the code and message as the engine gives them, then the text wanted in
// Portuguese and in Japanese.
struct IssueCase {
    const char* code;
    const char* message;
    const char* portuguese;
    const char* japanese;
};

// One code per instruction; the words of the message play no part but in
// the worded ones.
const IssueCase kHints[] = {
    {"expense_details", "Detalhes de despesa ausentes",
     "Falta detalhar uma despesa, como funcionários ou aluguel. Abra a ficha e complete.",
     "給料や家賃などの内訳が未入力です。該当の画面で入力してください。"},
    {"other_revenue_outdated", "Outras receitas",
     "Há um valor antigo em \"Outras receitas\" diferente do total da contabilidade. Abra \"Editar informações fiscais\", confira e salve.",
     "以前入力した「その他収入」が帳簿の合計と異なります。「申告情報を編集」を開き、確認して保存してください。"},
    {"business_profile_scope", "Completude demonstrada falhou",
     "O formulário da atividade ainda não pode ser montado. Confira \"Clientes e receitas\" e \"Fornecedores e compras\".",
     "事業の帳票をまだ作成できません。「売上先と収入」「仕入先と仕入」を確認してください。"},
    {"counterparty_row", "Linha KOA110 duplicada, incompleta ou não conciliada.",
     "Há um cliente ou fornecedor sem nome ou endereço. Complete em \"Clientes e receitas\" ou \"Fornecedores e compras\".",
     "名称または所在地が未入力の取引先があります。「売上先と収入」「仕入先と仕入」で入力してください。"},
    {"rent_sheet", "Domain error",
     "Confira os pagamentos de aluguel e a parcela profissional: o detalhe deve conferir com a contabilidade.",
     "家賃の支払明細・事業割合と帳簿の金額を確認してください。"},
    {"records_inventory", "Faltou", "Confirme os valores do estoque inicial e final. Se não houver, informe zero.",
     "期首・期末棚卸高を確認してください。ない場合は0を入力します。"},
    {"return_family", "Grau ausente",
     "Confira nascimento, renda, sustento e comprovantes do familiar. No exterior, confirme também as remessas e traduções.",
     "家族の生年月日・所得・生計関係・証明書を確認してください。国外は送金・翻訳書類も必要です。"},
    {"return_carryforward", "Sem saldo", "Para usar um prejuízo, confira a ficha de perdas e guarde os comprovantes.",
     "損失を使う場合は、繰越損失の内容と書類を確認してください。"},
    {"asset_sheets", "Sem data", "Confira a ficha do bem, os pagamentos vinculados e o percentual profissional.",
     "資産情報・購入代金の紐付け・事業割合を確認してください。"},
    {"return_social", "Sem comprovante", "Confira os valores pagos e os comprovantes dos seguros e contribuições.",
     "保険料・社会保険料の支払額と証明書を確認してください。"},
    {"return_medical", "Sem prestador",
     "Confira os recibos médicos, reembolsos e a identificação dos prestadores. Casos que exigem continuação ainda ficam pendentes.",
     "医療費の領収書・補填額・病院等を確認してください。未対応の続紙が必要な場合は保留となります。"},
    {"electronic_document", "Falha no XSD",
     "O formulário oficial não pôde ser montado com os dados atuais. Toque em \"Clique para ver\" para abrir a ficha correspondente.",
     "現在の内容では帳票を作成できません。「未確認事項を表示」から該当する入力画面を開いてください。"},
    {"vehicle_record_missing", "Há operações de veículo",
     "Há operações de veículo cuja ficha não existe neste aparelho: elas ficam fora da declaração. Sincronize ou "
     "restaure a ficha, ou exclua as operações.",
     "車両台帳が見つからない車両の取引があります。申告には含めていません。台帳を同期・復元するか、取引を削除してください。"},
    {"money_limit", "xml_money_limit: Campo monetário exige inteiro com até 15 dígitos, sinal separado.",
     "Confira o valor em ienes inteiros.", "金額は円単位の整数で確認してください。"},
    {"asset_record", "O vínculo precisa ser um pagamento comercial.", "O vínculo precisa ser um pagamento comercial.",
     "O vínculo precisa ser um pagamento comercial."},
    {"accounting", "Resultado experimental do LAB (Laboratório)", "Resultado fiscal do fiscal (fiscal)",
     "確認が必要な項目があります。該当の画面で見直してください。"},
    {"accounting", "LABEL e LAB.", "LABEL e fiscal.", "確認が必要な項目があります。該当の画面で見直してください。"},
};

TEST_F(IssueTextsTest, EachCodeGivesItsTextInBothLanguages) {
    AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
    for (const auto& c : kHints) {
        // The code alone does not tell the cases apart, since accounting appears twice, so the
        // trace carries the message too.
        SCOPED_TRACE(std::string(c.code) + " " + c.message);
        // With an empty object as the third field and a null input, the text can come from the
        // code, the message and the language alone.
        const EngineIssue issue{c.code, c.message, Json::object()};
        AppLanguage::select("pt");
        EXPECT_EQ(humanIssue(issue, nullptr), c.portuguese);
        AppLanguage::select("ja");
        EXPECT_EQ(humanIssue(issue, nullptr), c.japanese);
    }
}

TEST_F(IssueTextsTest, BlankAmountsNameThePresentNullFieldsOnce) {
    // sales has an amount and is not named. bad_debts is null in two sections but is listed once.
    // Fields that are absent, such as opening_inventory, do not count as blank; a field has to be
    // present and null.
    const Json input = {
        {"business", {{"closing_inventory", nullptr}, {"sales", 10}, {"bad_debts", nullptr}}},
        {"extra", {{"extra_expenses", {{"bad_debts", nullptr}}}}},
        {"details", {{"prepayments", nullptr}}},
    };
    EXPECT_EQ(blankAmounts(&input),
              (std::vector<std::string>{"Estoque final", "Créditos incobráveis", "Antecipação notificada"}));
    const EngineIssue blank{"blank_amount", "Ienes inteiros exigidos", Json::object()};
    EXPECT_EQ(humanIssue(blank, &input), "Campo em branco: Estoque final, Créditos incobráveis, Antecipação notificada");
    // explicit_list is treated as a blank amount too. Without an input there are no fields to
    // name, so the general sentence appears.
    EXPECT_EQ(humanIssue(EngineIssue{"explicit_list", "Lista", Json::object()}, nullptr),
              "Há um valor em branco nas fichas desta declaração");
    // The words of a blank amount under another code are the engine's own.
    EXPECT_EQ(humanIssue(EngineIssue{"accounting", "Ienes inteiros exigidos", Json::object()}, &input),
              "Ienes inteiros exigidos");

    AppLanguage::select("ja");
    // Both calls use the same issue: with the input its three fields are named in the same order
    // as in Portuguese, and without it the general sentence comes back.
    EXPECT_EQ(humanIssue(blank, &input), "未入力の項目: 期末棚卸高, 貸倒金, 予定納税額");
    EXPECT_EQ(humanIssue(blank, nullptr), "申告の明細に未入力の金額があります");
}

TEST_F(IssueTextsTest, OtherLanguagesTranslateTheMessageOrSayToCheck) {
    AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
    AppLanguage::select("en");
    const EngineIssue untranslated{"accounting", "Mensagem que nenhuma tabela traduz", Json::object()};
    // The expected text is taken from the loaded table and not written out, so a better
    // translation there does not break the test.
    EXPECT_EQ(humanIssue(untranslated, nullptr),
              translateFiscal("en", "Falta conferir uma informação. Abra a ficha e revise os valores."));
    // Both sides above would also be equal if the sentence came back untranslated; this check
    // rules that out.
    EXPECT_NE(humanIssue(untranslated, nullptr), "Falta conferir uma informação. Abra a ficha e revise os valores.");
}

} // namespace
} // namespace app
