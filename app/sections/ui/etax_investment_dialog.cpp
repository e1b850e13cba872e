/*
 * Edits the share and dividend entries of the return in a main dialog with one row list per
 * investment kind, and a row dialog whose inputs are built from that kind's field table. Inputs
 * write into a form owned by the function that opened the dialog, and saving reads the form, not
 * the widgets. A row comes back to its list as JSON; the main dialog then turns the whole form
 * into the changed section map. Problems of text fields are shown beside them, while a refusal
 * raised as an exception fills the error line and marks the place it names.
 */
#include "app/sections/ui/etax_investment_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/sections/etax_investment_record.h"
#include "app/sections/ui/section_dialog.h"
#include "app/shell/name_suggestions.h"
#include "app/sections/ui/section_row_list.h"
#include "app/shell/date_input.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/suggest_field.h"

namespace app {

namespace {

// Builds the title, the input and a hidden problem line, and hands that line back through problem
// so that editRow can fill it at saving. texts is kept by reference in the change handler and must
// outlive the widget.
QWidget* textField(const InvestmentField& field, SectionTexts& texts, QLabel*& problem,
                   const std::shared_ptr<const NameSuggestions>& names) {
    const std::string key(field.key);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(2);
    auto* title = new QLabel(qs(field.label.text()));
    title->setWordWrap(true);
    auto* edit = new QLineEdit(qs(texts[key]));
    edit->setObjectName(qs("investment-" + key));
    edit->setAccessibleName(title->text());
    title->setBuddy(edit);
    // fieldFormatters may answer nothing, and then no formatter is attached to the input.
    if (auto formatters = fieldFormatters(key, field.whole)) ImeLineEdit::attach(edit, std::move(*formatters));
    if (isDateKey(key)) {
        if (const auto hint = dateDecoration(key, {}).hint) edit->setPlaceholderText(qs(*hint));
    }
    // The hint merely asks an input method for a number layout; it does not reject letters.
    edit->setInputMethodHints(field.whole || key == "date" ? Qt::ImhPreferNumbers : Qt::ImhNone);
    if (field.maxLength > 0) edit->setMaxLength(field.maxLength);
    if (key == "payer") SuggestField::attach(edit, std::string("payer"), names);
    // Connected last, so setting the starting text above does not count as a change. The key is
    // copied because the handler outlives this call.
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [&texts, key](const QString& text) { texts[key] = text.toStdString(); });
    problem = new QLabel;
    problem->setObjectName(qs("investment-" + key + "-problem"));
    problem->setStyleSheet("color: #b3261e;");
    problem->setWordWrap(true);
    problem->hide();
    column->addWidget(title);
    column->addWidget(edit);
    column->addWidget(problem);
    return box;
}

// Unlike textField, writes the chosen value straight into the row's JSON, under the field's key.
QWidget* choiceField(const InvestmentField& field, core::Json& row) {
    const std::string key(field.key);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 4);
    auto* title = new QLabel(qs(field.label.text()));
    auto* combo = new QComboBox;
    combo->setObjectName(qs("investment-" + key));
    const std::string current = recordText(row, key);
    for (const SectionChoice& choice : field.choices) {
        combo->addItem(qs(choice.label.text()), qs(std::string(choice.value)));
        if (choice.value == current) combo->setCurrentIndex(combo->count() - 1);
    }
    title->setBuddy(combo);
    column->addWidget(title);
    column->addWidget(combo);
    // Connected after the items are in, because adding the first item already moves the index and
    // would write to the row.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                     [&row, key, combo] { row[key] = combo->currentData().toString().toStdString(); });
    return box;
}

std::optional<core::Json> editRow(QWidget* parent, const InvestmentKind& kind, const core::Json* row, RecordIdClock& ids,
                                  const std::shared_ptr<const NameSuggestions>& names) {
    InvestmentRowForm form = investmentRowForm(kind, row);
    const SectionDialogLook look{kind.title, 520, {"Salvar", "保存"}, "investment-row"};
    return sectionAnswer(showSectionDialog(parent, look, [&](SectionDialogParts& parts) {
        // Shared, because the save handler needs the labels after this building callback has
        // returned.
        auto problems = std::make_shared<std::map<std::string, QLabel*>>();
        for (const InvestmentField& field : kind.fields) {
            const std::string key(field.key);
            if (field.check) {
                // The box is ticked when the stored value is exactly true; a missing key counts as
                // unticked.
                const bool on = form.row.contains(key) && form.row[key] == true;
                parts.column->addWidget(newSectionCheck(field.label, "investment-" + key, on,
                                                        [&form, key](bool ticked) { form.row[key] = ticked; }));
            } else if (!field.choices.empty()) {
                parts.column->addWidget(choiceField(field, form.row));
            } else {
                QLabel* problem = nullptr;
                parts.column->addWidget(textField(field, form.texts, problem, names));
                (*problems)[key] = problem;
            }
        }
        QDialog* dialog = parts.dialog;
        QObject::connect(parts.save, &QPushButton::clicked, dialog, [&form, &kind, &ids, problems, dialog] {
            const RecordSave save = saveInvestmentRow(kind, form, ids);
            // Goes through all the labels, not just the failing ones, to clear old marks. If, say,
            // the first save reports payer and date and the second just date, the payer line is
            // emptied and hidden again.
            for (auto& [key, label] : *problems) {
                const auto found = save.problems.find(key);
                label->setText(found == save.problems.end() ? QString() : qs(found->second));
                label->setVisible(found != save.problems.end());
            }
            if (save.record) closeDialog(*dialog, qs(save.record->dump()));
        });
    }, [] {}));
}

} // namespace

