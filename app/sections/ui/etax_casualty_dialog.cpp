/*
 * Lets the user edit personal casualty losses in two dialogs: a list of the records and a form for
 * one of them. The list works on a copy of the extensions map and answers a changed map, so the
 * caller's own map stays as it was. The form dialog keeps its state in one CasualtyForm on the
 * stack of editCasualty: the handlers write into it, refresh decides from it what is visible, and
 * saveCasualty turns it into a record or a set of problems. A saved record leaves its dialog as
 * JSON text in a QVariant.
 */
#include "app/sections/ui/etax_casualty_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/sections/etax_casualty_record.h"
#include "app/sections/ui/section_dialog.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/qt_text.h"

namespace app {

namespace {

// The handlers hold references to the local form and to ids, so the dialog must be finished before
// this function returns. The edited record is read twice, to fill the form and again when saving,
// so the pointer has to stay valid for the whole run.
std::optional<core::Json> editCasualty(QWidget* parent, const core::Json* edited, RecordIdClock& ids) {
    CasualtyForm form = casualtyForm(edited);
    const SectionDialogLook look{{"Dados do sinistro", "損害の内容"}, 620, {"Salvar sinistro", "損害を保存"}, "casualty"};
    const QVariant answer = showSectionDialog(parent, look, [&](SectionDialogParts& parts) {
        QVBoxLayout& column = *parts.column;
        auto* cause = newSectionChoice(casualtyCauses(), form.cause, "cause");
        auto* owner = newSectionChoice(casualtyOwners(), form.owner, "owner");
        column.addWidget(newSectionLabelled({"Causa", "原因"}, cause));
        column.addWidget(newSectionLabelled({"Proprietário", "所有者"}, owner));
        auto* fields = new SectionFieldsView(casualtyFields(), form.texts,
                                             [&form](std::string_view key) { return casualtyFieldShown(form, key); });
        column.addWidget(fields);
        QWidget* removal = newSectionCheck({"As despesas são remoção, demolição ou prevenção ligada ao desastre",
                                            "災害関連支出（取壊し・除去・防止等）"},
                                           "removal-expenses", form.removalExpenses,
                                           [&form](bool on) { form.removalExpenses = on; });
        QWidget* designationBox = nullptr;
        newSectionTextField({"Referência da designação oficial (nome do desastre/decreto)", "特定非常災害の指定（災害名・政令）"},
                            form.designationReference, "designation-reference", designationBox);
        // Built with an empty handler because its effect needs refresh, which captures widgets
        // that are not all created yet. The working handler is connected further down, on the
        // QCheckBox found under the same name, five-year.
        QWidget* fiveYear =
            newSectionCheck({"Desastre designado como 特定非常災害: saldo não absorvido pode ser transportado por cinco anos",
                             "特定非常災害：控除しきれない雑損失は５年間繰越し"},
                            "five-year", form.fiveYear, [](bool) {});
        auto* disasterOptions = new QWidget;
        auto* options = new QVBoxLayout(disasterOptions);
        options->setContentsMargins(0, 0, 0, 0);
        options->addWidget(removal);
        options->addWidget(fiveYear);
        options->addWidget(designationBox);
        // Works out visibility from the form alone, so a handler has to write its value into the
        // form before calling this. The designation box lies inside disasterOptions and therefore
        // appears only when both conditions hold.
        auto refresh = [&form, fields, disasterOptions, designationBox] {
            fields->refreshShown();
            disasterOptions->setVisible(casualtyDisasterOptionsShown(form));
            designationBox->setVisible(casualtyDesignationShown(form));
        };
        QObject::connect(fiveYear->findChild<QCheckBox*>("five-year"), &QCheckBox::toggled, fiveYear,
                         [&form, refresh](bool on) {
                             form.fiveYear = on;
                             refresh();
                         });
        column.addWidget(disasterOptions);
        // Starts unticked even when a stored record is edited; the tick goes to saveCasualty with
        // the rest of the form.
        column.addWidget(newSectionCheck({"Conferi os comprovantes e indenizações. É bem necessário à vida cotidiana, sem "
                                          "dedução profissional nem estoque.",
                                          "証明書・保険金を確認しました。生活に通常必要な資産で、事業経費・棚卸資産との重複はありません。"},
                                         "casualty-confirmation", false, [&form](bool on) { form.confirmed = on; }));
        QLabel* error = newSectionErrorLine("casualty-error");
        column.addWidget(error);
        QObject::connect(cause, &QComboBox::currentIndexChanged, cause, [&form, cause, refresh] {
            form.cause = cause->currentData().toString().toStdString();
            refresh();
        });
        QObject::connect(owner, &QComboBox::currentIndexChanged, owner, [&form, owner, refresh] {
            form.owner = owner->currentData().toString().toStdString();
            refresh();
        });
        // Sets the visibility for the values the form opened with, since the signals above report
        // later changes alone.
        refresh();
        QDialog* dialog = parts.dialog;
        QObject::connect(parts.save, &QPushButton::clicked, dialog, [&form, &ids, edited, fields, error, dialog] {
            CasualtySave save;
            // When the step does not go through, the handler stops here and the dialog stays open.
            // It also stays open when saveCasualty gives problems and no record, with the entries
            // still in place.
            if (!runSectionStep(*error, kCasualtyRefusalJapanese, [&] { save = saveCasualty(form, edited, ids); })) return;
            fields->showProblems(save.problems);
            if (save.record) closeDialog(*dialog, qs(save.record->dump()));
        });
    });
    return sectionAnswer(answer);
}

} // namespace

std::optional<core::Json> editPersonalCasualties(QWidget* parent, const core::Json& extensions2026,
                                                 RecordIdClock& ids) {
    // Must outlive the list dialog, because setup.save refers to it.
    const core::Json copy = sectionWorkingCopy(extensions2026);
    SectionListSetup setup;
    setup.look = {{"Sinistros pessoais", "雑損控除"}, 650, {"Salvar", "保存"}, "casualties"};
    setup.explanation = {"Bens necessários à vida cotidiana atingidos por desastre, furto ou apropriação indébita. "
                        "Indenizações são abatidas uma única vez. Bens profissionais e mercadorias permanecem nos "
                        "cadastros próprios.",
                        "災害・盗難・横領による生活用資産の損害を入力します。保険金は一度だけ差し引きます。事業用・棚卸資産はそれぞれの帳簿で処理します。"};
    setup.add = {"Adicionar sinistro", "損害を追加"};
    setup.rowTitle = [](const core::Json& record) { return recordText(record, "asset_description"); };
    setup.rowSubtitle = [](const core::Json& record) { return recordText(record, "date"); };
    setup.editRecord = [&ids](QWidget* parent, const core::Json* record) { return editCasualty(parent, record, ids); };
    setup.refusalJapanese = kCasualtyRefusalJapanese;
    setup.save = [&copy](const std::vector<core::Json>& records) {
        // Starts from the untouched copy at each call, so a repeated save does not build on an
        // earlier result. The list is replaced as a whole, which is how deletions take effect; the
        // other keys of the map stay as they were.
        core::Json result = copy;
        result["personal_casualties"] = core::Json(records);
        return result;
    };
    return runSectionList(parent, setup, sectionRecords(copy, "personal_casualties"));
}

} // namespace app
