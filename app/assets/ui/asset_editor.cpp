/*
 * Builds the form that registers or edits one fixed asset and saves it. Widgets and state_ feed
 * each other: readControls copies what is typed into the state, helper functions change the state,
 * and refresh shows the result and decides which rows are visible. Saving reads the controls,
 * checks the fields that apply, builds the asset from the state and stores it at once or through a
 * background runner. Payments are linked in a separate dialog that works on a draft until it is
 * confirmed. The rows must exist before the first refresh, which looks many of them up by object
 * name.
 */
#include "app/assets/ui/asset_editor.h"

#include <algorithm>
#include <tuple>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/ui/qt_text.h"
#include "app/assets/ui/asset_use_history_dialog.h"
#include "app/i18n/app_language.h"
#include "app/assets/asset_payment_links.h"
#include "app/i18n/formats.h"
#include "app/shell/date_input.h"
#include "app/shell/ui/link_text_view.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/date_picker.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/notices.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/wrapping_row.h"
#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"
#include "app/shell/failure.h"
#include "core/errors.h"
#include "core/text.h"
#include "core/yen.h"

namespace app {

namespace {

// A label whose wrapped lines always get their height at the width it has:
// the form would otherwise give it the height of its first font's lines,
// which Japanese text (drawn in a taller fallback face) overflows.
class WrappedText : public QLabel {
public:
    using QLabel::QLabel;

    // Raises the least height to what the wrapped text needs at the present width. A width of 0
    // leaves the label's own hint.
    QSize minimumSizeHint() const override {
        QSize least = QLabel::minimumSizeHint();
        if (wordWrap() && width() > 0) least.setHeight(std::max(least.height(), heightForWidth(width())));
        return least;
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Asks the layout for a new hint after a change of width. The new height causes another
        // resize, but with the same width, so the exchange ends there instead of looping.
        if (wordWrap() && event->oldSize().width() != event->size().width()) updateGeometry();
    }
};

QLabel* wrappedText(const QString& text, QWidget* parent) {
    auto* label = new WrappedText(text, parent);
    label->setWordWrap(true);
    return label;
}

// Long choices end in an ellipsis instead of widening the form; set before
// the items, which the box measures once.
void elideLongChoices(QComboBox* choice) {
    // The size hint now follows the 12 characters set below rather than the widest item, while the
    // expanding policy still lets the box fill its row.
    choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choice->setMinimumContentsLength(12);
    choice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// A hint box: light green with a green border.
QLabel* advice(const QString& text, QWidget* parent) {
    QLabel* label = wrappedText(text, parent);
    label->setStyleSheet("background:#EEF8EE;border:1px solid #4C9A4C;padding:6px;color:#17212B;");
    return label;
}



QDate toQDate(const core::CivilDate& date) {
    return QDate(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())));
}

core::CivilDate fromQDate(const QDate& date) {
    // An invalid QDate gives 0 for year, month and day, which is no calendar day, so callers must
    // pass a real date.
    return core::CivilDate{std::chrono::year{date.year()}, std::chrono::month{unsigned(date.month())},
                           std::chrono::day{unsigned(date.day())}};
}

QString dayText(const core::CivilDate& date) {
    return qs(reportDate(core::DateTime::local(int(date.year()), int(unsigned(date.month())),
                                               int(unsigned(date.day())))));
}

// Opens the calendar on start, limited to the years 1900 to 2100. It gives nothing when no day was
// picked, so a caller can then leave its state alone.
std::optional<core::CivilDate> pickDay(QWidget* parent, const QString& title, const core::CivilDate& start) {
    const auto picked =
        pickCalendarDate(parent, QDate(1900, 1, 1), QDate(2100, 12, 31), toQDate(start), QStringLiteral("OK"), title);
    if (!picked) return std::nullopt;
    return fromQDate(*picked);
}

struct NumberRule {
    const char* name;
    std::int64_t min;
    std::int64_t max;
    bool optional;
};

// What a text field holds of its limit, under it at its right.
QLabel* characterCounter(const QString& objectName, QWidget* parent) {
    auto* counter = new QLabel(parent);
    counter->setObjectName(objectName);
    counter->setAlignment(Qt::AlignRight);
    return counter;
}

// The count is a QString length, in UTF-16 units like the maximum length of a QLineEdit: a
// character outside the basic plane counts as two. A name of twelve letters shows 12/100.
void showCount(QLabel* counter, qsizetype used, int limit) {
    counter->setText(QStringLiteral("%1/%2").arg(used).arg(limit));
}

constexpr int kNameLimit = 100;
constexpr int kNotesLimit = 500;
constexpr int kNotesLines = 3;

} // namespace

// Builds the rows first, fills them from state_ afterwards and calls refresh last. Without an
// asset in the inputs the form registers a new one.
AssetEditor::AssetEditor(AssetEditorInputs inputs, std::function<void()> close, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), close_(std::move(close)) {
    setObjectName("asset-editor");
    if (inputs_.runner) {
        // The signal tells that the runner fell idle, not that this form's save went well, so
        // finishSave checks for itself that a result has been stored.
        connect(inputs_.runner, &BackgroundRunner::busyChanged, this, [this](bool busy) {
            if (!busy) finishSave();
        });
    }
    const QDate today = QDate::currentDate();
    // A new asset gets its id here, once. A failed save leaves state_ in place, so another try
    // goes out under the same id.
    state_ = initialAssetEditorState(inputs_.asset ? &*inputs_.asset : nullptr, inputs_.entry ? &*inputs_.entry : nullptr,
                                     inputs_.year, inputs_.offerPaymentRecord,
                                     inputs_.asset ? std::string() : Ledger::newAssetId(), fromQDate(today));

    auto* outer = new QVBoxLayout(this);
    auto* title = newPageTitle();
    title->setText(inputs_.asset ? t("Editar bem") : t("Cadastrar equipamento ou bem"));
    closeButton_ = new QPushButton(QStringLiteral("✕"), this);
    closeButton_->setObjectName("asset-editor-close");
    connect(closeButton_, &QPushButton::clicked, this, [this] {
        // While a save runs the button does nothing, because the form still has to show how the
        // save ended.
        if (!saving_ && close_) close_();
    });
    auto* bar = new QHBoxLayout;
    bar->addWidget(closeButton_);
    bar->addWidget(title, 1);
    outer->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // The form follows the window's width down to a phone's.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    if (inputs_.problem) {
        auto* problem = new WrappedText(qs(*inputs_.problem), body);
        problem->setObjectName("asset-problem");
        problem->setWordWrap(true);
        problem->setStyleSheet("color:#B3261E;border:1px solid #B3261E;padding:8px;");
        column->addWidget(problem);
    }
    auto* intro = new WrappedText(t("Preencha os dados da compra. O app calcula a parcela profissional e leva os valores "
                               "para os demonstrativos quando o cadastro estiver conferido."),
                             body);
    intro->setWordWrap(true);
    column->addWidget(intro);
    form_ = new QFormLayout;
    // Each label above its field, so that a phone's width holds both.
    form_->setRowWrapPolicy(QFormLayout::WrapAllRows);
    column->addLayout(form_);

    // These calls set the order of the rows. The last one creates disposalReason_ and notes_,
    // which readControls reads, so no handler that calls readControls may fire before this block
    // ends.
    addPurchaseRows(body);
    addUsageRows(body);
    addMethodRows(body);
    addLifeRules(body);
    addBookSections(body);

    error_ = new WrappedText(body);
    error_->setObjectName("asset-editor-error");
    error_->setWordWrap(true);
    error_->setStyleSheet("color:#9C2020;");
    column->addWidget(error_);
    progress_ = new QProgressBar(body);
    // An empty range turns the bar into a busy indicator, as the save gives no measure of its
    // progress.
    progress_->setRange(0, 0);
    column->addWidget(progress_);
    saveButton_ = new QPushButton(t("Salvar cadastro"), body);
    saveButton_->setObjectName("asset-save");
    // Return in any field saves, as in every form of the program.
    setMainButton(saveButton_);
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(saveButton_);
    const QString agency = QStringLiteral("https://www.nta.go.jp/taxes/shiraberu/taxanswer/shotoku/");
    auto* sources = new LinkText(agency + "2100.htm\n" + agency + "pdf/2100_01.pdf", body);
    sources->setObjectName("asset-editor-sources");
    column->addWidget(sources);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // numbers_ pairs a field with the state member it edits, so filling the fields here and
    // reading them in readControls go through one list.
    for (auto& [field, member] : numbers_) field->setText(qs(state_.*member));
    // These wait until the rows exist: turning on simplified, privateBefore or rental fires its
    // toggled handler, and that calls refresh, which touches widgets of each group. The used,
    // monthly and payment boxes were set before they were connected.
    switches_.shortLife->setChecked(state_.shortLife);
    switches_.special->setChecked(state_.special);
    switches_.simplified->setChecked(state_.simplifiedUsed);
    switches_.usedConfirmed->setChecked(state_.usedConfirmed);
    switches_.privateBefore->setChecked(state_.privateBeforeBusiness);
    switches_.rental->setChecked(state_.rental);
    switches_.mainRental->setChecked(state_.mainRental);
    // Comes after the last addRow, because it looks up the row of each field and inserts a message
    // below it. The refresh that follows hides the messages, which are still empty.
    placeFieldMessages();
    refresh();
}

