/*
 * Edits one fiscal row in a dialog and returns the concluded row as JSON, or nothing when the user
 * leaves. A shared FiscalRowState is the centre: input handlers write into it, and most then call
 * a shared refresh function. That refresh derives red marks, visible parts, suggestions and the
 * conclude button from the state. The builder functions register the widgets that change in
 * RowWidgets, and fiscalRow fills in the refresh function only when they all exist. Concluding
 * sends the row through the dialog's result as text, which is parsed again at the end.
 */
#include "app/declaration/ui/fiscal_row_dialog.h"

#include <functional>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/declaration/etax_questionnaire.h"
#include "app/declaration/fiscal_row.h"
#include "app/declaration/ui/editor_marks.h"
#include "app/declaration/ui/red_marks.h"
#include "app/shell/date_input.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/card_style.h"
#include "app/shell/ui/dialog_dispose.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/suggest_field.h"
#include "app/shell/ui/visible_scroll.h"
#include "core/text.h"

namespace app {
namespace {

QString picked(const PickedText& text) { return qs(text.text()); }

QLabel* wrapped(const QString& text, const QString& name = {}) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

// The text sits in a label of its own because a QCheckBox does not wrap its caption; the box
// therefore needs an accessible name. A caller that must hide the whole line asks for rowOut,
// since hiding the returned box would leave the label behind.
QCheckBox* checkRow(QVBoxLayout* column, const PickedText& text, const QString& name, bool checked,
                    QWidget** rowOut = nullptr) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* box = new QCheckBox;
    box->setObjectName(name);
    box->setChecked(checked);
    box->setAccessibleName(picked(text));
    auto* label = new QLabel(picked(text));
    label->setWordWrap(true);
    label->setBuddy(box);
    layout->addWidget(box, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    column->addWidget(row);
    if (rowOut) *rowOut = row;
    return box;
}

const PickedText kFillIn{"Preencha este campo", "入力してください"};

// One field of the editor: its input and the red line under it.
struct FieldView {
    std::string key;
    // fieldBox sets exactly one of line and choice, so users of a view test for null first.
    QLineEdit* line = nullptr;
    QComboBox* choice = nullptr;
    QLabel* red = nullptr;
    QWidget* box = nullptr;
};

using Refresh = std::shared_ptr<std::function<void()>>;

// The editor's widgets that follow the row's state.
struct RowWidgets {
    std::shared_ptr<FiscalRowState> state;
    std::shared_ptr<std::vector<FieldView>> views;
    std::optional<std::string> taxpayerAddress;
    QLabel* missing = nullptr;
    QPushButton* conclude = nullptr;
    // The issuer's suggestions, and the social kind they were made for.
    QHBoxLayout* chips = nullptr;
    // A start value that differs from an empty kind, so the first refresh builds the suggestions
    // even when no kind has been chosen.
    std::string shownKind = "\x01";
    QLabel* includesText = nullptr;
    std::vector<QCheckBox*> previous;
    QComboBox* disability = nullptr;
    QWidget* cohabitingRow = nullptr;
    QWidget* employerRow = nullptr;
    QFrame* paperFrame = nullptr;
    // Set for each kind of row, like missing and conclude, so refreshRow uses these three without
    // a null test. The other widget pointers here are tested, as they depend on the kind.
    QFrame* confirmFrame = nullptr;
    QLabel* salaryWarning = nullptr;
};

// The line of help under a field, where its kind has one.
std::optional<PickedText> fieldHelp(std::string_view kind, std::string_view key) {
    if (kind == "social" && key == "issuer") {
        return PickedText{"Ex.: Prefeitura da sua cidade (Kokumin Kenkō Hoken) ou 日本年金機構 (Kokumin Nenkin)",
                          "例：国民健康保険はお住まいの市区町村、国民年金は日本年金機構"};
    } else if (kind == "medical" && key == "paid") {
        return PickedText{"Valor efetivamente pago no balcão (já após desconto do seguro saúde — não precisa calcular 30% ou 10%)",
                          "窓口で実際に支払った金額（健康保険適用後。3割・1割の計算は不要）"};
    } else if (kind == "medical" && key == "compensated") {
        return PickedText{"Apenas se recebeu reembolso para este gasto: seguro privado (ex.: Aflac/Kyousai) ou do seguro público (高額療養費, auxílio-parto) — deixe 0 se não recebeu",
                          "この費用への補填があった場合のみ（民間保険・共済、高額療養費、出産育児一時金など）。なければ0"};
    }
    return std::nullopt;
}

// One field's box: its title, its input (a choice or a line), its red line
// and its help, with the row for the issuer's suggestions of a social
// insurance (`chips`).
FieldView fieldBox(const RowField& field, const std::shared_ptr<FiscalRowState>& state,
                   const std::shared_ptr<std::vector<FieldView>>& views, const Refresh& refresh,
                   const FiscalRowOptions& options, QHBoxLayout*& chips) {
    FieldView view;
    view.key = std::string(field.key);
    auto* box = new QWidget;
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 4);
    boxColumn->setSpacing(2);
    auto* title = new QLabel(picked(field.label));
    title->setWordWrap(true);
    boxColumn->addWidget(title);
    // Only the input's object name takes the prefix. view.key stays plain because the state and
    // the lookups among the views go by it.
    const QString name = qs(state->kind == "counterparty" ? "counterparty-field-" + view.key : view.key);
    if (const auto* choices = rowChoices(state->kind, field.key)) {
        auto* combo = new QComboBox;
        combo->setObjectName(name);
        // The blank first entry stands for "not chosen". Each item carries its stored value as
        // data beside the label shown, and the state receives that value, not the label.
        combo->addItem(QString(), QString());
        for (const RowChoice& choice : *choices) combo->addItem(picked(choice.label), qs(std::string(choice.value)));
        const int at = combo->findData(qs(state->text(view.key)));
        // findData gives -1 for a stored value outside the list, and the blank entry is shown
        // instead.
        combo->setCurrentIndex(at < 0 ? 0 : at);
        title->setBuddy(combo);
        boxColumn->addWidget(combo);
        // Connected after the initial index is set. During building the refresh function is still
        // empty, and calling an empty std::function throws, so filling the inputs must not raise
        // this signal.
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [state, combo, key = view.key, refresh] {
            state->texts[key] = combo->currentData().toString().toStdString();
            (*refresh)();
        });
        view.choice = combo;
    } else {
        auto* line = new QLineEdit(qs(state->text(view.key)));
        line->setObjectName(name);
        line->setAccessibleName(picked(field.label));
        title->setBuddy(line);
        const bool amount = isRowAmountKey(field.key);
        if (auto formatters = fieldFormatters(field.key, amount)) ImeLineEdit::attach(line, std::move(*formatters));
        line->setInputMethodHints(amount || isDateKey(field.key) ? Qt::ImhPreferNumbers : Qt::ImhNone);
        const FieldDecoration decoration = dateDecoration(field.key, {});
        if (decoration.hint) line->setPlaceholderText(qs(*decoration.hint));
        if (state->kind == "social" && field.key == "issuer") line->setPlaceholderText(qs(issuerHint(state->text("kind"))));
        boxColumn->addWidget(line);
        // The attach call runs for every text line; the rest of the condition only decides whether
        // picking a suggestion also fills in an address. attach may give null, which skips that
        // part.
        if (auto* suggest = SuggestField::attach(line, rowSuggestionGroup(state->kind, field.key, options.nameGroup), options.names);
            suggest && state->kind == "counterparty" && field.key == "name") {
            // The address field may not exist yet when this is connected. The handler holds the
            // shared list and searches it at the time of the pick, when all fields have been
            // added.
            QObject::connect(suggest, &SuggestField::selected, line, [views, &options](const QString& chosen) {
                // The name is trimmed and lowercased for the lookup, so the keys of
                // options.addresses must have that form: " Loja Azul " is looked up as "loja
                // azul".
                const auto found = options.addresses.find(core::toLowerUnicode(core::trim(chosen.toStdString())));
                if (found == options.addresses.end()) return;
                for (FieldView& other : *views) {
                    // Only a blank address is filled, so one the user typed is kept. setText
                    // raises textChanged, which carries the address into the state.
                    if (other.key == "address" && other.line && core::trim(other.line->text().toStdString()).empty()) {
                        other.line->setText(qs(found->second));
                    }
                }
            });
        }
        // The field's own text, not the signal's: a formatter may have
        // replaced it while the signal was on its way.
        QObject::connect(line, &QLineEdit::textChanged, line, [state, line, key = view.key, refresh] {
            state->texts[key] = line->text().toStdString();
            (*refresh)();
        });
        view.line = line;
    }
    const std::optional<PickedText> help = fieldHelp(state->kind, field.key);
    view.red = wrapped(picked(kFillIn), qs(view.key + "-red"));
    view.red->setStyleSheet(QString("color: %1;").arg(markColor()));
    boxColumn->addWidget(view.red);
    if (help) {
        auto* helpLine = wrapped(picked(*help));
        helpLine->setStyleSheet(hintSheet(helpLine->palette()));
        boxColumn->addWidget(helpLine);
    }
    // Only the place for the suggestions is made here; refreshRow adds the buttons, as they depend
    // on the kind chosen. For other fields chips is left untouched, and a row without an issuer
    // field keeps it null.
    if (state->kind == "social" && field.key == "issuer") {
        auto* chipRow = new QWidget;
        chips = new QHBoxLayout(chipRow);
        chips->setContentsMargins(0, 0, 0, 0);
        boxColumn->addWidget(chipRow);
    }
    view.box = box;
    return view;
}

