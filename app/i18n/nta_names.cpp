/*
 * Holds the fixed list of account keys and turns a key into a label for the selected language.
 * ntaLabel finds the row through findNtaName, which scans the list from ntaNames. It answers
 * Japanese and Portuguese from the row itself and looks up other languages by the row's Portuguese
 * text. Changing a Portuguese label here therefore also changes the key under which its
 * translations are found.
 */
#include "app/i18n/nta_names.h"

#include "app/i18n/app_language.h"

namespace app {

const std::vector<NtaName>& ntaNames() {
    // Built on the first call and not changed afterwards, so references and pointers into it stay
    // usable until the program ends.
    static const std::vector<NtaName> names = [] {
        std::vector<NtaName> rows{
            {"仕入金額", "Compras para revenda ou produção", ""},
            {"給料賃金", "Salários", ""},
            {"外注工賃", "Terceirizados", ""},
            {"地代家賃", "Aluguel comercial", ""},
            {"利子割引料", "Juros comerciais", ""},
            {"租税公課", "Impostos e taxas", ""},
            {"荷造運賃", "Embalagens e fretes", ""},
            {"水道光熱費", "Água, luz e gás", ""},
            {"旅費交通費", "Transporte e viagens", ""},
            {"通信費", "Telefone e internet", ""},
            {"広告宣伝費", "Publicidade", ""},
            {"接待交際費", "Confraternização/clientes", ""},
            {"損害保険料", "Seguros comerciais", ""},
            {"修繕費", "Reparos e manutenção", ""},
            {"消耗品費", "Material de escritório e bens de consumo", "消耗品費（事務用品等）"},
            {"福利厚生費", "Bem-estar de equipe", ""},
            {"専従者給与", "Remuneração de familiar colaborador", ""},
            {"雑費", "Outras despesas / Diversas", "雑費（その他の経費）"},
            {"種苗費", "Sementes e mudas", ""},
            {"素畜費", "Aquisição de animais para criação", ""},
            {"肥料費", "Fertilizantes", ""},
            {"飼料費", "Ração animal", ""},
            {"農具費", "Ferramentas agrícolas", ""},
            {"農薬衛生費", "Defensivos e saneamento agrícola", ""},
            {"諸材料費", "Materiais agrícolas diversos", ""},
            {"動力光熱費", "Energia e combustível agrícola", ""},
            {"作業用衣料費", "Roupas de trabalho agrícola", ""},
            {"農業共済掛金", "Seguro mútuo agrícola", ""},
            {"荷造運賃手数料", "Embalagem, frete e comissões agrícolas", ""},
            {"雇人費", "Mão de obra agrícola contratada", ""},
            {"地代・賃借料", "Arrendamento e aluguel agrícola", ""},
            {"土地改良費", "Melhorias em terras agrícolas", ""},
            {"借入金利子", "Juros de empréstimos imobiliários", ""},
            {"その他の経費", "Outras despesas imobiliárias", ""},
            {"減価償却費", "Depreciação", ""},
            {"貸倒金", "Perdas por calote", ""},
            {"車両費", "Despesas de veículo / combustível", ""},
            {"売上（収入）金額", "Vendas e serviços", ""},
            {"その他の収入", "Outras receitas da atividade", ""},
            {"販売金額", "Venda de produtos agrícolas", ""},
            {"雑収入", "Receitas diversas agrícolas", ""},
            {"賃貸料", "Aluguéis recebidos", ""},
            {"礼金・権利金", "Luvas e direitos de locação", ""},
            {"更新料", "Taxa de renovação de locação", ""},
            {"名義書換料", "Taxa de transferência de titularidade", ""},
            {"その他（不動産）", "Outras receitas imobiliárias", ""},
        };
        // The Japanese label is the key itself unless written out above.
        for (auto& row : rows) {
            // Only 消耗品費 and 雑費 write out a Japanese label of their own; the other rows leave it
            // empty and get their key.
            if (row.japanese.empty()) row.japanese = row.key;
        }
        return rows;
    }();
    return names;
}

// Compares the whole key, so a label or a key with extra spaces finds nothing and gives null. The
// pointer belongs to the list and must not be deleted.
const NtaName* findNtaName(std::string_view key) {
    for (const auto& name : ntaNames()) {
        if (name.key == key) return &name;
    }
    return nullptr;
}

std::optional<std::string> ntaLabel(std::string_view key) {
    const NtaName* name = findNtaName(key);
    if (!name) return std::nullopt;
    const std::string code = AppLanguage::selected();
    if (code == "ja") return name->japanese;
    // Portuguese is the starting value, and it stays for any code that the branches below do not
    // name.
    std::string label = name->portuguese;
    if (code == "es" || code == "en") {
        // A missing row falls back straight to Portuguese here, without the detour through English
        // that the next branch makes.
        label = exactFiscal(code, name->portuguese).value_or(name->portuguese);
    } else if (code == "vi" || code == "zh") {
        // English stands in for a missing Vietnamese or Chinese label.
        auto found = exactFiscal(code, name->portuguese);
        if (!found) found = exactFiscal("en", name->portuguese);
        label = found.value_or(name->portuguese);
    }
    // Appends the key, not the Japanese label. In Portuguese 雑費 gives "Outras despesas / Diversas
    // (雑費)", while in Japanese the early return gives "雑費（その他の経費）".
    return label + " (" + name->key + ")";
}

} // namespace app