// What was bought, what it cost, when, and how much of it serves the work.
void AssetEditor::addPurchaseRows(QWidget* body) {
    name_ = new QLineEdit(qs(state_.name), body);
    name_->setObjectName("asset-name");
    // A stored name longer than the limit is cut here too, before the counter first reads its
    // length.
    name_->setMaxLength(kNameLimit);
    form_->addRow(t("Qual equipamento ou bem você comprou?"), name_);
    auto* nameCount = characterCounter("asset-name-count", body);
    showCount(nameCount, name_->text().size(), kNameLimit);
    connect(name_, &QLineEdit::textChanged, nameCount,
            [nameCount](const QString& text) { showCount(nameCount, text.size(), kNameLimit); });
    form_->addRow(nameCount);

    kind_ = new QComboBox(body);
    kind_->setObjectName("asset-kind");
    elideLongChoices(kind_);
    // The visible label carries the suggested life when the kind has one, as " · 4 anos" after the
    // name, while the item's data keeps the id that the state stores.
    for (const AssetKind& row : assetKinds()) {
        std::string label = row.label();
        if (row.life) label += app::tr(" · {0} anos", {std::to_string(*row.life)});
        kind_->addItem(qs(label), qs(std::string(row.id)));
    }
    // An id that is not in the list gives index -1, which leaves the box without a choice.
    kind_->setCurrentIndex(kind_->findData(qs(state_.kind)));
    // activated comes from a choice by the user and not from setCurrentIndex, so setting the box
    // in code does not run this handler.
    connect(kind_, &QComboBox::activated, this, [this](int index) {
        // What was typed is read first: choosing the kind may change number values in the state,
        // and the loop below writes the number fields back from it. Unread text would be replaced
        // by older values.
        readControls();
        chooseAssetKind(state_, kind_->itemData(index).toString().toStdString());
        for (auto& [field, member] : numbers_) field->setText(qs(state_.*member));
        refresh();
    });
    form_->addRow(t("Tipo de bem · Sugestão de vida útil"), kind_);

    form_->addRow(t("Custo total de aquisição em ienes"), numberField("asset-cost", &AssetEditorState::cost));
    form_->addRow(advice(t("Inclua frete e custos de aquisição cabíveis. Use o valor com ou sem imposto conforme a "
                           "forma de contabilização aplicável à atividade."),
                         body));
    form_->addRow(t("Quantidade de bens iguais"), numberField("asset-quantity", &AssetEditorState::quantity));
    form_->addRow(wrappedText(t("Cada unidade deve ser utilizável separadamente e ter o mesmo custo."), body));
    // Proposes a method from what is being typed. An empty answer, or one equal to the present
    // method, changes nothing and causes no refresh.
    auto suggest = [this] {
        readControls();
        if (auto method = suggestedAssetMethod(state_, inputs_.asset.has_value()); method && *method != state_.method) {
            state_.method = *method;
            refresh();
        }
    };
    // At this point numbers_ holds just the cost and the quantity, so these two drive the
    // suggestion. Moving the loop below a later numberField call would add that field to it.
    // textEdited is not emitted by setText, so values written by code do not start it.
    for (auto& [field, member] : numbers_) connect(field, &QLineEdit::textEdited, this, suggest);

    purchase_ = new QPushButton(body);
    purchase_->setObjectName("asset-purchase-date");
    connect(purchase_, &QPushButton::clicked, this, [this] {
        if (saving_) return;
        if (const auto day = pickDay(this, t("Data da compra"), state_.purchaseDate)) {
            // Read before the date is applied, since choosePurchaseDate works on the state and
            // refresh sets the used, simplified and confirmation boxes from it.
            readControls();
            choosePurchaseDate(state_, *day);
            refresh();
        }
    });
    use_ = new QPushButton(body);
    use_->setObjectName("asset-use-date");
    connect(use_, &QPushButton::clicked, this, [this] {
        if (saving_) return;
        if (const auto day = pickDay(this, t("Início do uso no trabalho"), state_.useDate)) {
            state_.useDate = *day;
            refresh();
        }
    });
    form_->addRow(t("Data da compra"), purchase_);
    form_->addRow(t("Quando começou a usar no trabalho?"), use_);
    // Both buttons show a date: a reader names them by what they ask.
    purchase_->setAccessibleName(t("Data da compra"));
    use_->setAccessibleName(t("Quando começou a usar no trabalho?"));
    form_->addRow(t("Uso profissional (%) · O restante é pessoal"),
                  numberField("asset-percent", &AssetEditorState::percent));
}