std::optional<core::Json> editInvestments(QWidget* parent, const core::Json& extensions2026, RecordIdClock& ids,
                                          std::shared_ptr<const NameSuggestions> names) {
    InvestmentForm form = investmentForm(extensions2026);
    SectionDialogLook look{{"Ações e dividendos", "株式等の譲渡・配当"}, 720, {"Salvar", "保存"}, "investment"};
    // Without a stored section no remove button is asked for, which is why parts.remove is tested
    // below.
    if (form.hadSection) look.remove = PickedText{"Remover investimentos", "株式の入力を削除"};
    return sectionAnswer(showSectionDialog(parent, look, [&](SectionDialogParts& parts) {
        QVBoxLayout& column = *parts.column;
        auto* intro = new QLabel(qs(app::tr("Cotadas, não cotadas e NISA são apurados separadamente. Na conta geral, cadastre todas as compras "
            "(inclusive de anos anteriores) para o custo médio. Não repita o que já está no relatório da conta "
            "especificada.")));
        intro->setWordWrap(true);
        column.addWidget(intro);
        auto lists = std::make_shared<std::vector<SectionRowList*>>();
        for (std::size_t at = 0; at < investmentKinds().size(); ++at) {
            // at is one index for three sequences: the kinds, form.lists and lists. The kind of a
            // refused row is used as the same index, so their order must stay equal. The callbacks
            // keep the kind pointer, so the table has to outlive the dialog.
            const InvestmentKind* kind = &investmentKinds()[at];
            lists->push_back(new SectionRowList({std::string(kind->listKey), kind->heading,
                                                 [kind](const core::Json& row) { return investmentLine(*kind, row); },
                                                 [kind, &ids, &names](QWidget* p, const core::Json* row) {
                                                     return editRow(p, *kind, row, ids, names);
                                                 },
                                                 std::nullopt, {}, "investment"},
                                                form.lists[at]));
            column.addWidget(lists->back());
        }
        column.addWidget(newSectionCheck({"A carteira está completa e nada aqui está repetido na atividade profissional "
                                          "ou em outra ficha.",
                                          "保有・取引はすべて登録し、事業の帳簿や他の入力と重複していません。"},
                                         "investment-confirmed", form.confirmed,
                                         [&form](bool on) { form.confirmed = on; }));
        // The confirmation has its own line, so a refusal about it is shown beside the box as well
        // as in the error line.
        QLabel* confirmedProblem = newSectionErrorLine("investment-confirmed-problem");
        column.addWidget(confirmedProblem);
        QLabel* error = newSectionErrorLine("investment-error");
        column.addWidget(error);
        QDialog* dialog = parts.dialog;
        // The row or box a refusal names is marked; the error line says why.
        const auto markRefused = [lists, confirmedProblem](const std::exception& failure) {
            // The path is relative to the investments section: a refusal at its confirmed entry
            // gives confirmed, and other paths are tried as a list row. A refusal with no path in
            // this section marks nothing.
            const std::optional<std::string> path =
                refusedSectionField(failure, "extra.extensions2026.investments");
            if (!path) return;
            if (*path == "confirmed") {
                confirmedProblem->setText(qs(refusedFieldText()));
                confirmedProblem->show();
                revealInScroll(*confirmedProblem);
                return;
            }
            if (const std::optional<InvestmentRefusedRow> row = investmentRefusedRow(*path)) {
                SectionRowList* list = (*lists)[row->kind];
                list->markRow(row->row, qs(row->text));
                revealInScroll(*list);
            }
        };
        QObject::connect(parts.save, &QPushButton::clicked, dialog, [&form, error, confirmedProblem, markRefused, dialog] {
            // Hidden before each attempt, so a mark from an earlier refusal does not stay once the
            // box is ticked.
            confirmedProblem->hide();
            core::Json result;
            if (runSectionStep(*error, kInvestmentRefusalJapanese, [&] { result = saveInvestments(form); },
                               markRefused)) {
                closeDialog(*dialog, qs(result.dump()));
            }
        });
        // Removal does not go through saveInvestments, so unfinished rows cannot hold it back.
        if (parts.remove) {
            QObject::connect(parts.remove, &QPushButton::clicked, dialog,
                             [&form, dialog] { closeDialog(*dialog, qs(removeInvestments(form).dump())); });
        }
    }));
}

} // namespace app
