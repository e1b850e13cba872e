/*
 * Builds a screen's input fields and keeps them in step with a PreparationState held by reference.
 * Typed text goes through a setter into the state and then typed() is emitted; follow() carries
 * values the other way, from state to fields. When regime, depreciation mode, presence of assets
 * or language differ from the last build, the fields are made anew: the manual lines at once, the
 * blue return's sections through queued stages. Pointers to the blue widgets stay null until their
 * stage has run, so the refresh methods test them first. Changes to many values at once end in
 * replaced() instead of typed().
 */
#include "app/reports/ui/preparation_inputs_view.h"

#include <algorithm>
#include <memory>

#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "app/reports/preparation_inputs.h"
#include "app/reports/ui/collapsible_section.h"
#include "app/reports/ui/layout_clearing.h"
#include "app/reports/ui/preparation_labels.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/qt_text.h"

namespace app {
namespace {

// Empties the holder but keeps the holder and its layout, so it can be filled again in the same
// place.
void clearHolder(QWidget* holder) { discardLayoutContents(holder->layout()); }

// Reserves a place in the column for content that showFigures or showChecks fills in later.
// Without margins, the empty holder adds no padding of its own.
QWidget* emptyHolder(QVBoxLayout* column) {
    auto* holder = new QWidget;
    (new QVBoxLayout(holder))->setContentsMargins(0, 0, 0, 0);
    column->addWidget(holder);
    return holder;
}

// Shows the lines in the holder: the labels shown already take the new
// texts in place when they are the same lines, so that typing a figure does
// not make them again.
void showCheckLines(QWidget* holder, const std::vector<CheckLine>& lines) {
    // The search also reaches labels inside nested blocks. Labels and lines are then paired by
    // position, so the count is compared first, which keeps shown[i] within range.
    const QList<QLabel*> shown = holder->findChildren<QLabel*>();
    bool same = static_cast<std::size_t>(shown.size()) == lines.size();
    for (std::size_t i = 0; same && i < lines.size(); ++i) {
        const QLabel* label = shown[static_cast<qsizetype>(i)];
        // A line that turns from plain to warning, or back, needs a new label, since the warning
        // style is applied when the label is made. One such change among three lines makes all
        // three again.
        same = label->objectName() == qs(lines[i].name) &&
               label->property("warns").toBool() == lines[i].warns;
    }
    if (same) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const QString text = qs(lines[i].text);
            if (shown[static_cast<qsizetype>(i)]->text() != text) shown[static_cast<qsizetype>(i)]->setText(text);
        }
        return;
    }
    clearHolder(holder);
    if (lines.empty()) return;
    QVBoxLayout* block = addBlock(holder->layout());
    for (const CheckLine& line : lines) {
        QLabel* label = preparationText(line.text, line.name.c_str());
        // Read back by the comparison above on the next call, together with the object name.
        label->setProperty("warns", line.warns);
        block->addWidget(line.warns ? preparationWarning(label) : label);
    }
}

} // namespace

// Makes just the layout that rebuild() fills. There are no fields until the first follow(), which
// finds shape_ empty and so builds them.
PreparationInputsView::PreparationInputsView(PreparationState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
}

void PreparationInputsView::follow() {
    // An empty shape_ compares unequal to any tuple, so the first call, and the first one after
    // forget(), rebuilds even if these four values are unchanged.
    const auto shape =
        std::make_tuple(state_.regime(), state_.typed().assetAuto(), state_.books().hasAssets(), AppLanguage::selected());
    if (shape_ != shape) {
        shape_ = shape;
        // Fields made here read their values from the state as they are created, so the update
        // loop below is not needed.
        rebuild();
        return;
    }
    for (const AmountInput& input : amounts_) {
        const std::optional<std::int64_t> value = input.value();
        // A field that already reads as the value keeps its text as typed.
        if (typedAmount(input.field->text().toStdString()) == value) continue;
        // Unblocked, setText would run the textChanged handler, which writes to the state and
        // emits typed() as if the user had typed.
        const QSignalBlocker quiet(input.field);
        input.field->setText(value ? QString::number(*value) : QString());
        // The handler that shows the problem is blocked as well, so the message is brought up to
        // date by hand.
        input.showProblem(input.field->text());
    }
    if (deductionTier_) {
        const std::optional<std::int64_t> limit = state_.blueValue("deductionLimit");
        // An unset limit, or one not in the list, gives -1, which shows no choice; 550000 gives
        // index 2. No blocker is needed here, because the box reports through activated, which
        // setCurrentIndex does not emit.
        const int index = limit ? deductionTier_->findData(QVariant::fromValue<qint64>(*limit)) : -1;
        if (deductionTier_->currentIndex() != index) deductionTier_->setCurrentIndex(index);
    }
    enableFields();
}

