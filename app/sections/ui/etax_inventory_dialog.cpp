/*
 * Lets the user edit the inventory valuation method and the stock disaster losses through two
 * nested dialogs. The outer list works on a copy of the section map and opens the record dialog
 * for one loss at a time. In both, widget handlers write into locals of the calling function, and
 * saving hands those locals to the record functions, which build JSON or refuse. The record dialog
 * closes with its record dumped to text, which sectionAnswer turns into the optional result. Those
 * locals must therefore stay alive until the dialog call has returned.
 */
#include "app/sections/ui/etax_inventory_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/sections/etax_inventory_record.h"
#include "app/sections/ui/section_dialog.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/qt_text.h"

namespace app {

namespace {

// A null edited means a new loss; otherwise the old record fills the form and goes to
// saveStockLoss again, so it is at hand when the new one is built.
std::optional<core::Json> editStockLoss(QWidget* parent, const core::Json* edited, RecordIdClock& ids) {
    StockLossForm form = stockLossForm(edited);
    const SectionDialogLook look{
        {"Sinistro de mercadorias", "棚卸資産の災害損失"}, 650, {"Salvar item", "項目を保存"}, "stock-loss"};
    auto shown = [&form](std::string_view key) { return stockLossFieldShown(form, key); };
    return sectionAnswer(showSectionDialog(parent, look, [&](SectionDialogParts& parts) {
        QVBoxLayout& column = *parts.column;
        auto* fields = new SectionFieldsView(stockLossFields(), form.texts, shown);
        auto* designation = new SectionFieldsView(stockLossDesignationFields(), form.texts, shown);
        // Holds copies of the two pointers because the check boxes call it after this building
        // callback has returned, when its local variables are gone.
        auto refresh = [fields, designation] {
            fields->refreshShown();
            designation->refreshShown();
        };
        column.addWidget(fields);
        column.addWidget(newSectionCheck({"Desastre designado como特定非常災害 (prazo de transporte de cinco anos)",
                                          "特定非常災害に指定された災害（繰越期間５年）"},
                                         "specified-disaster", form.specifiedDisaster, [&form, refresh](bool on) {
                                             // Stored before the refresh, since the visibility
                                             // test reads the flag from the form.
                                             form.specifiedDisaster = on;
                                             refresh();
                                         }));
        column.addWidget(designation);
        column.addWidget(newSectionCheck({"A perda já reduziu o estoque final informado", "損失は入力済の期末棚卸に反映済み"},
                                         "loss-in-closing", form.lossInClosingInventory,
                                         [&form](bool on) { form.lossInClosingInventory = on; }));
        column.addWidget(newSectionCheck({"A indenização já está nas outras receitas do livro", "補償金は帳簿の雑収入に計上済み"},
                                         "insurance-in-revenue", form.insuranceInRevenue, [&form, refresh](bool on) {
                                             form.insuranceInRevenue = on;
                                             refresh();
                                         }));
        QPushButton* save = parts.save;
        // This box starts unticked even when a saved loss is opened, while the three above start
        // from the form.
        column.addWidget(newSectionCheck({"Custos, valor recuperável e direito à indenização conferidos nos documentos. "
                                          "Não é perda de bem pessoal nem de equipamento.",
                                          "原価、回収額と補償請求権を資料で確認しました。生活用資産・設備の損失ではありません。"},
                                         "stock-loss-confirmation", false,
                                         [&form](bool on) { form.confirmed = on; }));
        QLabel* error = newSectionErrorLine("stock-loss-error");
        column.addWidget(error);
        QDialog* dialog = parts.dialog;
        QObject::connect(save, &QPushButton::clicked, dialog, [&form, &ids, edited, fields, designation, error, dialog] {
            StockLossSave result;
            // A refused step returns here with the dialog open and the typed values still in the
            // form, so the user can correct them and save again.
            if (!runSectionStep(*error, kStockLossRefusalJapanese,
                                [&] { result = saveStockLoss(form, edited, ids); })) {
                return;
            }
            // Both views get the full set of problems, since the fields are split between them and
            // the result does not say which view a key belongs to.
            fields->showProblems(result.problems);
            designation->showProblems(result.problems);
            sayUnconfirmed(*error, form.confirmed);
            if (result.record) closeDialog(*dialog, qs(result.record->dump()));
        });
    }));
}

// An information row: the label and, at its right, the book amount.
QWidget* amountRow(const PickedText& label, const core::Json& bookAmounts, const char* key) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLabel(qs(label.text())), 1);
    auto* amount = new QLabel(qs(inventoryBookAmountText(bookAmounts, key)));
    // The key serves twice: it picks the amount and names the label, so opening_inventory gives
    // the object name book-opening_inventory.
    amount->setObjectName(qs(std::string("book-") + key));
    line->addWidget(amount);
    return row;
}

} // namespace

