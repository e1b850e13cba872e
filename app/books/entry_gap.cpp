/*
 * Gives the user a translated explanation of why an entry needs attention, with most texts naming
 * the place to correct it. Each specific gap returns its own text from the switch; the generic gap
 * leaves the switch and gets the general request after it.
 */
#include "app/books/entry_gap.h"

#include "app/i18n/app_language.h"

namespace app {

std::string entryGapText(EntryGap gap) {
    // There is no default label, so a compiler that checks enum switches can report a gap added
    // without a case.
    switch (gap) {
    case EntryGap::classification:
        return tr("Falta a classificação fiscal (区分) deste lançamento. Escolha uma opção no campo destacado.");
    case EntryGap::salaryProfile:
        return tr("A declaração está como \"só salário\", mas existe lançamento de atividade neste ano. Mude o tipo da declaração para o perfil com atividade.");
    case EntryGap::wages:
        return tr("Este salário não bate com o detalhe por funcionário da declaração. Confira em Funcionários / Arubaito / Pāto.");
    case EntryGap::rental:
        return tr("Aluguel recebido sem imóvel alugado cadastrado na declaração. Cadastre a locação em Imóveis alugados.");
    case EntryGap::rents:
        return tr("Aluguel pago: o total do Histórico não bate com o detalhe de Aluguéis e pagamentos da declaração.");
    case EntryGap::revenue:
        return tr("Venda: os clientes detalhados na declaração somam mais do que as vendas do Histórico. Ajuste em Clientes e receitas.");
    case EntryGap::purchase:
        return tr("Compra: os fornecedores detalhados na declaração somam mais do que as compras do Histórico. Ajuste em Fornecedores e compras.");
    case EntryGap::otherIncome:
        return tr("Há um valor antigo em Outras receitas diferente do total da contabilidade. Confira nas informações fiscais da declaração.");
    case EntryGap::generic:
        break;
    }
    // Also covers a value that matches no case, so the function returns a text for whatever it is
    // given.
    return tr("A declaração pede que você confira este lançamento.");
}

} // namespace app