// Covers the controls listed in controls_. The asset offer's button is left out of that list:
// showFigures replaces it between rebuilds, which would leave a stale pointer here.
void PreparationInputsView::enableFields() {
    for (QWidget* control : controls_) control->setEnabled(state_.idle());
}

// Drops the raw pointers and the callbacks before the widgets behind them are discarded. The null
// pointers then make showFigures, showChecks and follow() pass over blue parts not yet made again.
void PreparationInputsView::rebuild() {
    controls_.clear();
    amounts_.clear();
    balanceChecks_ = nullptr;
    blueResult_ = nullptr;
    assetOffer_ = nullptr;
    deductionTier_ = nullptr;
    clearHolder(this);
    QVBoxLayout* column = addBlock(layout());
    for (DeclarationLine line : manualLines(state_.regime(), state_.depreciationFromAssets())) {
        const DeclarationLineInfo& info = lineInfo(line);
        const std::string label = AppLanguage::isJapanese()
                                      ? std::string(info.japanese)
                                      : app::tr(info.portuguese) + " · " + std::string(info.japanese);
        column->addWidget(amountField(
            label, [this, line] { return state_.adjustment(line); },
            [this, line](std::optional<std::int64_t> v) { state_.type(line, v); }));
    }
    // The blue return's ninety-odd fields would hold the screen for a
    // noticeable time if made at once: its sections follow, one a turn.
    stages_ = state_.regime() == TaxRegime::blue ? blueStages() : std::vector<Stage>{};
    // Marks this build. A stage still queued from the build before carries, say, 4 while
    // generation_ is now 5, and so does nothing.
    const std::uint64_t generation = ++generation_;
    // Without stages the view is complete on return, and built() is not emitted.
    building_ = !stages_.empty();
    if (building_)
        QMetaObject::invokeMethod(this, [this, generation] { buildStage(generation, 0); }, Qt::QueuedConnection);
}

void PreparationInputsView::buildStage(std::uint64_t generation, std::size_t stage) {
    // The generation is tested before the index is used: after a rebuild stages_ holds another
    // list, and the old index would run the wrong section.
    if (generation != generation_ || stage >= stages_.size()) return;
    stages_[stage](addBlock(layout()));
    if (stage + 1 < stages_.size()) {
        // Queued rather than called directly, so that painting and typing get a turn between two
        // sections.
        QMetaObject::invokeMethod(this, [this, generation, stage] { buildStage(generation, stage + 1); },
                                  Qt::QueuedConnection);
        return;
    }
    stages_.clear();
    building_ = false;
    // Figures that arrived during the build found some holders still null and were not shown
    // there, so they are shown now, before built() is announced.
    if (state_.figuresCurrent()) showFigures();
    emit built();
}

