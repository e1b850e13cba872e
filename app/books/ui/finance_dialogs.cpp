/*
 * Fills the accounts screen's four forms and shows each through showFinanceDialog, which waits
 * until the form closes and answers whether it was saved. Typed text lives in the dialog's text
 * fields, while choices such as account, date or kind live in a shared heap value that the content
 * and save closures both hold. The choosers and date buttons change that value inside rebuild, so
 * the next content is built from it; the switches write to it directly.
 */
#include "app/books/ui/finance_dialogs.h"

#include <memory>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/books/finance_dialog_rules.h"
#include "app/books/ui/finance_dialog.h"
#include "app/books/ui/finance_fields.h"
#include "app/i18n/app_language.h"
#include "app/shell/ui/qt_text.h"
#include "app/store/ledger.h"
#include "core/errors.h"

namespace app {

namespace {

// Turns a null pointer into a StateError, so callers can use the reference without a check of
// their own. The ledger stays owned by others.
Ledger& storeOf(Ledger* ledger) {
    if (!ledger) throw core::StateError("finance dialog without a store");
    return *ledger;
}

// Without a book the forms work on an empty one that lives as long as the program, so the returned
// reference holds in both cases. Otherwise it refers to the caller's book, which is not copied.
const FinanceBook& bookOf(const FinanceContext& context) {
    static const FinanceBook empty;
    return context.book ? *context.book : empty;
}

// Returns the widget with its own type, so naming fits inside an addWidget call. The names do real
// work: after a rebuild FinanceDialog uses them to find the control that had the keyboard and the
// fields that had failed. Keep them unique within a form and the same from one rebuild to the
// next.
template <class T>
T* named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// Answers the content widget and hands its layout back through the reference. The widget has no
// parent yet; FinanceDialog adopts it when it adds the content to its own layout.
QWidget* column(QVBoxLayout*& layout) {
    auto* content = new QWidget;
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    return content;
}

// The kind of a new account: the four kinds in their order.
QWidget* kindChooser(AccountKind current, std::function<void(AccountKind)> chosen) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(qs(tr("Tipo"))));
    auto* combo = named(new QComboBox, "account-kind");
    // Sizes the box for about 12 characters instead of its longest entry, so a long translated
    // label cannot widen the dialog; the open list cuts such labels off at the right.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    combo->view()->setTextElideMode(Qt::ElideRight);
    for (AccountKind kind : {AccountKind::cash, AccountKind::bank, AccountKind::digital, AccountKind::credit}) {
        // The kind travels as item data, so the order of the list is independent of the numeric
        // values of the enum.
        combo->addItem(qs(tr(accountKindLabel(kind))), static_cast<int>(kind));
    }
    combo->setCurrentIndex(combo->findData(static_cast<int>(current)));
    // The activated signal comes from a user's choice and not from setCurrentIndex, so building
    // the box with the current kind does not set off another rebuild.
    QObject::connect(combo, &QComboBox::activated, holder, [combo, chosen = std::move(chosen)](int index) {
        if (index >= 0) chosen(static_cast<AccountKind>(combo->itemData(index).toInt()));
    });
    layout->addWidget(combo);
    return holder;
}

} // namespace

