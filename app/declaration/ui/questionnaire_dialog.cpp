/*
 * Shows the questionnaire for missing fiscal information and writes the answers into a copy of the
 * draft, which is then saved through the host. The handlers edit one shared QuestionnaireState,
 * and those whose change affects marks or notes call a shared refresh that redraws them from that
 * state. The builder functions must all run before the first real refresh, because it uses the
 * widgets they leave in QuestionnaireWidgets. The caller's state is overwritten on save alone, so
 * cancelling loses the edits and leaves the draft as it was.
 */
#include "app/declaration/ui/questionnaire_dialog.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/fiscal_field_checks.h"
#include "app/declaration/ui/declaration_editor_host.h"
#include "app/declaration/ui/editor_marks.h"
#include "app/declaration/ui/red_marks.h"
#include "app/declaration/ui/section_editors.h"
#include "app/shell/date_input.h"
#include "app/shell/postal_code.h"
#include "app/shell/tax_office_field.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/card_style.h"
#include "app/shell/ui/dialog_dispose.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/phone_fields_view.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/tax_office_field_view.h"
#include "app/shell/ui/visible_scroll.h"
#include "core/text.h"

namespace app {
namespace {

QString pickedQuestionnaireDialog(const PickedText& text) { return qs(text.text()); }

QLabel* wrappedQuestionnaireDialog(const QString& text, const QString& name = {}) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

// A check box whose long caption wraps: the caption is a label beside the
// box, and a click on it ticks the box as a click on a caption does.
class CaptionToggles : public QObject {
public:
    // The caption is the parent, so Qt deletes this filter along with it. The box is not owned.
    CaptionToggles(QCheckBox* box, QLabel* caption) : QObject(caption), box_(box) { caption->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // toggle() emits toggled but not clicked, so a handler for a wrapped box must listen to
        // toggled or it would miss clicks on the caption. A disabled box ignores them. The event
        // is passed on afterwards, so the label still handles it.
        if (event->type() == QEvent::MouseButtonRelease && box_->isEnabled()) box_->toggle();
        return QObject::eventFilter(watched, event);
    }

private:
    QCheckBox* box_;
};

QWidget* wrappedCheck(QCheckBox* box, const QString& caption) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = new QLabel(caption);
    label->setWordWrap(true);
    // The box has no text of its own, so a screen reader would otherwise have nothing to announce.
    box->setAccessibleName(caption);
    new CaptionToggles(box, label);
    layout->addWidget(box, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return row;
}

// The national tax agency's site, named in the tax office help.
constexpr std::string_view kTaxAgencySite = "https://www.nta.go.jp";

// One editable answer: its key in the state's answers, its box and the message label below it. The
// pointers do not own their widgets.
struct AnswerField {
    std::string key;
    QLineEdit* line = nullptr;
    QLabel* help = nullptr;
};

using Refresh = std::shared_ptr<std::function<void()>>;

// The questionnaire's widgets that follow its state.
struct QuestionnaireWidgets {
    // Shared so that handlers can hold the list while it is still being filled: a handler made for
    // an early field finds the line of a later one when it runs.
    std::shared_ptr<std::vector<AnswerField>> fields = std::make_shared<std::vector<AnswerField>>();
    // Where each answer (and the scope) is shown, to bring it into view.
    std::map<std::string, QWidget*> anchors;
    // These stay null until the builder functions set them, and refreshQuestionnaire uses them
    // without a check.
    QLabel* blueNote = nullptr;
    QLabel* prefectureLine = nullptr;
    QPushButton* prefectureChip = nullptr;
    QFrame* scopeFrame = nullptr;
    QCheckBox* scope = nullptr;
    QLabel* scopeText = nullptr;
};

// Gives null for a key without an editable line of its own, such as the scope, the phone parts or
// the read-only other_revenue, so callers test the result.
QLineEdit* answerLine(const std::vector<AnswerField>& fields, const std::string& key) {
    for (const AnswerField& field : fields) {
        if (field.key == key) return field.line;
    }
    return nullptr;
}

// The opening text and the loss choice.
void addLossChoice(QVBoxLayout* column, const std::shared_ptr<QuestionnaireState>& state) {
    column->addWidget(wrappedQuestionnaireDialog(qs(app::tr("Os dados contábeis existentes são aproveitados automaticamente. Confira as informações fiscais necessárias."))));
    auto* loss = new QCheckBox;
    loss->setObjectName("loss-choice");
    loss->setChecked(state->lossChoice);
    column->addWidget(wrappedCheck(loss, qs(app::tr("Prejuízo: atividade ordinária, salário e bens profissionais ordinários; sem perdas restritas, sinistro, prejuízo anterior ou transporte para anos futuros."))));
    auto* lossNote = wrappedQuestionnaireDialog(qs(app::tr("Marque apenas se sua atividade fechou com prejuízo neste ano e deseja compensá-lo com salários/outras rendas (deixe desmarcado se houve lucro ou zero).")));
    lossNote->setStyleSheet(hintSheet(lossNote->palette()) + " font-size: 11px;");
    column->addWidget(lossNote);
    // No refresh is needed here, since nothing else in the dialog is drawn from the loss choice.
    QObject::connect(loss, &QCheckBox::toggled, loss, [state](bool on) { state->lossChoice = on; });
}

// The white or blue return; leaving the blue one is asked first.
QLabel* addRegimeChoice(QVBoxLayout* column, const std::shared_ptr<QuestionnaireState>& state, const Refresh& refresh) {
    // The note is returned rather than kept, so that the refresh can show or hide it later.
    auto* heading = new QLabel(qs(app::tr("Regime fiscal da declaração")));
    heading->setStyleSheet("font-weight: bold;");
    column->addWidget(heading);
    auto* white = new QRadioButton(qs(app::tr("Declaração Branca (白色申告)")));
    white->setObjectName("regime-shiroiro");
    auto* blue = new QRadioButton(qs(app::tr("Declaração Azul (青色申告 — 10万 / 55万 / 65万)")));
    blue->setObjectName("regime-aoiro");
    (state->blue ? blue : white)->setChecked(true);
    column->addWidget(white);
    column->addWidget(blue);
    auto* blueNote = wrappedQuestionnaireDialog(qs(app::tr("Ao salvar, abre a configuração Aoiro. A Declaração Azul só vale depois de salvar essa configuração.")), "regime-aoiro-note");
    column->addWidget(blueNote);
    // This one handler covers both directions. The two radio buttons share a parent and exclude
    // each other, so choosing white unticks blue and arrives here with on false.
    QObject::connect(blue, &QRadioButton::toggled, blue, [state, refresh](bool on) {
        state->blue = on;
        (*refresh)();
    });
    // Leaving the blue return sets its section aside: the user is told
    // what happens to it before the choice stands.
    QObject::connect(white, &QRadioButton::clicked, white, [state, blue, white] {
        // The handler listens to clicked, so it answers the user's click and not a setChecked from
        // code. The question is needed only when a blue section existed at the start. By now the
        // blue button's handler has already set state->blue to false.
        if (!state->hadBlue || !white->isChecked()) return;
        const QVariant answer = showAppDialog(white, [](QDialog& question) -> QWidget* {
            question.setObjectName("regime-white-question");
            auto* text = wrappedQuestionnaireDialog(qs(app::tr("A seção do 青色申告 (dedução especial, balanço, 専従者給与) deixa de entrar nesta declaração. "
                "Ela fica guardada e volta se você escolher a Declaração Azul de novo.")));
            auto* keep = new QPushButton(qs(app::tr("Manter a Declaração Azul")));
            keep->setObjectName("regime-keep-blue");
            QObject::connect(keep, &QPushButton::clicked, &question, &QDialog::reject);
            auto* change = new QPushButton(qs(app::tr("Mudar para a Branca")));
            change->setObjectName("regime-change-white");
            QObject::connect(change, &QPushButton::clicked, &question, [&question] { closeDialog(question, true); });
            return dialogContent(question, qs(app::tr("Mudar para a Declaração Branca?")),
                                 text, {keep, change});
        });
        // Anything but an explicit yes goes back to blue. Ticking the button runs its toggled
        // handler, which restores state->blue and refreshes, so the state needs no separate repair
        // here.
        if (!answer.isValid() || !answer.toBool()) blue->setChecked(true);
    });
    return blueNote;
}

// One box per answer (the phone's three parts as one), with the tax
// office's two look-ups over its name and code.
void addAnswerFields(QVBoxLayout* column, const std::shared_ptr<QuestionnaireState>& state, const Refresh& refresh,
                     std::optional<std::int64_t> typedOtherRevenue, QuestionnaireWidgets& w) {
    // Captures the shared list, not its present content: the postal code handlers need the address
    // lines whichever order the fields are built in.
    auto lineOf = [fields = w.fields](const std::string& key) { return answerLine(*fields, key); };
    QLineEdit* officeName = nullptr;
    QLineEdit* officeCode = nullptr;
    PhoneFields* phone = nullptr;
    for (const QuestionnaireField& item : questionnaireFields()) {
        const std::string key(item.key);
        // These two parts are edited in the phone box built at tel1, so they get no box of their
        // own.
        if (key == "tel2" || key == "tel3") continue;
        if (key == "tel1") {
            phone = new PhoneFields;
            phone->setParts({{"tel1", state->answers["tel1"]}, {"tel2", state->answers["tel2"]}, {"tel3", state->answers["tel3"]}});
            // The parts go straight into the state without a refresh, because the phone has no
            // entry in the field list and so no mark or message to redraw.
            QObject::connect(phone, &PhoneFields::changed, phone, [state, phone] {
                for (const auto& [part, text] : phone->parts()) state->answers[part] = text;
            });
            w.anchors[key] = phone;
            column->addWidget(phone);
            continue;
        }
        auto* box = new QWidget;
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 4);
        boxColumn->setSpacing(2);
        auto* title = new QLabel(pickedQuestionnaireDialog(item.label));
        title->setWordWrap(true);
        boxColumn->addWidget(title);
        auto* line = new QLineEdit(qs(state->answers[key]));
        line->setObjectName(qs("profile-" + key));
        line->setAccessibleName(pickedQuestionnaireDialog(item.label));
        title->setBuddy(line);
        boxColumn->addWidget(line);
        w.anchors[key] = box;
        // This amount is shown but not edited. The early continue keeps it out of the field list,
        // so it gets no change handler and the refresh passes it by; its anchor is already set, so
        // it can still be brought into view.
        if (key == "other_revenue") {
            line->setReadOnly(true);
            boxColumn->addWidget(wrappedQuestionnaireDialog(qs(app::tr("Não se digita aqui. Para incluir, lance uma receita na contabilidade com a categoria その他の収入 (Outras receitas da atividade)."))));
            // Tests whether an earlier typed value exists, not its size, so a stored 0 is shown as
            // well.
            if (typedOtherRevenue) {
                auto* stale = wrappedQuestionnaireDialog(qs(app::tr("Valor digitado antes")) + ": ¥ " + QString::number(*typedOtherRevenue) + "\n" +
                                          qs(app::tr("Ele não é somado: a declaração usa só o total da contabilidade. Se for uma receita real que falta, lance-a. Ao salvar, o valor antigo é descartado.")),
                                      "other-revenue-stale");
                stale->setStyleSheet("color: #8a5a00; background: #fff4d6; padding: 4px;");
                boxColumn->addWidget(stale);
            }
            column->addWidget(box);
            continue;
        }
        const bool amount = isQuestionnaireAmountKey(key);
        // Formatters are attached only where the key has some; the optional is emptied into the
        // line edit, which keeps them.
        if (auto formatters = fieldFormatters(key, amount)) ImeLineEdit::attach(line, std::move(*formatters));
        line->setInputMethodHints(amount || key == "postal_code" || isQuestionnaireDateKey(key) ? Qt::ImhPreferNumbers
                                                                                                : Qt::ImhNone);
        // Later steps win: an amount's example replaces a date's decoration, and a hint from
        // taxpayerFieldHint replaces either hint. Only the hint is used here, as the placeholder.
        FieldDecoration decoration;
        if (isQuestionnaireDateKey(key)) decoration = dateDecoration(key, {});
        if (amount) decoration = exampleDecoration({}, "0");
        if (auto hint = taxpayerFieldHint(key)) decoration.hint = hint;
        if (decoration.hint) line->setPlaceholderText(qs(*decoration.hint));
        auto* help = wrappedQuestionnaireDialog({}, qs("profile-" + key + "-help"));
        // One line is kept for the field's message whether it shows or
        // not, so typing never moves the fields below under the pointer.
        help->setText(QStringLiteral("X"));
        // The size hint depends on the current text, so it must be read before clear(). The
        // minimum height then stays when the label is empty; a message that wraps to more lines
        // can still make it taller.
        help->setMinimumHeight(help->sizeHint().height());
        help->clear();
        boxColumn->addWidget(help);
        if (key == "office_name") officeName = line;
        if (key == "office_code") {
            officeCode = line;
            // This help is fixed text in a label of its own, as the refresh overwrites the field's
            // message label on every change.
            auto* officeHelp = wrappedQuestionnaireDialog(
                qs(fillPlaceholders(
                    app::tr("Digite o nome (kanji) ou o código e escolha na lista. Onde encontrar sua repartição fiscal (税務署): no aviso anual da Receita (確定申告のお知らせ), na declaração do ano anterior ou no site {0}, pelo endereço onde você mora ao entregar a declaração. A cidade de 1º de janeiro vale para o imposto residencial e pode ser de outra repartição."),
                    {std::string(kTaxAgencySite)})),
                "tax-office-help");
            officeHelp->setStyleSheet(hintSheet(officeHelp->palette()));
            boxColumn->addWidget(officeHelp);
        }
        if (key == "postal_code") {
            // Both widgets start empty; the refresh gives them their text and decides when they
            // show.
            w.prefectureLine = wrappedQuestionnaireDialog({}, "postal-prefecture");
            w.prefectureLine->setStyleSheet("color: palette(highlight); font-size: 12px;");
            w.prefectureChip = new QPushButton;
            w.prefectureChip->setObjectName("use-prefecture");
            boxColumn->addWidget(w.prefectureLine);
            boxColumn->addWidget(w.prefectureChip, 0, Qt::AlignLeft);
            QObject::connect(w.prefectureChip, &QPushButton::clicked, w.prefectureChip, [state, lineOf] {
                // The prefecture is looked up again on the click, so it matches the code as it
                // stands now and not as it was when the button was built.
                const auto prefecture = prefectureForPostalCode(state->answers["postal_code"]);
                if (!prefecture) return;
                usePrefecture(*state, *prefecture);
                // usePrefecture changes the state only, so the three address lines are brought in
                // step here. A key without a line is skipped.
                for (const char* target : {"address", "business_address", "jan1_address"}) {
                    if (QLineEdit* field = lineOf(target)) field->setText(qs(state->answers[target]));
                }
            });
        }
        if (key == "business_address" || key == "jan1_address") {
            auto* copy = new QPushButton(qs(app::tr("Copiar do endereço atual")));
            copy->setObjectName(qs("copy-address-" + key));
            boxColumn->addWidget(copy, 0, Qt::AlignLeft);
            // Only the line is set; its textChanged handler stores the answer and refreshes. An
            // address of nothing but spaces is trimmed to empty and clears the line.
            QObject::connect(copy, &QPushButton::clicked, copy, [state, line] {
                line->setText(qs(core::trim(state->answers["address"])));
            });
        }
        // The field's own text, not the signal's: a formatter may have
        // replaced it while the signal was on its way.
        QObject::connect(line, &QLineEdit::textChanged, line, [state, line, key, refresh, lineOf] {
            state->answers[key] = line->text().toStdString();
            if (key == "postal_code") {
                // postalCodeTyped may change the address in the state. The old value is compared
                // so that the address line is set only on a real change, since setText moves the
                // cursor to the end. Setting it runs that line's own handler, which does not come
                // back into this branch because its key is "address".
                const std::string before = state->answers["address"];
                postalCodeTyped(*state);
                if (state->answers["address"] != before) {
                    if (QLineEdit* address = lineOf("address")) address->setText(qs(state->answers["address"]));
                }
            }
            (*refresh)();
        });
        w.fields->push_back({key, line, help});
        column->addWidget(box);
    }
    if (officeName && officeCode) {
        // Two look-ups work over the same pair of lines, one with showsName set and one without.
        for (bool showsName : {true, false}) {
            auto* office = new TaxOfficeField(officeCode, officeName, showsName);
            // Both answers are stored whichever look-up changed, so the state's code and name are
            // taken from the lines at the same moment.
            QObject::connect(office, &TaxOfficeField::changed, office, [state, officeCode, officeName, refresh] {
                state->answers["office_code"] = officeCode->text().toStdString();
                state->answers["office_name"] = officeName->text().toStdString();
                (*refresh)();
            });
        }
    }

}

// The box that confirms the return's scope, its sentence beside it.
void addScopeBox(QVBoxLayout* column, const std::shared_ptr<QuestionnaireState>& state, const Refresh& refresh,
                 QuestionnaireWidgets& w) {
    w.scopeFrame = new QFrame;
    QFrame* scopeFrame = w.scopeFrame;
    scopeFrame->setObjectName("scope-red");
    auto* scopeColumn = new QVBoxLayout(scopeFrame);
    w.scope = new QCheckBox;
    QCheckBox* scope = w.scope;
    scope->setObjectName("scope");
    // Set before the handler is connected, so showing the stored tick does not count as a change.
    scope->setChecked(state->scopeConfirmed);
    w.scopeText = wrappedQuestionnaireDialog({});
    QLabel* scopeText = w.scopeText;
    auto* scopeRow = new QHBoxLayout;
    scopeRow->addWidget(scope, 0, Qt::AlignTop);
    scopeRow->addWidget(scopeText, 1);
    scopeColumn->addLayout(scopeRow);
    // The scope has an anchor but no line, so it can be brought into view without receiving the
    // focus.
    w.anchors["scope"] = scopeFrame;
    column->addWidget(scopeFrame);
    QObject::connect(scope, &QCheckBox::toggled, scope, [state, refresh](bool on) {
        state->scopeConfirmed = on;
        (*refresh)();
    });
}

// Everything that follows the answers and ticks, brought up to date.
void refreshQuestionnaire(QuestionnaireWidgets& w, QuestionnaireState& state) {
    // The note is for a newly chosen blue return; one that was blue from the start does not need
    // to be told.
    w.blueNote->setVisible(state.blue && !state.hadBlue);
    w.scopeText->setText(state.blue
                           ? qs(app::tr("Residente durante todo o ano, declaração Aoiro regular. Conferi todas as fontes e deduções; sem rendimentos, créditos ou perdas não informados."))
                           : qs(app::tr("Residente durante todo o ano, declaração branca regular. Conferi todas as fontes e deduções; sem rendimentos de tributação separada, créditos fiscais ou prejuízos transportados não informados.")));
    // The box has no text of its own: the sentence beside it is what it confirms.
    w.scope->setAccessibleName(w.scopeText->text());
    // The frame is red only when the caller asked for the scope to be highlighted and it is not
    // ticked: ticking clears the red and unticking brings it back.
    const bool scopeMarked = std::find(state.highlight.begin(), state.highlight.end(), "scope") != state.highlight.end();
    markRedFrame(w.scopeFrame, scopeMarked && !state.scopeConfirmed);
    // The start date of the activity is passed to the check of every field, so an edit to it can
    // change another field's message. That is why all fields are redrawn on each change and not
    // just the edited one.
    const std::string activityFrom = core::trim(state.answers["activity_from"]);
    for (AnswerField& field : *w.fields) {
        const std::string& text = state.answers[field.key];
        // One label carries the message, so the order of the cases matters: a wrong value comes
        // first, then a field still to be filled, then a neutral hint. A field that is both wrong
        // and red shows the problem.
        const auto problem = fiscalFieldProblem(field.key, text, activityFrom);
        const bool red = questionnaireFieldRed(state, field.key);
        QString help;
        // Errors and missing answers keep the mark colour; the two neutral hints below replace it
        // so that they do not look like faults.
        QString color = markColor();
        if (problem) {
            help = qs(problem->text());
        } else if (red) {
            help = qs(app::tr("Preencha este campo (0 se não houver)"));
        } else if (field.key == "postal_code") {
            if (auto prefecture = prefectureForPostalCode(text)) {
                help = "都道府県: " + qs(*prefecture);
                color = "palette(highlight)";
            }
        } else if (field.key == "household_consumption") {
            help = qs(app::tr("Informe 0 se não retirou produtos ou peças da empresa para uso pessoal/familiar."));
            color = "gray";
        }
        field.help->setText(help);
        field.help->setStyleSheet(QString("color: %1;").arg(color));
        // The label stays visible even when empty, because a hidden widget gives up its place in
        // the layout and the fields below would jump.
        field.help->setVisible(true);
        markRed(field.line, red || problem.has_value());
        if (field.key == "postal_code") {
            const auto prefecture = prefectureForPostalCode(text);
            w.prefectureLine->setText(prefecture ? "都道府県: " + qs(*prefecture) : QString());
            // The separate line is for the case where a problem occupies the help label; with no
            // problem and no red mark that label names the prefecture itself. The button depends
            // on the prefecture alone and shows whenever the code gives one.
            w.prefectureLine->setVisible(prefecture && problem);
            w.prefectureChip->setVisible(prefecture.has_value());
            if (prefecture) w.prefectureChip->setText(qs(fillPlaceholders(app::tr("Usar {0}"), {*prefecture})));
        }
    }
}

} // namespace

