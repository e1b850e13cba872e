/*
 * Checks how the facts of a declaration become the list of things still to be settled, and which
 * book entries are marked as their cause. Scenario bundles an engine input, entries, issues and a
 * draft for pendingItems; Books bundles entries and issues for reviewReasons and the id lists
 * drawn from it. Both own their data and hand it over by pointer, so a test can change a member
 * and ask again. Texts are compared word for word in Portuguese and Japanese, which makes the
 * selected language shared state that the fixture has to reset. Lists are compared in order.
 */
#include "app/declaration/etax_pending.h"

#include <gtest/gtest.h>

#include "app/assets/asset_report.h"
#include "app/declaration/etax_issue_texts.h"
#include "app/declaration/own_issue_codes.h"
#include "app/i18n/app_language.h"
#include "app/reports/report_entries.h"

namespace app {
namespace {

using core::Json;
using test::bookEntry;

// The language is one setting for the whole process. Portuguese is selected before a test so that
// its expected texts match, and again afterwards so that a test which switched to Japanese, or
// stopped at a fatal assertion, leaves nothing behind for the tests that follow.
class PendingTest : public ::testing::Test {
protected:
    void SetUp() override { AppLanguage::select("pt"); }
    void TearDown() override { AppLanguage::select("pt"); }
};

// One row of expectations for a target. The name serves twice: as the expected result of
// pendingTargetName and as the trace text that tells which row failed.
struct TargetCase {
    PendingTarget target;
    const char* name;
    const char* labelPt;
    const char* labelJa;
    const char* titlePt;
    const char* titleJa;
};

// Information, classification, company and wages share one general title, so a title alone does
// not identify a target, while the labels all differ. The table is written by hand and the test
// walks only its rows: a target added to the enum stays untested until it gets a row here.
const TargetCase kTargets[] = {
    {PendingTarget::information, "PendingTarget.information", "Abrir informações fiscais", "申告情報を開く", "Conferência do cálculo", "計算の確認"},
    {PendingTarget::classification, "PendingTarget.classification", "Classificar lançamento", "取引を分類", "Conferência do cálculo", "計算の確認"},
    {PendingTarget::company, "PendingTarget.company", "Voltar para cadastrar a empresa", "戻って事業者を登録", "Conferência do cálculo", "計算の確認"},
    {PendingTarget::revenue, "PendingTarget.revenue", "Abrir Clientes e receitas", "「売上先と収入」を開く", "Clientes e receitas", "売上先と収入"},
    {PendingTarget::purchase, "PendingTarget.purchase", "Abrir Fornecedores e compras", "「仕入先と仕入」を開く", "Fornecedores e compras", "仕入先と仕入"},
    {PendingTarget::inventory, "PendingTarget.inventory", "Abrir Estoque e uso próprio", "「棚卸高・家事消費」を開く", "Estoque e uso próprio", "棚卸高・家事消費（自家消費分）"},
    {PendingTarget::assets, "PendingTarget.assets", "Abrir Bens e depreciação", "「資産・減価償却」を開く", "Bens e depreciação", "資産・減価償却"},
    {PendingTarget::wages, "PendingTarget.wages", "Abrir Funcionários / Arubaito / Pāto", "「給料賃金」を開く", "Conferência do cálculo", "計算の確認"},
    {PendingTarget::rental, "PendingTarget.rental", "Abrir Imóveis alugados", "「不動産所得」を開く", "Imóveis alugados", "不動産所得"},
    {PendingTarget::rents, "PendingTarget.rents", "Abrir Aluguéis e pagamentos", "「地代家賃」を開く", "Aluguéis pagos", "地代家賃"},
    {PendingTarget::aoiro, "PendingTarget.aoiro", "Abrir Regime Aoiro", "「青色申告」を開く", "Regime Aoiro", "青色申告"},
    {PendingTarget::disposal, "PendingTarget.disposal", "Abrir Venda ou baixa de bem", "「資産の処分」を開く", "Venda ou baixa de bem", "資産の処分"},
    {PendingTarget::carryforward, "PendingTarget.carryforward", "Abrir Transporte de perdas", "「繰越損失」を開く", "Prejuízo e compensação", "損失と繰越"},
    {PendingTarget::social, "PendingTarget.social", "Abrir Saúde e pensão", "「社会保険料」を開く", "Saúde e pensão", "社会保険料"},
    {PendingTarget::family, "PendingTarget.family", "Abrir Familiares", "「家族」を開く", "Familiares", "家族"},
    {PendingTarget::life, "PendingTarget.life", "Abrir Seguro de vida", "「生命保険料」を開く", "Seguro de vida", "生命保険料"},
    {PendingTarget::earthquake, "PendingTarget.earthquake", "Abrir Seguro de terremoto", "「地震保険料」を開く", "Seguro de terremoto", "地震保険料"},
    {PendingTarget::medical, "PendingTarget.medical", "Abrir Despesas médicas", "「医療費」を開く", "Despesas médicas", "医療費"},
    {PendingTarget::pensions, "PendingTarget.pensions", "Abrir Aposentadorias e pensões", "「年金」を開く", "Aposentadoria recebida (somente aposentados)", "公的年金等の受給（受給者のみ）"},
    {PendingTarget::investments, "PendingTarget.investments", "Abrir Ações e dividendos", "「株式・配当」を開く", "Ações e dividendos", "株式・配当"},
    {PendingTarget::realEstate, "PendingTarget.realEstate", "Abrir Venda de imóveis", "「土地・建物の譲渡」を開く", "Venda de imóveis", "土地・建物の譲渡"},
    {PendingTarget::salary, "PendingTarget.salary", "Abrir Salário (Gensen)", "「源泉徴収票」を開く", "Salário (Gensen)", "給与（源泉徴収票）"},
    {PendingTarget::salaryAdjustment, "PendingTarget.salaryAdjustment", "Abrir Ajuste salarial", "「所得金額調整控除」を開く", "Ajuste do rendimento salarial", "所得金額調整控除"},
};

TEST_F(PendingTest, EveryTargetHasItsLabelTitleAndName) {
    for (const auto& c : kTargets) {
        SCOPED_TRACE(c.name);
        // The name is read before this pass selects a language. The first row therefore sees
        // Portuguese and the later rows the Japanese left by the row before, so a name that
        // followed the language would fail.
        EXPECT_EQ(pendingTargetName(c.target), c.name);
        AppLanguage::select("pt");
        EXPECT_EQ(pendingTargetLabel(c.target), c.labelPt);
        EXPECT_EQ(pendingTargetTitle(c.target), c.titlePt);
        AppLanguage::select("ja");
        EXPECT_EQ(pendingTargetLabel(c.target), c.labelJa);
        EXPECT_EQ(pendingTargetTitle(c.target), c.titleJa);
    }
}

// A business input whose gaps matter more than its values. It has no office_code and no
// prepayments; the social row has 120,000 paid but no kind, issuer or confirmation; the rent has
// an empty payee and no payments; the wage row lacks the bonus and the tax withheld. The
// customer's address is a single space, which has to count as blank. The two order tests expect
// items for these gaps, and other tests fill or remove them, so a value added here changes several
// expected lists.
Json fullInput() {
    return {
        {"declaration_kind", "business"},
        {"identity", {{"name", "山田 太郎"}, {"address", "東京都中野区1-2-3"}, {"office_name", "中野"}}},
        {"profile",
         {{"name_kana", "ヤマダ タロウ"}, {"birth", "1980-05-05"}, {"occupation", "配送業"}, {"postal_code", "164-0001"},
          {"business_address", "東京都中野区1-2-3"}, {"jan1_address", "東京都中野区1-2-3"},
          {"activity_from", "2026-01-01"}, {"activity_to", "2026-12-31"}, {"filing_date", "2027-03-01"},
          {"phone", {{"tel1", "03"}, {"tel2", "1234"}, {"tel3", "5678"}}},
          {"rents", {{{"payee", ""}, {"payments", Json::array()}}}}}},
        {"details", {{"social", {{{"id", "S1"}, {"paid", 120'000}}}}, {"expenses", {{"rent", 60'000}}}}},
        {"extra",
         {{"business_details",
           {{"wage_rows", {{{"id", "W1"}, {"name", "Ana"}, {"age", 30}, {"months", 12}, {"salary", 100'000}}}},
            {"revenue_rows", {{{"name", "Cliente A"}, {"address", " "}, {"amount", 1'000}}}},
            {"purchase_rows", nullptr}}}}},
    };
}

// Texts of the program's own issues, paired with their codes through own(). For the rental and
// customer issues the pending list shows other words in place of these. The text about old revenue
// appears unchanged as a detail in Portuguese and is replaced in Japanese.
const char* const kRentalIssue = "Há aluguéis recebidos no livro: cadastre a locação (不動産所得) para separá-los da atividade.";
const char* const kCustomersIssue =
    "Informe os clientes em \"Clientes e receitas\": a soma deve ser igual às vendas da contabilidade.";
const char* const kOtherRevenueIssue =
    "Há um valor antigo em \"Outras receitas\" diferente do total da contabilidade. Abra \"Editar informações fiscais\", confira e salve.";

// A text of the program's own, with its code.
EngineIssue own(std::string_view code, std::string text) { return {std::string(code), std::move(text), Json::object()}; }

// Everything one pendingItems call reads, kept in one object. The facts point at the members
// beside them, so a later change to ownIssues, summary or result is seen by the next items()
// without wiring anything again. The draft is different: it holds its own copy of the input.
struct Scenario {
    std::vector<Entry> entries;
    // Holds an empty year only until the constructor has made the entries, which the real summary
    // is built from.
    DeclarationSummary summary{{}, 2026, {}};
    Json input;
    Json result;
    std::vector<EngineIssue> ownIssues;
    std::vector<EngineIssue> engineIssues;
    Json draft;
    PendingFacts facts;

    // Three entries of 2026 are the base of the totals: a sale of 3,000, a pen of 1,200 without a
    // category and wages of 50,000. The missing category is what makes the pen appear as
    // unclassified, under its description Caneta.
    explicit Scenario(Json engineInput) : input(std::move(engineInput)) {
        Entry pen = bookEntry(false, 1'200, std::nullopt, 2026);
        pen.description = "Caneta";
        entries = {bookEntry(true, 3'000, "売上（収入）金額", 2026), pen, bookEntry(false, 50'000, "給料賃金", 2026)};
        summary = DeclarationSummary(entries, 2026, {});
        // The input is copied into the draft here, so later edits to one do not reach the other.
        // The confirmation starts as not given, which yields the confirmation item unless a test
        // sets it to true.
        draft = {{"input", input}, {"scope_confirmed", false}};
        // A test may also set this pointer to null to stand for a declaration without input.
        facts.input = &input;
        facts.result = &result;
        facts.ownIssues = &ownIssues;
        facts.engineIssues = &engineIssues;
        facts.summary = &summary;
    }

    // An issue of the engine, which the projection lists with its code.
    void raise(std::string code, std::string message) {
        engineIssues.push_back({std::move(code), std::move(message), Json::object()});
    }

    // Nothing is cached here: each call works from the current facts and draft, which lets one
    // test ask, change a flag and ask again.
    std::vector<PendingItem> items() const { return pendingItems(facts, draft); }
};

// The part of an item that the user reads, together with its target. Fields, row and the optional
// mark are left out, so tests that care about those must look at the items themselves. The
// defaulted comparison is what allows whole vectors to be compared with one EXPECT_EQ.
struct ItemText {
    PendingTarget target;
    std::string title;
    std::string detail;
    bool operator==(const ItemText&) const = default;
};

// Keeps the order and the duplicates of the items, so a comparison also catches a wrong sequence
// or an item listed twice.
std::vector<ItemText> textsOf(const std::vector<PendingItem>& items) {
    std::vector<ItemText> texts;
    for (const auto& item : items) texts.push_back({item.target, item.title, item.detail});
    return texts;
}

// GoogleTest finds this function through the namespace of ItemText, so it has to stay in the same
// namespace as the type. Without it a failed comparison would print raw bytes instead of readable
// texts.
void PrintTo(const ItemText& item, std::ostream* out) {
    *out << pendingTargetName(item.target) << " | " << item.title << " | " << item.detail;
}

// The scenario behind both order tests. It leaves the gaps of fullInput open and adds issues and
// unready flags on top, without registering a company, so that the checks report together and
// their sequence can be compared.
Scenario everyCheck() {
    Scenario s(fullInput());
    // The electronic list repeats an issue of the projection: it is listed once.
    s.result = {{"electronic_issues",
                 {{{"message", "Falha no XSD"}, {"code", "electronic_document"}},
                  {{"message", "Recibo médico sem prestador. Confira."}, {"code", "return_medical"}}}}};
    // These codes lead to the items about unregistered rental, customer totals and other revenue.
    // The order of this vector is not the order of the result: the rent mismatch, for example, is
    // expected between the customer items and other revenue.
    s.ownIssues = {own(own_issue::rentalUnregistered, kRentalIssue), own(own_issue::customers, kCustomersIssue),
                   own(own_issue::otherRevenue, kOtherRevenueIssue)};
    // This issue gets no item of its own in the expected lists, because the registration is
    // already being asked. The test on handled issues below shows the case where it does appear.
    s.raise("profile_field", "Telefone deve ter três partes");
    s.raise("return_medical", "Recibo médico sem prestador. Confira.");
    // This flag does not silence the registration item: office_code is still absent from the
    // input, and the item names it.
    s.facts.personalReady = true;
    s.facts.inventoryReady = false;
    // Names the blank field, which comes back both in the item's title and in its fields.
    s.facts.missingInventory = {"opening_inventory"};
    s.facts.wagesReady = false;
    // The same amount as the wages entry made by the constructor. It is expected in the detail of
    // the wages item, as ¥ 50.000 in Portuguese and ¥ 50,000 in Japanese.
    s.facts.wagesRecorded = 50'000;
    return s;
}

TEST_F(PendingTest, EveryCheckInItsOrderInPortuguese) {
    const Scenario s = everyCheck();
    const std::string hint = "O botão abre este item com os campos que faltam em vermelho.";
    // Some amounts can be traced. The customer item sets ¥ 3.000 from the sale entry against ¥
    // 1.000 from the single customer row. The rent item sets ¥ 60.000 from the rent expense in the
    // input against ¥ 0, since the only rent row has no payments. Titles of engine issues are
    // built from the target's title, a colon and the first sentence of the wording, as the medical
    // item shows.
    const std::vector<ItemText> expected = {
        {PendingTarget::information, "Cadastro do contribuinte: falta Código da repartição fiscal",
         "Preencha seus dados pessoais, o telefone e a repartição fiscal."},
        {PendingTarget::information, "Confirmação das informações", "Confira os dados e marque a confirmação no fim da ficha."},
        {PendingTarget::information, "Campo em branco: Antecipação notificada",
         "Informe o valor pago antecipadamente. Se não houve, informe 0."},
        {PendingTarget::information, "Campo em branco: Créditos incobráveis", "Se não houve, informe 0."},
        {PendingTarget::social,
         "Saúde e pensão (¥ 120.000): falta tipo de contribuição, emissor do comprovante, confirmação do comprovante", hint},
        {PendingTarget::rents,
         "Aluguéis pagos: falta proprietário, endereço, imóvel, percentual profissional, data do pagamento, valor do pagamento",
         "1"},
        {PendingTarget::wages, "Funcionário Ana: falta bônus, imposto retido", hint},
        {PendingTarget::classification, "Lançamentos sem classificação: Caneta (¥ 1.200)",
         "Escolha a classificação fiscal de cada lançamento. (1)"},
        {PendingTarget::company, "Empresa não cadastrada", "Cadastre o nome da empresa na tela principal."},
        {PendingTarget::inventory, "Campo em branco: Estoque inicial",
         "Mercadoria no começo e no fim do ano e o que você retirou para uso próprio. Se não houver, informe 0."},
        {PendingTarget::wages, "Funcionários / Arubaito / Pāto (給料賃金)",
         "Informe quanto cada pessoa recebeu no ano. A soma precisa ser igual ao Histórico. Total no Histórico: ¥ 50.000"},
        {PendingTarget::rental, "Aluguéis recebidos sem locação cadastrada",
         "Há aluguéis recebidos no livro. Cadastre o imóvel alugado."},
        {PendingTarget::revenue, "Soma dos clientes diferente das vendas", "Total no Histórico: ¥ 3.000 | Já informado aqui: ¥ 1.000"},
        {PendingTarget::revenue, "Cliente sem nome ou endereço", "Toque no lápis e complete: Cliente A"},
        {PendingTarget::rents, "Aluguéis pagos não conferem",
         "Total no Histórico: ¥ 60.000 | Parte profissional informada: ¥ 0"},
        {PendingTarget::information, "Outras receitas", kOtherRevenueIssue},
        {PendingTarget::medical, "Despesas médicas: Confira os recibos médicos, reembolsos e a identificação dos prestadores",
         "Confira os recibos médicos, reembolsos e a identificação dos prestadores. Casos que exigem continuação ainda ficam pendentes."},
        {PendingTarget::information, "Conferência do cálculo: O formulário oficial não pôde ser montado com os dados atuais",
         "O formulário oficial não pôde ser montado com os dados atuais. Toque em \"Clique para ver\" para abrir a ficha correspondente."},
        {PendingTarget::family, "Familiares", "Cônjuge, filhos e outros dependentes."},
        {PendingTarget::life, "Seguro de vida", "Seguro de vida, médico ou previdência privados."},
        {PendingTarget::earthquake, "Seguro de terremoto", "Seguro de terremoto da sua casa."},
        {PendingTarget::pensions, "Aposentadoria recebida (somente aposentados)", "Aposentadorias ou pensões que você recebeu."},
        {PendingTarget::investments, "Ações e dividendos", "Venda de ações e dividendos."},
        {PendingTarget::realEstate, "Venda de imóveis", "Venda de terreno ou edifício."},
    };
    const auto items = s.items();
    EXPECT_EQ(textsOf(items), expected);

    // What the sections open and mark.
    ASSERT_EQ(items.size(), expected.size());
    // The texts do not cover fields and rows, so these are checked by position. The indexes refer
    // to the expected list above and shift when an item is inserted there.
    EXPECT_EQ(items[0].fields, (std::vector<std::string>{"office_code"}));
    EXPECT_EQ(items[1].fields, (std::vector<std::string>{"scope"}));
    EXPECT_EQ(items[4].fields, (std::vector<std::string>{"kind", "issuer", "confirm"}));
    // Rows are named in two ways. Social and rent items carry the position in their list, 0 here
    // even though the social row has the id S1, while the wage item carries the id W1. The
    // classification item belongs to no such row and has null.
    EXPECT_EQ(items[4].row, 0);
    EXPECT_EQ(items[5].row, 0);
    EXPECT_EQ(items[6].row, "W1");
    EXPECT_TRUE(items[7].row.is_null());
    EXPECT_EQ(items[9].fields, (std::vector<std::string>{"opening_inventory"}));
    // Both fields are named although only the address is blank; the customer's name is filled in.
    EXPECT_EQ(items[13].fields, (std::vector<std::string>{"name", "address"}));
    EXPECT_EQ(items[14].fields, (std::vector<std::string>{"date", "payment_amount"}));
    EXPECT_EQ(items[14].row, 0);
    // Positions 0 to 17 are required and 18 to 23 are optional, so no optional section may come
    // before a required item. The streamed index tells which position failed.
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].optional, i >= 18) << i;
}

// Runs the same scenario after switching the language, so targets and sequence must match the
// Portuguese test while words and number format change: 120,000 is ¥ 120.000 there and ¥ 120,000
// here.
TEST_F(PendingTest, EveryCheckInItsOrderInJapanese) {
    AppLanguage::select("ja");
    const Scenario s = everyCheck();
    const std::string hint = "ボタンを押すと、不足している欄が赤く表示されます。";
    // The medical and calculation items repeat their whole wording in the title. The Portuguese
    // titles stop at the first full stop, but the Japanese mark 。 does not end a title, so both
    // sentences stay.
    const std::vector<ItemText> expected = {
        {PendingTarget::information, "申告者情報: 未入力 税務署コード", "氏名・住所・電話番号・税務署を入力してください。"},
        {PendingTarget::information, "入力内容の確認", "内容を確認し、画面の最後の確認欄にチェックしてください。"},
        {PendingTarget::information, "未入力の項目: 予定納税額", "予定納税額を入力してください。ない場合は0です。"},
        {PendingTarget::information, "未入力の項目: 貸倒金", "ない場合は0を入力してください。"},
        {PendingTarget::social, "社会保険料 (¥ 120,000): 未入力 保険料の種類, 証明書発行者, 証明書の確認", hint},
        {PendingTarget::rents, "地代家賃: 未入力 貸主の氏名, 所在地, 物件, 事業割合, 支払日, 支払額", "1"},
        {PendingTarget::wages, "従業員 Ana: 未入力 賞与, 源泉徴収税額", hint},
        {PendingTarget::classification, "未分類の取引: Caneta (¥ 1,200)", "各取引の申告区分を選んでください。 (1)"},
        {PendingTarget::company, "事業者が未登録です", "メイン画面で事業者名を登録してください。"},
        {PendingTarget::inventory, "未入力の項目: 期首棚卸高",
         "年の初めと終わりの商品の金額と、自分で使った分です。なければ0を入力してください。"},
        {PendingTarget::wages, "従業員・アルバイト・パート給与（給料賃金）",
         "人ごとの年間支払額を入力してください。合計は履歴と同じにします。 履歴の合計: ¥ 50,000"},
        {PendingTarget::rental, "不動産所得が未登録です", "帳簿に受取家賃があります。物件を登録してください。"},
        {PendingTarget::revenue, "売上先の合計が一致しません", "履歴の合計: ¥ 3,000 | 入力済み: ¥ 1,000"},
        {PendingTarget::revenue, "売上先の名称・所在地が未入力", "鉛筆から入力してください: Cliente A"},
        {PendingTarget::rents, "地代家賃が一致しません", "履歴の合計: ¥ 60,000 | 入力済みの事業分: ¥ 0"},
        {PendingTarget::information, "その他収入",
         "以前入力した「その他収入」が帳簿の合計と異なります。「申告情報を編集」を開き、確認して保存してください。"},
        {PendingTarget::medical, "医療費: 医療費の領収書・補填額・病院等を確認してください。未対応の続紙が必要な場合は保留となります。",
         "医療費の領収書・補填額・病院等を確認してください。未対応の続紙が必要な場合は保留となります。"},
        {PendingTarget::information, "計算の確認: 現在の内容では帳票を作成できません。「未確認事項を表示」から該当する入力画面を開いてください。",
         "現在の内容では帳票を作成できません。「未確認事項を表示」から該当する入力画面を開いてください。"},
        {PendingTarget::family, "家族", "配偶者・子ども・その他の扶養親族。"},
        {PendingTarget::life, "生命保険料", "民間の生命保険・医療保険・個人年金。"},
        {PendingTarget::earthquake, "地震保険料", "自宅の地震保険料。"},
        {PendingTarget::pensions, "公的年金等の受給（受給者のみ）", "受け取った年金。"},
        {PendingTarget::investments, "株式・配当", "株式の譲渡・配当。"},
        {PendingTarget::realEstate, "土地・建物の譲渡", "土地・建物の売却。"},
    };
    EXPECT_EQ(textsOf(s.items()), expected);
}

// With no input to examine, the result is a single registration item that names no field, and not
// even the optional sections are offered. The company and personal flags are set to true so that
// neither can be the source of the item.
TEST_F(PendingTest, WithoutAnyInputOnlyTheRegistrationIsAsked) {
    Scenario s(Json::object());
    s.facts.input = nullptr;
    s.draft = Json::object();
    s.summary = DeclarationSummary({}, 2026, {});
    s.facts.hasCompany = true;
    s.facts.personalReady = true;
    const auto items = s.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "Cadastro do contribuinte");
    EXPECT_TRUE(items[0].fields.empty());
}

// A declaration with nothing left to ask but the issues given.
// issues: the engine's, each a code and its text.
Scenario settled(std::vector<std::pair<std::string, std::string>> issues) {
    Json input = fullInput();
    // Fills the gap that would otherwise raise the registration item.
    input["identity"]["office_code"] = "01234";
    input["profile"]["rents"] = Json::array();
    // Zero is an answer and differs from an absent value, so prepayments are no longer asked.
    // Replacing details as a whole also drops the rent expense of 60,000, which would not match
    // the emptied list of rents.
    input["details"] = {{"prepayments", 0}, {"social", Json::array()}};
    // Replacing extra as a whole removes the wage and customer rows along with their gaps.
    input["extra"] = {{"life", {{{"id", "L"}}}}};
    Scenario s(std::move(input));
    s.draft["scope_confirmed"] = true;
    // Changes only the draft's copy. The input that the facts point to keeps its life row.
    s.draft["input"]["extra"] = Json::object();
    s.entries = {};
    // The pen and the wages must leave the summary too, or the pen would still be unclassified.
    // The explicit 0 for bad debts answers the field that the order tests report as blank.
    s.summary = DeclarationSummary({}, 2026, {{DeclarationLine::badDebt, 0}});
    for (auto& [code, text] : issues) s.raise(std::move(code), std::move(text));
    s.facts.hasCompany = true;
    s.facts.personalReady = true;
    // Needed for an empty result: with this flag false, an item is added even when no check finds
    // anything, as NothingFoundButNotReady shows.
    s.facts.ready = true;
    return s;
}

// Drops the optional sections, which are offered even in a settled declaration, and keeps the rest
// in order. Tests about issues can then state their whole expectation in one or two items.
std::vector<ItemText> required(const std::vector<PendingItem>& items) {
    std::vector<PendingItem> kept;
    for (const auto& item : items) {
        if (!item.optional) kept.push_back(item);
    }
    return textsOf(kept);
}

TEST_F(PendingTest, HandledIssuesAreNotListedAgainButOthersAreOnce) {
    // No check raised the registration: the engine's telephone refusal is listed, titled by its
    // first sentence; a wording of one sentence titles it whole.
    const std::string general = "Há informação fiscal incompleta ou fora do formato aceito. Confira o nome da empresa "
                                "no cadastro e as fichas desta declaração.";
    // The engine's own messages do not show up. Each code leads to a wording for the user, and the
    // title takes that wording up to its first full stop, without the stop itself.
    EXPECT_EQ(required(settled({{"profile_field", "Telefone deve ter três partes"}, {"blank_amount", "Ienes inteiros exigidos"}}).items()),
              (std::vector<ItemText>{
                  {PendingTarget::information,
                   "Conferência do cálculo: Há informação fiscal incompleta ou fora do formato aceito", general},
                  {PendingTarget::information, "Conferência do cálculo: Há um valor em branco nas fichas desta declaração",
                   "Há um valor em branco nas fichas desta declaração"}}));

    // The same issue with only the confirmation withdrawn: the confirmation item now covers it, so
    // the general wording must not appear beside it.
    Scenario unconfirmed = settled({{"profile_field", "Telefone deve ter três partes"}});
    unconfirmed.draft["scope_confirmed"] = false;
    EXPECT_EQ(required(unconfirmed.items()),
              (std::vector<ItemText>{{PendingTarget::information, "Confirmação das informações",
                                      "Confira os dados e marque a confirmação no fim da ficha."}}));

    // Two issues with one wording make one item.
    const auto stock = required(settled({{"records_inventory", "Estoque inicial ausente"}, {"records_inventory", "Estoque final ausente"}}).items());
    // The two messages differ, one about opening and one about closing stock, but they share a
    // code and therefore a wording. Duplicates are judged by what the user would read, not by the
    // engine's text.
    ASSERT_EQ(stock.size(), 1u);
    EXPECT_EQ(stock[0].target, PendingTarget::inventory);

    // An optional section with a required item of its target is not offered again.
    const auto items = settled({{"return_medical", "Recibo médico sem prestador"}}).items();
    // The medical section would normally be offered as optional. The count of one shows that the
    // required item takes its place.
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                            [](const PendingItem& item) { return item.target == PendingTarget::medical; }),
              1);
    // Counts the optional sections that remain once the medical one is withheld. A section added
    // to the offer changes this number.
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const PendingItem& item) { return item.optional; }), 7);
}

// One scenario is asked twice with only the ready flag changed. The fallback item shares its title
// with the ordinary confirmation item but has another detail, so the detail is what tells them
// apart.
TEST_F(PendingTest, NothingFoundButNotReady) {
    Scenario s = settled({});
    EXPECT_TRUE(required(s.items()).empty());
    s.facts.ready = false;
    EXPECT_EQ(required(s.items()),
              (std::vector<ItemText>{{PendingTarget::information, "Confirmação das informações",
                                      "Abra as informações fiscais, confira cada ficha e salve novamente."}}));
}

// The input keeps its wage rows, customers, rents and rent expense, and the inventory is marked
// unready, yet none of this may be asked for a salary declaration. Office code, prepayments and
// confirmation are filled in so that the checks common to both kinds stay silent.
TEST_F(PendingTest, SalaryOnlyDeclarationsSkipTheBusinessChecks) {
    Json input = fullInput();
    input["declaration_kind"] = "salary";
    input["identity"]["office_code"] = "01234";
    input["details"]["prepayments"] = 0;
    Scenario s(std::move(input));
    s.draft["scope_confirmed"] = true;
    s.facts.salaryOnly = true;
    // For a salary declaration this means that the books hold commercial amounts. It gives one
    // item that proposes changing the kind of declaration instead of a list of business gaps.
    s.facts.accountingReady = false;
    s.facts.personalReady = true;
    s.facts.inventoryReady = false;
    s.facts.missingInventory = {"opening_inventory"};
    const auto items = required(s.items());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].target, PendingTarget::social) << "the deduction rows still count";
    EXPECT_EQ(items[1], (ItemText{PendingTarget::information, "Há operações comerciais no ano",
                                  "Mude o tipo da declaração para o perfil com atividade."}));
}

// The same problem arrives by two routes, as an issue with the asset_record code and through the
// asset report. Only the report knows which asset is meant, so the item must come from there, with
// the asset's name in the title and its id as the row.
TEST_F(PendingTest, AssetProblemsLeadToTheirAssetOnce) {
    const std::string id = "bem-0000000000000000000000000000000a.json";
    const AssetInventoryReport report({FixedAsset::fromJson({{"id", id},
                                                             {"name", "Notebook"},
                                                             {"kind", "computer"},
                                                             {"cost", 200'000},
                                                             {"purchaseDate", "2026-02-01"},
                                                             {"useDate", "2026-02-01"},
                                                             {"life", 4},
                                                             {"method", "linear"},
                                                             {"confirmed", true},
                                                             {"purchaseEntryIds", {"lancamento-0000000000000000000000000000dead.json"}}})},
                                      false, {}, 2026);
    // Guards the index used below and makes sure the asset has exactly one problem, so that one
    // item is the right number to expect.
    ASSERT_EQ(report.problems().size(), 1u);
    Scenario s = settled({});
    s.ownIssues.push_back(own(own_issue::assetRecord, report.problems()[0].second)); // the asset report's own text
    s.facts.assetsReady = false;
    s.facts.assetReport = &report;
    const auto items = s.items();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].target, PendingTarget::assets);
    EXPECT_EQ(items[0].title, "Bens e depreciação: Notebook");
    EXPECT_EQ(items[0].detail, report.problems()[0].second);
    EXPECT_EQ(items[0].row, id);
    EXPECT_FALSE(items[1].target == PendingTarget::assets) << "the report's text is not listed again";
}

// --- Review reasons ---------------------------------------------------------------

struct Books {
    std::vector<Entry> entries;
    DeclarationSummary summary{{}, 2026, {}};
    std::vector<EngineIssue> ownIssues;
    std::vector<EngineIssue> engineIssues;
    ReviewFacts facts;

