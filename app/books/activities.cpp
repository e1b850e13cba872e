/*
 * Supplies the built-in activities that an entry can be filed under, each with a Portuguese and a
 * Japanese name, a direction, a usage and, where one is set, a fiscal category. Constant tables
 * hold the vehicle, household and business rows; defaultActivities turns them into Activity values
 * and adds the cost kinds of the vehicle book and the official NTA lines. ntaActivities derives
 * those lines from categoriesFor and findNtaName and keeps them after its first call. The tables
 * differ in how they state direction and category, so a new row has to follow the conventions of
 * its own table.
 */
#include "app/books/activities.h"

#include "app/books/classifications.h"
#include "app/i18n/nta_names.h"
#include "app/store/vehicle_cost_kinds.h"

namespace app {

namespace {

// A row of the household or business table. It has no field for direction, usage or fiscal
// category: defaultActivities adds these according to the table, the group or the id. The five
// fields are all const char* and are filled by position, so two swapped texts would still compile.
struct Row {
    const char* group; // nullptr: no group
    // Must not be null, since it is made into a string and, for business rows, compared as a
    // string_view. Nothing here checks for duplicates, so a new id has to differ from those of the
    // other tables.
    const char* id;
    const char* portuguese;
    const char* japanese;
    const char* example;
};

constexpr const char* kNtaGroup = "Rubricas oficiais da NTA";
// One shared text for every NTA line, as these come from the category list and have no example of
// their own.
constexpr const char* kNtaExample = "Rubrica oficial da NTA (収支内訳書 / 青色申告決算書).";
constexpr const char* kVehicleCostExample = "Gasto relacionado ao veículo ou à oficina.";
// More than a heading: defaultActivities compares a household row's group with this text to decide
// whether the row is income. Using the constant in the table keeps both sides equal when the
// wording changes.
constexpr const char* kIncomeGroup = "Entradas pessoais";

// Unlike Row, this one states its direction and fiscal category itself, because the vehicle table
// mixes sales and purchases. It has no group, and the activities made from it carry none.
struct VehicleRow {
    const char* id;
    const char* portuguese;
    const char* japanese;
    bool isIncome;
    // Becomes the activity's fiscal category, so the text has to match the category's key exactly,
    // including the full-width brackets in 売上（収入）金額.
    const char* key;
    const char* example;
};

// The three sales and service rows are income under 売上（収入）金額, the two purchase rows are expenses
// under 仕入金額. Other vehicle costs do not belong here: they are generated from vehicleCostKinds().
const VehicleRow kVehicleRows[] = {
    {"vehicle-sale", "Venda de veículos", "車両販売", true, "売上（収入）金額", "Registre a venda pela ficha do veículo."},
    {"vehicle-service", "Oficina, funilaria e pintura", "整備・板金・塗装", true, "売上（収入）金額",
     "Serviço prestado ao cliente."},
    {"vehicle-parts-sale", "Venda de peças", "部品販売", true, "売上（収入）金額", "Venda de peças e acessórios."},
    {"vehicle-purchase", "Veículo para revenda", "販売用車両仕入", false, "仕入金額",
     "Compra registrada na ficha do veículo."},
    {"vehicle-stock-cost", "Custo do veículo em estoque", "在庫車両の取得費用", false, "仕入金額",
     "Custo diretamente atribuído ao veículo para revenda."},
};

// These rows become personal activities without a fiscal category. A row counts as an expense
// unless its group is kIncomeGroup, so an income row placed under another heading would end up on
// the wrong side. The order here is the order in the result.
const Row kHouseholdRows[] = {
    {"Alimentação", "casa-mercado", "Compras de mercado", "食料品", "Alimentos comprados para casa."},
    {"Alimentação", "casa-restaurante", "Refeições fora", "外食費", "Restaurantes, lanchonetes e cafés."},
    {"Alimentação", "casa-entrega", "Entrega de refeições", "宅配食", "Refeições pedidas por entrega."},
    {"Alimentação", "casa-bebidas", "Bebidas e lanches", "飲料・おやつ", "Bebidas, doces e lanches do dia a dia."},
    {"Moradia", "casa-aluguel", "Aluguel", "家賃", "Aluguel mensal da moradia."},
    {"Moradia", "casa-condominio", "Condomínio", "管理費・共益費", "Taxa de condomínio e de áreas comuns."},
    {"Moradia", "casa-financiamento", "Financiamento da moradia", "住宅ローン", "Parcela do financiamento da casa."},
    {"Moradia", "casa-manutencao", "Manutenção da casa", "住宅修繕費", "Consertos e reformas da moradia."},
    {"Moradia", "casa-utensilios", "Utensílios e móveis", "家具・家電",
     "Móveis, eletrodomésticos e utensílios da casa."},
    {"Água, luz e gás · 水道光熱費", "casa-agua", "Água e esgoto", "上下水道代", "Conta de água e esgoto da casa."},
    {"Água, luz e gás · 水道光熱費", "casa-luz", "Energia elétrica", "電気代", "Conta de luz da casa."},
    {"Água, luz e gás · 水道光熱費", "casa-gas", "Gás", "ガス代", "Conta de gás da casa."},
    {"Água, luz e gás · 水道光熱費", "casa-aquecimento", "Querosene e aquecimento", "灯油代",
     "Querosene e outros gastos com aquecimento."},
    {"Comunicações · 通信費", "casa-internet", "Internet", "インターネット代", "Mensalidade da internet da casa."},
    {"Comunicações · 通信費", "casa-celular", "Celular", "携帯電話代", "Plano e aparelho de celular da família."},
    {"Comunicações · 通信費", "casa-telefone", "Telefone fixo e correio", "固定電話・郵便代",
     "Telefone fixo, selos e envios pelo correio."},
    {"Educação · 教育費", "casa-mensalidade", "Mensalidade e taxas escolares", "授業料・学費",
     "Mensalidades e taxas da escola."},
    {"Educação · 教育費", "casa-material", "Material escolar", "学用品費", "Cadernos, livros e material da escola."},
    {"Educação · 教育費", "casa-merenda", "Merenda escolar", "給食費", "Taxa da merenda da escola."},
    {"Educação · 教育費", "casa-uniforme", "Uniforme escolar", "制服代", "Uniformes e calçados da escola."},
    {"Educação · 教育費", "casa-reforco", "Aulas, cursos e reforço", "塾・習い事",
     "Cursinhos, aulas particulares e atividades extras."},
    {"Educação · 教育費", "casa-transporte-escolar", "Transporte escolar", "通学費",
     "Passe ou transporte para a escola."},
    {"Educação · 教育費", "casa-eventos-escola", "Passeios e eventos escolares", "学校行事費",
     "Excursões, festas e eventos da escola."},
    {"Filhos · 子育て費", "casa-creche", "Creche e cuidados", "保育料", "Creche, babá e cuidados infantis."},
    {"Filhos · 子育て費", "casa-fraldas", "Fraldas e higiene infantil", "おむつ・衛生用品",
     "Fraldas, lenços e higiene do bebê."},
    {"Filhos · 子育て費", "casa-roupas-filhos", "Roupas e calçados dos filhos", "子ども服・靴",
     "Roupas e sapatos das crianças."},
    {"Filhos · 子育て費", "casa-brinquedos", "Brinquedos e itens infantis", "おもちゃ・育児用品",
     "Brinquedos, carrinhos e artigos infantis."},
    {"Filhos · 子育て費", "casa-saude-filhos", "Saúde dos filhos", "子どもの医療費",
     "Consultas e remédios das crianças."},
    {"Transporte · 交通費", "casa-trem-onibus", "Trem e ônibus", "電車・バス代", "Passagens de trem e ônibus."},
    {"Transporte · 交通費", "casa-combustivel", "Combustível", "ガソリン代", "Gasolina do carro da família."},
    {"Transporte · 交通費", "casa-estacionamento", "Estacionamento e pedágio", "駐車場・通行料",
     "Estacionamento, garagem e pedágios."},
    {"Transporte · 交通費", "casa-carro", "Manutenção e inspeção do carro", "車の整備・車検",
     "Revisões, consertos e shaken do carro da família."},
    {"Saúde · 医療費", "casa-consulta", "Consultas e exames", "診察・検査費", "Consultas médicas, dentista e exames."},
    {"Saúde · 医療費", "casa-remedios", "Medicamentos", "薬代", "Remédios da farmácia."},
    {"Saúde · 医療費", "casa-seguro-saude", "Seguro de saúde", "健康保険料",
     "Contribuição do seguro de saúde da família."},
    {"Dia a dia", "casa-limpeza", "Limpeza e higiene", "日用品費",
     "Produtos de limpeza e de higiene pessoal."},
    {"Dia a dia", "casa-vestuario", "Roupas e calçados", "被服費", "Roupas e sapatos dos adultos."},
    {"Dia a dia", "casa-lazer", "Lazer e assinaturas", "娯楽費・サブスク",
     "Passeios, cinema e assinaturas de serviços."},
    {"Dia a dia", "casa-viagem", "Viagens pessoais", "旅行費", "Passagens e hospedagem de viagens da família."},
    {"Dia a dia", "casa-pets", "Despesas com pets", "ペット費", "Ração, veterinário e cuidados dos animais."},
    {"Dia a dia", "casa-seguros", "Seguros pessoais", "保険料", "Seguros de vida e outros seguros pessoais."},
    {"Dia a dia", "casa-tributos", "Tributos e contribuições", "税金・社会保険料",
     "Impostos e contribuições pagos pela família."},
    {"Dia a dia", "casa-presentes", "Presentes e apoio à família", "贈り物・仕送り",
     "Presentes e dinheiro enviado a parentes."},
    {"Dia a dia", "casa-outros", "Outras despesas domésticas", "その他の家計支出",
     "Gastos da casa que não se encaixam acima."},
    {kIncomeGroup, "casa-salario", "Salário", "給与", "Salário recebido do empregador."},
    {kIncomeGroup, "casa-bonus", "Bônus", "賞与", "Bônus ou gratificação recebida."},
    {kIncomeGroup, "casa-pensao", "Pensão ou aposentadoria", "年金", "Pensão ou aposentadoria recebida."},
    {kIncomeGroup, "casa-beneficios", "Benefícios e auxílios", "給付金・手当",
     "Auxílios e benefícios do governo."},
    {kIncomeGroup, "casa-reembolso", "Reembolso", "返金・払い戻し", "Dinheiro devolvido por uma compra ou serviço."},
    {kIncomeGroup, "casa-apoio", "Mesada e apoio familiar", "お小遣い・仕送り",
     "Dinheiro recebido de familiares."},
    {kIncomeGroup, "casa-outras-entradas", "Outras entradas pessoais", "その他の収入",
     "Outras entradas de dinheiro da casa."},
};

// Each row becomes a commercial expense; income cannot be expressed in this table. A category
// named in an example, such as 通信費 for "internet", is advice to the reader and sets nothing. Rows
// of one group are not all adjacent: "imposto-peso-veicular" belongs to "Impostos e taxas" but
// stands among the vehicle rows, so code that groups the list must go by the group text and not by
// position.
const Row kBusinessRows[] = {
    {"Folha e encargos", "salarios-equipe", "Funcionários / Arubaito / Pāto", "従業員・アルバイト・パート給与",
     "Salários pagos à equipe. Para revisão fiscal, consulte 給料賃金."},
    {"Folha e encargos", "bonus-equipe", "Bônus e gratificações", "賞与",
     "Bônus pagos a funcionários. Para revisão fiscal, consulte 給料賃金."},
    {"Folha e encargos", "shakai-patronal", "Shakai hoken · parcela da empresa", "社会保険料（事業主負担分）",
     "Parcela patronal do seguro de saúde e da previdência dos funcionários. Para revisão fiscal, consulte 福利厚生費."},
    {"Folha e encargos", "seguro-emprego", "Seguro-desemprego · parcela da empresa", "雇用保険料（事業主負担分）",
     "Contribuição patronal do seguro de emprego. Para revisão fiscal, consulte 福利厚生費."},
    {"Folha e encargos", "seguro-acidente", "Seguro de acidentes de trabalho", "労災保険料",
     "Seguro contra acidentes de trabalho dos funcionários."},
    {"Folha e encargos", "uniforme-equipe", "Uniformes e proteção", "制服・保護具",
     "Uniformes e equipamentos de proteção da equipe."},
    {"Impostos e taxas", "imposto-veicular", "Imposto veicular", "自動車税・軽自動車税",
     "Imposto do carro ou kei-car. Confira quanto corresponde ao uso comercial."},
    {"Impostos e taxas", "imposto-atividade", "Imposto sobre a atividade", "事業税",
     "Imposto cobrado sobre a atividade do negócio."},
    {"Impostos e taxas", "imposto-imovel", "Imposto sobre imóvel", "固定資産税",
     "Imposto anual sobre imóveis usados no negócio."},
    {"Impostos e taxas", "selo-fiscal", "Selo fiscal", "印紙税", "Selos fiscais colados em contratos e recibos."},
    {"Impostos e taxas", "taxas-administrativas", "Taxas administrativas", "行政手数料",
     "Taxas de certidões, registros e licenças."},
    {"Impostos e taxas", "imposto-consumo", "Imposto sobre consumo", "消費税",
     "Imposto sobre consumo pago pelo negócio."},
    {"Veículos e deslocamento", "shaken", "Shaken · inspeção veicular", "車検",
     "Para registrar as partes separadamente, use taxa de inspeção, imposto sobre peso, seguro obrigatório e "
     "manutenção, conforme os valores do comprovante."},
    {"Veículos e deslocamento", "taxa-inspecao-veicular", "Taxa de inspeção do shaken", "検査手数料",
     "Taxa do centro de inspeção. Confira no comprovante o valor da taxa, inclusive quando paga em 印紙 ou 証紙."},
    {"Impostos e taxas", "imposto-peso-veicular", "Imposto sobre peso do veículo", "自動車重量税",
     "Imposto sobre o peso pago na inspeção do veículo."},
    {"Veículos e deslocamento", "manutencao-veicular", "Manutenção de veículos", "車両整備費",
     "Revisões e consertos dos veículos do negócio."},
    {"Veículos e deslocamento", "pecas-veiculo", "Peças, óleo e pneus", "部品・オイル・タイヤ",
     "Peças e materiais para manutenção. Confira a finalidade antes de escolher o 区分."},
    {"Veículos e deslocamento", "seguro-obrigatorio", "Seguro obrigatório de veículos", "自賠責保険料",
     "Seguro obrigatório dos veículos do negócio."},
    {"Veículos e deslocamento", "seguro-veicular", "Seguro facultativo de veículos", "任意自動車保険料",
     "Seguro opcional dos veículos do negócio."},
    {"Veículos e deslocamento", "combustivel-empresa", "Combustível de veículos", "燃料費",
     "Gasolina e diesel dos veículos do negócio."},
    {"Veículos e deslocamento", "pedagio-empresa", "Pedágio e estacionamento", "通行料・駐車料",
     "Pedágios e estacionamento a serviço."},
    {"Veículos e deslocamento", "transporte-equipe", "Deslocamento a serviço", "業務交通費",
     "Passagens e viagens feitas a trabalho."},
    {"Publicidade e vendas", "anuncios", "Anúncios e propaganda", "広告宣伝費",
     "Anúncios em sites, jornais e redes sociais."},
    {"Publicidade e vendas", "panfletos", "Panfletos e materiais promocionais", "チラシ・販促物",
     "Panfletos, cartões e brindes de divulgação."},
    {"Publicidade e vendas", "dominio-hospedagem", "Domínio e hospedagem", "ドメイン・サーバー費用",
     "Domínio e hospedagem do site do negócio."},
    {"Publicidade e vendas", "taxa-venda", "Taxas de venda e cartão", "販売・決済手数料",
     "Comissões de plataformas e taxas de cartão."},
    {"Operação do negócio", "ferramentas", "Ferramentas e equipamentos", "工具・備品",
     "Ferramentas e pequenos equipamentos de trabalho."},
    {"Operação do negócio", "terceirizados", "Serviços terceirizados", "外注費",
     "Serviços feitos por outras empresas ou autônomos."},
    {"Operação do negócio", "honorarios", "Honorários profissionais", "専門家報酬",
     "Contador, advogado e outros profissionais."},
    {"Operação do negócio", "bancarias", "Tarifas bancárias", "銀行手数料",
     "Tarifas de transferência e de conta bancária."},
    {"Operação do negócio", "software", "Programas e assinaturas", "ソフトウェア利用料",
     "Programas e serviços usados no trabalho."},
    {"Operação do negócio", "embalagem-frete", "Embalagem e frete", "梱包・送料",
     "Caixas, embalagens e envio de mercadorias."},
    {"Operação do negócio", "seguro-empresa", "Seguro do negócio", "事業用保険料",
     "Seguro do estabelecimento e dos bens do negócio."},
    {nullptr, "internet", "Internet", "インターネット", "Mensalidade da conexão. Para revisão fiscal, consulte 通信費."},
    {nullptr, "telefone", "Telefone e celular", "電話・携帯電話", "Telefone e celular usados no negócio."},
    {nullptr, "energia", "Energia elétrica", "電気代", "Conta de luz do local de trabalho."},
    {nullptr, "agua", "Água", "水道代", "Conta de água do local de trabalho."},
    {nullptr, "gas", "Gás", "ガス代", "Conta de gás do local de trabalho."},
    {nullptr, "aluguel", "Aluguel", "家賃", "Pagamento mensal do imóvel. Para revisão fiscal, consulte 地代家賃."},
    {nullptr, "escritorio", "Material de escritório", "事務用品",
     "Compra de papelaria. Para revisão fiscal, consulte 消耗品費."},
    {nullptr, "transporte-pago", "Passagens e pedágios", "交通費・通行料", "Passagens e pedágios pagos a trabalho."},
};

// Building a std::string from a null pointer is undefined behaviour, so null becomes an empty
// optional first. An empty text would still count as a value, which is why rows without a group
// use nullptr and not "".
std::optional<std::string> optionalText(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

} // namespace

const std::vector<Activity>& ntaActivities() {
    // Built by the lambda on the first call and kept until the program ends, so the returned
    // reference stays valid. The language guarantees that a local static is initialised once, even
    // if several threads make the first call together.
    static const std::vector<Activity> lines = [] {
        std::vector<Activity> out;
        // Expenses come first, then income; within each direction the order is that of
        // categoriesFor.
        for (bool isIncome : {false, true}) {
            for (const auto& [key, description] : categoriesFor(isIncome)) {
                const NtaName* name = findNtaName(key);
                // A category without an NTA name has no official wording to show in either
                // language, so it gets no line here.
                if (!name) continue;
                // The key is used twice: ntaActivityId makes the activity's id from it, and it is
                // stored unchanged as the fiscal category, which defaultActivities later looks up.
                // The fields are filled by position, and group and fiscal category are the last
                // two; both are optional texts, so exchanging them would compile without
                // complaint.
                out.push_back({ntaActivityId(key), name->portuguese, name->japanese, isIncome, kNtaExample,
                               Usage::commercial, std::string(kNtaGroup), key});
            }
        }
        return out;
    }();
    return lines;
}

// Makes a new vector on each call, so a caller may change its copy without affecting others. The
// order is fixed: vehicle rows, vehicle cost kinds, household, business and finally the NTA lines.
std::vector<Activity> defaultActivities() {
    std::vector<Activity> all;
    for (const auto& row : kVehicleRows) {
        // The std::nullopt is the missing group, and the key takes the place of the fiscal
        // category. "vehicle-sale" thus comes out as commercial income under 売上（収入）金額.
        all.push_back({row.id, row.portuguese, row.japanese, row.isIncome, row.example, Usage::commercial,
                       std::nullopt, std::string(row.key)});
    }
    // One expense activity per cost kind of the vehicle book, from its own table.
    for (const VehicleCostKind& kind : vehicleCostKinds()) {
        // The prefix sets these ids apart from the fixed vehicle rows: a kind with the id "abc"
        // would become "vehicle-expense-abc". Names and account come from the kind, so a kind
        // added to that table appears here without a change, always as an expense.
        all.push_back({"vehicle-expense-" + std::string(kind.id), std::string(kind.portuguese),
                       std::string(kind.japanese), false, kVehicleCostExample, Usage::commercial, std::nullopt,
                       std::string(kind.account)});
    }
    for (const auto& row : kHouseholdRows) {
        // The null test has to come first, because a string_view must not be made from a null
        // pointer. string_view then compares the characters, whereas comparing the two pointers
        // would depend on where the literals are stored. "casa-salario" gives true;
        // "casa-mercado", under "Alimentação", gives false.
        bool isIncome = row.group && std::string_view(row.group) == kIncomeGroup;
        // The last value is empty because household money is personal and is not assigned to a
        // fiscal category.
        all.push_back({row.id, row.portuguese, row.japanese, isIncome, row.example, Usage::personal,
                       optionalText(row.group), std::nullopt});
    }
    for (const auto& row : kBusinessRows) {
        std::optional<std::string> fixed;
        // The one business row that comes with a fiscal category. "bonus-equipe" mentions 給料賃金 in
        // its example too, but it keeps an empty category like the rest of the table. Since the
        // match is made on the id, renaming the row means changing this text as well.
        if (std::string_view(row.id) == "salarios-equipe") fixed = "給料賃金";
        all.push_back({row.id, row.portuguese, row.japanese, false, row.example, Usage::commercial,
                       optionalText(row.group), fixed});
    }
    // The NTA lines are kept from the first call, while categoriesFor is asked again on each one.
    // A line is added if its key is still among the categories of its own direction; a key found
    // on the other side does not count.
    for (const auto& line : ntaActivities()) {
        bool offered = false;
        for (const auto& [key, description] : categoriesFor(line.isIncome)) {
            // fiscalCategory is optional, and an empty one is not equal to any key, so a line
            // without a category would be left out.
            if (line.fiscalCategory == key) offered = true;
        }
        // Copies the line, so the shared list behind ntaActivities is not touched.
        if (offered) all.push_back(line);
    }
    return all;
}

} // namespace app
