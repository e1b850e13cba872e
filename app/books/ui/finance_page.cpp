/*
 * Runs the accounts screen: a head with actions and messages above three tabs for accounts, open
 * operations and the statement. state_ holds the book, filter, tab, error and problems; a new book
 * or language leads to rebuild(), which sets the texts and starts two calculations whose answers
 * fill the tabs. Actions open dialogs on a book held for their whole duration, and changes to the
 * ledger made here go through the background runner. The actions check busy() first, while moving
 * between tabs and accounts stays possible. Callbacks that may come late hold a guarded pointer to
 * the page.
 */
#include "app/books/ui/finance_page.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/ui/balance_style.h"
#include "app/shell/ui/fitted_list.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "app/shell/ui/labelled_field.h"
#include "app/shell/ui/wrapping_row.h"
#include "app/shell/ui/row_keys.h"
#include "app/books/ui/csv_import_page.h"
#include "app/books/ui/finance_dialogs.h"
#include "app/books/ui/finance_operations_model.h"
#include "app/books/ui/finance_statement_model.h"
#include "app/books/ui/finance_statement_output.h"
#include "app/i18n/formats.h"
#include "app/i18n/app_language.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/document_save_native.h"
#include "app/shell/ui/notices.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "app/store/ledger.h"
#include "core/errors.h"
#include "core/text.h"
#include "app/shell/ui/log_categories.h"
#include "app/shell/failure.h"