// Makes one amount input: caption, field with its yen mark, and a problem line below. The getter
// fills the field now and is kept in amounts_ for follow(); the setter runs on each text change.
// Manual lines and blue fields both come through here.
QWidget* PreparationInputsView::amountField(const std::string& label,
                                            std::function<std::optional<std::int64_t>()> value,
                                            std::function<void(std::optional<std::int64_t>)> setter,
                                            bool allowNegative) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    // A caption, not a selectable text: a selectable label lays out a text
    // document at every width tried, and the blue return has ninety.
    auto* caption = new QLabel(qs(label));
    caption->setWordWrap(true);
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    // No value gives a blank field, while a held zero reads "0"; the two must stay distinct.
    const std::optional<std::int64_t> shown = value();
    auto* field = new QLineEdit(shown ? QString::number(*shown) : QString());
    field->setObjectName(qs("amount:" + label));
    field->setAlignment(Qt::AlignRight);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Set here too, since a field from a later stage may be made after enableFields() last ran.
    field->setEnabled(state_.idle());
    ImeLineEdit::attach(field, preparationAmountFormatters(allowNegative));
    auto* problem = new QLabel;
    problem->setObjectName(qs("amount-problem:" + label));
    problem->setWordWrap(true);
    // A palette, not a style sheet: a screen holds about ninety of these.
    QPalette ink = problem->palette();
    ink.setColor(QPalette::WindowText, QColor(0x9C, 0x20, 0x20));
    problem->setPalette(ink);
    // Shared by the text handler and, through amounts_, by follow(). Hiding the label when there
    // is no message also gives back its space.
    const auto showProblem = [problem](const QString& typed) {
        const std::optional<std::string> message = amountFieldProblem(typed.toStdString());
        problem->setText(message ? qs(*message) : QString());
        problem->setVisible(message.has_value());
    };
    showProblem(field->text());
    // The field's text, not the signal's: the input's formatting may have
    // replaced it while the signal was on its way.
    connect(field, &QLineEdit::textChanged, this, [this, field, setter, showProblem] {
        showProblem(field->text());
        // The state takes the value before typed() is emitted, so a slot that recomputes from the
        // state sees the new amount.
        setter(typedAmount(field->text().toStdString()));
        emit typed();
    });
    controls_.push_back(field);
    // The getter is moved away here, so it must not be called below this line.
    amounts_.push_back({field, std::move(value), showProblem});
    row->addWidget(field, 1);
    row->addWidget(new QLabel(QStringLiteral("円")));
    layout->addLayout(row);
    layout->addWidget(problem);
    return box;
}

// An amount field tied to a blue value by its key. Besides the state, it keeps refusedBlue_ in
// step with whether the field's text has a problem; askBlankBalances hands that set to the state.
QWidget* PreparationInputsView::blueField(const std::string& key, const std::string& label, bool allowNegative) {
    // A field made anew shows its value: nothing refused in it yet.
    refusedBlue_.erase(key);
    QWidget* box = amountField(
        label, [this, key] { return state_.blueValue(key); },
        [this, key](std::optional<std::int64_t> v) { state_.type(key, v); }, allowNegative);
    if (auto* field = box->findChild<QLineEdit*>()) {
        // Connected after amountField's own handler and therefore run after it: a slot called
        // directly from typed() still sees refusedBlue_ as it was before this change.
        connect(field, &QLineEdit::textChanged, this, [this, key, field] {
            if (amountFieldProblem(field->text().toStdString())) {
                refusedBlue_.insert(key);
            } else {
                refusedBlue_.erase(key);
            }
        });
    }
    return box;
}

void PreparationInputsView::showFigures() {
    if (assetOffer_) {
        // Cleared on each call, so repeated calls leave at most one button, and none once the
        // conditions stop holding. The test below asks figuresCurrent() before it reaches into the
        // figures' view.
        clearHolder(assetOffer_);
        // Offered once the report of these books is worked out.
        if (state_.books().hasAssets() && state_.figuresCurrent() && state_.figures().view->assetReport().balanceAmounts("opening") &&
            state_.figures().view->assetReport().balanceAmounts("closing")) {
            auto* fill = new QPushButton(qs(app::tr("Preencher contas de bens com este cadastro")));
            fill->setObjectName("preparation-fill-assets");
            fill->setEnabled(!state_.busy());
            connect(fill, &QPushButton::clicked, this, [this] {
                // Deferred until the click has been delivered: a slot of replaced() may call
                // showFigures, which discards this very button.
                QMetaObject::invokeMethod(this, [this] {
                    state_.fillFromAssetRegister();
                    emit replaced();
                }, Qt::QueuedConnection);
            });
            // The cast holds because emptyHolder gives the holder a QVBoxLayout; the plain QLayout
            // call takes no stretch or alignment.
            static_cast<QVBoxLayout*>(assetOffer_->layout())->addWidget(fill, 0, Qt::AlignLeft);
        }
    }
    showChecks();
}

// The checks against the blue mirror follow every typed value, while the
// fields around them keep their focus.
void PreparationInputsView::showChecks() {
    // Both holders come with the last stage, so calls during the build, or for a regime without
    // blue sections, end here.
    if (!balanceChecks_ || !blueResult_) return;
    const BlueTaxMirror mirror = state_.blueMirror();
    showCheckLines(balanceChecks_, balanceCheckLines(mirror));
    showCheckLines(blueResult_, blueResultLines(mirror, state_.typed().blueValues()));
}