// Serves both registering and editing: without an account the draft is new and gets a fresh id and
// the present time, otherwise it is made from the stored account. draft->isNew then decides which
// controls the content offers.
bool editAccount(const FinanceContext& context, const std::optional<MoneyAccount>& account) {
    // One id per opening, so that a retried save writes the same record.
    auto draft = std::make_shared<AccountDraft>(
        account ? accountDraftOf(*account) : newAccountDraft(Ledger::newFinanceId("conta"), core::DateTime::nowLocal()));
    FinanceDialogParts parts;
    parts.title = account ? "Editar conta" : "Cadastrar conta";
    // The opening field is made for a stored account too, although the content then leaves it out.
    // It stays hidden in the dialog's store, and its initial text is what a read of kOpeningField
    // gives.
    parts.initialTexts = {{kNameField, initialAccountName(account)}, {kOpeningField, initialOpeningText(*draft)}};
    // Runs again on each rebuild, so it must take its values from the draft and not from the
    // account the form was opened with, or choices made since would be lost.
    parts.content = [draft](const FinanceTextFields& fields, const FinanceRebuild& rebuild) {
        QVBoxLayout* layout = nullptr;
        QWidget* content = column(layout);
        layout->addWidget(named(new TextFormField(fields.field(kNameField), tr("Nome da conta ou carteira"),
                                                  kAccountNameLength, accountNameProblem),
                                "account-name"));
        // Kind, opening balance and opening date can be set only while registering. For a stored
        // account a read-only summary takes their place.
        if (draft->isNew) {
            layout->addWidget(kindChooser(draft->kind, [draft, rebuild](AccountKind kind) {
                // The draft is changed first and the content built afterwards, so the new combo
                // box opens on the kind just chosen.
                rebuild([draft, kind] { draft->kind = kind; });
            }));
            layout->addWidget(named(new AmountField(fields.field(kOpeningField),
                                                    tr("Saldo inicial em ienes · dívida do cartão é negativa"), true),
                                    "account-opening"));
            layout->addWidget(named(new DateButton(tr("Data inicial"), draft->openingDate,
                                                   [draft, rebuild](const core::DateTime& date) {
                                                       rebuild([draft, date] { draft->openingDate = date; });
                                                   }),
                                    "account-opening-date"));
        } else {
            layout->addWidget(named(financeNote(accountOpeningSummary(*draft)), "account-opening-summary"));
        }
        layout->addWidget(financeNote(
            tr("Informe o saldo anterior aos lançamentos que vinculará, não uma receita. Débito usa o saldo do banco; "
               "crédito controla dívida. Vincule os pagamentos e recebimentos à conta utilizada. Os dados iniciais "
               "são preservados após salvar.")));
        QCheckBox* shared = nullptr;
        layout->addWidget(financeSwitch(
            tr("Usar esta conta no pessoal e no comercial"),
            tr("Mantém um único saldo para os dois usos. Ao ativar, os aparelhos vinculados compartilham dados dos "
               "dois modos para manter os saldos completos. Os relatórios fiscais continuam separados."),
            draft->shared, [draft](bool on) { draft->shared = on; }, &shared));
        named(shared, "account-shared");
        // Archiving is offered only for an account that is already stored.
        if (!draft->isNew) {
            QCheckBox* archived = nullptr;
            layout->addWidget(financeSwitch(tr("Arquivar conta"),
                                            tr("Preserva o histórico e impede novas operações nesta conta."),
                                            draft->archived, [draft](bool on) { draft->archived = on; }, &archived));
            named(archived, "account-archived");
        }
        return content;
    };
    parts.save = [draft, ledger = context.ledger](const FinanceTextFields& fields) {
        storeOf(ledger).saveAccount(accountToSave(*draft, fields.text(kNameField), fields.text(kOpeningField)));
    };
    return showFinanceDialog(context, std::move(parts));
}

// The draft gets its id once, when the form opens, so pressing save again after a failure still
// uses the same id. The date starts at the present moment and the account is left for the user to
// choose.
bool settleEntry(const FinanceContext& context, const Entry& entry) {
    auto draft = std::make_shared<MovementDraft>();
    draft->id = Ledger::newFinanceId("movimento");
    draft->date = core::DateTime::nowLocal();
    FinanceDialogParts parts;
    parts.title = settlementTitle(entry);
    // The amount is proposed once, from the book as it stands at opening. Initial texts are not
    // read again on a rebuild, so an amount the user has typed over the proposal survives choosing
    // an account or a date.
    parts.initialTexts = {{kAmountField, std::to_string(proposedSettlement(bookOf(context), entry))}, {kNoteField, ""}};
    // The entry is copied into the closure, but the copied context still points to the caller's
    // book, which must stay alive until the dialog closes.
    parts.content = [draft, context, entry](const FinanceTextFields& fields, const FinanceRebuild& rebuild) {
        QVBoxLayout* layout = nullptr;
        QWidget* content = column(layout);
        layout->addWidget(named(financeNote(settlementSummary(bookOf(context), entry)), "settle-summary"));
        layout->addWidget(
            financeNote(tr("Esta quitação atualiza o financeiro. Não registra outra receita ou despesa fiscal.")));
        layout->addWidget(named(new AccountChooser(
                                    context, tr(settlementAccountLabel(entry)), draft->accountId,
                                    [draft, rebuild](const std::string& id) {
                                        // Choosing an account stores its id in the draft and then
                                        // makes a new chooser, which finds that id among its items
                                        // and selects it. The amount and note fields are moved
                                        // across with their text.
                                        rebuild([draft, id] { draft->accountId = id; });
                                    },
                                    false),
                                "settle-account"));
        layout->addWidget(named(new AmountField(fields.field(kAmountField), tr("Valor efetivamente quitado em ienes")),
                                "settle-amount"));
        layout->addWidget(named(new DateButton(tr("Data da quitação"), draft->date,
                                               [draft, rebuild](const core::DateTime& date) {
                                                   rebuild([draft, date] { draft->date = date; });
                                               }),
                                "settle-date"));
        layout->addWidget(named(new TextFormField(fields.field(kNoteField), tr("Comprovante ou observação"),
                                                  kMovementNoteLength),
                                "settle-note"));
        return content;
    };
    parts.save = [draft, entry, ledger = context.ledger](const FinanceTextFields& fields) {
        storeOf(ledger).saveMovement(
            settlementMovement(*draft, entry, fields.text(kAmountField), fields.text(kNoteField)));
    };
    return showFinanceDialog(context, std::move(parts));
}