// A salary slip's earlier employments, offered to tick.
void addSalaryBoxes(QVBoxLayout* column, const std::shared_ptr<FiscalRowState>& state,
                    const std::vector<core::Json>& offered, const Refresh& refresh, RowWidgets& widgets) {
    QCheckBox* includes = nullptr;
    // These references alias the members of widgets, so what is assigned below is what refreshRow
    // later shows or hides.
    QLabel*& includesText = widgets.includesText;
    std::vector<QCheckBox*>& previous = widgets.previous;
    includes = checkRow(column, {"Gensen inclui empregos anteriores", "前職分を含む源泉徴収票"}, "includes-previous",
                        state->includesPreviousEmployer);
    includesText = wrapped(qs(app::tr("Marque os Gensen anteriores incluídos. Confira salário, imposto e seguro no 摘要.")));
    column->addWidget(includesText);
    for (const core::Json& candidate : offered) {
        // An id that is not a string is used as its JSON text, so the number 12 becomes "12". The
        // same text names the box and is the key in includedPrevious, so both must be formed
        // alike.
        const std::string id = core::valueAt(candidate, "id").is_string() ? candidate["id"].get<std::string>()
                                                                          : core::valueAt(candidate, "id").dump();
        const core::Json& payer = core::valueAt(candidate, "payer");
        const core::Json& gross = core::valueAt(candidate, "gross");
        // Amounts are shown as stored, without grouping: payer "Loja Azul" with gross 1200000
        // reads "Loja Azul · ¥1200000".
        const std::string label = (payer.is_string() ? payer.get<std::string>() : payer.dump()) + " · ¥" +
                                  (gross.is_string() ? gross.get<std::string>() : gross.dump());
        auto* box = new QCheckBox(qs(label));
        box->setObjectName(qs("previous-" + id));
        box->setChecked(state->includedPrevious.contains(id));
        column->addWidget(box);
        QObject::connect(box, &QCheckBox::toggled, box, [state, id, refresh](bool on) {
            if (on) {
                state->includedPrevious.insert(id);
            } else {
                state->includedPrevious.erase(id);
            }
            (*refresh)();
        });
        previous.push_back(box);
    }
    // Switching this off hides the earlier slips but does not empty includedPrevious, so their
    // ticks are still there when it is switched on again.
    QObject::connect(includes, &QCheckBox::toggled, includes, [state, refresh](bool on) {
        state->includesPreviousEmployer = on;
        (*refresh)();
    });
    column->addWidget(wrapped(qs(app::tr("O total impresso de deduções é referência e não será somado novamente. Se houve troca de emprego, cadastre os comprovantes anteriores para conciliar."))));
}

