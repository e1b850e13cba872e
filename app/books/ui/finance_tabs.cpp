/*
 * Builds the operations tab and the statement tab, each with a model, a delegate and a painted
 * list. Data comes in through show(), and the busy flag through setBusy(). Clicks and keys lead to
 * the same callbacks in FinanceRowActions, which are called only if no action was running when the
 * tab checked. Filter picks and opened cards are written to the FinancePageState, so a later
 * show() brings them back. Rows and cards are replaced by each show(), which is why the handlers
 * copy what they need before calling out.
 */
#include "app/books/ui/finance_tabs.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

#include "app/books/ui/finance_operations_model.h"
#include "app/books/ui/finance_statement_model.h"
#include "app/i18n/formats.h"
#include "app/shell/ui/balance_style.h"
#include "app/shell/ui/fitted_list.h"
#include "app/shell/ui/labelled_field.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/row_keys.h"
#include "app/shell/ui/wrapping_row.h"

namespace app {
namespace {

QLabel* wrappedLabel(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// A list as tall as its rows, painted by its delegate, read rather than
// selected.
QListView* paintedList(const char* name, QAbstractItemModel* model, QAbstractItemDelegate* delegate) {
    // Created without a parent; the layout it is added to gives it one. A view does not own its
    // model or delegate, so the callers make those children of the tab.
    auto* list = new QListView;
    list->setObjectName(name);
    list->setModel(model);
    list->setItemDelegate(delegate);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows differ in height, with or without a button, open or closed. Uniform sizes would let the
    // view apply one row's height to all of them.
    list->setUniformItemSizes(false);
    // Lays out 200 rows at a time and lets events through in between, so a long list does not hold
    // up the window: 450 rows take three rounds.
    list->setLayoutMode(QListView::Batched);
    list->setBatchSize(200);
    return list;
}

} // namespace

FinanceOperationsTab::FinanceOperationsTab(FinancePageState& state, FinanceRowActions actions, QWidget* parent)
    : QWidget(parent), state_(state), actions_(std::move(actions)) {
    setObjectName("finance-operations");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    hint_ = wrappedLabel("finance-operations-hint");
    empty_ = wrappedLabel("finance-operations-empty");
    column->addWidget(hint_);
    column->addWidget(empty_);
    model_ = new FinanceOperationsModel(this);
    delegate_ = new FinanceOperationsDelegate(this);
    list_ = paintedList("finance-operations-list", model_, delegate_);
    list_->setFrameShape(QFrame::NoFrame);
    // Opening a card runs no action, so it happens at once and also while busy.
    connect(delegate_, &FinanceOperationsDelegate::headerClicked, this, [this](int row) { toggle(row); });
    // The buttons open a modal dialog and the refresh resets the model: both
    // wait until the view has finished handling the click, with what the
    // card showed when it was clicked.
    connect(delegate_, &FinanceOperationsDelegate::settleClicked, this, [this](int row) {
        const FinanceOperationsModel::Card* card = model_->cardAt(row);
        if (actions_.busy() || !card) return;
        // The entry is copied into the call because the card pointer may be gone when it runs.
        // With the tab as context, Qt drops the call if the tab is deleted first.
        QMetaObject::invokeMethod(this, [this, entry = card->entry] { actions_.settle(entry); }, Qt::QueuedConnection);
    });
    connect(delegate_, &FinanceOperationsDelegate::reverseClicked, this, [this](int row, int settlement) {
        const FinanceOperationsModel::Card* card = model_->cardAt(row);
        // The sign is tested before the cast, which would turn -1 into a huge number. With three
        // settlements, 0 to 2 pass.
        if (actions_.busy() || !card || settlement < 0 || settlement >= static_cast<int>(card->settlements.size()))
            return;
        QMetaObject::invokeMethod(
            this, [this, movement = card->settlements[static_cast<std::size_t>(settlement)]] { actions_.reverse(movement); },
            Qt::QueuedConnection);
    });
    // By keyboard: the current card's header, settle and reverse buttons.
    RowKeys::attach(
        list_,
        [this](const QModelIndex& index) {
            const FinanceOperationsModel::Card* card = model_->cardAt(index.row());
            // A row that no longer exists offers no buttons to the keyboard.
            return card ? FinanceOperationsDelegate::buttons(*card) : std::vector<int>{};
        },
        [this](const QModelIndex& index, int button) {
            const FinanceOperationsModel::Card* card = model_->cardAt(index.row());
            if (!card) return;
            // Reverse buttons are numbered from kReverseButton upward, so kReverseButton + 2 means
            // the third settlement. An unknown number below kReverseButton wraps to a huge index
            // and fails the size check.
            if (button == kHeaderButton) {
                toggle(index.row());
            } else if (button == kSettleButton) {
                // Copies: the dialog's refresh replaces the cards.
                const Entry entry = card->entry;
                if (!actions_.busy()) actions_.settle(entry);
            } else if (const auto settlement = static_cast<std::size_t>(button - kReverseButton);
                       !actions_.busy() && settlement < card->settlements.size()) {
                const MoneyMovement movement = card->settlements[settlement];
                actions_.reverse(movement);
            }
        });
    fitListToRows(list_);
    column->addWidget(list_);
    // The stretch takes the spare height, so the list stays at the top of a tall page.
    column->addStretch(1);
}

// Sets only the fixed hint; the line for an empty list gets its text in show().
void FinanceOperationsTab::showTexts() {
    hint_->setText(t("Cadastre a compra ou venda uma vez no Painel, marcando A prazo / parcelado. Registre "
                     "aqui cada pagamento ou recebimento real. Juros e tarifas são lançamentos separados; "
                     "não se deduz o principal de um empréstimo como nova despesa."));
}

void FinanceOperationsTab::show(const std::shared_ptr<const FinanceBook>& book,
                                std::vector<FinanceOperationLine> operations) {
    empty_->setText(t("Nenhuma operação a prazo registrada."));
    // Emptiness is read before the lines are moved into the model; afterwards the vector could no
    // longer be relied on.
    empty_->setVisible(operations.empty());
    list_->setVisible(!operations.empty());
    // The open cards come from the state, so a refresh does not close what the user had opened.
    model_->show(book, std::move(operations), state_.openOperations());
}

void FinanceOperationsTab::setBusy(bool busy) {
    delegate_->setBusy(busy);
    // The view cannot notice a changed flag in the delegate, so the repaint is asked for here. It
    // goes to the viewport because that is where the rows are drawn.
    list_->viewport()->update();
}

void FinanceOperationsTab::toggle(int row) {
    const FinanceOperationsModel::Card* card = model_->cardAt(row);
    if (!card) return;
    // Taken before the model changes, because the state and the model must both get the same new
    // value.
    const bool open = !card->open;
    // Remembered by the entry's id rather than by row, since a refresh may put the operation on
    // another row.
    state_.setOperationOpen(card->entry.id, open);
    model_->setOpen(row, open);
    // An open card has another height than a closed one, and the view has to be told before it
    // lays the row out anew.
    delegate_->resized(model_->index(row));
}

// The rect is in the coordinates of the list's viewport. A row outside the model yields an invalid
// index and so an empty rect.
QRect FinanceOperationsTab::headerRect(int row) const {
    const QModelIndex index = model_->index(row);
    if (!index.isValid()) return {};
    return delegate_->headerRect(list_->visualRect(index), list_->font());
}

QRect FinanceOperationsTab::settleRect(int row) const {
    const QModelIndex index = model_->index(row);
    if (!index.isValid()) return {};
    return delegate_->settleRect(list_->visualRect(index), index, list_->font());
}

QRect FinanceOperationsTab::reverseRect(int row, int settlement) const {
    const QModelIndex index = model_->index(row);
    if (!index.isValid()) return {};
    return delegate_->reverseRect(list_->visualRect(index), index, settlement, list_->font());
}

FinanceStatementTab::FinanceStatementTab(FinancePageState& state, FinanceRowActions actions,
                                         std::function<void()> picked, QWidget* parent)
    : QWidget(parent), state_(state), actions_(std::move(actions)), picked_(std::move(picked)) {
    setObjectName("finance-statement");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Takes the members by reference and fills them while building the field, so each box exists
    // before the connections below use it.
    const auto field = [&](QLabel*& label, QComboBox*& box, const char* name) {
        label = new QLabel;
        box = new QComboBox;
        box->setObjectName(name);
        return new LabelledField(label, box);
    };
    // "Ano" and "Mês" side by side, one under the other on a narrow page.
    auto* filters = new WrappingRow;
    filters->addWidget(field(yearLabel_, year_, "finance-year"));
    filters->addWidget(field(monthLabel_, month_, "finance-month"));
    column->addLayout(filters);
    column->addWidget(field(accountLabel_, account_, "finance-account"));
    // The activated signal comes from the user's choice, not from setCurrentIndex(), so showing
    // the stored filter does not count as a pick. The state is written before picked_() runs, so
    // the callback finds the new filter.
    connect(year_, &QComboBox::activated, this, [this](int index) {
        if (filling_ || index < 0) return;
        state_.pickYear(year_->itemData(index).toInt());
        picked_();
    });
    connect(month_, &QComboBox::activated, this, [this](int index) {
        if (filling_ || index < 0) return;
        state_.pickMonth(month_->itemData(index).toInt());
        picked_();
    });
    connect(account_, &QComboBox::activated, this, [this](int index) {
        if (filling_ || index < 0) return;
        // Accounts are told apart by a text id, years and months by a number; each has to be read
        // back in the type fillFilters() stored.
        state_.pickAccount(account_->itemData(index).toString().toStdString());
        picked_();
    });
    hint_ = wrappedLabel("finance-statement-hint");
    balance_ = wrappedLabel("finance-period-balance");
    empty_ = wrappedLabel("finance-statement-empty");
    column->addWidget(hint_);
    column->addWidget(balance_);
    column->addWidget(empty_);
    model_ = new FinanceStatementModel(this);
    delegate_ = new FinanceStatementDelegate(this);
    list_ = paintedList("finance-statement-list", model_, delegate_);
    // The button opens a modal dialog and the refresh resets the model: both
    // wait until the view has finished handling the click.
    connect(delegate_, &FinanceStatementDelegate::actionClicked, this, [this](int row) { act(row); },
            Qt::QueuedConnection);
    // By keyboard: Return or Space presses the current row's button.
    RowKeys::attach(
        list_,
        [this](const QModelIndex& index) {
            // A row has at most one button, numbered 0, so the press handler can ignore the number
            // it is given.
            return model_->actionAt(index.row()) == StatementAction::none ? std::vector<int>{} : std::vector<int>{0};
        },
        [this](const QModelIndex& index, int) { act(index.row()); });
    fitListToRows(list_);
    column->addWidget(list_);
    column->addStretch(1);
}

// The filter labels, the balance and the line for an empty list are written by show(), so they
// take new texts only with the next view.
void FinanceStatementTab::showTexts() {
    hint_->setText(t("Os lançamentos salvos já estão concluídos. Esta lista serve para consultar as "
                     "movimentações; comparar com o banco é opcional. O app não acessa sua conta bancária "
                     "diretamente."));
}

void FinanceStatementTab::fillFilters(const std::vector<int>& years) {
    // While the boxes are cleared and refilled, their handlers must not take a passing index for a
    // choice and overwrite the filter.
    filling_ = true;
    const StatementFilterChoices choices =
        statementFilterChoices(years, state_.book(), state_.usage(), state_.filter());
    yearLabel_->setText(t("Ano"));
    year_->clear();
    // The label is what the user reads; the number beside it is the item data that the handler
    // passes to the state.
    for (const FilterChoice& choice : choices.years.items) year_->addItem(qs(choice.label), choice.number);
    // Set after filling, because the first item added to an empty box becomes current by itself
    // and would hide the stored choice.
    year_->setCurrentIndex(choices.years.current);
    monthLabel_->setText(t("Mês"));
    month_->clear();
    for (const FilterChoice& choice : choices.months.items) month_->addItem(qs(choice.label), choice.number);
    month_->setCurrentIndex(choices.months.current);
    accountLabel_->setText(t("Conta"));
    account_->clear();
    for (const FilterChoice& choice : choices.accounts.items) account_->addItem(qs(choice.label), qs(choice.id));
    account_->setCurrentIndex(choices.accounts.current);
    filling_ = false;
}

void FinanceStatementTab::show(FinanceStatementView view) {
    // The choices are rebuilt with every view, since the years come with it and the accounts can
    // change with the book.
    fillFilters(view.years);
    const std::optional<PeriodBalance>& balance = view.balance;
    // Without a balance the label is hidden and keeps its old text, which the next balance
    // overwrites.
    balance_->setVisible(balance.has_value());
    if (balance) {
        balance_->setText(t("Saldo até o fim do período: {0}", {yen(balance->amount)}));
        showBalanceStyle(balance_, ScreenTextStyle{.weight = QFont::Bold, .pixelSize = 15}, balance->negative);
    }
    empty_->setText(t("Nenhuma movimentação no filtro."));
    // Has to come before the move below, which takes the rows out of the view.
    empty_->setVisible(view.rows.empty());
    // Rows and actions must be in the same order, as the model pairs them by position.
    model_->show(std::move(view.rows), std::move(view.actions));
}

void FinanceStatementTab::setBusy(bool busy) {
    delegate_->setBusy(busy);
    list_->viewport()->update();
}

QRect FinanceStatementTab::buttonRect(int row) const {
    const QModelIndex index = model_->index(row);
    if (!index.isValid()) return {};
    // Uses the list's own font, so the rect matches the painted button only while the rows are
    // drawn in that font.
    return delegate_->buttonRect(list_->visualRect(index), index, list_->font());
}

// Clicks and keys both end here. A click arrives queued with just the row number, so busy and the
// row are checked now, not when the mouse was released.
void FinanceStatementTab::act(int row) {
    if (actions_.busy()) return;
    const FinanceStatementRow* found = model_->rowAt(row);
    if (!found) return;
    // A copy, because the action may refresh the page and replace the rows while this one is still
    // in use.
    const FinanceStatementRow shown = *found;
    switch (model_->actionAt(row)) {
    // The action reverse requires a row whose move is set; whoever fills the model has to keep the
    // two in agreement.
    case StatementAction::reverse: actions_.reverse(*shown.move); break;
    case StatementAction::assign:
        // The row holds only the id, so the entry is looked up in the current book. If it is no
        // longer there, nothing happens.
        if (const Entry* entry = state_.book().entry(shown.id)) actions_.assign(*entry);
        break;
    case StatementAction::none: break;
    }
}

} // namespace app