// Works like the settlement form, but with two account choices in one draft: accountId is the
// source and otherAccountId the destination. Swapping them would turn the transfer around.
bool transferBetweenAccounts(const FinanceContext& context) {
    auto draft = std::make_shared<MovementDraft>();
    draft->id = Ledger::newFinanceId("movimento");
    draft->date = core::DateTime::nowLocal();
    FinanceDialogParts parts;
    parts.title = "Transferir entre contas";
    // Both fields start blank. The amount is not checked until the first press of save, so the
    // form opens without an error message.
    parts.initialTexts = {{kAmountField, ""}, {kNoteField, ""}};
    parts.content = [draft, context](const FinanceTextFields& fields, const FinanceRebuild& rebuild) {
        QVBoxLayout* layout = nullptr;
        QWidget* content = column(layout);
        layout->addWidget(financeNote(tr("A transferência não é receita nem despesa. Para quitar compra a prazo ou "
                                         "parcela, use A pagar e receber.")));
        layout->addWidget(named(new AccountChooser(context, tr("Conta de origem"), draft->accountId,
                                                   [draft, rebuild](const std::string& id) {
                                                       rebuild([draft, id] { draft->accountId = id; });
                                                   }),
                                "transfer-source"));
        layout->addWidget(named(new AccountChooser(context, tr("Conta de destino"), draft->otherAccountId,
                                                   [draft, rebuild](const std::string& id) {
                                                       // Only the destination changes here; the source
                                                       // chooser is made anew as well and selects
                                                       // draft->accountId again.
                                                       rebuild([draft, id] { draft->otherAccountId = id; });
                                                   }),
                                "transfer-destination"));
        layout->addWidget(named(new AmountField(fields.field(kAmountField), tr("Valor em ienes")), "transfer-amount"));
        layout->addWidget(named(new DateButton(tr("Data da transferência"), draft->date,
                                               [draft, rebuild](const core::DateTime& date) {
                                                   rebuild([draft, date] { draft->date = date; });
                                               }),
                                "transfer-date"));
        layout->addWidget(named(new TextFormField(fields.field(kNoteField), tr("Observação"), kMovementNoteLength),
                                "transfer-note"));
        return content;
    };
    parts.save = [draft, usage = context.usage, ledger = context.ledger](const FinanceTextFields& fields) {
        storeOf(ledger).saveMovement(
            transferMovement(*draft, usage, fields.text(kAmountField), fields.text(kNoteField)));
    };
    return showFinanceDialog(context, std::move(parts));
}

bool assignEntryAccount(const FinanceContext& context, const Entry& entry) {
    // This form needs just one value, so a shared optional id stands in for a draft. It starts
    // with the entry's present account; with none, the chooser opens blank.
    auto chosen = std::make_shared<std::optional<std::string>>(entry.accountId);
    FinanceDialogParts parts;
    parts.title = "Vincular conta ao lançamento";
    // The form has no typed text: initialTexts stays empty and the fields argument goes unused.
    parts.content = [chosen, context, entry](const FinanceTextFields&, const FinanceRebuild& rebuild) {
        QVBoxLayout* layout = nullptr;
        QWidget* content = column(layout);
        layout->addWidget(named(financeNote(assignmentSummary(entry)), "assign-summary"));
        layout->addWidget(named(new AccountChooser(
                                    context, tr("Conta do pagamento ou recebimento"), *chosen,
                                    [chosen, rebuild](const std::string& id) {
                                        // The pointer is shared, so the assignment reaches both
                                        // the next content and the save closure.
                                        rebuild([chosen, id] { *chosen = id; });
                                    },
                                    false),
                                "assign-account"));
        layout->addWidget(financeNote(tr(
            "Isso organiza o lançamento existente. Não cria outro pagamento nem altera sua classificação fiscal.")));
        return content;
    };
    parts.save = [chosen, entryId = entry.id, ledger = context.ledger](const FinanceTextFields&) {
        storeOf(ledger).assignEntryAccount(entryId, *chosen);
    };
    return showFinanceDialog(context, std::move(parts));
}

} // namespace app