// The uses over time: complete conversions and a share that varies by month.
void AssetEditor::addUsageRows(QWidget* body) {
    auto* conversions = new QPushButton(qs(app::tr("Conversões completas: uso profissional e particular")),
                                        body);
    conversions->setObjectName("asset-conversions");
    connect(conversions, &QPushButton::clicked, this, [this] {
        if (saving_) return;
        // The form may be gone by the time the dialog returns, and this pointer tells. Without a
        // result the events stay as they were.
        QPointer<AssetEditor> self(this);
        auto edited = editAssetUseHistory(this, state_.usageEvents);
        if (self && edited) {
            state_.usageEvents = std::move(*edited);
            refresh();
        }
    });
    form_->addRow(conversions);
    explanations_.conversionCount = new WrappedText(body);
    explanations_.conversionCount->setWordWrap(true);
    form_->addRow(explanations_.conversionCount);

    switches_.monthly = new QCheckBox(qs(app::tr("O percentual de uso profissional varia entre os meses")),
                             body);
    switches_.monthly->setObjectName("asset-monthly");
    // Set before the connection below, so that opening the form does not run the handler, whose
    // refresh needs rows that are built later.
    switches_.monthly->setChecked(state_.monthlyUsage);
    connect(switches_.monthly, &QCheckBox::toggled, this, [this](bool on) {
        state_.monthlyUsage = on;
        refresh();
    });
    form_->addRow(switches_.monthly);
    explanations_.mixedUse = wrappedText(
        qs(app::tr("Uso misto: informe cada mês pelo mesmo critério comprovável (quilometragem, tempo ou "
                             "área). A média mensal pressupõe períodos comparáveis. Retirada definitiva para uso "
                             "particular é uma mudança patrimonial própria.")),
        body);
    form_->addRow(explanations_.mixedUse);
    auto* monthsBox = new QWidget(body);
    monthsBox->setObjectName("asset-months");
    // Twelve fields do not fit a phone's width in one line: they wrap.
    auto* monthsLayout = new WrappingRow(monthsBox);
    monthsLayout->setContentsMargins(0, 0, 0, 0);
    for (int m = 0; m < 12; ++m) {
        auto* month = new QWidget(monthsBox);
        auto* monthColumn = new QVBoxLayout(month);
        monthColumn->setContentsMargins(0, 0, 0, 0);
        monthColumn->setSpacing(2);
        // For m = 0 the caption is "1月 (%)" in Japanese and "1/%" otherwise, while the object name
        // counts from 0: asset-month-0 is the first month.
        const QString label = AppLanguage::selected() == "ja" ? QStringLiteral("%1月 (%)").arg(m + 1)
                                                              : QStringLiteral("%1/%").arg(m + 1);
        auto* caption = new WrappedText(label, month);
        auto* field = new QLineEdit(QString::number(state_.monthlyPercents[std::size_t(m)]), month);
        field->setObjectName(QStringLiteral("asset-month-%1").arg(m));
        // checkFields also starts its message for a refused month with this name, as in "3/%:
        // 0–100".
        field->setAccessibleName(label);
        caption->setBuddy(field);
        attachNumberInput(field);
        field->setMaximumWidth(56);
        monthColumn->addWidget(caption);
        monthColumn->addWidget(field);
        monthsLayout->addWidget(month);
        // The position in months_ is the index into monthlyPercents, so the fields must be added
        // in calendar order, and there must be twelve, because readControls reads that many.
        months_.push_back(field);
    }
    form_->addRow(monthsBox);
    if (inputs_.asset) {
        auto* note = new WrappedText(t("A alteração do percentual passa a valer a partir de {0}. Os percentuais dos anos "
                                  "anteriores são preservados.")
                                    .replace("{0}", QString::number(inputs_.year)),
                                body);
        note->setWordWrap(true);
        form_->addRow(note);
    }
}

// How the cost is treated and over how many years.
void AssetEditor::addMethodRows(QWidget* body) {
    method_ = new QComboBox(body);
    method_->setObjectName("asset-method");
    elideLongChoices(method_);
    for (DepreciationMethod m : depreciationMethods()) {
        // refresh finds the item again by this number, so the order of the list carries no
        // meaning.
        method_->addItem(qs(methodLabel(m)), int(m));
        method_->setItemData(method_->count() - 1, qs(assetMethodHelp(m)), Qt::ToolTipRole);
    }
    connect(method_, &QComboBox::activated, this, [this](int index) {
        readControls();
        state_.method = DepreciationMethod(method_->itemData(index).toInt());
        // Marks the method as picked by hand. suggestedAssetMethod gets the whole state, this mark
        // included, when the cost or the quantity is typed later.
        state_.methodChosen = true;
        refresh();
    });
    auto* methodRow = new QWidget(body);
    auto* methodLine = new QHBoxLayout(methodRow);
    methodLine->setContentsMargins(0, 0, 0, 0);
    methodLine->addWidget(method_, 1);
    explainMethod_ = new QToolButton(methodRow);
    explainMethod_->setObjectName("asset-method-explain");
    explainMethod_->setIcon(programIcon(ProgramIcon::info));
    // The method is read at the time of the click, so the button explains the one then selected.
    connect(explainMethod_, &QToolButton::clicked, this, [this] { explainMethod(state_.method); });
    methodLine->addWidget(explainMethod_);
    form_->addRow(t("Como será tratado o custo?"), methodRow);
    explanations_.methodHelp = new WrappedText(body);
    explanations_.methodHelp->setWordWrap(true);
    explanations_.methodHelp->setStyleSheet("background:#EEF8EE;border:1px solid #4C9A4C;padding:6px;color:#17212B;");
    form_->addRow(explanations_.methodHelp);
    form_->addRow(t("Vida útil japonesa confirmada, em anos"), numberField("asset-life", &AssetEditorState::life));
    explanations_.noLife = new WrappedText(t("Este tipo depende de estrutura, finalidade ou atividade. Consulte a tabela oficial e "
                           "informe a vida útil confirmada."),
                         body);
    explanations_.noLife->setWordWrap(true);
    form_->addRow(explanations_.noLife);
}

// A used asset's life, a short life, the special rule, and a private use before the work.
void AssetEditor::addLifeRules(QWidget* body) {
    switches_.used = new QCheckBox(t("O bem foi comprado usado"), body);
    switches_.used->setObjectName("used-asset");
    // Set before connecting: for a stored used asset the handler would otherwise call
    // switchUsedAsset on opening and could change the values just loaded.
    switches_.used->setChecked(state_.used);
    connect(switches_.used, &QCheckBox::toggled, this, [this](bool on) {
        // The same order as for the kind: read the controls, let the helper change the state,
        // write the numbers back, refresh. The helper also gets the stored asset, or null for a
        // new one.
        readControls();
        switchUsedAsset(state_, on, inputs_.asset ? &*inputs_.asset : nullptr);
        for (auto& [field, member] : numbers_) field->setText(qs(state_.*member));
        refresh();
    });
    form_->addRow(switches_.used);
    switches_.simplified = new QCheckBox(qs(app::tr("Calcular automaticamente a vida útil simplificada")),
                                body);
    switches_.simplified->setObjectName("used-simplified-life");
    // No numbers are written back, as just the flag changes. refresh then swaps the rows: for a
    // used asset the life field goes, and the fields for legal life, price and capital come.
    connect(switches_.simplified, &QCheckBox::toggled, this, [this](bool on) {
        state_.simplifiedUsed = on;
        refresh();
    });
    form_->addRow(switches_.simplified);
    form_->addRow(t("Idade do bem na compra, em meses"), numberField("asset-age", &AssetEditorState::age));
    form_->addRow(qs(app::tr("Vida útil legal original, em anos")),
                  numberField("asset-used-legal", &AssetEditorState::usedLegal));
    form_->addRow(qs(app::trIn("asset_editor", "Custo de aquisição do bem usado — teste de50% (¥)")),
                  numberField("asset-used-price", &AssetEditorState::usedPrice));
    form_->addRow(qs(app::trIn("asset_editor", "Investimentos necessários para colocar em uso (¥; nenhum: 0)")),
                  numberField("asset-used-capital", &AssetEditorState::usedCapital));
    explanations_.usedRule = wrappedText(
        qs(app::tr("Ao salvar, o app descarta frações de ano e aplica o mínimo de dois anos. A idade é a da "
                             "compra, sem somar uso pessoal posterior. Informar os investimentos aqui não cria "
                             "lançamentos nem altera o custo do bem.")),
        body);
    form_->addRow(explanations_.usedRule);
    switches_.usedConfirmed = new QCheckBox(
        qs(app::trIn("asset_editor", "Conferi nos documentos a idade na compra, os investimentos e a vida útil adotada no "
                             "início do uso profissional.")),
        body);
    switches_.usedConfirmed->setObjectName("used-life-confirmation");
    form_->addRow(switches_.usedConfirmed);
    switches_.shortLife = new QCheckBox(t("Vida útil inferior a um ano, confirmada"), body);
    switches_.shortLife->setObjectName("asset-short-life");
    addSwitchRow(switches_.shortLife, t("Use somente quando esse requisito estiver efetivamente comprovado."));
    switches_.special = new QCheckBox(t("Confirmei os requisitos da regra especial do 青色申告"), body);
    switches_.special->setObjectName("asset-special");
    addSwitchRow(switches_.special, t("Confira elegibilidade, custo unitário, data, imposto aplicável e limite anual de "
                             "¥3.000.000, incluindo bens não cadastrados neste app."));
    form_->addRow(t("Depreciação total confirmada de {0}, antes do percentual profissional")
                      .replace("{0}", QString::number(inputs_.year)),
                  numberField("asset-manual", &AssetEditorState::manual));
    switches_.privateBefore = new QCheckBox(qs(app::trIn("asset_editor", "Este bem era de uso pessoal antes de entrar na atividade")),
                                   body);
    switches_.privateBefore->setObjectName("asset-private-before");
    connect(switches_.privateBefore, &QCheckBox::toggled, this, [this](bool on) {
        state_.privateBeforeBusiness = on;
        refresh();
    });
    addSwitchRow(switches_.privateBefore,
                 qs(app::tr("O app calcula a redução do período pessoal entre a compra e o início do uso "
                                      "profissional, preservando o custo original.")));
    form_->addRow(qs(app::trIn("asset_editor", "Vida útil legal original — sem redução por ser usado")),
                  numberField("asset-private-life", &AssetEditorState::privateLife));
}

