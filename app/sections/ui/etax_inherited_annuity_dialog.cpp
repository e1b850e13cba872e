/*
 * Edits one inherited private annuity, including its list of payments, and returns it as a record.
 * editInheritedAnnuity loads the record into a form, and the choices, fields, payment rows and
 * check boxes write their values back into it. Changes to the settlement box, a choice or the
 * payments run a shared refresh that decides from the form which parts are visible. Saving hands
 * the form to saveAnnuity, and the dialog closes only when that yields a record. The callbacks
 * refer to local form state, so the dialog must end before the function returns.
 */
#include "app/sections/ui/etax_inherited_annuity_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/sections/etax_inherited_annuity_record.h"
#include "app/sections/ui/section_dialog.h"
#include "app/shell/name_suggestions.h"
#include "app/sections/ui/section_row_list.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/qt_text.h"

namespace app {

namespace {

// Builds a titled combo box bound to value, which is held by reference and must outlive the
// widget. The stored value is selected while the items are added: if it is the third choice,
// count() is 3 right after that item goes in, so index 2 becomes current.
QWidget* choiceRow(const PickedText& label, const std::vector<SectionChoice>& choices, std::string& value,
                   const char* name, const std::function<void()>& changed) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 4);
    auto* title = new QLabel(qs(label.text()));
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    for (const SectionChoice& choice : choices) {
        combo->addItem(qs(choice.label.text()), qs(std::string(choice.value)));
        if (choice.value == value) combo->setCurrentIndex(combo->count() - 1);
    }
    title->setBuddy(combo);
    column->addWidget(title);
    column->addWidget(combo);
    // Connected only after filling, because a combo box selects its first item by itself when it
    // is added. An earlier connection would overwrite the stored value with the first choice.
    // value is written before changed runs, since the refresh reads it.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [&value, combo, changed] {
        value = combo->currentData().toString().toStdString();
        changed();
    });
    return box;
}

// Serves as the editor of the payment list. The field view writes into texts, which is all that
// saveAnnuityPayment receives; without a record in the result the dialog stays open and shows the
// problems.
std::optional<core::Json> editPayment(QWidget* parent, const core::Json* payment) {
    SectionTexts texts = sectionTexts(annuityPaymentFields(), payment);
    const SectionDialogLook look{{"Pagamento da pensão", "年金の支払"}, 600, {"Salvar", "保存"}, "annuity-payment"};
    return sectionAnswer(showSectionDialog(parent, look, [&](SectionDialogParts& parts) {
        auto* fields = new SectionFieldsView(annuityPaymentFields(), texts, {});
        parts.column->addWidget(fields);
        QDialog* dialog = parts.dialog;
        QObject::connect(parts.save, &QPushButton::clicked, dialog, [&texts, fields, dialog] {
            const RecordSave save = saveAnnuityPayment(texts);
            fields->showProblems(save.problems);
            if (save.record) closeDialog(*dialog, qs(save.record->dump()));
        });
    }));
}

} // namespace