namespace app {

namespace {

// The dynamic property in which an account card carries its account's id. eventFilter() reads it
// back, and knows a card by its presence.
constexpr const char* kAccountProperty = "financeAccountId";
constexpr const char* kRed = "color: #B71C1C;";

QLabel* wrapped(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

QLabel* boldLabel(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

// Replaces the holder's content; the old one goes on the next turn, since a
// click inside it may be what asked for the change.
QVBoxLayout* freshContent(QWidget* holder, const char* name) {
    // The holder must already have a QVBoxLayout, as the constructor sets up; the cast does not
    // check it. On the first call the layout is empty and takeAt() gives null.
    auto* column = static_cast<QVBoxLayout*>(holder->layout());
    if (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Taking the item out of the layout leaves the widget a child of the holder, so it is
            // hidden to keep it from showing until it is deleted.
            old->hide();
            old->deleteLater();
        }
        // takeAt() passes ownership of the item to the caller; deleting the item does not delete
        // its widget.
        delete item;
    }
    auto* content = new QWidget;
    content->setObjectName(name);
    auto* layout = new QVBoxLayout(content);
    column->addWidget(content);
    return layout;
}

QFrame* card(const char* name) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

} // namespace

// state_ starts with the runner's present state because busyChanged reports only later changes.
// Its initialiser reads context_, so context_ has to be initialised first.
FinancePage::FinancePage(const PageContext& context, Usage usage, QWidget* parent)
    : QWidget(parent), context_(context),
      state_(usage, core::DateTime::nowLocal(), context_.runner && context_.runner->busy()) {
    setObjectName("finance-page");
    // Without a runner the page still shows the book, but run(), pdf() and openImport() return
    // without doing anything.
    if (context_.runner)
        connect(context_.runner, &BackgroundRunner::busyChanged, this, [this](bool busy) {
            state_.setRunnerBusy(busy);
            busyMayHaveChanged();
        });

    // The whole page is one list that scrolls: the lists of the tabs are as
    // tall as their rows.
    auto* body = new QWidget;
    body->setObjectName("finance-body");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new ScrollToTopList(QMargins(), {body});
    scroll_->setObjectName("finance-scroll");
    outer->addWidget(scroll_);
    auto* layout = new QVBoxLayout(body);
    buildHead(layout);

    auto* chipRow = new WrappingRow;
    chips_ = new QButtonGroup(this);
    chips_->setExclusive(true);
    // The tab's constant is both the button's id and the page's index in the stack, so the pages
    // must be added below in the order of the constants' values.
    for (int tab : {accountsTab, operationsTab, statementTab}) {
        auto* chip = new QPushButton;
        chip->setObjectName(QStringLiteral("finance-tab-%1").arg(tab));
        chip->setCheckable(true);
        chips_->addButton(chip, tab);
        chipRow->addWidget(chip);
    }
    layout->addLayout(chipRow);
    // idClicked comes from clicks only, so the setChecked() in setTab() does not call back into
    // setTab().
    connect(chips_, &QButtonGroup::idClicked, this, [this](int tab) { setTab(tab); });

    stack_ = new QStackedWidget;
    accountsHolder_ = new QWidget;
    // freshContent() needs this layout to exist before its first call.
    new QVBoxLayout(accountsHolder_);
    accountsHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    freshContent(accountsHolder_, "finance-accounts");
    stack_->addWidget(accountsHolder_);
    operations_ = new FinanceOperationsTab(state_, rowActions());
    stack_->addWidget(operations_);
    statement_ = new FinanceStatementTab(state_, rowActions(), [this] { startStatement(); });
    stack_->addWidget(statement_);
    layout->addWidget(stack_, 1);

    // The rebuild is queued so that it runs after the call to the listener has returned, and the
    // guarded pointer covers a page deleted in between. The destructor removes the listener by the
    // id kept here.
    languageListener_ = AppLanguage::addListener([page = QPointer<FinancePage>(this)] {
        QMetaObject::invokeMethod(page, [page] { if (page) page->rebuild(); }, Qt::QueuedConnection);
    });
    rebuild();
}

// Makes the widgets without their texts; showTexts() fills those in, so a change of language needs
// no new widgets.
void FinancePage::buildHead(QVBoxLayout* layout) {
    head_.title = newPageTitle();
    head_.title->setObjectName("finance-title");
    layout->addWidget(head_.title);
    head_.intro = wrapped("finance-intro");
    layout->addWidget(head_.intro);

    // The five actions wrap onto a second line on a narrow window.
    auto* buttons = new WrappingRow;
    // Takes the member by reference, so that the new button lands in head_, where showTexts() and
    // showBusy() reach it. An empty icon leaves a button with text only.
    const auto button = [&](QPushButton*& target, const char* name, const QIcon& icon) {
        target = new QPushButton;
        target->setObjectName(name);
        if (!icon.isNull()) target->setIcon(icon);
        buttons->addWidget(target);
    };
    button(head_.newAccount, "finance-new-account", programIcon(ProgramIcon::add, Qt::white));
    head_.newAccount->setDefault(true);
    setFilledButton(head_.newAccount);
    button(head_.import, "finance-import", programIcon(ProgramIcon::folder));
    button(head_.transfer, "finance-transfer", programIcon(ProgramIcon::transfer));
    button(head_.savePdf, "finance-save-pdf", {});
    button(head_.print, "finance-print", {});
    layout->addLayout(buttons);
    connect(head_.newAccount, &QPushButton::clicked, this, [this] { editAccount(std::nullopt); });
    connect(head_.import, &QPushButton::clicked, this, [this] { openImport(); });
    connect(head_.transfer, &QPushButton::clicked, this, [this] { transfer(); });
    connect(head_.savePdf, &QPushButton::clicked, this, [this] { pdf(false); });
    connect(head_.print, &QPushButton::clicked, this, [this] { pdf(true); });

    head_.progress = new QProgressBar;
    head_.progress->setObjectName("finance-progress");
    // A range from 0 to 0 makes Qt show a moving bar without a percentage, as the length of the
    // work is not known.
    head_.progress->setRange(0, 0);
    head_.progress->setTextVisible(false);
    head_.progress->setMaximumHeight(6);
    layout->addWidget(head_.progress);
    // Two separate messages: the error comes from a failed action or calculation and is cleared
    // when the next one starts through run() or pdf(), while the problems come from the book and
    // change with each book view.
    head_.error = wrapped("finance-error");
    head_.error->setStyleSheet(kRed);
    layout->addWidget(head_.error);
    head_.problems = wrapped("finance-problems");
    head_.problems->setStyleSheet(kRed);
    layout->addWidget(head_.problems);
}

// The callbacks hold the bare page pointer, so whoever receives them must not outlive the page.
FinanceRowActions FinancePage::rowActions() {
    return {[this] { return busy(); }, [this](const Entry& entry) { settle(entry); },
            [this](const Entry& entry) { assign(entry); },
            [this](const MoneyMovement& movement) { deleteMove(movement); }};
}

// Qt deletes child widgets in the base class's destructor, after the page's own members are gone,
// so the tabs are deleted by hand. A deleted child leaves its parent, so it is not deleted twice.
FinancePage::~FinancePage() {
    AppLanguage::removeListener(languageListener_);
    // The tabs read the page's state: they go before it does.
    delete operations_;
    delete statement_;
}

// Calculations under way and dialogs already open go on with the shared book they hold; the
// rebuild starts new calculations on this one.
void FinancePage::setBook(const FinanceBook& book) {
    state_.setBook(book);
    rebuild();
}

// Brings the chip, the page sizes and the stack in line with the tab. When state_ answers false,
// nothing is changed.
void FinancePage::setTab(int tab) {
    if (!state_.setTab(tab)) return;
    if (QAbstractButton* chip = chips_->button(tab)) chip->setChecked(true);
    // Only the shown tab claims room: the others may be far taller.
    for (int page = 0; page < stack_->count(); ++page) {
        // A stack asks for the room of its largest page, but a page with the Ignored policy counts
        // as zero. With pages 300 and 9000 high and the first one shown, the stack asks for 300
        // instead of 9000.
        stack_->widget(page)->setSizePolicy(page == tab ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)
                                                        : QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored));
    }
    stack_->setCurrentIndex(tab);
    // The layouts above must ask the stack for its size again, now that another page decides it.
    stack_->updateGeometry();
}