// The asset's history, its rental, its payment, its sale and its notes.
void AssetEditor::addBookSections(QWidget* body) {
    // rows holds what an open section shows without further conditions, conditional what it shows
    // when another rule agrees too. The reference is used up before the next addSection call,
    // which grows sections_ and may move its elements.
    EditorSection& history = addSection("asset-section-history", t("Bem que já vinha sendo depreciado"), body);
    history.rows.push_back(wrappedText(
        qs(app::tr("Informe o primeiro ano que o app calculará e a depreciação total acumulada até dezembro "
                             "do ano anterior, incluindo a parte pessoal. Para conversão de uso pessoal ou método "
                             "antigo, confira o saldo e o método antes de informar.")),
        body));
    form_->addRow(history.rows.back());
    // In each tuple the first part is the text that t translates, the second the object name that
    // checkFields looks up, and the third the state member the field edits.
    for (auto [label, name, member] :
         {std::tuple{"Primeiro ano do cálculo neste app (opcional)", "asset-prior-year", &AssetEditorState::priorYear},
          std::tuple{"Depreciação acumulada até o fim do ano anterior", "asset-prior", &AssetEditorState::prior},
          std::tuple{"Base revisada do saldo decrescente, se já aplicável", "asset-revised", &AssetEditorState::revised}}) {
        QLineEdit* field = numberField(QString::fromLatin1(name), member);
        form_->addRow(t(label), field);
        history.rows.push_back(field);
    }
    EditorSection& rentalSection = addSection("asset-section-rental", t("Bem destinado à locação"), body);
    switches_.rental = new QCheckBox(t("O bem será alugado a terceiros"), body);
    rentalSection.rows.push_back(switches_.rental);
    connect(switches_.rental, &QCheckBox::toggled, this, [this](bool on) {
        state_.rental = on;
        refresh();
    });
    form_->addRow(switches_.rental);
    switches_.mainRental = new QCheckBox(t("Locar estes bens é a atividade principal"), body);
    form_->addRow(switches_.mainRental);
    // Listed here so that a closed section hides it; in an open one refresh decides by
    // state_.rental.
    rentalSection.conditional.push_back(switches_.mainRental);

    form_->addRow(new WrappedText("<b>" + t("Pagamento da compra") + "</b>", body));
    switches_.recordPayment = new QCheckBox(t("Registrar também o pagamento no Histórico"), body);
    switches_.recordPayment->setObjectName("asset-record-payment");
    // Set before connecting, because the handler drops the links when it sees the box turned on.
    switches_.recordPayment->setChecked(state_.recordPayment);
    connect(switches_.recordPayment, &QCheckBox::toggled, this, [this](bool on) {
        state_.recordPayment = on;
        // Recording a new payment and linking existing ones exclude each other: turning this on
        // drops the links, and refresh hides the row that holds them.
        if (on) state_.links.clear();
        refresh();
    });
    addSwitchRow(switches_.recordPayment, t("Use para compra já paga e ainda não lançada. A data será a data da compra. Para "
                                   "pagamento já registrado, desative e vincule abaixo."));
    links_ = new QWidget(body);
    links_->setObjectName("asset-links");
    // A layout built with a parent widget installs itself there and belongs to it. showLinks
    // empties and refills this one on each refresh.
    new QVBoxLayout(links_);
    links_->layout()->setContentsMargins(0, 0, 0, 0);
    form_->addRow(links_);

    EditorSection& disposalSection = addSection("asset-section-disposal", t("Venda ou baixa do bem"), body);
    disposal_ = new QPushButton(body);
    disposalSection.rows.push_back(disposal_);
    disposal_->setObjectName("asset-disposal-date");
    connect(disposal_, &QPushButton::clicked, this, [this] {
        if (saving_) return;
        // The calendar opens on the date already set, or on today for an asset still in use.
        const core::CivilDate start = state_.disposal.value_or(fromQDate(QDate::currentDate()));
        if (const auto day = pickDay(this, t("Venda ou baixa"), start)) {
            state_.disposal = *day;
            refresh();
        }
    });
    form_->addRow(t("Data da venda ou baixa"), disposal_);
    disposalReason_ = new QComboBox(body);
    // The shown text is translated, but the data stays the Portuguese wording that the state
    // stores, so the stored reason does not depend on the language of the program.
    disposalReason_->addItem(t("Venda"), QStringLiteral("Venda"));
    disposalReason_->addItem(t("Baixa ou descarte"), QStringLiteral("Baixa ou descarte"));
    // Any stored reason other than "Baixa ou descarte" selects the first item.
    disposalReason_->setCurrentIndex(state_.disposalReason == "Baixa ou descarte" ? 1 : 0);
    form_->addRow(disposalReason_);
    form_->addRow(t("Valor de venda em ienes (se houver)"), numberField("asset-sale", &AssetEditorState::sale));
    explanations_.disposal = wrappedText(t("O app ajusta a depreciação e a permanência no balanço. O resultado tributário da "
                                  "venda ou baixa deve ser conferido separadamente."),
                                body);
    form_->addRow(explanations_.disposal);
    keepInUse_ = new QPushButton(t("Manter bem em uso"), body);
    keepInUse_->setObjectName("asset-keep-in-use");
    connect(keepInUse_, &QPushButton::clicked, this, [this] {
        state_.disposal.reset();
        refresh();
    });
    form_->addRow(keepInUse_);
    // The sale field was made by numberField without keeping its pointer, so it is looked up by
    // name. These four rows follow state_.disposal in refresh.
    disposalSection.conditional.insert(disposalSection.conditional.end(),
                                       {disposalReason_, findChild<QWidget*>("asset-sale"), explanations_.disposal, keepInUse_});
    notes_ = new QPlainTextEdit(qs(state_.notes), body);
    notes_->setObjectName("asset-notes");
    // Tab moves on, as in every other field of the form.
    notes_->setTabChangesFocus(true);
    {
        // Room for three lines: with a line spacing of 18 and a document margin of 4 that is 54 +
        // 8, plus the widget's own margins and twice its frame width. Longer notes scroll inside.
        const QFontMetrics metrics(notes_->font());
        const QMargins frame = notes_->contentsMargins();
        notes_->setFixedHeight(kNotesLines * metrics.lineSpacing() + int(2 * notes_->document()->documentMargin()) +
                               frame.top() + frame.bottom() + 2 * notes_->frameWidth());
    }
    form_->addRow(t("Observações e referência do comprovante"), notes_);
    auto* notesCount = characterCounter("asset-notes-count", body);
    // Keeps the notes within their limit and the counter in step. A text of 520 characters is cut
    // to 500, and the counter then shows 500/500.
    const auto countNotes = [this, notesCount] {
        QString text = notes_->toPlainText();
        if (text.size() > kNotesLimit) {
            // A paste past the limit keeps its first characters.
            text.truncate(kNotesLimit);
            // Writing the shortened text back would otherwise emit textChanged and enter this
            // handler again from within itself.
            const QSignalBlocker quiet(notes_);
            notes_->setPlainText(text);
            notes_->moveCursor(QTextCursor::End);
        }
        showCount(notesCount, text.size(), kNotesLimit);
    };
    connect(notes_, &QPlainTextEdit::textChanged, notesCount, countNotes);
    // The loaded notes were set before the connection, so this first call counts them and shortens
    // them if they are too long.
    countNotes();
    form_->addRow(notesCount);
}

