/*
 * Lets the user keep the list of relatives behind the salary income adjustment and edit them one
 * at a time. editSalaryAdjustment takes a working copy of the section map, shows the records found
 * under `salary_adjustment` and `persons`, and passes the edited list to saveSalaryAdjustment. The
 * list calls editPerson for a single record; its widgets write into one form object, which in turn
 * decides which of them are visible. The form becomes a record only on save, and that record
 * leaves the dialog as JSON text.
 */
#include "app/sections/ui/etax_salary_adjustment_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/sections/etax_salary_adjustment.h"
#include "app/sections/ui/section_dialog.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/qt_text.h"

namespace app {

namespace {

// The form lives in this stack frame and the handlers refer to it, so they may run only until
// showSectionDialog returns. `edited` is read and never written; the changed person is the return
// value.
std::optional<core::Json> editPerson(QWidget* parent, const core::Json* edited, RecordIdClock& ids) {
    AdjustmentPersonForm form = adjustmentPersonForm(edited);
    const SectionDialogLook look{
        {"Familiar do ajuste salarial", "調整対象の親族"}, 620, {"Salvar item", "項目を保存"}, "adjustment-person"};
    return sectionAnswer(showSectionDialog(parent, look, [&](SectionDialogParts& parts) {
        QVBoxLayout& column = *parts.column;
        auto* fields = new SectionFieldsView(adjustmentPersonFields(), form.texts,
                                             [&form](std::string_view key) { return adjustmentFieldShown(form, key); });
        column.addWidget(fields);
        auto* relation = newSectionChoice(adjustmentRelations(), form.relation, "adjustment-relation");
        column.addWidget(newSectionLabelled({"Parentesco", "続柄"}, relation));
        column.addWidget(newSectionCheck({"Deficiência especial comprovada", "特別障害者に該当"}, "special-disability",
                                         form.specialDisability, [&form](bool on) { form.specialDisability = on; }));
        // The callback is empty because a change here must also call refresh, which cannot exist
        // before the `presented` and `paper` widgets it captures. The real handler is connected
        // further down.
        QWidget* resident = newSectionCheck({"Reside no Japão", "日本に居住"}, "resident", form.resident, [](bool) {});
        column.addWidget(resident);
        QWidget* presented = newSectionCheck(
            {"Comprovantes de parentesco e remessas já apresentados ao empregador", "親族関係・送金関係書類を勤務先へ提出済み"},
            "already-presented", form.alreadyPresented, [](bool) {});
        QWidget* paper = newSectionCheck(
            {"Apresentarei separadamente os comprovantes de parentesco e remessas, com tradução. O aplicativo não "
             "comprova a entrega.",
             "親族関係・送金関係書類と翻訳を別途書面提出します。アプリは受領を証明しません。"},
            "paper-presentation", form.paperPresentation, [&form](bool on) { form.paperPresentation = on; });
        column.addWidget(presented);
        column.addWidget(paper);
        // Brings visibility in line with the form. The handlers below take copies of this lambda,
        // since the local one ends with the building function while they go on running.
        auto refresh = [&form, fields, presented, paper] {
            fields->refreshShown();
            presented->setVisible(adjustmentAbroadShown(form));
            paper->setVisible(adjustmentPaperShown(form));
        };
        // The form is written before refresh, because the visibility rules read the form and not
        // the widgets.
        QObject::connect(relation, &QComboBox::currentIndexChanged, relation, [&form, relation, refresh] {
            form.relation = relation->currentData().toString().toStdString();
            refresh();
        });
        // newSectionCheck returns a surrounding widget, so the check box is looked up by its
        // object name. The name must match the one given at creation; otherwise findChild gives
        // null and the form no longer follows the box.
        QObject::connect(resident->findChild<QCheckBox*>("resident"), &QCheckBox::toggled, resident,
                         [&form, refresh](bool on) {
                             form.resident = on;
                             refresh();
                         });
        QObject::connect(presented->findChild<QCheckBox*>("already-presented"), &QCheckBox::toggled, presented,
                         [&form, refresh](bool on) {
                             form.alreadyPresented = on;
                             refresh();
                         });
        QPushButton* save = parts.save;
        // The box starts unticked even for a person saved earlier, so the confirmation is asked
        // for again at each edit.
        column.addWidget(newSectionCheck(
            {"Mesma economia familiar; não é trabalhador familiar exclusivo. Conferi nascimento, renda, eventual "
             "deficiência, casamento legal se cônjuge e, se no exterior, parentesco, remessas e traduções. Este "
             "ajuste não cria outra dedução por dependente.",
             "生計を一にし、事業専従者ではありません。生年月日・所得・障害、配偶者の場合は法律上の婚姻、国外の場合は親族関係・本人宛送金・翻訳を確認しました。通常の扶養控除を重複申告しません。"},
            "adjustment-person-confirmation", false, [&form](bool on) { form.confirmed = on; }));
        QLabel* error = newSectionErrorLine("adjustment-person-error");
        column.addWidget(error);
        // Sets the visibility for the values the form starts with, before any handler has run.
        refresh();
        QDialog* dialog = parts.dialog;
        QObject::connect(save, &QPushButton::clicked, dialog, [&form, &ids, edited, fields, error, dialog] {
            AdjustmentPersonSave result;
            // A refused step leaves the dialog open with what was typed, and `result` is not used.
            if (!runSectionStep(*error, kAdjustmentPersonRefusalJapanese,
                                [&] { result = saveAdjustmentPerson(form, edited, ids); })) {
                return;
            }
            fields->showProblems(result.problems);
            sayUnconfirmed(*error, form.confirmed);
            // Without a record the dialog stays open, showing the field problems and the
            // confirmation message set just above.
            if (result.record) closeDialog(*dialog, qs(result.record->dump()));
        });
    }));
}

} // namespace

std::optional<core::Json> editSalaryAdjustment(QWidget* parent, const core::Json& extensions2026, RecordIdClock& ids) {
    // Stays unchanged while the list is edited; saveSalaryAdjustment builds its answer from it and
    // the final persons. The save lambda holds a reference, so the copy must outlive
    // runSectionList.
    const core::Json copy = sectionWorkingCopy(extensions2026);
    SectionListSetup setup;
    setup.look = {{"Ajuste do rendimento salarial", "所得金額調整控除"}, 680, {"Concluir", "保存"}, "salary-adjustment"};
    setup.explanation = {
        "Para salário anual acima de ¥8.500.000: informe filho/familiar menor de23 anos ou pessoa com deficiência "
        "especial. A dedução comum por dependente permanece no cadastro de familiares; informar aqui não cria outra "
        "dedução. O ajuste com aposentadoria é calculado automaticamente pelos comprovantes.",
        "給与収入850万円超の場合の23歳未満の扶養親族・特別障害者を入力します。通常の扶養控除は家族欄で入力し、ここから重複控除しません。給与と公的年金の調整は支払証明から自動計算します。"};
    setup.add = {"Adicionar familiar para o ajuste", "調整対象の親族を追加"};
    setup.rowTitle = [](const core::Json& person) { return recordText(person, "name"); };
    setup.rowSubtitle = [](const core::Json& person) { return recordText(person, "birth"); };
    // `parent` here is the widget the list passes in, not the outer parameter of the same name.
    setup.editRecord = [&ids](QWidget* parent, const core::Json* person) { return editPerson(parent, person, ids); };
    setup.refusalJapanese = kSalaryAdjustmentRefusalJapanese;
    setup.save = [&copy](const std::vector<core::Json>& persons) { return saveSalaryAdjustment(copy, persons); };
    return runSectionList(parent, setup, sectionRecords(core::valueAt(copy, "salary_adjustment"), "persons"));
}

} // namespace app