    // The second list lets the summary count other entries than the books hold. When it is left
    // empty, the summary is built from the books. The member is used for this rather than the
    // parameter, whose contents have already been moved away.
    explicit Books(std::vector<Entry> all, std::vector<Entry> summed = {}) : entries(std::move(all)) {
        summary = DeclarationSummary(summed.empty() ? entries : summed, 2026, {});
        facts.year = 2026;
        facts.entries = &entries;
        facts.summary = &summary;
        facts.ownIssues = &ownIssues;
        facts.engineIssues = &engineIssues;
    }
    void raise(std::string code, std::string message) {
        engineIssues.push_back({std::move(code), std::move(message), Json::object()});
    }
};

// Four entries differ in one respect each: an amount of zero, a commercial 5,000 of 2026, the same
// amount in 2025, and a personal one. Only the second is marked. Once the accounting is ready
// nothing is marked, not even the personal entry without a category.
TEST(ReviewReasonsTest, SalaryOnlyMarksTheYearsCommercialAmountsUnlessTheBooksAreReady) {
    Entry zero = bookEntry(false, 0, "消耗品費", 2026);
    Entry paid = bookEntry(false, 5'000, "消耗品費", 2026);
    Entry earlier = bookEntry(false, 5'000, "消耗品費", 2025);
    Entry personal = bookEntry(false, 5'000, std::nullopt, 2026);
    personal.usage = Usage::personal;
    Books books({zero, paid, earlier, personal});
    books.facts.salaryOnly = true;
    books.facts.accountingReady = false;
    EXPECT_EQ(reviewReasons(books.facts), (ReviewReasons{{paid.id, EntryGap::salaryProfile}}));
    books.facts.accountingReady = true;
    EXPECT_TRUE(reviewReasons(books.facts).empty());
    EXPECT_TRUE(reviewReasons(books.facts, true).empty());
}

// The books and the summary differ on purpose of the check: the rent is only in the books and is
// still marked, while madeUp is only in the summary and must not be, because no entry of the books
// has its id.
TEST(ReviewReasonsTest, UrgentReasonsInOrderEachEntryOnce) {
    Entry unclassified = bookEntry(false, 1'000, std::nullopt, 2026);
    Entry wage = bookEntry(false, 50'000, "給料賃金", 2026);
    Entry rent = bookEntry(true, 80'000, "賃貸料", 2026);
    Entry personalRent = rent;
    // A copy keeps the id of its original, so it needs another one here. Otherwise a personal rent
    // marked by mistake could not be told from the real one.
    personalRent.id = "lancamento-ffffffffffffffffffffffffffffffff.json";
    personalRent.usage = Usage::personal;
    // Same category and amount as the rental income but an expense, so the rental reason must pass
    // it by.
    Entry paidRent = bookEntry(false, 80'000, "賃貸料", 2026);
    // The same entry counted unclassified and on the wages line keeps its first reason.
    Entry wageCopy = unclassified;
    wageCopy.category = "給料賃金";
    Entry madeUp = bookEntry(false, 9, "給料賃金", 2026);
    Books books({unclassified, wage, rent, personalRent, paidRent}, {unclassified, wageCopy, wage, madeUp});
    books.facts.wagesReady = false;
    books.ownIssues = {own(own_issue::reliefPair, "Algo"), own(own_issue::rentalUnregistered, kRentalIssue)};
    const ReviewReasons expected = {
        {unclassified.id, EntryGap::classification}, {wage.id, EntryGap::wages}, {rent.id, EntryGap::rental}};
    EXPECT_EQ(reviewReasons(books.facts), expected);
    EXPECT_EQ(reviewReasons(books.facts, true), expected);
    // The id list follows the order of the reasons: classification, wages, rental.
    EXPECT_EQ(urgentReviewIds(books.facts), (std::vector<std::string>{unclassified.id, wage.id, rent.id}));

    // Detailed reasons are not looked at while urgent ones exist.
    books.raise("rent_sheet", "Aluguel diverge");
    EXPECT_EQ(reviewReasons(books.facts), expected);
}

// Four entries each get their reason from one issue code: rent_sheet from the engine, and
// customers, suppliers and other revenue from the program. Passing true asks for urgent reasons
// only, which is why that result is empty here while historyReviewIds returns all four.
TEST(ReviewReasonsTest, DetailedReasonsOnlyWithoutUrgentOnes) {
    Entry rent = bookEntry(false, 60'000, "地代家賃", 2026);
    Entry sale = bookEntry(true, 90'000, "売上（収入）金額", 2026);
    Entry purchase = bookEntry(false, 30'000, "仕入金額", 2026);
    Entry other = bookEntry(true, 5'000, "その他の収入", 2026);
    Books books({rent, sale, purchase, other});
    books.ownIssues = {
        own(own_issue::customers, kCustomersIssue),
        own(own_issue::suppliers,
            "Informe os fornecedores em \"Fornecedores e compras\": a soma deve ser igual às compras da contabilidade."),
        own(own_issue::otherRevenue, kOtherRevenueIssue)};
    books.raise("rent_sheet", "AIN não confere com a rubrica AIG00190.");
    const ReviewReasons expected = {{rent.id, EntryGap::rents},
                                    {sale.id, EntryGap::revenue},
                                    {purchase.id, EntryGap::purchase},
                                    {other.id, EntryGap::otherIncome}};
    EXPECT_EQ(reviewReasons(books.facts), expected);
    EXPECT_EQ(historyReviewIds(books.facts), (std::vector<std::string>{rent.id, sale.id, purchase.id, other.id}));
    EXPECT_TRUE(reviewReasons(books.facts, true).empty());
    EXPECT_TRUE(urgentReviewIds(books.facts).empty());

    // The words of an issue under another code select nothing.
    books.ownIssues = {own(own_issue::reliefPair, kCustomersIssue)};
    // Clears the rent_sheet issue raised above, which would go on marking the rent and hide what
    // this step checks.
    books.engineIssues.clear();
    EXPECT_TRUE(reviewReasons(books.facts).empty());
    // Nor does the word "aluguel" in an issue another section resolves.
    books.raise("return_settlement", "Aluguel pago diverge");
    EXPECT_TRUE(reviewReasons(books.facts).empty());
    // In a salary declaration even the code that marked the rent above has no effect.
    books.facts.salaryOnly = true;
    books.facts.accountingReady = true;
    books.raise("rent_sheet", "Aluguel");
    EXPECT_TRUE(reviewReasons(books.facts).empty());
}

} // namespace
} // namespace app