// Adds a checkbox with an explanation below it and records the pair, so that refresh can hide the
// explanation along with its box. The same text becomes the box's description for screen readers.
void AssetEditor::addSwitchRow(QCheckBox* box, const QString& subtitle) {
    form_->addRow(box);
    auto* text = wrappedText(subtitle, box->parentWidget());
    text->setObjectName(box->objectName() + "-subtitle");
    text->setContentsMargins(24, 0, 0, 0);
    box->setAccessibleDescription(subtitle);
    form_->addRow(text);
    subtitles_.emplace_back(box, text);
}

// Shared by the number fields and the month fields. The input hint only asks on-screen keyboards
// for digits; handling what is typed is left to the attached formatter.
void AssetEditor::attachNumberInput(QLineEdit* field) {
    ImeLineEdit::attach(field, numberFormatters({std::make_shared<AmountInputFormatter>(
                                   kEntryAmountChars, false, AmountOverflow::cut)}));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
}

// Makes a number field and ties it to one string member of the state. Being in numbers_ gets it
// filled by the constructor, read by readControls, given a message row and locked during a save.
// The caller still has to place it with addRow.
QLineEdit* AssetEditor::numberField(const QString& objectName, std::string AssetEditorState::*member) {
    auto* field = new QLineEdit(this);
    field->setObjectName(objectName);
    attachNumberInput(field);
    numbers_.emplace_back(field, member);
    return field;
}

// Copies what is typed or ticked into the state. Kind, method, dates, the monthly switch,
// conversions and links are not read here, because their handlers write them to the state at once.
// Needs the rows of all groups to exist.
void AssetEditor::readControls() {
    state_.name = name_->text().toStdString();
    for (auto& [field, member] : numbers_) state_.*member = field->text().toStdString();
    // checkFields tests the text of the month fields, not these converted numbers.
    for (std::size_t m = 0; m < 12; ++m) {
        state_.monthlyPercents[m] = wholeYenOrZero(core::trim(months_[m]->text().toStdString()));
    }
    state_.used = switches_.used->isChecked();
    state_.simplifiedUsed = switches_.simplified->isChecked();
    state_.usedConfirmed = switches_.usedConfirmed->isChecked();
    state_.shortLife = switches_.shortLife->isChecked();
    state_.special = switches_.special->isChecked();
    state_.privateBeforeBusiness = switches_.privateBefore->isChecked();
    state_.rental = switches_.rental->isChecked();
    state_.mainRental = switches_.mainRental->isChecked();
    state_.recordPayment = switches_.recordPayment->isChecked();
    state_.disposalReason = disposalReason_->currentData().toString().toStdString();
    state_.notes = notes_->toPlainText().toStdString();
}

