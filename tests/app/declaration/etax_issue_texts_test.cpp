#include "app/declaration/etax_issue_texts.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "core/text.h"

namespace app {
namespace {

using core::Json;

class IssueTextsTest : public ::testing::Test {
protected:
    void SetUp() override { AppLanguage::select("pt"); }
    void TearDown() override { AppLanguage::select("pt"); }
};

struct IssueCase {
    const char* message;
    const char* portuguese;
    const char* japanese;
};

// One message per rule, in the rules' order (rule 1, the contract issues,
// has its own test; rule 2 below).
const IssueCase kRules[] = {
    {"Detalhes de despesa ausentes", "Falta detalhar uma despesa, como funcionários ou aluguel. Abra a ficha e complete.",
     "給料や家賃などの内訳が未入力です。該当の画面で入力してください。"},
    {"Há um valor antigo em \"Outras receitas\" diferente do total da contabilidade. Abra \"Editar informações fiscais\", confira e salve.",
     "Há um valor antigo em \"Outras receitas\" diferente do total da contabilidade. Abra \"Editar informações fiscais\", confira e salve.",
     "以前入力した「その他収入」が帳簿の合計と異なります。「申告情報を編集」を開き、確認して保存してください。"},
    {"Completude demonstrada falhou",
     "O formulário da atividade ainda não pode ser montado. Confira \"Clientes e receitas\" e \"Fornecedores e compras\".",
     "事業の帳票をまだ作成できません。「売上先と収入」「仕入先と仕入」を確認してください。"},
    {"Linha KOA110 duplicada, incompleta ou não conciliada.",
     "Há um cliente ou fornecedor sem nome ou endereço. Complete em \"Clientes e receitas\" ou \"Fornecedores e compras\".",
     "名称または所在地が未入力の取引先があります。「売上先と収入」「仕入先と仕入」で入力してください。"},
    {"Aluguel e estoque divergentes",
     "Confira os pagamentos de aluguel e a parcela profissional: o detalhe deve conferir com a contabilidade.",
     "家賃の支払明細・事業割合と帳簿の金額を確認してください。"},
    {"Faltou o estoque", "Confirme os valores do estoque inicial e final. Se não houver, informe zero.",
     "期首・期末棚卸高を確認してください。ない場合は0を入力します。"},
    {"Grau de parentesco ausente",
     "Confira nascimento, renda, sustento e comprovantes do familiar. No exterior, confirme também as remessas e traduções.",
     "家族の生年月日・所得・生計関係・証明書を確認してください。国外は送金・翻訳書類も必要です。"},
    {"Compensação sem saldo", "Para usar um prejuízo, confira a ficha de perdas e guarde os comprovantes.",
     "損失を使う場合は、繰越損失の内容と書類を確認してください。"},
    {"Depreciação sem data", "Confira a ficha do bem, os pagamentos vinculados e o percentual profissional.",
     "資産情報・購入代金の紐付け・事業割合を確認してください。"},
    {"Contribuição sem comprovante", "Confira os valores pagos e os comprovantes dos seguros e contribuições.",
     "保険料・社会保険料の支払額と証明書を確認してください。"},
    {"Recibo médico sem prestador",
     "Confira os recibos médicos, reembolsos e a identificação dos prestadores. Casos que exigem continuação ainda ficam pendentes.",
     "医療費の領収書・補填額・病院等を確認してください。未対応の続紙が必要な場合は保留となります。"},
    {"Falha no XSD",
     "O formulário oficial não pôde ser montado com os dados atuais. Toque em \"Clique para ver\" para abrir a ficha correspondente.",
     "現在の内容では帳票を作成できません。「未確認事項を表示」から該当する入力画面を開いてください。"},
    {"Resultado experimental do LAB (Laboratório)", "Resultado fiscal do fiscal (fiscal)",
     "確認が必要な項目があります。該当の画面で見直してください。"},
};

TEST_F(IssueTextsTest, EachRuleGivesItsTextInBothLanguages) {
    for (const auto& c : kRules) {
        SCOPED_TRACE(c.message);
        AppLanguage::select("pt");
        EXPECT_EQ(humanIssue(c.message, nullptr), c.portuguese);
        AppLanguage::select("ja");
        EXPECT_EQ(humanIssue(c.message, nullptr), c.japanese);
    }
}

TEST_F(IssueTextsTest, RulesAreTriedInOrderAndCompareAsTheyAreMeant) {
    // Rule 6 before the form text of rule 14; rule 7 before rule 8.
    EXPECT_TRUE(core::startsWith(humanIssue("Linha KOA110 sem nome", nullptr), "Há um cliente ou fornecedor"));
    // Rules 5 and 6 compare the message as written.
    EXPECT_TRUE(core::startsWith(humanIssue("linha koa110 sem nome", nullptr), "O formulário oficial"));
    // "LAB" only as a word; substrings inside longer words count for the other rules.
    EXPECT_EQ(humanIssue("LABEL e LAB.", nullptr), "LABEL e fiscal.");
    EXPECT_TRUE(core::startsWith(humanIssue("Domain error", nullptr), "Confira os pagamentos de aluguel"))
        << "\"ain \" inside a word";
}

TEST_F(IssueTextsTest, BlankAmountsNameThePresentNullFieldsOnce) {
    const Json input = {
        {"business", {{"closing_inventory", nullptr}, {"sales", 10}, {"bad_debts", nullptr}}},
        {"extra", {{"extra_expenses", {{"bad_debts", nullptr}}}}},
        {"details", {{"prepayments", nullptr}}},
    };
    EXPECT_EQ(blankAmounts(&input),
              (std::vector<std::string>{"Estoque final", "Créditos incobráveis", "Antecipação notificada"}));
    EXPECT_EQ(humanIssue("Ienes inteiros exigidos", &input),
              "Campo em branco: Estoque final, Créditos incobráveis, Antecipação notificada");
    EXPECT_EQ(humanIssue("Lista explícita incompleta", nullptr), "Há um valor em branco nas fichas desta declaração");
    // "Informe ienes inteiros" does not start the message with the words: a later rule answers.
    EXPECT_EQ(humanIssue("Informe ienes inteiros", &input), "Informe ienes inteiros");

    AppLanguage::select("ja");
    EXPECT_EQ(humanIssue("ienes inteiros", &input), "未入力の項目: 期末棚卸高, 貸倒金, 予定納税額");
    EXPECT_EQ(humanIssue("ienes inteiros", nullptr), "申告の明細に未入力の金額があります");
}

TEST_F(IssueTextsTest, ContractIssuesComeFirst) {
    const Json input = {{"identity", Json::object()}, {"profile", Json::object()}};
    EXPECT_EQ(humanIssue("invalid_date (profile.birth): Aluguel", &input),
              "Corrija o campo \"Nascimento\": informe uma data válida (AAAA-MM-DD).");
}

TEST_F(IssueTextsTest, OtherLanguagesTranslateTheMessageOrSayToCheck) {
    AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
    AppLanguage::select("en");
    EXPECT_EQ(humanIssue("Mensagem que nenhuma tabela traduz", nullptr),
              translateFiscal("en", "Falta conferir uma informação. Abra a ficha e revise os valores."));
    EXPECT_NE(humanIssue("Mensagem que nenhuma tabela traduz", nullptr),
              "Falta conferir uma informação. Abra a ficha e revise os valores.");
}

} // namespace
} // namespace app
