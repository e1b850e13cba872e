/*
 * Lets the user list and edit either pension income or self-medication purchases and returns the
 * changed section map. editExtendedFiscal picks the texts and callbacks for the section and hands
 * them to runSectionList together with the records of a working copy. Rows are edited by
 * editRecord, except that inherited annuities go to the inherited editor. Both functions keep
 * their form state in local variables that the widget callbacks hold by reference, so each dialog
 * has to be finished before its function returns.
 */
#include "app/sections/ui/etax_extended_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/sections/etax_extended_record.h"
#include "app/sections/ui/etax_inherited_annuity_dialog.h"
#include "app/sections/ui/section_dialog.h"
#include "app/shell/name_suggestions.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/suggest_field.h"

namespace app {

namespace {

// Everything that is not pensions takes the medicine branch, so a new section would need each use
// of this test revisited.
bool pensions(ExtendedSection section) { return section == ExtendedSection::pensions; }

// edited is null for a new record. The same pointer goes to extendedForm when the dialog opens and
// to saveExtendedRecord on saving, so it must stay valid until the dialog closes. The answer
// leaves the dialog as JSON text, which sectionAnswer turns into a record, or none without an
// answer.
std::optional<core::Json> editRecord(QWidget* parent, ExtendedSection section, const core::Json* edited,
                                     RecordIdClock& ids, const std::shared_ptr<const NameSuggestions>& names) {
    ExtendedForm form = extendedForm(section, edited);
    const SectionDialogLook look{pensions(section) ? PickedText{"Comprovante de pensão", "年金の支払証明"}
                                                   : PickedText{"Compra de medicamento", "医薬品の購入"},
                                 620, {"Salvar item", "項目を保存"}, "extended-record"};
    return sectionAnswer(showSectionDialog(parent, look, [&](SectionDialogParts& parts) {
        QVBoxLayout& column = *parts.column;
        QPushButton* save = parts.save;
        auto* fields = new SectionFieldsView(
            extendedFields(form), form.texts, [&form](std::string_view key) { return extendedFieldShown(form, key); },
            names);
        // Only a private pension asks who paid its premiums.
        QWidget* premiums = nullptr;
        // The callback given here is empty because the real one needs refresh, and refresh needs
        // the finished premiums widget. The box is therefore built first and its handler connected
        // further down. For medicines premiums stays null, which is why later uses test it.
        if (pensions(section)) {
            premiums = newSectionCheck({"Eu próprio paguei os prêmios deste contrato. Contrato herdado exige "
                                        "tratamento específico.",
                                        "この契約の保険料は本人が負担しました。相続した契約は別計算が必要です。"},
                                       "policyholder-paid", form.policyholderPaid, [](bool) {});
        }
        auto refresh = [&form, fields, premiums] {
            fields->refreshShown();
            if (premiums) premiums->setVisible(form.kind == "private");
        };
        if (premiums) {
            // newSectionCheck returns a widget that contains the check box, so the box is looked
            // up by its object name. This name must match the one given at creation, or the lookup
            // yields null and ticks never reach form.
            QObject::connect(premiums->findChild<QCheckBox*>("policyholder-paid"), &QCheckBox::toggled, premiums,
                             [&form, refresh](bool on) {
                                 form.policyholderPaid = on;
                                 refresh();
                             });
        }
        if (pensions(section)) {
            auto* kind = newSectionChoice(pensionKinds(), form.kind, "pension-kind");
            QObject::connect(kind, &QComboBox::currentIndexChanged, kind, [&form, kind, refresh] {
                // form.kind has to change before refresh runs, because the visibility of the
                // fields and of the premiums box is judged from form.
                form.kind = kind->currentData().toString().toStdString();
                refresh();
            });
            column.addWidget(newSectionLabelled({"Tipo de pensão", "年金の種類"}, kind));
        }
        column.addWidget(fields);
        if (premiums) column.addWidget(premiums);
        const PickedText confirmation =
            pensions(section)
                ? PickedText{"Valores conferidos com o comprovante. A isenção ou os prêmios correspondem ao tipo "
                             "selecionado.",
                             "証明書と金額を確認し、非課税・必要経費は選択した種類に該当します。"}
                : PickedText{"Este medicamento é elegível, foi pago para a mesma família e não está nas despesas "
                             "profissionais.",
                             "対象医薬品を生計を一にする家族のために支払い、事業経費には含めていません。"};
        column.addWidget(newSectionCheck(confirmation, "extended-record-confirmation", false, [&form, refresh](bool on) {
            form.confirmed = on;
            refresh();
        }));
        // Sets the first visible state: until this call the premiums box has not been checked
        // against the kind loaded from the record.
        refresh();
        QDialog* dialog = parts.dialog;
        QLabel* error = newSectionErrorLine("extended-record-error");
        column.addWidget(error);
        // Each click shows the problems and the confirmation message afresh, then closes only if a
        // record came back. A refused save leaves the dialog open with the form as typed, so the
        // user can correct it and click again.
        QObject::connect(save, &QPushButton::clicked, dialog, [&form, &ids, edited, fields, error, dialog] {
            const ExtendedSave result = saveExtendedRecord(form, edited, ids);
            fields->showProblems(result.problems);
            sayUnconfirmed(*error, extendedSaveAllowed(form));
            if (result.record) closeDialog(*dialog, qs(result.record->dump()));
        });
    }));
}

} // namespace

std::optional<core::Json> editExtendedFiscal(QWidget* parent, std::string_view sectionName,
                                             const core::Json& extensions2026, const std::string& birth,
                                             RecordIdClock& ids, InheritedAnnuityEditor inherited,
                                             std::shared_ptr<const NameSuggestions> names) {
    const ExtendedSection section = extendedSectionOf(sectionName);
    // An empty function means the caller wants the normal annuity dialog. This must be settled
    // before the setup is filled, because the extra add button copies inherited. The default holds
    // ids by reference, so the clock must outlive the call, while names is shared by copy.
    if (!inherited) {
        inherited = [&ids, names](QWidget* parent, const core::Json* record) {
            return editInheritedAnnuity(parent, record, ids, names);
        };
    }
    const core::Json copy = sectionWorkingCopy(extensions2026);
    ExtendedList list = extendedList(section, copy);
    // The header callback fills this pointer once the list dialog is being built, and validate
    // reads it later, so both capture the variable itself and not its present null value. The
    // pension section has neither callback and leaves it null.
    QLabel* issuerProblemLine = nullptr;
    SectionListSetup setup;
    if (pensions(section)) {
        setup.look = {{"Aposentadorias e pensões", "年金収入"}, 720, {"Concluir", "保存"}, "extended"};
        setup.add = {"Adicionar pensão", "年金を追加"};
        setup.confirmation = PickedText{"Conferi os comprovantes e as contribuições sociais; estes valores não foram "
                                        "incluídos em outra receita ou dedução.",
                                        "証明書と社会保険料を確認し、他の収入・控除との重複がありません。"};
        setup.rowTitle = [](const core::Json& record) { return recordText(record, "payer"); };
        setup.rowSubtitle = [](const core::Json& record) { return recordYen(record, "gross"); };
        // Inherited annuities get their own add button; the null record asks the editor for a new
        // one instead of a change.
        setup.moreAdds.push_back({{"Adicionar pensão privada herdada", "相続した保険年金を追加"},
                                  "extended-add-inherited",
                                  [inherited](QWidget* parent) { return inherited(parent, nullptr); }});
    } else {
        setup.look = {{"Remédios de farmácia sem receita (Self-Medication / セルフメディケーション) — exige exame "
                       "preventivo no ano",
                       "市販薬（セルフメディケーション税制）— その年の健診などが必要"},
                      720, {"Concluir", "保存"}, "extended"};
        setup.explanation = {"Esta escolha substitui a dedução médica comum. Somente medicamentos identificados como "
                             "elegíveis no comprovante. A consulta ou vacinação não entra no valor dos medicamentos.",
                             "通常の医療費控除との選択適用です。対象表示のある医薬品のみ入力します。健診・予防接種の費用自体は含めません。"};
        setup.add = {"Adicionar compra de medicamento", "医薬品の購入を追加"};
        setup.confirmation =
            PickedText{"Realizei a medida preventiva em 2026, conferi a elegibilidade e guardarei os comprovantes por "
                       "cinco anos. Escolho somente esta modalidade médica.",
                       "2026年の取組と対象医薬品を確認しました。証明書は５年間保存し、この医療費控除の特例のみを選択します。"};
        setup.rowTitle = [](const core::Json& record) { return recordText(record, "product"); };
        setup.rowSubtitle = [](const core::Json& record) { return recordYen(record, "paid"); };
        setup.header = [&list, &issuerProblemLine, &names](QVBoxLayout& column) {
            auto* action = newSectionChoice(healthActions(), list.healthAction, "health-action");
            QObject::connect(action, &QComboBox::currentIndexChanged, action, [&list, action] {
                list.healthAction = action->currentData().toString().toStdString();
            });
            column.addWidget(newSectionLabelled({"Medida preventiva realizada em 2026", "2026年に行った取組"}, action));
            QWidget* box = nullptr;
            QLineEdit* issuer = newSectionTextField(
                {"Emissor do comprovante da medida preventiva", "取組を証明する発行者名"}, list.issuer,
                "health-action-issuer", box);
            SuggestField::attach(issuer, "issuer", names);
            column.addWidget(box);
            issuerProblemLine = newSectionErrorLine("health-action-issuer-problem");
            column.addWidget(issuerProblemLine);
        };
        setup.validate = [&list, &issuerProblemLine] {
            // An issuer problem is shown in its own line and stops the save; once it is solved,
            // the text is cleared and the line hidden.
            const std::optional<std::string> problem = issuerProblem(list);
            if (issuerProblemLine) {
                issuerProblemLine->setText(problem ? qs(*problem) : QString());
                issuerProblemLine->setVisible(problem.has_value());
            }
            return !problem;
        };
    }
    // The box does not hold the save back: an unticked box is refused with its message.
    setup.confirmationGatesSave = false;
    setup.confirmationChanged = [&list](bool on) { list.confirmed = on; };
    setup.refusalJapanese = kExtendedRefusalJapanese;
    // record is tested before its kind is read, since a new record arrives as null. New records
    // from the ordinary add button therefore always go to editRecord.
    setup.editRecord = [section, &ids, &inherited, &names](QWidget* parent, const core::Json* record) -> std::optional<core::Json> {
        if (record && recordText(*record, "kind") == "inherited") {
            // Only the inherited annuity's own dialog knows its keys.
            return inherited(parent, record);
        }
        return editRecord(parent, section, record, ids, names);
    };
    // The rows come from the list dialog, while the health action, issuer and confirmation were
    // written into list by the callbacks above. saveExtended joins both with the untouched copy
    // and the birth date.
    setup.save = [&list, &copy, &birth](const std::vector<core::Json>& records) {
        return saveExtended(list, copy, records, birth);
    };
    return runSectionList(parent, setup, extendedRecords(section, copy));
}

} // namespace app
