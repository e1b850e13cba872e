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

constexpr const char* kAccountProperty = "financeAccountId";
constexpr const char* kRed = "color: #B71C1C;";
constexpr int kNameLength = 40;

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

QString cutName(const std::string& name) {
    if (core::utf16Length(name) <= kNameLength) return qs(name);
    return qs(core::cutUtf16(name, kNameLength - 1)) + QChar(0x2026);
}

// Replaces the holder's content; the old one goes on the next turn, since a
// click inside it may be what asked for the change.
QVBoxLayout* freshContent(QWidget* holder, const char* name) {
    auto* column = static_cast<QVBoxLayout*>(holder->layout());
    if (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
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

FinancePage::FinancePage(const PageContext& context, Usage usage, QWidget* parent)
    : QWidget(parent), context_(context), usage_(usage), book_(std::make_shared<const FinanceBook>()) {
    setObjectName("finance-page");
    if (context_.runner) {
        busy_ = context_.runner->busy();
        connect(context_.runner, &BackgroundRunner::busyChanged, this, [this](bool busy) {
            busy_ = busy;
            busyMayHaveChanged();
        });
    }
    announcedBusy_ = busy_;
    const core::DateTime now = core::DateTime::nowLocal();
    filter_.year = now.year();
    filter_.month = now.month();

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
    title_ = newPageTitle();
    title_->setObjectName("finance-title");
    layout->addWidget(title_);
    intro_ = wrapped("finance-intro");
    layout->addWidget(intro_);

    // The five actions wrap onto a second line on a narrow window.
    auto* buttons = new WrappingRow;
    const auto button = [&](QPushButton*& target, const char* name, const QIcon& icon) {
        target = new QPushButton;
        target->setObjectName(name);
        if (!icon.isNull()) target->setIcon(icon);
        buttons->addWidget(target);
    };
    button(newAccount_, "finance-new-account", programIcon(ProgramIcon::add, Qt::white));
    newAccount_->setDefault(true);
    setFilledButton(newAccount_);
    button(import_, "finance-import", programIcon(ProgramIcon::folder));
    button(transfer_, "finance-transfer", programIcon(ProgramIcon::transfer));
    button(savePdf_, "finance-save-pdf", {});
    button(print_, "finance-print", {});
    layout->addLayout(buttons);
    connect(newAccount_, &QPushButton::clicked, this, [this] { editAccount(std::nullopt); });
    connect(import_, &QPushButton::clicked, this, [this] { openImport(); });
    connect(transfer_, &QPushButton::clicked, this, [this] { transfer(); });
    connect(savePdf_, &QPushButton::clicked, this, [this] { pdf(false); });
    connect(print_, &QPushButton::clicked, this, [this] { pdf(true); });

    progress_ = new QProgressBar;
    progress_->setObjectName("finance-progress");
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(6);
    layout->addWidget(progress_);
    errorLabel_ = wrapped("finance-error");
    errorLabel_->setStyleSheet(kRed);
    layout->addWidget(errorLabel_);
    problems_ = wrapped("finance-problems");
    problems_->setStyleSheet(kRed);
    layout->addWidget(problems_);

    auto* chipRow = new WrappingRow;
    chips_ = new QButtonGroup(this);
    chips_->setExclusive(true);
    for (int tab : {accountsTab, operationsTab, statementTab}) {
        auto* chip = new QPushButton;
        chip->setObjectName(QStringLiteral("finance-tab-%1").arg(tab));
        chip->setCheckable(true);
        chips_->addButton(chip, tab);
        chipRow->addWidget(chip);
    }
    layout->addLayout(chipRow);
    connect(chips_, &QButtonGroup::idClicked, this, [this](int tab) { setTab(tab); });

    stack_ = new QStackedWidget;
    accountsHolder_ = new QWidget;
    new QVBoxLayout(accountsHolder_);
    accountsHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    freshContent(accountsHolder_, "finance-accounts");
    stack_->addWidget(accountsHolder_);

    auto* operations = new QWidget;
    operations->setObjectName("finance-operations");
    auto* operationsColumn = new QVBoxLayout(operations);
    operationsColumn->setContentsMargins(0, 0, 0, 0);
    operationsHint_ = wrapped("finance-operations-hint");
    operationsEmpty_ = wrapped("finance-operations-empty");
    operationsColumn->addWidget(operationsHint_);
    operationsColumn->addWidget(operationsEmpty_);
    operationsModel_ = new FinanceOperationsModel(this);
    operationsDelegate_ = new FinanceOperationsDelegate(this);
    operationsList_ = new QListView;
    operationsList_->setObjectName("finance-operations-list");
    operationsList_->setModel(operationsModel_);
    operationsList_->setItemDelegate(operationsDelegate_);
    operationsList_->setSelectionMode(QAbstractItemView::NoSelection);
    operationsList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    operationsList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    operationsList_->setUniformItemSizes(false);
    operationsList_->setLayoutMode(QListView::Batched);
    operationsList_->setBatchSize(200);
    operationsList_->setFrameShape(QFrame::NoFrame);
    connect(operationsDelegate_, &FinanceOperationsDelegate::headerClicked, this,
            [this](int row) { toggleOperation(row); });
    // The buttons open a modal dialog and the refresh resets the model: both
    // wait until the view has finished handling the click, with what the
    // card showed when it was clicked.
    connect(operationsDelegate_, &FinanceOperationsDelegate::settleClicked, this, [this](int row) {
        const FinanceOperationsModel::Card* card = operationsModel_->cardAt(row);
        if (busy() || !card) return;
        QMetaObject::invokeMethod(this, [this, entry = card->entry] { settle(entry); }, Qt::QueuedConnection);
    });
    connect(operationsDelegate_, &FinanceOperationsDelegate::reverseClicked, this, [this](int row, int settlement) {
        const FinanceOperationsModel::Card* card = operationsModel_->cardAt(row);
        if (busy() || !card || settlement < 0 || settlement >= static_cast<int>(card->settlements.size())) return;
        QMetaObject::invokeMethod(
            this, [this, movement = card->settlements[static_cast<std::size_t>(settlement)]] { deleteMove(movement); },
            Qt::QueuedConnection);
    });
    // By keyboard: the current card's header, settle and reverse buttons.
    RowKeys::attach(
        operationsList_,
        [this](const QModelIndex& index) {
            const FinanceOperationsModel::Card* card = operationsModel_->cardAt(index.row());
            return card ? FinanceOperationsDelegate::buttons(*card) : std::vector<int>{};
        },
        [this](const QModelIndex& index, int button) {
            const FinanceOperationsModel::Card* card = operationsModel_->cardAt(index.row());
            if (!card) return;
            if (button == kHeaderButton) {
                toggleOperation(index.row());
            } else if (button == kSettleButton) {
                // Copies: the dialog's refresh replaces the cards.
                const Entry entry = card->entry;
                if (!busy()) settle(entry);
            } else if (const auto settlement = static_cast<std::size_t>(button - kReverseButton);
                       !busy() && settlement < card->settlements.size()) {
                const MoneyMovement movement = card->settlements[settlement];
                deleteMove(movement);
            }
        });
    fitListToRows(operationsList_);
    operationsColumn->addWidget(operationsList_);
    operationsColumn->addStretch(1);
    stack_->addWidget(operations);

    auto* statement = new QWidget;
    statement->setObjectName("finance-statement");
    auto* column = new QVBoxLayout(statement);
    column->setContentsMargins(0, 0, 0, 0);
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
    connect(year_, &QComboBox::activated, this, [this](int index) {
        if (filling_ || index < 0) return;
        filter_.year = year_->itemData(index).toInt();
        startStatement();
    });
    connect(month_, &QComboBox::activated, this, [this](int index) {
        if (filling_ || index < 0) return;
        const int month = month_->itemData(index).toInt();
        filter_.month = month == 0 ? std::nullopt : std::optional(month);
        startStatement();
    });
    connect(account_, &QComboBox::activated, this, [this](int index) {
        if (filling_ || index < 0) return;
        filter_.account = account_->itemData(index).toString().toStdString();
        startStatement();
    });
    statementHint_ = wrapped("finance-statement-hint");
    periodBalance_ = wrapped("finance-period-balance");
    statementEmpty_ = wrapped("finance-statement-empty");
    column->addWidget(statementHint_);
    column->addWidget(periodBalance_);
    column->addWidget(statementEmpty_);
    statementModel_ = new FinanceStatementModel(this);
    statementDelegate_ = new FinanceStatementDelegate(this);
    statementList_ = new QListView;
    statementList_->setObjectName("finance-statement-list");
    statementList_->setModel(statementModel_);
    statementList_->setItemDelegate(statementDelegate_);
    statementList_->setSelectionMode(QAbstractItemView::NoSelection);
    statementList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    statementList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    statementList_->setUniformItemSizes(false);
    statementList_->setLayoutMode(QListView::Batched);
    statementList_->setBatchSize(200);
    // The button opens a modal dialog and the refresh resets the model: both
    // wait until the view has finished handling the click.
    connect(statementDelegate_, &FinanceStatementDelegate::actionClicked, this,
            [this](int row) { statementAction(row); }, Qt::QueuedConnection);
    // By keyboard: Return or Space presses the current row's button.
    RowKeys::attach(
        statementList_,
        [this](const QModelIndex& index) {
            return statementModel_->actionAt(index.row()) == StatementAction::none ? std::vector<int>{}
                                                                                   : std::vector<int>{0};
        },
        [this](const QModelIndex& index, int) { statementAction(index.row()); });
    fitListToRows(statementList_);
    column->addWidget(statementList_);
    column->addStretch(1);
    stack_->addWidget(statement);
    layout->addWidget(stack_, 1);

    languageListener_ = AppLanguage::addListener([page = QPointer<FinancePage>(this)] {
        QMetaObject::invokeMethod(page, [page] { if (page) page->rebuild(); }, Qt::QueuedConnection);
    });
    rebuild();
}

FinancePage::~FinancePage() { AppLanguage::removeListener(languageListener_); }

void FinancePage::setBook(const FinanceBook& book) {
    book_ = std::make_shared<const FinanceBook>(book);
    rebuild();
}

void FinancePage::setTab(int tab) {
    if (tab < accountsTab || tab > statementTab) return;
    tab_ = tab;
    if (QAbstractButton* chip = chips_->button(tab)) chip->setChecked(true);
    // Only the shown tab claims room: the others may be far taller.
    for (int page = 0; page < stack_->count(); ++page) {
        stack_->widget(page)->setSizePolicy(page == tab ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)
                                                        : QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored));
    }
    stack_->setCurrentIndex(tab);
    stack_->updateGeometry();
}

