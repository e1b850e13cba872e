#include "app/books/entry_gap.h"

#include "app/i18n/app_language.h"

namespace app {

std::string entryGapText(EntryGap gap) {
    switch (gap) {
    case EntryGap::classification:
        return AppLanguage::pick("Falta a classificação fiscal (区分) deste lançamento. Escolha uma opção no campo destacado.",
                                 "この取引は申告区分（区分）が未選択です。強調表示の欄で選んでください。");
    case EntryGap::salaryProfile:
        return AppLanguage::pick("A declaração está como \"só salário\", mas existe lançamento de atividade neste ano. Mude o tipo da declaração para o perfil com atividade.",
                                 "申告が「給与のみ」ですが、この年に事業の取引があります。申告の種類を事業ありに変更してください。");
    case EntryGap::wages:
        return AppLanguage::pick("Este salário não bate com o detalhe por funcionário da declaração. Confira em Funcionários / Arubaito / Pāto.",
                                 "この給料は申告の従業員別の明細と一致しません。「給料賃金」で確認してください。");
    case EntryGap::rental:
        return AppLanguage::pick("Aluguel recebido sem imóvel alugado cadastrado na declaração. Cadastre a locação em Imóveis alugados.",
                                 "受取家賃がありますが、申告に貸している物件が未登録です。「不動産所得」で登録してください。");
    case EntryGap::rents:
        return AppLanguage::pick("Aluguel pago: o total do Histórico não bate com o detalhe de Aluguéis e pagamentos da declaração.",
                                 "支払家賃：履歴の合計が申告の地代家賃の明細と一致しません。");
    case EntryGap::revenue:
        return AppLanguage::pick("Venda: os clientes detalhados na declaração somam mais do que as vendas do Histórico. Ajuste em Clientes e receitas.",
                                 "売上：申告で入力した売上先の合計が履歴の売上を超えています。「売上先と収入」で修正してください。");
    case EntryGap::purchase:
        return AppLanguage::pick("Compra: os fornecedores detalhados na declaração somam mais do que as compras do Histórico. Ajuste em Fornecedores e compras.",
                                 "仕入：申告で入力した仕入先の合計が履歴の仕入を超えています。「仕入先と仕入」で修正してください。");
    case EntryGap::otherIncome:
        return AppLanguage::pick("Há um valor antigo em Outras receitas diferente do total da contabilidade. Confira nas informações fiscais da declaração.",
                                 "「その他の収入」の古い金額が帳簿の合計と異なります。申告情報で確認してください。");
    case EntryGap::generic:
        break;
    }
    return AppLanguage::pick("A declaração pede que você confira este lançamento.", "申告でこの取引の確認が求められています。");
}

} // namespace app