// A family member's disability, residence and papers.
void addFamilyBoxes(QVBoxLayout* column, const std::shared_ptr<FiscalRowState>& state, const Refresh& refresh,
                    RowWidgets& widgets) {
    QComboBox*& disability = widgets.disability;
    QWidget*& cohabitingRow = widgets.cohabitingRow;
    QWidget*& employerRow = widgets.employerRow;
    QFrame*& paperFrame = widgets.paperFrame;
    disability = new QComboBox;
    disability->setObjectName("disability_kind");
    for (const RowChoice& choice : disabilityChoices()) disability->addItem(picked(choice.label), qs(std::string(choice.value)));
    // A stored value that is not among the choices gives -1, which is raised to 0, the first
    // entry.
    disability->setCurrentIndex(std::max(0, disability->findData(qs(state->disabilityKind))));
    column->addWidget(disability);
    QObject::connect(disability, &QComboBox::currentIndexChanged, disability, [state, disability, refresh] {
        const QString value = disability->currentData().toString();
        // Empty item data is stored as "none", so this handler does not leave the kind empty.
        state->disabilityKind = value.isEmpty() ? "none" : value.toStdString();
        (*refresh)();
    });
    auto* cohabiting = checkRow(column, {"Convivência habitual confirmada — 同居特別障害者", "同居を常況とする特別障害者（確認済み）"},
                                "cohabiting-special", state->cohabitingSpecial, &cohabitingRow);
    QObject::connect(cohabiting, &QCheckBox::toggled, cohabiting, [state](bool on) { state->cohabitingSpecial = on; });
    auto* ascendant = checkRow(column,
                               {"Ascendente de 70 anos ou mais habitualmente convivente no Japão (pai, mãe, avô ou avó; não residente em instituição).",
                                "70歳以上の同居老親等（父母・祖父母。老人ホーム入所は該当しません）"},
                               "cohabiting-ascendant", state->cohabitingAscendant);
    QObject::connect(ascendant, &QCheckBox::toggled, ascendant, [state](bool on) { state->cohabitingAscendant = on; });
    auto* resident = checkRow(column, {"Residente no Japão", "日本の居住者"}, "resident", state->resident);
    QObject::connect(resident, &QCheckBox::toggled, resident, [state, refresh](bool on) {
        state->resident = on;
        (*refresh)();
    });
    // The whole row is handed out through employerRow because refreshRow shows it only for someone
    // not resident in Japan.
    auto* employer = checkRow(column, {"Documentos de parentesco/remessa já apresentados ao empregador", "親族関係・送金関係書類を勤務先に提出済み"},
                              "already-employer-presented", state->alreadyEmployerPresented, &employerRow);
    QObject::connect(employer, &QCheckBox::toggled, employer, [state, refresh](bool on) {
        state->alreadyEmployerPresented = on;
        (*refresh)();
    });
    // The frame is what refreshRow hides and marks red, so the tick and its long text are handled
    // as one piece.
    paperFrame = new QFrame;
    paperFrame->setObjectName("paper-red");
    auto* paperColumn = new QVBoxLayout(paperFrame);
    auto* paper = checkRow(paperColumn,
                           {"Apresentarei separadamente em papel os comprovantes de parentesco e remessas, com traduções. O aplicativo não envia nem comprova a entrega.",
                            "親族関係・送金関係書類と翻訳を別途書面提出します。アプリは提出・受領を証明しません。"},
                           "paper-presentation", state->paperPresentationConfirmed);
    QObject::connect(paper, &QCheckBox::toggled, paper, [state, refresh](bool on) {
        state->paperPresentationConfirmed = on;
        (*refresh)();
    });
    column->addWidget(paperFrame);
}

