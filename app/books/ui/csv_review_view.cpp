/*
 * Shows the current statement line of an import as two cards, what the file says and how it enters
 * the books, or a closing summary once no line is left. The widgets hold no state of their own:
 * build() throws the content away and draws it again from state_. A choice in a list runs through
 * choose(), which writes to state_, rebuilds and then emits edited(); typed text goes straight to
 * state_ without a rebuild. Confirming, pausing, creating an account and opening another file
 * leave as signals, so nothing is stored here.
 */
#include "app/books/ui/csv_review_view.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>

#include "app/books/classifications.h"
#include "app/books/csv_import_review.h"
#include "app/books/finance_dialog_rules.h"
#include "app/books/ui/import_card.h"
#include "app/i18n/formats.h"
#include "app/i18n/app_language.h"
#include "app/shell/date_input.h"
#include "app/shell/text_editing.h"
#include "app/shell/ui/date_picker.h"
#include "app/shell/ui/focus_keeper.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/program_icons.h"
#include "core/text.h"

namespace app {

namespace {

// Width of the view, in Qt's device-independent pixels, from which the two cards may stand side by
// side; arrangeCards() also looks at the text scale.
constexpr int kWideCards = 850;

// Keeps list entries to at most 60 UTF-16 units: a text of 60 passes unchanged, one of 61 becomes
// its first 59 units plus the ellipsis. Only the shown label is cut; callers put the full id or
// key in the item data.
QString elided(const std::string& text) {
    const QString value = qs(text);
    return value.size() > 60 ? value.left(59) + QChar(0x2026) : value;
}

// The text wraps and can be selected with the mouse, so a reader can copy an amount or identifier
// out of the card.
QLabel* textLabel(const QString& text, const char* name = nullptr) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (name) label->setObjectName(name);
    return label;
}

// Takes the Portuguese source text and translates it at once. The label keeps the resulting
// string, which is why a language change needs a full rebuild.
QLabel* caption(std::string_view portuguese) { return textLabel(t(portuguese)); }

// Takes the spare height of a card, so that the shorter of two cards side
// by side keeps its lines together at the top.
QWidget* filler() {
    auto* widget = new QWidget;
    widget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return widget;
}

// The object name is also the key by which build() and choose() find the control again to give the
// focus back, so it has to stay the same from one rebuild to the next. The width follows a minimum
// of 16 characters and not the longest entry, so a long account name can't push the card wider.
QComboBox* choice(const char* name) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(16);
    return box;
}

// No value gives index -1, an empty box that shows nothing was chosen yet. A value absent from the
// list ends the same way, because findData() answers -1 for it.
void selectData(QComboBox* box, const std::optional<std::string>& value) {
    box->setCurrentIndex(value ? box->findData(qs(*value)) : -1);
}

// A shared account fits both usages; any other must match the usage of the movement exactly.
bool serves(const MoneyAccount& account, Usage usage) { return account.shared || account.usage == usage; }

// Matches the file's type word for word. An unknown type is returned as the file wrote it, so a
// new kind of line still shows something readable.
std::string typeName(const std::string& type) {
    static const std::vector<std::pair<const char*, const char*>> names = {
        {"Payment", "Pagamento"},
        {"Top-Up", "Recarga"},
        {"Money Sent", "Dinheiro enviado"},
        {"Points, Balance Earned", "Pontos ou saldo recebidos"},
        {"Expired Time Limited Points", "Pontos expirados"},
    };
    for (const auto& [file, shown] : names) {
        if (type == file) return tr(shown);
    }
    return type;
}

// The longer name has to be replaced first. "PayPay Balance Card" contains "PayPay Balance", so
// the other order would translate its beginning and leave a stray "Card" behind. Replacing inside
// the text, instead of comparing all of it, also covers a method that names several sources.
std::string methodText(const std::string& method) {
    std::string text = core::replaceAll(method, "PayPay Balance Card", tr("Saldo PayPay (cartão)"));
    text = core::replaceAll(text, "PayPay Balance", tr("Saldo PayPay"));
    return core::replaceAll(text, "PayPay Point", tr("Pontos PayPay"));
}