FinanceContext FinancePage::context(QWidget* over, const FinanceBook* book) const {
    return {over ? over : const_cast<FinancePage*>(this), context_.runner, book, usage_};
}

void FinancePage::rebuild() {
    operationsHint_->setText(t("Cadastre a compra ou venda uma vez no Painel, marcando A prazo / parcelado. Registre "
                               "aqui cada pagamento ou recebimento real. Juros e tarifas são lançamentos separados; "
                               "não se deduz o principal de um empréstimo como nova despesa."));
    statementHint_->setText(t("Os lançamentos salvos já estão concluídos. Esta lista serve para consultar as "
                              "movimentações; comparar com o banco é opcional. O app não acessa sua conta bancária "
                              "diretamente."));
    showTexts();
    startBookView();
    startStatement();
    setTab(tab_);
    busyMayHaveChanged();
}

void FinancePage::startBookView() {
    bookWork_.start(
        [book = book_, usage = usage_, now = core::DateTime::nowLocal()] {
            return std::make_pair(book, financeBookView(*book, usage, now));
        },
        [this](std::pair<std::shared_ptr<const FinanceBook>, FinanceBookView> shown) {
            showBookView(shown.first, std::move(shown.second));
            busyMayHaveChanged();
        },
        [this](std::exception_ptr failure) {
            setError(reportFailure("tolvek.books", "working out the accounts screen", failure));
            busyMayHaveChanged();
        });
}