// Brings the form in line with state_: dates, method, boxes, visible rows and enabled controls. It
// does not write the name, the notes or the number fields, so it can run during typing without
// disturbing the cursor. A handler that changes number values has to write them back itself.
void AssetEditor::refresh() {
    auto field = [this](const char* name) { return findChild<QLineEdit*>(QString::fromLatin1(name)); };
    auto show = [this](QWidget* widget, bool visible) {
        // A closed section hides its rows and keeps what they hold.
        for (const EditorSection& section : sections_) {
            if (section.contains(widget) && !section.header->isChecked()) visible = false;
        }
        form_->setRowVisible(widget, visible);
    };
    // The order counts: first the fixed rows of the sections, then the single rules below, and
    // last the messages and subtitles, which follow the visibility that their fields and boxes
    // have been given by then.
    for (const EditorSection& section : sections_) {
        for (QWidget* row : section.rows) show(row, true);
    }
    const bool noneMethod = state_.method == DepreciationMethod::none;
    const AssetKind* row = findAssetKind(state_.kind);
    purchase_->setText(dayText(state_.purchaseDate));
    use_->setText(dayText(state_.useDate));
    disposal_->setText(state_.disposal ? dayText(*state_.disposal) : t("Bem em uso"));
    method_->setCurrentIndex(method_->findData(int(state_.method)));
    explanations_.methodHelp->setText(qs(assetMethodHelp(state_.method)));
    explainMethod_->setToolTip(qs(app::tr("Explicar {0}", {methodLabel(state_.method)})));
    // Switching "used" or the kind changes these in the state; the boxes
    // show that state, so what is saved is what is shown.
    for (auto [box, on] : {std::pair{switches_.simplified, state_.simplifiedUsed}, std::pair{switches_.usedConfirmed, state_.usedConfirmed},
                           std::pair{switches_.used, state_.used}}) {
        // Without the blocker a changed box would run its handler: used would call switchUsedAsset
        // again, and simplified would enter refresh from within refresh.
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
    show(findChild<QWidget*>("asset-months"), state_.monthlyUsage);
    show(explanations_.mixedUse, state_.monthlyUsage);
    show(explanations_.usedRule, state_.used && state_.simplifiedUsed);
    show(explanations_.disposal, state_.disposal.has_value());
    show(explanations_.conversionCount, !state_.usageEvents.empty());
    const QString count = QString::number(state_.usageEvents.size());
    explanations_.conversionCount->setText(count + qs(app::tr(" conversões registradas. Custo e data originais preservados.")));
    // The life is typed unless it is calculated: with used and simplified both on, this field goes
    // and the three below come. checkFields repeats these conditions in its own table, so the two
    // must change together; otherwise a hidden field could refuse a save.
    show(field("asset-life"), !noneMethod && !(state_.used && state_.simplifiedUsed));
    // Shown when the kind is known but has no life to suggest and the method is not none. An
    // unknown kind gives a null row and so no note.
    show(explanations_.noLife, row && !row->life && !noneMethod);
    show(switches_.simplified, state_.used);
    show(field("asset-age"), state_.used);
    for (const char* name : {"asset-used-legal", "asset-used-price", "asset-used-capital"}) {
        show(field(name), state_.used && state_.simplifiedUsed);
    }
    show(switches_.usedConfirmed, state_.used && state_.simplifiedUsed);
    show(switches_.shortLife, state_.method == DepreciationMethod::immediate);
    show(switches_.special, state_.method == DepreciationMethod::blueImmediate);
    show(field("asset-manual"), state_.method == DepreciationMethod::manual);
    show(field("asset-private-life"), state_.privateBeforeBusiness);
    show(switches_.mainRental, state_.rental);
    // Offered just for a new asset, and then when the inputs ask for it. An asset being edited
    // does not show the box.
    show(switches_.recordPayment, !inputs_.asset && inputs_.offerPaymentRecord);
    show(links_, !state_.recordPayment);
    // Runs on each refresh, so the link widgets also pick up a change of saving_.
    showLinks();
    show(disposalReason_, state_.disposal.has_value());
    show(field("asset-sale"), state_.disposal.has_value());
    show(keepInUse_, state_.disposal.has_value());
    // A message goes out of sight with its field and comes back with it, until checkFields clears
    // the text.
    for (auto& [field, message] : fieldMessages_) {
        show(message, form_->isRowVisible(field) && !message->text().isEmpty());
    }
    // The box's row already reflects a closed section, so no separate section test is needed for
    // its subtitle.
    for (auto& [box, subtitle] : subtitles_) form_->setRowVisible(subtitle, form_->isRowVisible(box));
    progress_->setVisible(saving_);
    error_->setVisible(!error_->text().isEmpty());
    // While a save runs what it reads stays as it is; the monthly values,
    // the conversions, the disposal reason and the explanations stay open.
    const std::vector<QWidget*> heldWhileSaving{
        closeButton_, name_,   notes_,         kind_,  method_,         purchase_,      use_,
        disposal_,    switches_.used,   switches_.simplified,    switches_.shortLife, switches_.privateBefore,  switches_.rental,        switches_.mainRental,
        switches_.recordPayment, switches_.usedConfirmed, switches_.special, keepInUse_, saveButton_};
    for (QWidget* control : heldWhileSaving) control->setEnabled(!saving_);
    for (auto& [field, member] : numbers_) field->setEnabled(!saving_);
}

// Gives the refusals as one text: the summary of the last checkFields first, then the message of a
// failed build or save, each on its own line.
QString AssetEditor::error() const {
    QStringList all = fieldSummary_;
    if (!error_->text().isEmpty()) all << error_->text();
    return all.join("\n");
}

void AssetEditor::explainMethod(DepreciationMethod method) {
    showAppDialog(this, [&](QDialog& dialog) -> QWidget* {
        auto* help = new WrappedText(qs(assetMethodHelp(method)), &dialog);
        help->setObjectName("asset-method-explanation");
        help->setWordWrap(true);
        help->setTextInteractionFlags(Qt::TextSelectableByMouse);
        help->setMinimumWidth(360);
        auto* understood = new QPushButton(t("Entendi"), &dialog);
        understood->setFlat(true);
        QObject::connect(understood, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        return dialogContent(dialog, qs(methodLabel(method)), help, {understood});
    });
}

// Lets refresh and checkFields ask whether a widget belongs to this section, whichever of the two
// lists holds it. Pointers are compared, so the widget of the row itself has to be listed, not a
// child of it.
bool AssetEditor::EditorSection::contains(QWidget* widget) const {
    return std::find(rows.begin(), rows.end(), widget) != rows.end() ||
           std::find(conditional.begin(), conditional.end(), widget) != conditional.end();
}

// Adds a header that opens and closes the rows its caller lists afterwards. It starts unchecked,
// so those rows are hidden by the first refresh. The header is not among them and stays visible.
AssetEditor::EditorSection& AssetEditor::addSection(const QString& objectName, const QString& title, QWidget* body) {
    auto* header = new QToolButton(body);
    header->setObjectName(objectName);
    header->setText(title);
    header->setCheckable(true);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setArrowType(Qt::RightArrow);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->setStyleSheet("QToolButton { font-weight: bold; border: 1px solid #B0BEC5; border-radius: 4px; padding: 6px; }");
    connect(header, &QToolButton::toggled, this, [this, header](bool open) {
        header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        // Read before refresh, which sets the used-life boxes from the state. The confirmation box
        // has no handler of its own, so a fresh tick would otherwise be undone by opening a
        // section.
        readControls();
        refresh();
    });
    form_->addRow(header);
    sections_.push_back(EditorSection{header, {}, {}});
    return sections_.back();
}

// Gives the name, the month box and the number fields an empty message row right below them. The
// row is looked up anew for each field, because an insertion shifts what follows: the name sits in
// row 0, its message goes in at row 1, and the counter moves from 1 to 2.
void AssetEditor::placeFieldMessages() {
    std::vector<QWidget*> fields{name_, findChild<QWidget*>("asset-months")};
    for (auto& [field, member] : numbers_) fields.push_back(field);
    for (QWidget* field : fields) {
        int row = -1;
        QFormLayout::ItemRole role{};
        form_->getWidgetPosition(field, &row, &role);
        // A field that is not in the form keeps -1 here and gets no message.
        if (row < 0) continue;
        auto* message = new WrappedText(field->parentWidget());
        message->setObjectName(field->objectName() + "-message");
        message->setWordWrap(true);
        message->setStyleSheet("color:#9C2020;");
        form_->insertRow(row + 1, QString(), message);
        fieldMessages_.emplace_back(field, message);
    }
}

// Appends rather than replaces, so several refused months stand line by line under the one month
// box. This relies on checkFields clearing the messages before it starts.
void AssetEditor::setFieldMessage(QWidget* field, const QString& text) {
    for (auto& [shownField, message] : fieldMessages_) {
        if (shownField != field) continue;
        message->setText(message->text().isEmpty() ? text : message->text() + "\n" + text);
    }
}

// Tests the fields against the rules that apply to the present state, so readControls has to run
// first. It returns true when nothing is refused; otherwise it leaves the messages in place, opens
// the sections concerned and refreshes.
bool AssetEditor::checkFields() {
    const bool noneMethod = state_.method == DepreciationMethod::none;
    const bool simplified = state_.used && state_.simplifiedUsed;
    struct Rule { const char* name; std::int64_t min, max; bool optional, shown, yen = false; };
    constexpr std::int64_t yenLimit = core::Yen::recordLimit;
    // After the range come optional, shown and yen. With used and simplified both on, asset-life
    // is skipped and the legal life, price and capital are tested instead. The history fields are
    // tested even while their section is closed.
    const std::vector<Rule> rules = {
        {"asset-cost", 1, yenLimit, false, true, true},
        {"asset-quantity", 1, 10'000, false, true},
        {"asset-percent", 0, 100, false, true},
        {"asset-life", 1, 100, false, !noneMethod && !simplified},
        {"asset-age", 0, 2'400, false, state_.used},
        {"asset-used-legal", 2, 100, false, simplified},
        {"asset-used-price", 1, yenLimit, false, simplified, true},
        {"asset-used-capital", 0, yenLimit, false, simplified, true},
        {"asset-manual", 0, yenLimit, true, state_.method == DepreciationMethod::manual, true},
        {"asset-private-life", 2, 100, false, state_.privateBeforeBusiness},
        {"asset-prior-year", 1900, 2100, true, true},
        {"asset-prior", 0, yenLimit, false, true, true},
        {"asset-revised", 0, yenLimit, true, true, true},
        {"asset-sale", 0, yenLimit, true, state_.disposal.has_value(), true},
    };
    // Each message stands under its field; the summary names the field.
    for (auto& [field, message] : fieldMessages_) message->clear();
    QStringList messages;
    if (core::trim(state_.name).empty()) {
        messages << t("Informe o nome do bem.");
        setFieldMessage(name_, messages.back());
    }
    if (state_.monthlyUsage) {
        for (QLineEdit* month : months_) {
            if (numberFieldError(month->text().toStdString(), 0, 100)) {
                messages << month->accessibleName() + QStringLiteral(": 0–100");
                setFieldMessage(findChild<QWidget*>("asset-months"), messages.back());
            }
        }
    }
    for (const Rule& rule : rules) {
        if (!rule.shown) continue;
        // A name in the table must match a field placed with a labelled addRow: both the field
        // found here and its label below are used directly.
        auto* field = findChild<QLineEdit*>(QString::fromLatin1(rule.name));
        if (const auto message = numberFieldError(field->text().toStdString(), rule.min, rule.max, rule.optional, rule.yen)) {
            messages << form_->labelForField(field)->property("text").toString() + ": " + qs(*message);
            setFieldMessage(field, qs(*message));
        }
    }
    // Kept for error(). A check that finds nothing empties it again.
    fieldSummary_ = messages;
    // A section holding a refused field opens, so its message is seen.
    for (EditorSection& section : sections_) {
        for (const auto& [field, message] : fieldMessages_) {
            if (!message->text().isEmpty() && section.contains(field)) {
                // With the signal blocked the header's own handler does not run, so the arrow is
                // set here, and the rows appear through the refresh below.
                const QSignalBlocker quiet(section.header);
                section.header->setChecked(true);
                section.header->setArrowType(Qt::DownArrow);
            }
        }
    }
    if (messages.isEmpty()) return true;
    // The message of an earlier failed build or save would be out of date beside the new field
    // messages.
    error_->clear();
    refresh();
    return false;
}

// Runs the save in steps: read, check, build, store. A refusal by the check or the build returns
// before saving_ is set, so the form stays open and can be edited.
void AssetEditor::save() {
    if (saving_) return;
    readControls();
    if (!checkFields()) return;
    EditedAsset built = buildEditedAsset(state_, inputs_.asset ? &*inputs_.asset : nullptr, inputs_.year);
    // readControls had just made field and state equal, so this shows a life that building the
    // asset may have put into the state. refresh would not show it, as it leaves number fields
    // alone.
    if (auto* life = findChild<QLineEdit*>("asset-life")) life->setText(qs(state_.life));
    if (!built.asset) {
        error_->setText(qs(*built.error));
        refresh();
        return;
    }
    // Set before refresh, which reads it to lock the controls and show the progress bar. It also
    // turns away a second call of save while this one runs.
    saving_ = true;
    error_->clear();
    refresh();
    // This path returns while the work may still be going on. finishSave or failSave ends it later
    // and clears saving_.
    if (inputs_.runner) {
        saveOnRunner(*built.asset, state_.recordPayment);
        return;
    }
    // onChanged and close_ may destroy the form, and self tells afterwards whether its members can
    // still be used.
    QPointer<AssetEditor> self(this);
    try {
        // A given onSave takes the place of the ledger, so the asset is stored by one of them and
        // not by both.
        if (inputs_.onSave) {
            inputs_.onSave(*built.asset, state_.recordPayment);
        } else if (inputs_.ledger) {
            inputs_.ledger->saveAsset(*built.asset, state_.recordPayment);
        }
        if (inputs_.onChanged) inputs_.onChanged();
        if (!self) return;
        saving_ = false;
        // No member is touched after close_, since the form may no longer exist.
        if (close_) close_();
        return;
    } catch (...) {
        const std::string shown = reportFailure("tolvek.assets", "saving an asset",
                                                t("Não foi possível salvar. Confira os dados e tente novamente. O "
                                                  "identificador deste cadastro será mantido ao tentar novamente.")
                                                    .toStdString());
        if (self) error_->setText(qs(shown));
    }
    if (!self) return;
    saving_ = false;
    refresh();
}

namespace {

QString genericSaveFailure() {
    return t("Não foi possível salvar. Confira os dados e tente novamente. O identificador deste cadastro será "
             "mantido ao tentar novamente.");
}

} // namespace

// Ends a save that did not work: the controls unlock and keep what was entered. Both values are
// set before refresh, which shows the error label when it holds text and enables the controls when
// saving_ is off.
void AssetEditor::failSave(const QString& message) {
    error_->setText(message);
    saving_ = false;
    refresh();
}

// Stores the asset through the runner. The job works on its own copies of the asset, the flag and
// the store function, as the form may be gone before it ends. It does not touch the form; the
// function it returns does, after testing self.
void AssetEditor::saveOnRunner(const FixedAsset& asset, bool recordPayment) {
    const QPointer<AssetEditor> self(this);
    const std::string failure = genericSaveFailure().toStdString();
    // finishSave takes a filled stored_ as the sign of success, so a result from an earlier save
    // must not linger.
    stored_.reset();
    const bool started = inputs_.runner->run(
        this,
        [self, asset, recordPayment, store = inputs_.storeOnWorker](Ledger& ledger) -> std::function<void()> {
            // A given storeOnWorker replaces the plain saveAsset, as onSave does on the direct
            // path.
            if (store) {
                store(ledger, asset, recordPayment);
            } else {
                ledger.saveAsset(asset, recordPayment);
            }
            // The store fills in the payment shares: callers keep the record
            // as written.
            FixedAsset written = asset;
            // The asset is already stored at this point, so an exception from reading it back must
            // not escape and make a finished save look like a failed job.
            try {
                for (const FixedAsset& stored : ledger.readAssets()) {
                    if (stored.id == asset.id) written = stored;
                }
            } catch (...) {
                // Another record that cannot be read leaves this one as built.
                reportFailure("tolvek.assets", "reading the saved asset back");
            }
            // This function hands the result to the form. Without it stored_ stays empty and
            // finishSave does not close anything.
            return [self, written] {
                if (self) self->stored_ = written;
            };
        },
        failure,
        [self, failure](const std::string& message) {
            if (!self) return;
            // A text equal to failure is the one handed to the runner, which is translated
            // already. Another message is translated here.
            self->failSave(message == failure ? qs(failure) : qs(app::tr(message)));
        });
    // When the job did not start, sayIfBusy may supply the reason. If it returns false, the
    // general failure text is shown, so that the form does not stay locked.
    if (!started && !inputs_.runner->sayIfBusy([self](const std::string& message) {
            if (self) self->failSave(qs(message));
        }))
        failSave(qs(failure));
}

// Closes once the books read again after the save are shown.
void AssetEditor::finishSave() {
    // The runner can also fall idle after other work or after a failed save. Both tests pass just
    // between a stored result and the end of this form's save.
    if (!saving_ || !stored_) return;
    // Copied out first, because onSaved may destroy the form and stored_ with it.
    const FixedAsset written = *stored_;
    const QPointer<AssetEditor> self(this);
    if (inputs_.onSaved) inputs_.onSaved(written);
    if (!self) return;
    saving_ = false;
    if (close_) close_();
}

// Rebuilds the list from state_.links: the button first, then a hint when there are no links, or
// one chip for each. The buttons take saving_ as they are made, which is why they are not in
// refresh's list of held controls.
void AssetEditor::showLinks() {
    QLayout* layout = links_->layout();
    // takeAt hands over the layout item, which is deleted here. Its widget is hidden at once but
    // deleted later, because this can run inside the click of a chip's own remove button, and that
    // button must outlive its signal.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    auto* link = new QPushButton(t("Vincular pagamentos já lançados"), links_);
    link->setObjectName("asset-link-payments");
    link->setEnabled(!saving_);
    connect(link, &QPushButton::clicked, this, [this] { linkPayments(); });
    layout->addWidget(link);
    if (state_.links.empty()) {
        auto* none = new WrappedText(t("Sem vínculo, confira se a compra já aparece nas despesas para evitar contar a "
                                  "aquisição e a depreciação juntas."),
                                links_);
        none->setWordWrap(true);
        layout->addWidget(none);
        return;
    }
    for (const std::string& id : state_.links) {
        // This text stays when no entry has the linked id. The link is still listed, so it can be
        // removed.
        QString label = t("Pagamento vinculado indisponível");
        for (const Entry& e : inputs_.entries) {
            if (e.id == id) {
                label = qs(e.description);
                break;
            }
        }
        auto* chip = new QWidget(links_);
        chip->setObjectName("asset-link-chip");
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(0, 0, 0, 0);
        auto* name = new WrappedText(chip);
        // Cut to 420 pixels with an ellipsis; the tooltip keeps the full description.
        name->setText(name->fontMetrics().elidedText(label, Qt::ElideRight, 420));
        name->setToolTip(label);
        row->addWidget(name);
        auto* remove = new QToolButton(chip);
        remove->setObjectName("asset-link-remove");
        remove->setText(QStringLiteral("✕"));
        remove->setEnabled(!saving_);
        // The id is captured by value, because erase removes the string it came from in
        // state_.links, and the refresh then builds new chips.
        connect(remove, &QToolButton::clicked, this, [this, id] {
            if (saving_) return;
            std::erase(state_.links, id);
            refresh();
        });
        row->addWidget(remove);
        row->addStretch(1);
        layout->addWidget(chip);
    }
}

// Edits the links in a dialog on a draft. The draft reaches state_ after a confirmed answer, so
// cancelling leaves the links as they were. The controls are read first, because the proposed
// shares depend on the cost as typed.
void AssetEditor::linkPayments() {
    if (saving_) return;
    readControls();
    // Shared ownership, because the handlers of the payment widgets hold the draft as well as this
    // function.
    auto draft = std::make_shared<PaymentLinkDraft>(openPaymentLinks(state_));
    const std::vector<const Entry*> offered = offeredPayments(inputs_.entries, inputs_.assets, state_.id);
    const QPointer<AssetEditor> self(this);
    const QVariant answer = showAppDialog(this, [&](QDialog& dialog) -> QWidget* {
        auto* body = new QWidget(&dialog);
        auto* column = new QVBoxLayout(body);
        auto* intro = new WrappedText(t("Selecione pagamentos já registrados e informe a parte atribuída a este bem. Um "
                                   "comprovante pode ser dividido entre bens diferentes. O restante conserva a "
                                   "classificação original no Histórico."),
                                 body);
        intro->setWordWrap(true);
        column->addWidget(intro);
        if (offered.empty()) column->addWidget(new WrappedText(t("Nenhum pagamento comercial disponível."), body));
        for (const Entry* entry : offered) {
            const std::int64_t available = paymentAvailable(*entry, inputs_.assets, state_.id);
            auto* tick = new QCheckBox(qs(entry->description), body);
            tick->setObjectName(qs("payment-link-" + entry->id));
            tick->setChecked(draft->isSelected(entry->id));
            column->addWidget(tick);
            auto* subtitle = new WrappedText(qs(app::tr("{0} · {1} · Disponível: {2}",
                                                   {reportDate(entry->date), yen(entry->amount), yen(available)})),
                                        body);
            subtitle->setContentsMargins(24, 0, 0, 0);
            column->addWidget(subtitle);
            auto* shareLabel = new WrappedText(t("Valor deste pagamento atribuído ao bem · ¥"), body);
            auto* share = new QLineEdit(body);
            share->setObjectName(qs("payment-share-" + entry->id));
            ImeLineEdit::attach(share, numberFormatters({std::make_shared<DigitsOnlyFormatter>(12)}));
            share->setInputMethodHints(Qt::ImhDigitsOnly);
            // Shows or hides the amount and writes the draft's share into it. The blocker keeps
            // that write from coming back through textChanged as if it had been typed. When the
            // draft has no share, the field keeps its text.
            const auto showShare = [draft, share, shareLabel, id = entry->id](bool on) {
                if (const std::int64_t* value = draft->shareOf(id)) {
                    const QSignalBlocker quiet(share);
                    share->setText(QString::number(*value));
                }
                share->setVisible(on);
                shareLabel->setVisible(on);
            };
            showShare(tick->isChecked());
            if (tick->isChecked() && !draft->shareOf(entry->id)) {
                share->setText(QString::number(defaultPaymentShare(state_.cost, available)));
            }
            connect(tick, &QCheckBox::toggled, body,
                    [this, draft, showShare, id = entry->id, available](bool on) {
                        // The draft changes before the field is shown, so the field displays the
                        // share that the draft holds after the tick.
                        tickPayment(*draft, id, on, defaultPaymentShare(state_.cost, available));
                        showShare(on);
                    });
            // Typing goes straight into the draft, so confirming does not have to read the fields
            // again.
            connect(share, &QLineEdit::textChanged, body, [draft, id = entry->id](const QString& text) {
                typePaymentShare(*draft, id, text.toStdString());
            });
            column->addWidget(shareLabel);
            column->addWidget(share);
        }
        auto* notice = new WrappedText(body);
        notice->setObjectName("payment-links-notice");
        notice->setStyleSheet("color:#9C2020;");
        notice->hide();
        column->addWidget(notice);
        column->addStretch(1);
        auto* cancel = new QPushButton(t("Cancelar"), &dialog);
        auto* confirm = new QPushButton(t("Vincular selecionados"), &dialog);
        confirm->setObjectName("payment-links-confirm");
        QDialog* target = &dialog;
        connect(cancel, &QPushButton::clicked, &dialog, [target] { closeDialog(*target, false); });
        connect(confirm, &QPushButton::clicked, &dialog, [this, target, draft, offered, notice] {
            // An invalid draft keeps the dialog open under the notice, with the entries still
            // there to be corrected. The answer true, which is tested after the dialog, is given
            // once this check passes.
            if (!paymentLinksValid(*draft, offered, inputs_.assets, state_)) {
                const QString text = t("Informe valores positivos dentro do saldo disponível de cada pagamento.");
                notice->setText(text);
                notice->show();
                postNotice(this, text);
                return;
            }
            closeDialog(*target, true);
        });
        auto* scroll = new QScrollArea(&dialog);
        scroll->setWidgetResizable(true);
        scroll->setWidget(body);
        scroll->setMinimumSize(dialogBodyWidth(this, 560), 360);
        return dialogContent(dialog, t("Vincular pagamentos da compra"), scroll, {cancel, confirm});
    });
    // Confirming gives true and cancelling false; an invalid answer is treated like cancelling.
    // self is tested first, since the members below must not be used once the form is gone.
    if (!self || !answer.isValid() || !answer.toBool()) return;
    confirmPaymentLinks(state_, *draft);
    // Brings the box in line with the flag after confirmPaymentLinks has worked on the state. If
    // this turns the box off, its handler leaves the links alone, as it clears them just when the
    // box is turned on.
    switches_.recordPayment->setChecked(state_.recordPayment);
    refresh();
}

// Shows the form in a full-window dialog and gives it a close function that closes this dialog.
// The inputs are moved into the form, so the builder can run just once.
void openAssetEditor(QWidget* parent, AssetEditorInputs inputs) {
    showFullWindowDialog(parent, [&](QDialog& dialog) -> QWidget* {
        // The close function lives longer than this builder call, so it holds a pointer to the
        // dialog rather than the builder's own reference parameter.
        QDialog* target = &dialog;
        return new AssetEditor(std::move(inputs), [target] { closeDialog(*target); }, &dialog);
    });
}

} // namespace app