// Dialogs open over the given widget or, when it is null, over the page; the const_cast is there
// because a parent must not be const. The book is a bare pointer, so the caller has to keep it
// alive as long as the context is in use.
FinanceContext FinancePage::context(QWidget* over, const FinanceBook* book) const {
    return {over ? over : const_cast<FinancePage*>(this), context_.runner, book, state_.usage()};
}

// Shows the texts at once, while the account cards are replaced only when the book view arrives.
// The busy state is refreshed last, after both calculations have started.
void FinancePage::rebuild() {
    operations_->showTexts();
    statement_->showTexts();
    showTexts();
    startBookView();
    startStatement();
    setTab(state_.tab());
    busyMayHaveChanged();
}

// The calculation gets the book, the usage and the time by value and reads nothing from the page,
// so the page may change while it goes on.
void FinancePage::startBookView() {
    bookWork_.start(
        [book = state_.sharedBook(), usage = state_.usage(), now = core::DateTime::nowLocal()] {
            // The book travels with its view because the operations tab makes its lines from it
            // later. state_ may hold a newer book by then, which would not match these operations.
            return std::make_pair(book, financeBookView(*book, usage, now));
        },
        [this](std::pair<std::shared_ptr<const FinanceBook>, FinanceBookView> shown) {
            showBookView(shown.first, std::move(shown.second));
            busyMayHaveChanged();
        },
        [this](std::exception_ptr failure) {
            // A failure is logged and shown in the head, and the cards already on screen stay.
            setError(reportFailure("tolvek.books", "working out the accounts screen", failure));
            busyMayHaveChanged();
        });
}

// Works the statement out from a copy of the current filter, so the filter has to be changed in
// state_ before this call.
void FinancePage::startStatement() {
    statementWork_.start(
        [book = state_.sharedBook(), usage = state_.usage(), filter = state_.filter(),
         now = core::DateTime::nowLocal()] {
            return financeStatementView(*book, usage, filter, now);
        },
        [this](FinanceStatementView view) {
            statement_->show(std::move(view));
            busyMayHaveChanged();
        },
        [this](std::exception_ptr failure) {
            setError(reportFailure("tolvek.books", "working out the statement", failure));
            busyMayHaveChanged();
        });
    // Clicking an account card calls this method without rebuild(), so the start has to refresh
    // the busy state itself; startBookView() leaves that to rebuild().
    busyMayHaveChanged();
}

// Called at every point where work may have started or ended. The widgets are updated each time,
// but busyChanged is sent only when state_ reports a change.
void FinancePage::busyMayHaveChanged() {
    showBusy();
    if (const std::optional<bool> changed = state_.busyChange(showing())) emit busyChanged(*changed);
}