// Lists the sections in screen order without making widgets: closing figures, balance notes,
// assets, liabilities, owner's accounts. buildStage runs them in this order, and the owner's stage
// must stay last because it creates the holders showChecks waits for.
std::vector<PreparationInputsView::Stage> PreparationInputsView::blueStages() {
    std::vector<Stage> stages;
    stages.emplace_back([this](QVBoxLayout* column) { closingStage(column); });
    stages.emplace_back([this](QVBoxLayout* column) { balanceStage(column); });
    const std::pair<const char*, const std::vector<BlueAccount>*> groups[] = {
        {"Ativos · 資産", &blueAssets()}, {"Dívidas e provisões · 負債", &blueLiabilities()}};
    // A group's accounts come a few at a time, into the section made with
    // the first of them.
    constexpr std::size_t kAccountsPerTurn = 6;
    for (const auto& [title, accounts] : groups) {
        // Keeps the keys of the two groups apart, as in "asset.<key>.opening" and
        // "liability.<key>.opening".
        const std::string prefix = accounts == &blueAssets() ? "asset" : "liability";
        // Shared by the stages of one group: the first stores the section's widget, the later ones
        // add to it. The QPointer turns null if that widget is deleted in between.
        auto group = std::make_shared<QPointer<QWidget>>();
        // A group of 14 accounts would give stages starting at 0, 6 and 12, the last with two
        // accounts. With two fields per account, a turn makes at most 12 fields.
        for (std::size_t first = 0; first < accounts->size(); first += kAccountsPerTurn) {
            stages.emplace_back([this, title = std::string(title), accounts = accounts, prefix, group,
                                 first](QVBoxLayout* column) {
                if (first == 0) {
                    *group = new QWidget;
                    (new QVBoxLayout(*group))->setContentsMargins(12, 0, 0, 0);
                    column->addWidget(collapsibleSection(qs(app::tr(title)), *group, true));
                }
                if (!*group) return;
                // The group is shown already from the second turn on.
                QVBoxLayout* inner = addBlock((*group)->layout());
                const std::size_t end = std::min(accounts->size(), first + kAccountsPerTurn);
                for (std::size_t at = first; at < end; ++at) {
                    const BlueAccount& account = (*accounts)[at];
                    const std::string label = app::tr(account.label);
                    const std::string key = prefix + "." + std::string(account.key);
                    inner->addWidget(blueField(key + ".opening", app::tr("{0} · Início do ano", {label})));
                    inner->addWidget(blueField(key + ".closing", app::tr("{0} · Fim do ano", {label})));
                }
            });
        }
    }
    stages.emplace_back([this](QVBoxLayout* column) { ownerStage(column); });
    return stages;
}

void PreparationInputsView::closingStage(QVBoxLayout* column) {
    column->addWidget(preparationHeading(app::tr("補足 · Informações do balanço")));
    column->addWidget(preparationText(app::tr(
        "Use os livros contábeis para confirmar estes totais. O formulário geral pode exigir as contas "
        "discriminadas, os dados por mês e outros detalhes.")));
    column->addWidget(preparationText(app::tr(
        "Confirme o regime autorizado e os requisitos da dedução. A dedução fica limitada ao resultado positivo. As "
        "modalidades de ¥550.000 e ¥650.000 exigem escrituração e demonstrações adequadas; ¥650.000 exige também "
        "e-Tax ou os requisitos de livros eletrônicos qualificados. O espelho é uma base de conferência.")));
    column->addWidget(preparationText(app::tr("Modalidade de dedução confirmada")));
    auto* tier = new QComboBox;
    tier->setObjectName("preparation-deduction-tier");
    const std::pair<std::int64_t, const char*> tiers[] = {
        {0, "Sem dedução nesta atividade · ¥0"},
        {100000, "Escrituração simplificada · Até ¥100.000"},
        {550000, "Escrituração regular · Até ¥550.000"},
        {650000, "Escrituração regular e requisitos adicionais · Até ¥650.000"},
    };
    // Stored as qint64, the type both findData calls look up, so that the variants compare as
    // equal.
    for (const auto& [amount, label] : tiers) tier->addItem(qs(app::tr(label)), QVariant::fromValue<qint64>(amount));
    const std::optional<std::int64_t> limit = state_.blueValue("deductionLimit");
    // Unset stays at -1 and is not the same as the first entry, a confirmed deduction of ¥0 at
    // index 0.
    tier->setCurrentIndex(limit ? tier->findData(QVariant::fromValue<qint64>(*limit)) : -1);
    tier->setEnabled(state_.idle());
    // activated comes from the user's choice alone, so setting the index from code does not write
    // back to the state.
    connect(tier, &QComboBox::activated, this, [this, tier](int index) {
        state_.type("deductionLimit", tier->itemData(index).toLongLong());
        emit typed();
    });
    controls_.push_back(tier);
    deductionTier_ = tier;
    column->addWidget(tier);
    for (const auto& [key, label] : blueClosingFields()) column->addWidget(blueField(std::string(key), app::tr(label)));
}