void FinancePage::startStatement() {
    statementWork_.start(
        [book = book_, usage = usage_, filter = filter_, now = core::DateTime::nowLocal()] {
            return financeStatementView(*book, usage, filter, now);
        },
        [this](FinanceStatementView view) {
            showStatement(std::move(view));
            busyMayHaveChanged();
        },
        [this](std::exception_ptr failure) {
            setError(reportFailure("tolvek.books", "working out the statement", failure));
            busyMayHaveChanged();
        });
    busyMayHaveChanged();
}

void FinancePage::busyMayHaveChanged() {
    showBusy();
    if (busy() == announcedBusy_) return;
    announcedBusy_ = busy();
    emit busyChanged(announcedBusy_);
}

void FinancePage::showBookView(const std::shared_ptr<const FinanceBook>& book, FinanceBookView view) {
    problemTexts_ = std::move(view.problems);
    showTexts();
    showAccounts(view.accounts);
    operationsEmpty_->setText(t("Nenhuma operação a prazo registrada."));
    operationsEmpty_->setVisible(view.operations.empty());
    operationsList_->setVisible(!view.operations.empty());
    operationsModel_->show(book, std::move(view.operations), openOperations_);
    setTab(tab_);
}

void FinancePage::showTexts() {
    title_->setText(t("Contas e pagamentos"));
    intro_->setText(t("Escolha a conta usada no pagamento ou recebimento. Uma conta compartilhada mantém o saldo "
                      "pessoal e comercial em conjunto; os lançamentos e relatórios continuam identificados pelo uso "
                      "de cada operação."));
    newAccount_->setText(t("Cadastrar conta"));
    import_->setText(t("Importar extrato CSV"));
    transfer_->setText(t("Transferir"));
    savePdf_->setText(t("Salvar PDF"));
    print_->setText(t("Imprimir"));
    chips_->button(accountsTab)->setText(t("Contas"));
    chips_->button(operationsTab)->setText(t("A pagar e receber"));
    chips_->button(statementTab)->setText(t("Extrato"));

    QStringList problems;
    for (const std::string& problem : problemTexts_) problems << qs(problem);
    problems_->setText(problems.join('\n'));
    problems_->setVisible(!problems.isEmpty());
    errorLabel_->setText(error_ ? qs(*error_) : QString());
    errorLabel_->setVisible(error_.has_value());
}