void FinancePage::showBookView(const std::shared_ptr<const FinanceBook>& book, FinanceBookView view) {
    // Stored first, because showTexts() reads the problems from state_.
    state_.setProblems(std::move(view.problems));
    showTexts();
    showAccounts(view.accounts);
    operations_->show(book, std::move(view.operations));
    setTab(state_.tab());
}

void FinancePage::showTexts() {
    head_.title->setText(t("Contas e pagamentos"));
    head_.intro->setText(t("Escolha a conta usada no pagamento ou recebimento. Uma conta compartilhada mantém o saldo "
                      "pessoal e comercial em conjunto; os lançamentos e relatórios continuam identificados pelo uso "
                      "de cada operação."));
    head_.newAccount->setText(t("Cadastrar conta"));
    head_.import->setText(t("Importar extrato CSV"));
    head_.transfer->setText(t("Transferir"));
    head_.savePdf->setText(t("Salvar PDF"));
    head_.print->setText(t("Imprimir"));
    chips_->button(accountsTab)->setText(t("Contas"));
    chips_->button(operationsTab)->setText(t("A pagar e receber"));
    chips_->button(statementTab)->setText(t("Extrato"));

    QStringList problems;
    for (const std::string& problem : state_.problems()) problems << qs(problem);
    head_.problems->setText(problems.join('\n'));
    head_.problems->setVisible(!problems.isEmpty());
    // Passing the state's own error back in redraws the label and keeps the text. setError() takes
    // it by value, so the copy exists before the state is overwritten.
    setError(state_.error());
}

void FinancePage::showBusy() {
    const bool busy = this->busy();
    for (QPushButton* button : {head_.newAccount, head_.import, head_.transfer, head_.savePdf, head_.print})
        button->setEnabled(!busy);
    // Buttons of replaced cards stay listed until the next showAccounts() clears them; those
    // already deleted read as null and are passed over.
    for (const auto& button : cardButtons_) {
        if (button) button->setEnabled(!busy);
    }
    head_.progress->setVisible(busy);
    statement_->setBusy(busy);
    operations_->setBusy(busy);
}

// Keeps the stored error and the label in step, so errors should be set through here and not
// directly in state_. An empty value clears the text and hides the label.
void FinancePage::setError(std::optional<std::string> error) {
    state_.setError(std::move(error));
    head_.error->setText(state_.error() ? qs(*state_.error()) : QString());
    head_.error->setVisible(state_.error().has_value());
}

// The buttons inside the cards open their dialogs on the next turn: a save
// refreshes the books, which replaces the cards while the click is handled.
void FinancePage::showAccounts(const std::vector<FinanceAccountLine>& accounts) {
    // Drops the buttons that have been deleted since. Those of the cards replaced just below still
    // exist, as their deletion waits for a later turn, and are dropped at the next call.
    std::erase_if(cardButtons_, [](const auto& button) { return !button; });
    QVBoxLayout* layout = freshContent(accountsHolder_, "finance-accounts");
    if (accounts.empty()) {
        auto* hint = wrapped("finance-accounts-empty");
        hint->setText(t("Cadastre dinheiro, banco, carteira digital ou cartão. Nenhuma conta é criada automaticamente."));
        layout->addWidget(hint);
    }
    for (const FinanceAccountLine& line : accounts) {
        const MoneyAccount& account = line.account;
        QFrame* frame = card("finance-account-card");
        frame->setProperty(kAccountProperty, qs(account.id));
        frame->setCursor(Qt::PointingHandCursor);
        // A QFrame has no click signal, so the page watches the card's mouse events in
        // eventFilter().
        frame->installEventFilter(this);
        auto* row = new QHBoxLayout(frame);
        auto* texts = new QVBoxLayout;
        QLabel* title = boldLabel(qs(line.title));
        title->setObjectName("finance-account-title");
        auto* subtitle = new QLabel(qs(line.subtitle));
        subtitle->setObjectName("finance-account-subtitle");
        subtitle->setWordWrap(true);
        for (QLabel* label : {title, subtitle}) {
            // The labels let the mouse through, so that a click on the text reaches the card,
            // which carries the id and the filter.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(label);
        }
        row->addLayout(texts, 1);
        auto* edit = new QToolButton;
        edit->setObjectName("finance-account-edit");
        edit->setIcon(programIcon(ProgramIcon::pencil));
        edit->setToolTip(t("Editar conta"));
        edit->setAccessibleName(t("Editar conta"));
        // The account is copied into the callback, since the list it comes from is gone by the
        // time of a click. The button takes its own mouse events, so editing does not also open
        // the card's statement.
        connect(edit, &QToolButton::clicked, this, [this, account] { editAccount(account); }, Qt::QueuedConnection);
        // Listed so that showBusy() can disable it. A new button starts enabled, and the
        // busyMayHaveChanged() that follows showBookView() sets it right.
        cardButtons_.emplace_back(edit);
        row->addWidget(edit);
        layout->addWidget(frame);
    }
    // Takes up the spare height below, so that a few cards stay at the top instead of spreading
    // out.
    layout->addStretch(1);
    // Shown at once, cards included: the answer arrives while the page is
    // already on screen.
    if (accountsHolder_->isVisible()) layout->parentWidget()->show();
}