// The closing notes of a rent's or a family member's row.
void addClosingNotes(QVBoxLayout* column, std::string_view kind) {
    if (kind == "rent") {
        column->addWidget(wrapped(qs(app::tr("Confirma também que não houve luvas nem taxa de renovação neste detalhe. Pagamentos já informados serão preservados; uma nova data adiciona um pagamento."))));
    }
    if (kind == "family") {
        column->addWidget(wrapped(qs(app::tr("Para cônjuge: casamento legal, sem dedução recíproca, condições de retenção conferidas. Confirma também: mesmo sustento, sem dedução por outra pessoa, sem trabalho exclusivo familiar; a classificação de deficiência, quando indicada, está comprovada. No exterior: documentos traduzidos e remessa individual comprovados. Outros casos permanecem pendentes."))));
    }
}

// Everything that follows the texts and ticks, brought up to date.
void refreshRow(RowWidgets& w) {
    // Runs after nearly every edit and takes its answers from the state, not from the widgets.
    // Inputs must not be given new text or ticks here, because their signals would call refresh
    // again.
    for (FieldView& view : *w.views) {
        const bool red = fieldShownRed(*w.state, view.key);
        // The refusal of the field's text, else the plain request.
        const std::optional<std::string> problem = fieldProblem(*w.state, view.key);
        view.red->setText(problem ? qs(*problem) : picked(kFillIn));
        view.red->setVisible(red);
        if (view.line) markRed(view.line, red);
        if (view.choice) markRed(view.choice, red);
    }
    // The buttons are rebuilt only when the kind has changed. Clicking one sets the issuer's text,
    // which refreshes the row while that button's own handler is still running; a rebuild at each
    // refresh would delete the button under it.
    if (w.chips && w.shownKind != w.state->text("kind")) {
        w.shownKind = w.state->text("kind");
        // takeAt hands over the layout item but not the widget in it, so both are deleted. The
        // closing stretch has no widget, and deleting null does nothing.
        while (QLayoutItem* item = w.chips->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        QLineEdit* issuer = nullptr;
        for (FieldView& view : *w.views) {
            if (view.key == "issuer") issuer = view.line;
        }
        if (issuer) issuer->setPlaceholderText(qs(issuerHint(w.shownKind)));
        for (const IssuerSuggestion& suggestion : socialIssuerSuggestions(w.shownKind, w.taxpayerAddress)) {
            auto* chip = new QPushButton(qs(suggestion.label));
            chip->setObjectName(qs("issuer-suggestion-" + suggestion.value));
            w.chips->addWidget(chip);
            // The suggestion goes through the line edit rather than straight to the state, so it
            // takes the same path as typed text.
            QObject::connect(chip, &QPushButton::clicked, chip,
                             [issuer, value = suggestion.value] { if (issuer) issuer->setText(qs(value)); });
        }
        w.chips->addStretch(1);
    }
    if (w.salaryWarning) {
        const std::optional<std::string> warning = salaryIncomeWarning(*w.state);
        w.salaryWarning->setText(warning ? qs(*warning) : QString());
        w.salaryWarning->setVisible(warning.has_value());
    }
    // From here to the employer row only visibility changes. The flags in the state keep their
    // values while their boxes are hidden.
    if (w.includesText) w.includesText->setVisible(w.state->includesPreviousEmployer);
    for (QCheckBox* box : w.previous) box->setVisible(w.state->includesPreviousEmployer);
    if (w.cohabitingRow) w.cohabitingRow->setVisible(w.state->disabilityKind == "special");
    if (w.employerRow) w.employerRow->setVisible(!w.state->resident);
    if (w.paperFrame) {
        w.paperFrame->setVisible(paperBoxShown(*w.state));
        // Visibility and redness are separate questions: the paper box can be on view without
        // being marked.
        markRedFrame(w.paperFrame, paperShownRed(*w.state));
    }
    markRedFrame(w.confirmFrame, confirmShownRed(*w.state));
    const auto line = missingLine(*w.state);
    w.missing->setText(line ? qs(*line) : QString());
    w.missing->setVisible(line.has_value());
    // The click handler in fiscalRow asks canConclude again, so the rule does not rest on the
    // button's look alone.
    w.conclude->setEnabled(canConclude(*w.state));
}

} // namespace

