/*
 * Edits the list of losses carried forward on a copy of the section map, with a second dialog for
 * one loss at a time. The list hands a record, or null for a new one, to editLoss, which turns it
 * into a form, ties the controls to that form and answers the saved record as JSON text. Saving
 * the list writes all its records into the copy, which is the answer; the caller's map stays as it
 * was. The form and the copy are locals held by reference, so the handlers rely on each dialog
 * running to its end inside the call that opened it.
 */
#include "app/sections/ui/etax_white_carry_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/sections/etax_white_carry.h"
#include "app/sections/ui/section_dialog.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/qt_text.h"

namespace app {

namespace {

// Each item carries its year as data, so the change handler in editLoss reads a number rather than
// taking the label apart.
QComboBox* yearChoice(int current) {
    auto* box = new QComboBox;
    box->setObjectName("loss-year");
    for (int year : whiteLossYears()) {
        box->addItem(qs(whiteLossYearLabel(year)), year);
        // The item just added is the last one: if the third year matches, count() is 3 and index 2
        // is chosen.
        if (year == current) box->setCurrentIndex(box->count() - 1);
    }
    return box;
}

// A null edited means a new loss. The same pointer goes on to saveWhiteLoss together with ids, so
// it must stay valid until this dialog has closed.
std::optional<core::Json> editLoss(QWidget* parent, const core::Json* edited, RecordIdClock& ids) {
    WhiteLossForm form = whiteLossForm(edited);
    const SectionDialogLook look{
        {"Perda da declaração anterior", "過去の申告損失"}, 620, {"Salvar item", "項目を保存"}, "white-loss"};
    // Reads the form at the moment of the call, so refreshShown follows the year, the kind and the
    // tick as they stand then.
    auto shown = [&form](std::string_view key) { return whiteLossFieldShown(form, key); };
    return sectionAnswer(showSectionDialog(parent, look, [&](SectionDialogParts& parts) {
        QVBoxLayout& column = *parts.column;
        auto* year = yearChoice(form.year);
        auto* kind = newSectionChoice(whiteLossKinds(), form.kind, "loss-kind");
        column.addWidget(newSectionLabelled({"Exercício da perda", "損失発生年分"}, year));
        column.addWidget(newSectionLabelled({"Origem elegível no Shiroiro", "白色申告の対象損失"}, kind));
        auto* amounts = new SectionFieldsView(whiteLossAmountFields(), form.texts, shown);
        auto* extension = new SectionFieldsView(whiteLossExtensionFields(), form.texts, shown);
        column.addWidget(amounts);
        // The callback does nothing because a tick here must also refresh tenPercent, which is not
        // built yet; the toggled connection further down does the work.
        QWidget* fiveYear = newSectionCheck({"Prazo especial de cinco anos (特定非常災害)", "特定非常災害による５年間の繰越し"},
                                            "five-year-extension", form.fiveYear, [](bool) {});
        column.addWidget(fiveYear);
        column.addWidget(extension);
        QWidget* tenPercent = newSectionCheck(
            {"Todo o prejuízo do ano: bens atingidos ≥10% dos bens do negócio, conferido no付表(一)",
             "事業用資産の10％以上が被災（付表(一)で判定済み）：その年の純損失全体"},
            "ten-percent", form.tenPercent, [&form](bool on) { form.tenPercent = on; });
        column.addWidget(tenPercent);
        // Copied into three connections that outlive this callback, so it takes the widgets as
        // copied pointers; only the form is held by reference, and that belongs to editLoss.
        auto refresh = [&form, extension, tenPercent] {
            extension->refreshShown();
            tenPercent->setVisible(whiteLossTenPercentShown(form));
        };
        // newSectionCheck answers the whole row, so the tick box itself has to be found inside it
        // by the name given above.
        QObject::connect(fiveYear->findChild<QCheckBox*>("five-year-extension"), &QCheckBox::toggled, fiveYear,
                         [&form, refresh](bool on) {
                             // The form is changed before the refresh, which decides from the form
                             // what to show.
                             form.fiveYear = on;
                             refresh();
                         });
        QObject::connect(year, &QComboBox::currentIndexChanged, year, [&form, year, refresh] {
            form.year = year->currentData().toInt();
            refresh();
        });
        QObject::connect(kind, &QComboBox::currentIndexChanged, kind, [&form, kind, refresh] {
            form.kind = kind->currentData().toString().toStdString();
            refresh();
        });
        QPushButton* save = parts.save;
        column.addWidget(newSectionCheck({"Conferi os documentos, a declaração de origem e as declarações de todos os "
                                          "anos seguintes.",
                                          "証拠資料、当初の申告と以後の連続申告を確認しました。"},
                                         "white-loss-confirmation", false,
                                         [&form](bool on) { form.confirmed = on; }));
        QLabel* error = newSectionErrorLine("white-loss-error");
        column.addWidget(error);
        // Brings the ten percent row in line with the form as loaded; without this it would stay
        // visible until the first change of year, kind or tick.
        refresh();
        QDialog* dialog = parts.dialog;
        QObject::connect(save, &QPushButton::clicked, dialog, [&form, &ids, edited, amounts, error, dialog] {
            WhiteLossSave result;
            if (!runSectionStep(*error, kWhiteLossRefusalJapanese, [&] { result = saveWhiteLoss(form, edited, ids); })) {
                return;
            }
            // Runs on each save that was not refused, also with no problems found, so that marks
            // from the attempt before are taken away.
            amounts->showProblems(result.problems);
            sayUnconfirmed(*error, form.confirmed);
            // Without a record the dialog stays open, with the marks and the error line telling
            // what is left to do.
            if (result.record) closeDialog(*dialog, qs(result.record->dump()));
        });
    }));
}

} // namespace

std::optional<core::Json> editWhiteCarry(QWidget* parent, const core::Json& extensions2026, RecordIdClock& ids) {
    const core::Json copy = sectionWorkingCopy(extensions2026);
    SectionListSetup setup;
    setup.look = {{"Prejuízos elegíveis de anos anteriores", "前年以前からの繰越損失"}, 680, {"Concluir", "保存"},
                  "white-carry"};
    setup.explanation = {
        "Informe os valores das declarações anteriores: perdas de renda variável elegível, de bens empresariais "
        "atingidos por desastre e雑損失 (sinistros pessoais não absorvidos). O prejuízo empresarial comum não recebe "
        "transporte automático no Shiroiro. Prazo normal de três anos; cinco anos somente para特定非常災害 designado "
        "(a partir de 01/04/2023). A ordem oficial de compensação é aplicada automaticamente.",
        "過去の申告書に記載した変動所得・被災事業用資産の損失と雑損失を入力します。白色申告の通常の事業赤字を自動で繰り越すものではありません。通常は３年間、特定非常災害（令和５年４月１日以後）は５年間です。控除の順序は自動で適用します。"};
    setup.add = {"Adicionar perda anterior", "前年以前の損失を追加"};
    setup.rowTitle = whiteLossRowTitle;
    setup.rowSubtitle = whiteLossRowSubtitle;
    // The parent here is the list widget that asks for the edit, not the outer parent, so the loss
    // dialog opens over the list.
    setup.editRecord = [&ids](QWidget* parent, const core::Json* record) { return editLoss(parent, record, ids); };
    setup.refusalJapanese = kWhiteCarryRefusalJapanese;
    setup.save = [&copy](const std::vector<core::Json>& losses) { return saveWhiteCarry(copy, losses); };
    return runSectionList(parent, setup, sectionRecords(copy, "carryforward"));
}

} // namespace app