bool FinancePage::eventFilter(QObject* watched, QEvent* event) {
    // Invalid for a widget without the property, whose events then go on to the base class, as do
    // releases of other mouse buttons.
    const QVariant id = watched->property(kAccountProperty);
    // The card takes the press so that the release comes back to it.
    if (event->type() == QEvent::MouseButtonPress && id.isValid()) return true;
    if (event->type() == QEvent::MouseButtonRelease) {
        if (id.isValid() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Only changes what is shown, so it works while busy too.
            state_.showAccount(id.toString().toStdString());
            // showAccount() has to come before these two calls: the first reads the tab from
            // state_ and the second reads the filter.
            setTab(state_.tab());
            startStatement();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// False when the page is busy or has no runner, and then an earlier error stays on screen;
// otherwise the runner's own answer. The failure may arrive after the page is gone, hence the
// guarded pointer.
bool FinancePage::run(BackgroundRunner::Work work) {
    if (busy() || !context_.runner) return false;
    setError(std::nullopt);
    const QPointer<FinancePage> alive(this);
    return context_.runner->run(this, std::move(work),
                                app::tr("Não foi possível concluir. Confira os dados e tente novamente."),
                                [alive](const std::string& failure) {
                                    if (alive) alive->setError(failure);
                                });
}

// The common way to open the money dialogs: it refuses while busy, holds the book for the dialog's
// duration and shows a failure in the head.
void FinancePage::dialogAction(const std::function<void(const FinanceContext&)>& open, QWidget* over) {
    if (busy()) return;
    // The dialog keeps its own copy of the book: a refresh while it is shown
    // replaces the page's book, never the one the dialog reads.
    const std::shared_ptr<const FinanceBook> book = state_.sharedBook();
    QPointer<FinancePage> alive(this);
    // Qt does not support exceptions passing through its event loop, so one from a dialog stops
    // here. The page may have been closed while the dialog was open, so it is checked before the
    // error is shown.
    try {
        open(context(over, book.get()));
    } catch (...) {
        const std::string shown = reportFailure("tolvek.books", "opening a money dialog");
        if (alive) setError(shown);
    }
}

void FinancePage::editAccount(const std::optional<MoneyAccount>& account, QWidget* over) {
    // Without an account the dialog makes a new one. The app:: is needed because the method of the
    // same name hides the free function.
    dialogAction([&account](const FinanceContext& context) { app::editAccount(context, account); }, over);
}

void FinancePage::settle(const Entry& entry) {
    dialogAction([&entry](const FinanceContext& context) { settleEntry(context, entry); });
}

void FinancePage::transfer() {
    dialogAction([](const FinanceContext& context) { transferBetweenAccounts(context); });
}

void FinancePage::assign(const Entry& entry) {
    dialogAction([&entry](const FinanceContext& context) { assignEntryAccount(context, entry); });
}

// Asks before reversing. Busy is tested here, before the question, and again in run(), since other
// work can start while the dialog is open.
void FinancePage::deleteMove(const MoneyMovement& movement) {
    if (busy()) return;
    const QVariant answer = showAppDialog(this, [](QDialog& dialog) {
        auto* text = new QLabel(t("O saldo e o valor a quitar serão recalculados. Isso corrige o registro no app; não "
                                  "desfaz uma operação no banco."));
        text->setWordWrap(true);
        auto* cancel = new QPushButton(t("Cancelar"));
        cancel->setObjectName("dialog-cancel");
        auto* confirm = new QPushButton(t("Estornar"));
        confirm->setObjectName("dialog-confirm");
        QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        QObject::connect(confirm, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        // The reversal cannot be undone from here: Return keeps the record;
        // only a click, or Space on the button, reverses it.
        return dialogContent(dialog, t("Estornar registro financeiro?"), text, {cancel, confirm}, cancel);
    });
    // A dialog closed without an answer gives an empty value, which reads as false and keeps the
    // record.
    if (answer.toBool() != true) return;
    const std::string id = movement.id;
    // The work runs later on the ledger, so it owns a copy of the id. The empty function it
    // returns means that nothing is left to do on the page afterwards.
    run([id](Ledger& ledger) -> std::function<void()> {
        ledger.deleteMovement(id);
        return {};
    });
}

// Book, filter and usage are taken once at the start, so the document and its file name match what
// was chosen even if the page changes meanwhile. The task stays open over the dialog, until end()
// or last().
void FinancePage::pdf(bool print) {
    if (busy() || !context_.runner) return;
    const std::shared_ptr<const FinanceBook> book = state_.sharedBook();
    const FinanceFilter filter = state_.filter();
    const Usage usage = state_.usage();
    const QPointer<FinancePage> alive(this);
    const std::shared_ptr<RunnerTask> task = context_.runner->start(
        this, app::tr("Não foi possível concluir. Confira os dados e tente novamente."),
        [alive](const std::string& failure) {
            if (alive) alive->setError(failure);
        });
    // Without a task nothing has started; the earlier error is cleared only after this point.
    if (!task) return;
    setError(std::nullopt);
    // The document is built on the worker; the print or save dialog opens
    // here once it is ready, and the chosen file is written on the worker.
    task->step([alive, book, filter, usage, print,
                weak = std::weak_ptr<RunnerTask>(task)](Ledger&) -> std::function<void()> {
        FinanceStatementInput input;
        input.filter = filter;
        input.accounts = pageAccounts(*book, usage);
        input.entries = pageEntries(*book, usage);
        input.rows = financeStatementRows(*book, usage, filter);
        // A bare pointer, valid because the work holds the shared book until it is done.
        input.book = book.get();
        const QByteArray bytes = financeStatementPdf(input);
        const std::string name = financeStatementFileName(filter);
        return [alive, bytes, name, print, weak] {
            // The task holds this work, so a shared pointer back to the task would keep both alive
            // for good. The weak one is turned into a shared one only for the time it is used.
            const std::shared_ptr<RunnerTask> task = weak.lock();
            if (!task || !alive) return;
            if (print) {
                deliverFinanceStatementPdf(bytes, name, true, alive, printServicesOf(alive->context_));
                task->end(true);
                return;
            }
            const std::optional<std::filesystem::path> path = chooseFinanceStatementPath(name);
            // No path means the choice was cancelled, which ends the task without an error. The
            // page is checked again because it may have gone while the chooser was open.
            if (!path || !alive) {
                task->end(true);
                return;
            }
            // A second piece of work for the same task, which finishes it; the function it returns
            // posts the notice if the page is still there.
            task->last([alive, bytes, path = *path](Ledger&) -> std::function<void()> {
                writeDocumentFile(path, bytes);
                // Saving leaves no other trace on screen.
                return [alive] {
                    if (alive) postNotice(alive, t("PDF salvo."));
                };
            }, true);
        };
    });
}

void FinancePage::openImport() {
    if (busy()) return;
    QPointer<FinancePage> alive(this);
    // context_.ledger leads to the ledger through two pointers, and the inner one can be null as
    // well, so both are tested before the import opens.
    if (!context_.ledger || !*context_.ledger || !context_.runner) return;
    // Copied out of the context so that the refresh callback does not need the page.
    BackgroundRunner* runner = context_.runner;
    CsvImportPage::open(this, context_, Usage::commercial, [runner] { if (runner) runner->refresh(); }, [alive] {
        // The account editor opens over the import screen, which is modal.
        if (alive) alive->editAccount(std::nullopt, QApplication::activeModalWidget());
    });
}

} // namespace app