void FinancePage::showBusy() {
    const bool busy = this->busy();
    for (QPushButton* button : {newAccount_, import_, transfer_, savePdf_, print_}) button->setEnabled(!busy);
    for (const auto& button : cardButtons_) {
        if (button) button->setEnabled(!busy);
    }
    progress_->setVisible(busy);
    statementDelegate_->setBusy(busy);
    statementList_->viewport()->update();
    operationsDelegate_->setBusy(busy);
    operationsList_->viewport()->update();
}

void FinancePage::setError(std::optional<std::string> error) {
    error_ = std::move(error);
    errorLabel_->setText(error_ ? qs(*error_) : QString());
    errorLabel_->setVisible(error_.has_value());
}

// The buttons inside the cards open their dialogs on the next turn: a save
// refreshes the books, which replaces the cards while the click is handled.
void FinancePage::showAccounts(const std::vector<FinanceAccountLine>& accounts) {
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
        frame->installEventFilter(this);
        auto* row = new QHBoxLayout(frame);
        auto* texts = new QVBoxLayout;
        QLabel* title = boldLabel(qs(line.title));
        title->setObjectName("finance-account-title");
        auto* subtitle = new QLabel(qs(line.subtitle));
        subtitle->setObjectName("finance-account-subtitle");
        subtitle->setWordWrap(true);
        for (QLabel* label : {title, subtitle}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(label);
        }
        row->addLayout(texts, 1);
        auto* edit = new QToolButton;
        edit->setObjectName("finance-account-edit");
        edit->setIcon(programIcon(ProgramIcon::pencil));
        edit->setToolTip(t("Editar conta"));
        edit->setAccessibleName(t("Editar conta"));
        connect(edit, &QToolButton::clicked, this, [this, account] { editAccount(account); }, Qt::QueuedConnection);
        cardButtons_.emplace_back(edit);
        row->addWidget(edit);
        layout->addWidget(frame);
    }
    layout->addStretch(1);
    // Shown at once, cards included: the answer arrives while the page is
    // already on screen.
    if (accountsHolder_->isVisible()) layout->parentWidget()->show();
}