std::optional<core::Json> editInheritedAnnuity(QWidget* parent, const core::Json* record, RecordIdClock& ids,
                                               std::shared_ptr<const NameSuggestions> names) {
    // saveAnnuity later gets this form and the clock but not record, so whatever must survive from
    // the stored annuity has to be carried in the form.
    AnnuityForm form = annuityForm(record);
    const SectionDialogLook look{{"Pensão privada herdada", "相続等に係る保険年金"}, 760, {"Salvar pensão", "年金を保存"},
                                 "annuity"};
    return sectionAnswer(showSectionDialog(parent, look, [&](SectionDialogParts& parts) {
        QVBoxLayout& column = *parts.column;
        auto* intro = new QLabel(qs(app::tr("Use o contrato e o demonstrativo da seguradora. A pensão pública de sobrevivência continua em sua opção "
            "própria e isenta. A tabela de expectativa de vida e a parcela tributável são calculadas pelo aplicativo.")));
        intro->setWordWrap(true);
        column.addWidget(intro);
        // Every choice changes what shows; refresh is set once all exist.
        auto refresh = std::make_shared<std::function<void()>>([] {});
        // The copies of changed share one pointer, so they all see the function assigned to
        // *refresh at the end; copying the function itself would freeze the empty one. That later
        // function must not capture refresh, or the two would keep each other alive.
        const auto changed = [refresh] { (*refresh)(); };
        QWidget* settlement = newSectionCheck({"Substituição integral por pagamento único antes de começar a pensão",
                                               "受給開始前に全額を一時金で受領"},
                                              "annuity-settlement", form.settlement, [&form, changed](bool on) {
                                                  form.settlement = on;
                                                  changed();
                                              });
        // Stays outside the choices container, so that the box can still be unticked when the
        // choices are hidden.
        column.addWidget(settlement);
        auto* choices = new QWidget;
        auto* choiceColumn = new QVBoxLayout(choices);
        choiceColumn->setContentsMargins(0, 0, 0, 0);
        choiceColumn->addWidget(choiceRow({"Regime sucessório confirmado pela seguradora", "保険会社で確認した相続税の適用区分"},
                                          annuityLaws(), form.law, "annuity-law", changed));
        choiceColumn->addWidget(choiceRow({"Tipo do contrato", "年金の種類"}, annuityKinds(), form.annuityKind,
                                          "annuity-kind", changed));
        choiceColumn->addWidget(choiceRow({"Origem do cálculo", "計算方法"}, annuityCalculations(), form.calculation,
                                          "annuity-calculation", changed));
        QWidget* sex = choiceRow({"Sexo usado na tabela legal", "法定余命年数表の性別"}, annuitySexes(), form.sex,
                                 "annuity-sex", changed);
        choiceColumn->addWidget(sex);
        column.addWidget(choices);
        auto* fields = new SectionFieldsView(
            annuityFields(), form.texts, [&form](std::string_view key) { return annuityFieldShown(form, key); }, names);
        column.addWidget(fields);
        auto* payments = new QWidget;
        auto* paymentColumn = new QVBoxLayout(payments);
        paymentColumn->setContentsMargins(0, 0, 0, 0);
        auto* list = new SectionRowList({"annuity-payments",
                                         {"Pagamentos efetivos de 2026, sem bonificações", "2026年の実際の支払・剰余金等を除く"},
                                         [](const core::Json& payment) {
                                             return annuityPaymentLine(payment) + "\n" + annuityPaymentDetail(payment);
                                         },
                                         editPayment, std::nullopt, changed, {},
                                         {"Adicionar pagamento", "支払を追加"}},
                                        form.payments);
        paymentColumn->addWidget(list);
        column.addWidget(payments);
        // This box starts from the stored answer, whereas the final confirmation below starts
        // unticked each time the dialog opens.
        QWidget* arrears = newSectionCheck(
            {"Confirmei no demonstrativo o ano de vencimento das parcelas atrasadas. Elas ficam fora de 2026 (corrija a "
             "declaração do ano delas); o total recebido e a retenção informados acima são apenas os de 2026.",
             "遅れて受け取った分の支払期日の年を明細で確認しました。これらは2026年から除外します（該当年の申告を修正）。上の受取総額・源泉徴収税額は2026年分のみです。"},
            "annuity-arrears-confirmed", form.arrears, [&form](bool on) { form.arrears = on; });
        column.addWidget(arrears);
        QPushButton* save = parts.save;
        column.addWidget(newSectionCheck({"Conferi o contrato, o regime sucessório, os pagamentos e os prêmios "
                                          "correspondentes. Estes valores não estão em outra receita ou dedução.",
                                          "契約・相続税区分・実際の支払・対応保険料を確認し、他の収入・控除と重複していません。"},
                                         "annuity-confirmation", false,
                                         [&form](bool on) { form.confirmed = on; }));
        QLabel* error = newSectionErrorLine("annuity-error");
        column.addWidget(error);
        *refresh = [&form, choices, sex, fields, payments, arrears] {
            // Assigned only now because it needs all these widgets, and run once right after to
            // set the first state. The sex row lies inside choices, so it stays hidden whenever
            // choices is hidden, whatever its own test says.
            choices->setVisible(annuityChoicesShown(form));
            sex->setVisible(annuitySexShown(form));
            fields->refreshShown();
            payments->setVisible(annuityPaymentsShown(form));
            arrears->setVisible(annuityArrearsShown(form));
        };
        (*refresh)();
        QDialog* dialog = parts.dialog;
        QObject::connect(save, &QPushButton::clicked, dialog, [&form, &ids, fields, error, dialog] {
            RecordSave result;
            // A false answer from the step ends the click here, with the dialog open and result
            // unused. Otherwise field problems and a lacking confirmation are both reported in the
            // same click.
            if (!runSectionStep(*error, kAnnuityRefusalJapanese, [&] { result = saveAnnuity(form, ids); })) return;
            fields->showProblems(result.problems);
            sayUnconfirmed(*error, form.confirmed);
            if (result.record) closeDialog(*dialog, qs(result.record->dump()));
        });
    }));
}

} // namespace app