// Waits for the dialog to close before returning, which is why the handlers inside may hold
// options and ids by reference and row as a bare pointer. A caller must keep all three alive for
// the whole call.
std::optional<core::Json> fiscalRow(QWidget* parent, std::string_view kind, const core::Json* row,
                                    std::vector<std::string> marked, const FiscalRowOptions& options,
                                    RecordIdClock& ids) {
    // Shared because the handlers on the widgets keep it too; it lasts until the last of them is
    // gone.
    auto state = std::make_shared<FiscalRowState>(openFiscalRow(kind, row, std::move(marked)));
    const std::vector<core::Json> offered = offeredPreviousSlips(options.previousCandidates, row);

    auto build = [&](QDialog& dialog) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        if (options.header) {
            if (QWidget* header = options.header()) column->addWidget(header);
        }
        // Recomputed on each change, once every widget it follows is made.
        auto refresh = std::make_shared<std::function<void()>>();
        // The refresh function owns this object, while RowWidgets holds no Refresh in return;
        // adding one would make the two keep each other alive.
        auto widgets = std::make_shared<RowWidgets>();
        widgets->state = state;
        widgets->views = std::make_shared<std::vector<FieldView>>();
        widgets->taxpayerAddress = options.taxpayerAddress;
        widgets->missing = wrapped({}, "fiscal-row-missing");
        widgets->missing->setStyleSheet(QString("color: %1;").arg(markColor()));
        auto* conclude = new QPushButton(qs(app::tr("Concluir este item")));
        conclude->setObjectName("fiscal-row-conclude");
        widgets->conclude = conclude;
        auto* cancel = new QPushButton(qs(app::tr("Cancelar")));
        cancel->setObjectName("fiscal-row-cancel");
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

        for (const RowField& field : rowFields(state->kind)) {
            // Handlers made here take a copy of the still empty refresh pointer. They see the real
            // function later because all copies point to the same object.
            FieldView view = fieldBox(field, state, widgets->views, refresh, options, widgets->chips);
            column->addWidget(view.box);
            widgets->views->push_back(view);
        }
        if (state->kind == "salary") addSalaryBoxes(column, state, offered, refresh, *widgets);
        if (state->kind == "social") {
            auto* paidViaGensen = checkRow(column, {"Este valor já está incluído no Gensen", "この保険料は源泉徴収票に含まれています"},
                                     "paid-via-gensen", state->paidViaGensen);
            QObject::connect(paidViaGensen, &QCheckBox::toggled, paidViaGensen, [state](bool on) { state->paidViaGensen = on; });
        }
        if (state->kind == "family") addFamilyBoxes(column, state, refresh, *widgets);
        auto* confirmFrame = new QFrame;
        confirmFrame->setObjectName("fiscal-row-confirm-red");
        auto* confirmColumn = new QVBoxLayout(confirmFrame);
        // The box starts unticked at each opening, whatever row is being edited.
        auto* confirm = checkRow(confirmColumn,
                                 {"Conferi os comprovantes, a elegibilidade e os valores líquidos. Não estão duplicados em outras deduções ou despesas. Conservarei os documentos por cinco anos.",
                                  "証明書・適用要件・正味金額を確認しました。他の控除や経費と重複していません。書類は5年間保管します。"},
                                 "fiscal-row-confirm", false);
        QObject::connect(confirm, &QCheckBox::toggled, confirm, [state, refresh](bool on) {
            state->confirmed = on;
            (*refresh)();
        });
        if (state->kind == "salary") {
            widgets->salaryWarning = wrapped({}, "salary-income-warning");
            widgets->salaryWarning->setStyleSheet("color: #8a5a00;");
            column->addWidget(widgets->salaryWarning);
        }
        column->addWidget(confirmFrame);
        // Must be set before the first refresh below, which uses it without a null test.
        widgets->confirmFrame = confirmFrame;
        addClosingNotes(column, state->kind);
        column->addStretch(1);
        *refresh = [widgets] { refreshRow(*widgets); };
        (*refresh)();

        QObject::connect(conclude, &QPushButton::clicked, &dialog, [&dialog, state, row, &options, &ids] {
            if (!canConclude(*state)) return;
            // The row leaves the dialog as compact JSON text in a QString. This is the only place
            // that passes ids on, so a cancelled dialog does not touch the id clock.
            closeDialog(dialog, QVariant(qs(core::compactJson(concludeFiscalRow(*state, row, options.previousCandidates, ids)))));
        });

        auto* scroll = new VisibleScroll(body);
        // 620 wide, or a phone window's width.
        const int width = dialogBodyWidth(parent, 620);
        scroll->setFixedWidth(width);
        // The height follows the content up to a ceiling: a body of 300 asks for 308, one of 900
        // stops at 520 and scrolls.
        scroll->setMinimumHeight(std::min(scroll->contentHeightAt(width) + 8, 520));
        auto* content = new QWidget;
        auto* outer = new QVBoxLayout(content);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroll);
        // Placed outside the scroll area, so the line on what is missing stays in view wherever
        // the body is scrolled.
        outer->addWidget(widgets->missing);
        dialog.setObjectName("fiscal-row");

        // The first marked field is brought into view and focused once shown.
        QWidget* target = nullptr;
        // The focus value is normally a field key. "confirm" and "paper" name no field and are
        // mapped by hand, the latter only where a paper frame was built. A key that matches
        // nothing leaves target null, and the dialog opens at its usual place.
        if (state->focus) {
            for (FieldView& view : *widgets->views) {
                if (view.key == *state->focus) target = view.line ? static_cast<QWidget*>(view.line) : view.choice;
            }
            if (*state->focus == "confirm") target = confirm;
            if (*state->focus == "paper" && widgets->paperFrame) target = widgets->paperFrame;
        }
        if (target) {
            revealField(target);
            // The zero timer waits for the event loop, by which time the dialog is up. Passing the
            // field as context drops the call if the field is deleted first. A choice, tick or
            // frame gets no focus from this line.
            if (auto* text = qobject_cast<QLineEdit*>(target)) QTimer::singleShot(0, text, [text] { text->setFocus(); });
        }
        return dialogContent(dialog, qs(app::tr("Informar e conferir")), content, {cancel, conclude});
    };
    const QVariant result = showDisposingDialog(parent, build, [] {});
    // Cancelling or dismissing gives an invalid variant. The type test lets only the text from the
    // conclude handler reach the parser.
    if (!result.isValid() || result.typeId() != QMetaType::QString) return std::nullopt;
    return core::parseJson(result.toString().toStdString());
}

} // namespace app