std::optional<core::Json> editFiscalInventory(QWidget* parent, const core::Json& extensions2026,
                                              const core::Json& bookAmounts, RecordIdClock& ids) {
    // copy and method are shared by the setup's callbacks through references: the header's combo
    // box changes method and saving reads it back. They must outlive runSectionList.
    const core::Json copy = sectionWorkingCopy(extensions2026);
    std::string method = inventoryMethodOf(copy);
    SectionListSetup setup;
    setup.look = {{"Estoques e sinistros", "棚卸と災害損失"}, 700, {"Concluir", "保存"}, "inventory"};
    setup.explanation = {"Os saldos abaixo vêm do mesmo livro. A perda reduz somente o estoque final se ainda não "
                         "estiver refletida na contagem. A indenização entra nas outras receitas somente uma vez. "
                         "Os lançamentos originais são preservados.",
                         "下記は同じ帳簿の残高です。損失が実地棚卸に未反映の場合のみ期末棚卸を減額し、補償金は重複せず雑収入に加えます。元の仕訳は変更しません。"};
    setup.header = [&bookAmounts, &method](QVBoxLayout& column) {
        column.addWidget(amountRow({"Estoque inicial", "期首棚卸高"}, bookAmounts, "opening_inventory"));
        column.addWidget(amountRow({"Estoque final antes deste ajuste", "この調整前の期末棚卸高"}, bookAmounts,
                                   "closing_inventory"));
        column.addWidget(amountRow({"Outras receitas já no livro", "帳簿の雑収入"}, bookAmounts, "other_revenue"));
        auto* choice = newSectionChoice(inventoryMethods(), method, "inventory-method");
        QObject::connect(choice, &QComboBox::currentIndexChanged, choice,
                         [&method, choice] { method = choice->currentData().toString().toStdString(); });
        column.addWidget(newSectionLabelled({"Método de avaliação adotado", "採用した棚卸評価方法"}, choice));
    };
    setup.add = {"Adicionar sinistro de mercadorias", "棚卸資産の災害損失を追加"};
    setup.rowTitle = [](const core::Json& record) { return recordText(record, "description"); };
    // The parts are joined as text and not multiplied: date 2026-03-01, unit cost 500 and quantity
    // 20 give 2026-03-01 · ¥ 500 × 20.
    setup.rowSubtitle = [](const core::Json& record) {
        return recordText(record, "date") + " · ¥ " + recordText(record, "unit_cost") + " × " +
               recordText(record, "quantity");
    };
    setup.editRecord = [&ids](QWidget* parent, const core::Json* record) { return editStockLoss(parent, record, ids); };
    setup.confirmation = PickedText{
        "Conferi a contagem, os custos e os comprovantes. O método está regularmente adotado. Reconciliei as outras "
        "receitas, sem repetir indenizações.",
        "実地棚卸、原価と証拠資料を確認しました。評価方法は適法に採用され、雑収入と補償金の重複がありません。"};
    setup.refusalJapanese = kInventoryRefusalJapanese;
    // The records come from the list as it stands at saving, the method from the combo box, and
    // the rest of the map from the copy.
    setup.save = [&copy, &method, &bookAmounts](const std::vector<core::Json>& records) {
        return saveInventory(copy, records, method, bookAmounts);
    };
    return runSectionList(parent, setup, sectionRecords(copy, "inventory_disasters"));
}

} // namespace app