// Decides whether the points fields are drawn. Since the answer depends on the chosen action, they
// come and go as the action changes, and walletPaid_ is set only while they are there.
bool pointsPurchase(const CsvImportState& state, const StatementRow& line) {
    return state.action == "new" && line.usesPoints() && !line.isIncome;
}

// The part-paid rule: a whole number from 0 to the line's amount.
bool validWalletPaid(const std::string& text, std::int64_t amount) {
    const YenReading paid = readWholeYen(text);
    return paid.ok() && paid.value >= 0 && paid.value <= amount;
}

} // namespace

CsvReviewView::CsvReviewView(CsvImportState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("csv-review");
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // The stretch goes in before the first build(). Content is then inserted at index 0, above it,
    // so it stays at the top of the view on every rebuild.
    layout_->addStretch(1);
    build();
    languageListener_ = AppLanguage::addListener([this] { retranslate(); });
}

// The listener captures this, so it must be gone before the view is, or a later language change
// would call into a destroyed object.
CsvReviewView::~CsvReviewView() { AppLanguage::removeListener(languageListener_); }

void CsvReviewView::refresh() { build(); }

void CsvReviewView::retranslate() { build(); }

// Repeating the current value does nothing, which spares a needless redraw. A real change
// rebuilds, because the enabled state of the controls is set while they are created.
void CsvReviewView::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    build();
}