bool FinancePage::eventFilter(QObject* watched, QEvent* event) {
    const QVariant id = watched->property(kAccountProperty);
    // The card takes the press so that the release comes back to it.
    if (event->type() == QEvent::MouseButtonPress && id.isValid()) return true;
    if (event->type() == QEvent::MouseButtonRelease) {
        if (id.isValid() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Only changes what is shown, so it works while busy too.
            filter_.account = id.toString().toStdString();
            setTab(statementTab);
            startStatement();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FinancePage::toggleOperation(int row) {
    const FinanceOperationsModel::Card* card = operationsModel_->cardAt(row);
    if (!card) return;
    const bool open = !card->open;
    if (open) openOperations_.insert(card->entry.id);
    else openOperations_.erase(card->entry.id);
    operationsModel_->setOpen(row, open);
    operationsDelegate_->resized(operationsModel_->index(row));
}

QRect FinancePage::operationHeaderRect(int row) const {
    const QModelIndex index = operationsModel_->index(row);
    if (!index.isValid()) return {};
    return operationsDelegate_->headerRect(operationsList_->visualRect(index), operationsList_->font());
}

QRect FinancePage::operationSettleRect(int row) const {
    const QModelIndex index = operationsModel_->index(row);
    if (!index.isValid()) return {};
    return operationsDelegate_->settleRect(operationsList_->visualRect(index), index, operationsList_->font());
}

QRect FinancePage::operationReverseRect(int row, int settlement) const {
    const QModelIndex index = operationsModel_->index(row);
    if (!index.isValid()) return {};
    return operationsDelegate_->reverseRect(operationsList_->visualRect(index), index, settlement,
                                            operationsList_->font());
}

void FinancePage::fillFilters(const std::vector<int>& years) {
    filling_ = true;
    yearLabel_->setText(t("Ano"));
    year_->clear();
    for (int year : years) {
        year_->addItem(QString::number(year), year);
    }
    year_->setCurrentIndex(std::max(0, year_->findData(filter_.year)));

    monthLabel_->setText(t("Mês"));
    month_->clear();
    month_->addItem(t("Todos"), 0);
    for (int month = 1; month <= 12; ++month) month_->addItem(QString::number(month) + QStringLiteral("月"), month);
    month_->setCurrentIndex(filter_.month ? *filter_.month : 0);

    accountLabel_->setText(t("Conta"));
    account_->clear();
    account_->addItem(t("Todas as contas"), QString());
    account_->addItem(t("Sem conta atribuída"), QString::fromLatin1(kUnassignedAccounts));
    for (const MoneyAccount& account : pageAccounts(*book_, usage_)) account_->addItem(cutName(account.name), qs(account.id));
    int index = account_->findData(qs(filter_.account));
    if (index < 0) {
        // The filtered account has left the book: keep the filter and say so.
        account_->addItem(t("Conta não informada"), qs(filter_.account));
        index = account_->count() - 1;
    }
    account_->setCurrentIndex(index);
    filling_ = false;
}

void FinancePage::showStatement(FinanceStatementView view) {
    fillFilters(view.years);
    const std::optional<PeriodBalance>& balance = view.balance;
    periodBalance_->setVisible(balance.has_value());
    if (balance) {
        periodBalance_->setText(t("Saldo até o fim do período: {0}", {yen(balance->amount)}));
        showBalanceStyle(periodBalance_, ScreenTextStyle{.weight = QFont::Bold, .pixelSize = 15}, balance->negative);
    }
    statementEmpty_->setText(t("Nenhuma movimentação no filtro."));
    statementEmpty_->setVisible(view.rows.empty());
    statementModel_->show(std::move(view.rows), std::move(view.actions));
}

QRect FinancePage::statementButtonRect(int row) const {
    const QModelIndex index = statementModel_->index(row);
    if (!index.isValid()) return {};
    return statementDelegate_->buttonRect(statementList_->visualRect(index), index, statementList_->font());
}

void FinancePage::statementAction(int row) {
    if (busy()) return;
    const FinanceStatementRow* found = statementModel_->rowAt(row);
    if (!found) return;
    const FinanceStatementRow shown = *found;
    switch (statementModel_->actionAt(row)) {
    case StatementAction::reverse: deleteMove(*shown.move); break;
    case StatementAction::assign:
        if (const Entry* entry = book_->entry(shown.id)) assign(*entry);
        break;
    case StatementAction::none: break;
    }
}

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

void FinancePage::dialogAction(const std::function<void(const FinanceContext&)>& open, QWidget* over) {
    if (busy()) return;
    // The dialog keeps its own copy of the book: a refresh while it is shown
    // replaces the page's book, never the one the dialog reads.
    const std::shared_ptr<const FinanceBook> book = book_;
    QPointer<FinancePage> alive(this);
    try {
        open(context(over, book.get()));
    } catch (...) {
        const std::string shown = reportFailure("tolvek.books", "opening a money dialog");
        if (alive) setError(shown);
    }
}

void FinancePage::editAccount(const std::optional<MoneyAccount>& account, QWidget* over) {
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
        confirm->setDefault(true);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        QObject::connect(confirm, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        return dialogContent(dialog, t("Estornar registro financeiro?"), text, {cancel, confirm});
    });
    if (answer.toBool() != true) return;
    const std::string id = movement.id;
    run([id](Ledger& ledger) -> std::function<void()> {
        ledger.deleteMovement(id);
        return {};
    });
}

void FinancePage::pdf(bool print) {
    if (busy() || !context_.runner) return;
    const std::shared_ptr<const FinanceBook> book = book_;
    const FinanceFilter filter = filter_;
    const Usage usage = usage_;
    const QPointer<FinancePage> alive(this);
    const std::shared_ptr<RunnerTask> task = context_.runner->start(
        this, app::tr("Não foi possível concluir. Confira os dados e tente novamente."),
        [alive](const std::string& failure) {
            if (alive) alive->setError(failure);
        });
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
        input.book = book.get();
        const QByteArray bytes = financeStatementPdf(input);
        const std::string name = financeStatementFileName(filter);
        return [alive, bytes, name, print, weak] {
            const std::shared_ptr<RunnerTask> task = weak.lock();
            if (!task || !alive) return;
            if (print) {
                deliverFinanceStatementPdf(bytes, name, true, alive);
                task->end(true);
                return;
            }
            const std::optional<std::filesystem::path> path = chooseFinanceStatementPath(name);
            if (!path || !alive) {
                task->end(true);
                return;
            }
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
    if (!context_.ledger || !*context_.ledger || !context_.runner) return;
    BackgroundRunner* runner = context_.runner;
    CsvImportPage::open(this, context_, Usage::commercial, [runner] { if (runner) runner->refresh(); }, [alive] {
        // The account editor opens over the import screen, which is modal.
        if (alive) alive->editAccount(std::nullopt, QApplication::activeModalWidget());
    });
}

} // namespace app