// Edits a shared copy of the state, held by the handlers, and returns true only when the user
// saved. The given state must outlive the dialog, since the save handler writes to it by
// reference.
bool showQuestionnaireDialog(QWidget* parent, QuestionnaireState& given,
                             std::optional<std::int64_t> typedOtherRevenue) {
    auto state = std::make_shared<QuestionnaireState>(given);
    auto build = [&](QDialog& dialog) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        // Starts as a function that does nothing, so the builders can capture the pointer before
        // the widgets exist. The real refresh is put into the same object once all of them are
        // built, and every handler then calls it.
        auto refresh = std::make_shared<std::function<void()>>([] {});
        // Shared because the refresh goes on using these pointers after build has returned.
        auto widgets = std::make_shared<QuestionnaireWidgets>();
        addLossChoice(column, state);
        widgets->blueNote = addRegimeChoice(column, state, refresh);
        addAnswerFields(column, state, refresh, typedOtherRevenue, *widgets);
        addScopeBox(column, state, refresh, *widgets);
        column->addStretch(1);
        *refresh = [widgets, state] { refreshQuestionnaire(*widgets, *state); };
        (*refresh)();

        auto* cancel = new QPushButton(qs(app::tr("Cancelar")));
        cancel->setObjectName("questionnaire-cancel");
        auto* save = new QPushButton(qs(app::tr("Salvar informações")));
        save->setObjectName("questionnaire-save");
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        QObject::connect(save, &QPushButton::clicked, &dialog, [&dialog, state, &given] {
            // The answers are copied out before the dialog closes, so they are in place when the
            // caller gets its result.
            given = *state;
            closeDialog(dialog, true);
        });
        auto* scroll = new VisibleScroll(body);
        // 640 wide, or the window's width on a phone.
        scroll->setMinimumWidth(std::min(640, std::max(280, parent ? parent->window()->width() - 48 : 640)));
        scroll->setMaximumWidth(640);
        // The height is measured at the minimum width just set, as wrapped texts grow taller when
        // narrower: a 400-wide window gives 400 - 48 = 352. Content of 300 then asks for 308,
        // while content of 900 is held at 560 and scrolls.
        scroll->setMinimumHeight(std::min(scroll->contentHeightAt(scroll->minimumWidth()) + 8, 560));
        dialog.setObjectName("questionnaire");
        // A key without an anchor is ignored and the dialog opens at its top.
        if (state->reveal && widgets->anchors.contains(*state->reveal)) {
            QWidget* anchor = widgets->anchors[*state->reveal];
            QLineEdit* focus = answerLine(*widgets->fields, *state->reveal);
            revealField(anchor);
            // The focus waits for the next turn of the event loop, because the dialog is still
            // being built here. With the line as context the call is dropped if the line is
            // deleted first.
            if (focus) QTimer::singleShot(0, focus, [focus] { focus->setFocus(); });
        }
        return dialogContent(dialog, qs(app::tr("Informações fiscais que faltam")), scroll, {cancel, save});
    };
    const QVariant result = showDisposingDialog(parent, build, [] {});
    // Cancelling or dismissing the dialog does not give a true answer, so it counts as not saved.
    return result.isValid() && result.toBool();
}