void CsvReviewView::build() {
    // The keyboard stays on its control across the redraw: the one of the
    // same name on the new line takes it, once it is enabled again after a
    // busy time (a confirmed line is written meanwhile).
    QString keep = confirmedFrom_;
    // The name must be read before the old content is hidden, since hiding a focused control takes
    // the focus from it. A control focused now wins over the name remembered by requestConfirm().
    if (QWidget* focused = focusedControl(); focused && content_ && content_->isAncestorOf(focused))
        keep = focused->objectName();
    if (content_) {
        // The control that asked for the rebuild may still be running.
        layout_->removeWidget(content_);
        content_->hide();
        // Once detached, the old controls are no longer found by a name search that starts at this
        // view, although they live on until the event loop deletes them.
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    // These three point into the content just discarded. Only the builders that need them set them
    // again, so null tells arrangeCards() that there are no cards and requestConfirm() that there
    // is no amount to check.
    cards_ = nullptr;
    walletPaid_ = nullptr;
    walletError_ = nullptr;
    const StatementRow* line = state_.row();
    // row() giving null means no line is left to review, and the summary takes its place.
    content_ = line ? buildLine(*line) : buildSummary();
    layout_->insertWidget(0, content_);
    arrangeCards();
    // While busy the controls are disabled and can't take the focus, so the name waits here for
    // the next rebuild. For example, confirming from the description field stores its name, the
    // busy redraw carries it over, and the redraw after the save focuses the description of the
    // next line. A rebuild that isn't busy uses the name up.
    confirmedFrom_ = busy_ ? keep : QString();
    if (busy_ || keep.isEmpty() || !isVisible()) return;
    QWidget* again = content_->findChild<QWidget*>(keep);
    // The control may not exist on the new line, such as the card list after a purchase without
    // credit; the confirm button then stands in for it.
    if (!again || !again->isEnabled()) again = content_->findChild<QWidget*>("csv-review-confirm");
    // After the last line the summary's first control takes it.
    if (!again || !again->isEnabled()) {
        content_->show(); // a layout shows what it takes only on a later turn
        again = firstFocusableIn(content_);
    }
    if (again) giveFocus(again, Qt::OtherFocusReason);
}

// The one path for choices that alter which fields are shown. The change must come first because
// build() reads state_, and edited() comes last so that a listener finds both the state and the
// controls up to date. Callers capture the chosen value by copy, so the change doesn't depend on a
// control that is about to be replaced.
void CsvReviewView::choose(const std::function<void()>& change) {
    // Keyboard users keep their place: the control of the same name gets
    // the focus back once the line is rebuilt.
    const QWidget* focused = QApplication::focusWidget();
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
    change();
    build();
    if (!focusName.isEmpty()) {
        if (auto* again = content_->findChild<QWidget*>(focusName)) again->setFocus();
    }
    emit edited();
}

QWidget* CsvReviewView::buildLine(const StatementRow& line) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // The index counts from zero and the display from one: index 0 of 12 rows reads "Item 1 de
    // 12". Without rows the count is 0.
    const auto count = static_cast<std::int64_t>(state_.rows ? state_.rows->size() : 0);
    layout->addWidget(textLabel(t("Item {0} de {1}", {std::to_string(state_.index + 1), std::to_string(count)}),
                                "csv-review-item"));
    if (state_.notice) {
        auto* notice = textLabel(t("{0} Próximo item abaixo.", {*state_.notice}), "csv-review-notice");
        notice->setStyleSheet("color: #1B5E20; font-weight: bold;");
        notice->setAccessibleName(notice->text());
        layout->addWidget(notice);
        // Announced once per result, not on every redraw of the same line.
        if (notice->text() != announcedNotice_) {
            announcedNotice_ = notice->text();
            QAccessibleEvent announce(notice, QAccessible::Alert);
            QAccessible::updateAccessibility(&announce);
        }
    }
    if (!line.transactionId.empty()) {
        layout->addWidget(textLabel(t("Identificador: {0}", {line.transactionId}), "csv-review-transaction"));
    }

    // Starts stacked; build() calls arrangeCards() after inserting the content to set the
    // direction that fits. The equal stretch of 1 gives the two cards the same share of spare
    // room.
    cards_ = new QBoxLayout(QBoxLayout::TopToBottom);
    cards_->setSpacing(16);
    cards_->addWidget(fileCard(line), 1);
    cards_->addWidget(booksCard(line), 1);
    layout->addLayout(cards_);

    auto* buttons = new QHBoxLayout;
    auto* confirm = new QPushButton(t(state_.action == "ignore" ? "Concluir item e avançar" : "Salvar e ir ao próximo"));
    confirm->setObjectName("csv-review-confirm");
    auto* pause = new QPushButton(programIcon(ProgramIcon::pause), t("Continuar mais tarde"));
    pause->setObjectName("csv-review-pause");
    for (QPushButton* button : {confirm, pause}) {
        button->setMinimumSize(160, 52);
        button->setEnabled(!busy_);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    // Confirming passes through the checks of requestConfirm(), while pausing emits straight away,
    // so a line can be left with fields still empty or invalid.
    connect(confirm, &QPushButton::clicked, this, [this] { requestConfirm(); });
    connect(pause, &QPushButton::clicked, this, [this] { emit pauseRequested(); });
    layout->addLayout(buttons);
    layout->addWidget(caption("Ao salvar, o próximo item aparece automaticamente. Continuar mais tarde guarda o "
                              "arquivo e os campos atuais neste aparelho, sem contabilizar o item incompleto."));
    return widget;
}

// Everything here is read from the line except the description, the one field the user may change,
// which comes from state_. The hints for top-ups and points explain why such a line may not count
// as income or reduce the balance by its full amount.
QWidget* CsvReviewView::fileCard(const StatementRow& line) {
    QList<QWidget*> items;
    auto* amount = textLabel(t(line.isIncome ? "Entrada" : "Saída") + " · " + qs(yen(line.amount)), "csv-review-amount");
    QFont large = font();
    // Scaled from the view's own font and not from a fixed size, so the amount grows with enlarged
    // text: 10 points give 16, 15 points give 24.
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    amount->setFont(large);
    items << amount << textLabel(qs(reportDate(line.date))) << textLabel(qs(line.description));
    if (!line.type.empty()) items << textLabel(t("Tipo: {0}", {typeName(line.type)}));
    if (!line.method.empty()) items << textLabel(t("Pagamento: {0}", {methodText(line.method)}));
    if (line.topUp()) {
        items << caption("Recarga não é receita. Escolha a conta de onde saiu o dinheiro, como Dinheiro ou Banco, "
                         "para registrar uma transferência.");
    }
    if (line.separatePayment()) {
        items << caption(line.isIncome ? "Pontos recebidos não são entrada de dinheiro na carteira. Conclua este item "
                                         "sem movimentar o saldo."
                                       : "Confira abaixo a parte paga com saldo e como os pontos aparecem no "
                                         "comprovante. O saldo da carteira só será reduzido pela parte efetivamente "
                                         "paga.");
    }
    if (line.notice) {
        auto* warning = textLabel(t(*line.notice), "csv-review-warning");
        warning->setStyleSheet("color: #8B0000;");
        items << warning;
    }

    items << caption("Descrição para identificar a operação");
    auto* description = new QLineEdit(qs(state_.description));
    description->setObjectName("csv-review-description");
    description->setMaxLength(160);
    // Connected after the field has its text and length limit, so filling it doesn't count as an
    // edit. Typing doesn't rebuild either, as that would replace the field under the cursor at
    // every key.
    connect(description, &QLineEdit::textChanged, this, [this](const QString& text) {
        state_.description = text.toStdString();
        emit edited();
    });
    items << description << filler();
    return importCard(t("No arquivo"), items);
}

// The chosen action decides which groups follow: records to link for "match", movement fields for
// "new" and "transfer", a plain explanation for "ignore". With no action chosen, only the action
// list appears. The helpers append to items in display order.
QWidget* CsvReviewView::booksCard(const StatementRow& line) {
    QList<QWidget*> items;
    const std::vector<CsvImportState::Candidate> candidates = state_.candidates(line);
    const MoneyAccount* statementAccount = state_.account();
    // Until a purpose is chosen, the usage of the import decides which accounts are offered below.
    const Usage usage = state_.purpose.value_or(state_.usage);

    items.append(caption(candidates.empty()
                                  ? "Preencha os dados abaixo e salve para avançar ao próximo item."
                                  : "Possível correspondência: confira o que representa a mesma operação. Data e "
                                    "valor iguais não provam duplicidade."));

    items.append(caption("Como tratar este item?"));
    QComboBox* action = choice("csv-review-action");
    for (const auto& [value, label] : std::vector<std::pair<const char*, const char*>>{
             {"new", "Registrar operação nova"},
             {"match", "Vincular a um registro existente"},
             {"transfer", "Transferência entre minhas contas"},
             {"ignore", "Concluir sem criar lançamento"}}) {
        action->addItem(t(label), QString(value));
    }
    selectData(action, state_.action);
    // activated is sent only when the user picks an entry, not when code sets the index. Filling
    // and preselecting the box during build() therefore can't call choose() and start another
    // rebuild; the other lists rely on the same signal.
    connect(action, &QComboBox::activated, this, [this, action](int index) {
        const std::string value = action->itemData(index).toString().toStdString();
        choose([this, value] { state_.action = value; });
    });
    items.append(action);

    if (state_.action == "match") addMatchItems(items, candidates);

    if (state_.action == "new" || state_.action == "transfer") {
        addMovementItems(items, line, usage, statementAccount);
        if (pointsPurchase(state_, line)) addPointsItems(items, line);
        addBooksChoices(items, line, usage);
    }

    if (state_.action == "ignore") {
        items.append(caption("Concluir sem lançamento não movimenta as contas. Use esta opção para pontos "
                                  "recebidos, pontos expirados ou itens que não representam uma operação financeira."));
    }
    items << filler();
    QFrame* frame = importCard(t("No Tolvek"), items);
    if (busy_) {
        // Runs after the card has been put together, so one sweep reaches the lists and buttons
        // added by any of the helpers, including ones added to them later.
        for (QWidget* control : frame->findChildren<QWidget*>()) {
            if (qobject_cast<QComboBox*>(control) || qobject_cast<QPushButton*>(control) ||
                qobject_cast<QRadioButton*>(control)) {
                control->setEnabled(false);
            }
        }
    }
    return frame;
}

// The records a line may be linked to.
void CsvReviewView::addMatchItems(QList<QWidget*>& items, const std::vector<CsvImportState::Candidate>& candidates) {
    if (candidates.empty()) {
        items.append(caption("Nenhuma correspondência direta. Use o Histórico para conferir antes de "
                                  "registrar uma operação nova."));
    }
    for (const CsvImportState::Candidate& candidate : candidates) {
        auto* entry = new QRadioButton(qs(candidate.label));
        entry->setObjectName("csv-review-candidate");
        entry->setProperty("candidateId", qs(candidate.id));
        // The selection lives in matchId, not in the buttons. If no candidate carries that id,
        // none is marked.
        entry->setChecked(state_.matchId == candidate.id);
        entry->setAutoExclusive(true);
        // Copied because the candidates belong to a local vector of booksCard(), which is gone by
        // the time the button is clicked.
        const std::string id = candidate.id;
        connect(entry, &QRadioButton::clicked, this, [this, id] { choose([this, id] { state_.matchId = id; }); });
        items.append(entry);
    }
}

// How a new operation or transfer is used, and the card a purchase on credit went on.
void CsvReviewView::addMovementItems(QList<QWidget*>& items, const StatementRow& line, Usage usage,
                                     const MoneyAccount* statementAccount) {
    items.append(caption("Uso da movimentação"));
    QComboBox* purpose = choice("csv-review-purpose");
    // The usages offered follow the statement's account: a personal one offers only "Pessoal", a
    // commercial one only "Comercial", and a shared or missing account offers both.
    if (statementAccount == nullptr || statementAccount->shared || statementAccount->usage == Usage::personal) {
        purpose->addItem(t("Pessoal"), QString(usageName(Usage::personal)));
    }
    if (statementAccount == nullptr || statementAccount->shared || statementAccount->usage == Usage::commercial) {
        purpose->addItem(t("Comercial"), QString(usageName(Usage::commercial)));
    }
    selectData(purpose, state_.purpose ? std::optional<std::string>(usageName(*state_.purpose)) : std::nullopt);
    connect(purpose, &QComboBox::activated, this, [this, purpose](int index) {
        // The data was written by usageName(), so this word has to stay equal to its name for
        // personal use; any other value is taken as commercial.
        const Usage chosen =
            purpose->itemData(index).toString() == "personal" ? Usage::personal : Usage::commercial;
        choose([this, chosen] { state_.purpose = chosen; });
    });
    items.append(purpose);

    // A transfer has no card or due date, even when the line mentions credit. The list leaves out
    // archived cards and those that don't serve the current usage, so it can change when the
    // purpose does.
    if (state_.action == "new" && line.usesCredit()) {
        items.append(caption("Cartão de crédito usado"));
        QComboBox* cardChoice = choice("csv-review-card");
        for (const MoneyAccount& account : state_.finance.accounts()) {
            if (account.kind == AccountKind::credit && !account.archived && serves(account, usage)) {
                cardChoice->addItem(elided(account.name), qs(account.id));
            }
        }
        selectData(cardChoice, state_.paymentAccountId);
        connect(cardChoice, &QComboBox::activated, this, [this, cardChoice](int index) {
            const std::string id = cardChoice->itemData(index).toString().toStdString();
            choose([this, id] { state_.paymentAccountId = id; });
        });
        items.append(cardChoice);
        auto* due = new QPushButton(state_.paymentDueDate
                                        ? t("Vencimento: {0}", {reportDate(*state_.paymentDueDate)})
                                        : t("Selecionar vencimento da compra no cartão"));
        due->setObjectName("csv-review-due");
        // The line is captured by value, so a later click doesn't depend on the reference passed
        // to this method.
        connect(due, &QPushButton::clicked, this, [this, line] { pickDueDate(line); });
        items.append(due);
    }
}

// A purchase paid partly with points: the part paid in money and how the points count.
void CsvReviewView::addPointsItems(QList<QWidget*>& items, const StatementRow& line) {
    items.append(caption(line.usesCredit() ? "Parte cobrada no cartão (ienes)"
                                                : "Parte paga com saldo PayPay (ienes)"));
    // Kept in members, unlike the other fields, because requestConfirm() checks the amount and
    // shows the error beside it without a rebuild.
    walletPaid_ = new QLineEdit(qs(state_.walletPaid));
    walletPaid_->setObjectName("csv-review-wallet-paid");
    walletPaid_->setInputMethodHints(Qt::ImhDigitsOnly);
    ImeLineEdit::attach(walletPaid_, numberFormatters({std::make_shared<AmountInputFormatter>(
                                         kAmountFieldLength, false, AmountOverflow::cut)}));
    connect(walletPaid_, &QLineEdit::textChanged, this, [this](const QString& text) {
        state_.walletPaid = text.toStdString();
        emit edited();
    });
    items.append(walletPaid_);
    walletError_ = textLabel(t("Informe entre 0 e o total da compra."), "csv-review-wallet-error");
    walletError_->setStyleSheet("color: #C62828;");
    // Starts hidden on each rebuild, so the message appears only after a refused confirmation and
    // not while the user is still filling in the field.
    walletError_->hide();
    items.append(walletError_);

    items.append(caption("Como os pontos constam no comprovante?"));
    QComboBox* points = choice("csv-review-points");
    // The data holds fixed keys, independent of the language shown. By the labels, a purchase of
    // 1000 with 700 paid in money would be entered as 700 under "discount" and as 1000 under
    // "payment"; here only the key is stored.
    points->addItem(t("Desconto: registrar somente o valor após o abatimento"), QString("discount"));
    points->addItem(t("Meio de pagamento: registrar o total da compra"), QString("payment"));
    selectData(points, state_.pointsTreatment);
    connect(points, &QComboBox::activated, this, [this, points](int index) {
        const std::string value = points->itemData(index).toString().toStdString();
        choose([this, value] { state_.pointsTreatment = value; });
    });
    items.append(points);
}

// A new account, the tax category of a commercial operation and the other account of a transfer.
void CsvReviewView::addBooksChoices(QList<QWidget*>& items, const StatementRow& line, Usage usage) {
    // Offered where the line may need an account that isn't registered yet: the other side of a
    // transfer or the card of a credit purchase.
    if (state_.action == "transfer" || line.usesCredit()) {
        auto* create = new QPushButton(t("Cadastrar conta ou cartão"));
        create->setObjectName("csv-review-create-account");
        connect(create, &QPushButton::clicked, this, [this] { emit createAccountRequested(); });
        items.append(create);
    }

    // Asks for the purpose itself and not the usage passed in, which may be a fallback. The
    // category therefore appears only after the operation was marked commercial.
    if (state_.action == "new" && state_.purpose == Usage::commercial) {
        items.append(caption("Classificação fiscal · Confira a sugestão"));
        QComboBox* category = choice("csv-review-category");
        for (const auto& [key, description] : categoriesFor(line.isIncome)) {
            category->addItem(elided(categoryLabel(line.isIncome, key)), qs(key));
        }
        // A key kept from an earlier version of the list stays visible.
        if (state_.category && category->findData(qs(*state_.category)) < 0) {
            category->insertItem(0, elided(categoryLabel(line.isIncome, *state_.category)), qs(*state_.category));
        }
        selectData(category, state_.category);
        connect(category, &QComboBox::activated, this, [this, category](int index) {
            const std::string key = category->itemData(index).toString().toStdString();
            choose([this, key] { state_.category = key; });
        });
        items.append(category);
    }

    if (state_.action == "transfer") {
        items.append(caption("Outra conta da transferência"));
        QComboBox* other = choice("csv-review-other-account");
        for (const MoneyAccount& account : state_.finance.accounts()) {
            // The statement's own account can't be the other side of its transfer. Archived
            // accounts and those not serving the usage are left out as well.
            if (account.id == state_.accountId || account.archived || !serves(account, usage)) continue;
            other->addItem(elided(account.name), qs(account.id));
        }
        selectData(other, state_.otherAccount);
        connect(other, &QComboBox::activated, this, [this, other](int index) {
            const std::string id = other->itemData(index).toString().toStdString();
            choose([this, id] { state_.otherAccount = id; });
        });
        items.append(other);
    }
}

QWidget* CsvReviewView::buildSummary() {
    auto* counters = textLabel(t("{0} registros salvos · {1} vínculos com registros existentes · {2} itens sem "
                                 "lançamento · {3} itens já processados, sem repetição.",
                                 {std::to_string(state_.confirmed), std::to_string(state_.linked),
                                  std::to_string(state_.withoutEntry), std::to_string(state_.already)}),
                               "csv-review-counters");
    auto* another = new QPushButton(t("Abrir outro arquivo"));
    another->setObjectName("csv-review-open-another");
    connect(another, &QPushButton::clicked, this, [this] {
        // Works on state_ before the signal goes out, so whoever handles the request already sees
        // the result.
        openAnotherFile(state_);
        emit openAnotherFileRequested();
    });
    return importCard(t("Importação concluída"),
                      {counters, caption("Tudo foi salvo. Não é necessário confirmar novamente em outra página."),
                       another});
}

// The last check before the line is handed over for saving. A refused amount returns early with
// its error visible, the focus where it was and no signal sent. Lines without the points fields
// have no walletPaid_ and skip the check.
void CsvReviewView::requestConfirm() {
    if (busy_) return;
    const StatementRow* line = state_.row();
    if (line == nullptr) return;
    if (walletPaid_ != nullptr) {
        const bool valid = validWalletPaid(state_.walletPaid, line->amount);
        walletError_->setVisible(!valid);
        if (!valid) return;
    }
    if (QWidget* focused = focusedControl(); focused && isAncestorOf(focused)) {
        // The name is noted before clearFocus(), after which the control could no longer be found
        // as the focused one. A control without a name is replaced by the confirm button, since an
        // empty name would tell build() to leave the focus alone.
        confirmedFrom_ = focused->objectName();
        if (confirmedFrom_.isEmpty()) confirmedFrom_ = QStringLiteral("csv-review-confirm");
        focused->clearFocus();
    }
    emit confirmRequested();
}

// The due date can't lie before the purchase: the calendar runs from the line's own day to the end
// of 2100. It opens on the date chosen earlier, or on the purchase day if there is none.
void CsvReviewView::pickDueDate(const StatementRow& line) {
    const QDate earliest = localDay(line.date);
    const QDate initial = state_.paymentDueDate ? localDay(*state_.paymentDueDate) : earliest;
    const QPointer<CsvReviewView> alive(this);
    const std::optional<QDate> picked =
        pickCalendarDate(this, earliest, QDate(2100, 12, 31), initial, t("Selecionar"));
    // The view may have been destroyed while the calendar was open, so the pointer is tested
    // before any member is touched. No picked date means the choice was cancelled, and the earlier
    // due date stays.
    if (!alive || !picked) return;
    const core::DateTime due = startOfLocalDay(*picked);
    choose([this, due] { state_.paymentDueDate = due; });
}

void CsvReviewView::arrangeCards() {
    if (cards_ == nullptr) return;
    // Side by side only when both fit and the text is not enlarged past the
    // point where the columns would get too narrow to read.
    const bool wide = width() >= kWideCards && 16.0 * state_.textScale < 24.0;
    cards_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Only the direction of the existing layout is switched, without a rebuild, so resizing the window
// keeps the focus and the text being typed.
void CsvReviewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeCards();
}

void CsvReviewView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The page enlarges its text by changing the font.
    if (event->type() == QEvent::FontChange) arrangeCards();
}

} // namespace app