// Adds the notes and the empty place for the asset offer; the account fields follow in stages of
// their own.
void PreparationInputsView::balanceStage(QVBoxLayout* column) {
    column->addWidget(preparationText(termLabel("貸借対照表", "Balanço de abertura e fechamento")));
    assetOffer_ = emptyHolder(column);
    // Whether assets exist is part of shape_, so this note appears or goes with the rebuild that
    // such a change causes.
    if (state_.books().hasAssets())
        column->addWidget(preparationText(app::tr(
            "O preenchimento pelo cadastro substitui as contas correspondentes aos bens registrados. Confira e "
            "acrescente bens que estejam fora deste cadastro. Uso misto ou agrupamento em três anos exige conferência "
            "do saldo e permanece manual.")));
    column->addWidget(preparationText(app::tr(
        "Informe os saldos dos livros contábeis. Os lançamentos de caixa, isoladamente, não determinam todas as contas "
        "do balanço. Informe os bens pelo valor contábil após depreciação e confira estoques, direitos e obrigações. "
        "元入金 é o mesmo na abertura e no fechamento.")));
    column->addWidget(preparationText(app::tr("O balanço é exigido nas modalidades de ¥550.000 e ¥650.000. Na "
                                              "modalidade de até ¥100.000, pode ser preenchido para organização e "
                                              "conferência.")));
}

void PreparationInputsView::ownerStage(QVBoxLayout* column) {
    // Capital is a single value for opening and closing, and the one blue field here that accepts
    // a negative amount.
    column->addWidget(blueField("capital", termLabel("元入金", "Capital de abertura, mantido no fim do ano"), true));
    column->addWidget(blueField("ownerWithdrawals", termLabel("事業主貸", "Retiradas pessoais do titular no ano")));
    column->addWidget(blueField("ownerDeposits", termLabel("事業主借", "Recursos do titular recebidos no ano")));
    auto* zeros = new QPushButton(qs(app::tr("Confirmar contas restantes sem saldo")));
    zeros->setObjectName("preparation-confirm-zeros");
    zeros->setEnabled(state_.idle());
    controls_.push_back(zeros);
    connect(zeros, &QPushButton::clicked, this,
            [this] { QMetaObject::invokeMethod(this, [this] { askBlankBalances(); }, Qt::QueuedConnection); });
    column->addWidget(zeros, 0, Qt::AlignLeft);
    // The balance checks close the balance block; the deduction hint and
    // the result after the deduction close the blue inputs.
    balanceChecks_ = emptyHolder(column);
    // Once this is set, both holders exist and showChecks starts to show results.
    blueResult_ = emptyHolder(column);
}

void PreparationInputsView::askBlankBalances() {
    // The view may be destroyed while the dialog is open. The guard is tested before any member is
    // touched.
    const QPointer<PreparationInputsView> self(this);
    const QVariant answer = showAppDialog(this, [](QDialog& dialog) {
        auto* no = new QPushButton(qs(app::tr("Voltar")));
        no->setObjectName("dialog-cancel");
        auto* yes = new QPushButton(qs(app::tr("Confirmar zeros")));
        yes->setObjectName("dialog-confirm");
        yes->setDefault(true);
        QObject::connect(no, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        QObject::connect(yes, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        return dialogContent(dialog, qs(app::tr("Confirmar contas sem saldo?")),
                             preparationText(app::tr("Confira seus livros. Todas as contas do balanço ainda em branco "
                                                     "serão registradas com zero. Use esta opção após verificar que "
                                                     "nenhuma dessas contas tem saldo.")),
                             {no, yes});
    });
    // A dialog that ended without an answer counts as a refusal, like Voltar.
    if (!self || !answer.isValid() || !answer.toBool()) return;
    // Passes along the keys whose fields hold refused text, so the state can tell them from fields
    // left blank.
    state_.confirmBlankBalances(refusedBlue_);
    emit replaced();
}

} // namespace app