// Runs the whole round: copies the draft, opens the state, shows the dialog, writes the answers
// into the copy and hands it to the host. The blue settings may follow once the save succeeds.
void questionnaire(const DeclarationEditorHost& host, std::vector<std::string> highlight) {
    // Writing the draft out and parsing it again makes an independent copy, so host.draft() does
    // not change before the save.
    core::Json copy = core::parseJson(core::compactJson(host.draft()));
    const EtaxLedgerProjection* projection = host.projection ? host.projection() : nullptr;
    std::optional<std::int64_t> books;
    std::optional<std::int64_t> typed;
    std::string tradeName;
    // Without a loaded projection the two amounts and the trade name stay empty, and the
    // questionnaire still opens.
    if (projection && projection->loaded()) {
        books = projection->summary().value(DeclarationLine::otherIncome);
        typed = projection->typedOtherRevenue();
        if (projection->company()) tradeName = projection->company()->name;
    }
    QuestionnaireState state = openQuestionnaire(copy, books, std::move(highlight));
    // stillShown is asked after the dialog, as the page may have gone while it was open; in that
    // case nothing is saved.
    if (!showQuestionnaireDialog(host.parent, state, typed) || !host.stillShown()) return;
    saveQuestionnaire(copy, state, tradeName);
    // Worked out now and captured by value, with a copy of the host, because the save's callback
    // may run after this function and its state are gone.
    const bool blueFirst = opensBlueSettings(state);
    host.save(std::move(copy), [host, blueFirst](bool ok) {
        // The blue settings open only after a successful save, and the page is checked again
        // because it may have closed meanwhile.
        if (ok && blueFirst && host.stillShown()) editAoiroRegime(host, true);
    });
}

} // namespace app
