/*
 * Runs the import of a CSV statement on one page that shows a stored import to resume, the account
 * and column mapping, or the review of the lines. state_ holds the import and render() turns it
 * into what the widgets show. A button's action takes the runner with begin(), lets onStore()
 * change a copy of the state on the worker and swap it in, and ends in finish(), or in failWith()
 * when something throws. Choices made between such actions change state_ directly, and a timer
 * saves the progress shortly after. Closing the window or pressing Escape goes through pause(), so
 * the progress is stored before finished() is emitted.
 */
#include "app/books/ui/csv_import_page.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/books/csv_import_flow.h"
#include "app/books/csv_import_review.h"
#include "app/books/ui/csv_review_view.h"
#include "app/books/ui/import_card.h"
#include "app/i18n/app_language.h"
#include "app/shell/date_input.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/file_choosers.h"
#include "app/shell/ui/focus_keeper.h"
#include "app/shell/ui/ime_line_edit.h"
#include "app/shell/ui/language_scope.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "app/store/ledger.h"
#include "core/errors.h"
#include "app/shell/ui/log_categories.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Wait between a change and the automatic save of the progress. saveDraft() starts the same timer
// again when the runner refuses the save, so this is also the retry interval.
constexpr int kDraftDelayMs = 350;

fs::path toPath(const QString& path) {
#ifdef _WIN32
    // A narrow string would be read in the system's code page on Windows, and a name in Japanese
    // could be lost; the wide string keeps it whole.
    return fs::path(path.toStdWString());
#else
    return fs::path(path.toStdString());
#endif
}

QString platformChooser(QWidget* parent) {
    return chooseFileToOpen(parent, t("Escolher arquivo CSV"), t("Extrato CSV") + " (*.csv *.tsv *.txt)");
}

// The code-page table is read once per asset folder (the last one asked
// for), on the worker that decodes the first Shift-JIS file.
struct CodePageSource {
    // Guards both fields below. It is held during the load too, so two workers asking at once read
    // the file a single time.
    std::mutex mutex;
    fs::path assets;
    std::shared_ptr<const CodePageTable> table;
};

// The one instance is shared by the pages of the program and lives until it ends, so a second
// import finds the table already loaded.
CodePageSource& codePageSource() {
    static CodePageSource source;
    return source;
}

std::shared_ptr<const CodePageTable> codePageTable(const fs::path& assets) {
    CodePageSource& source = codePageSource();
    std::lock_guard lock(source.mutex);
    // A different folder drops the old table. Callers still decoding with it are unaffected,
    // because each holds its own shared pointer.
    if (source.assets != assets) source.table.reset();
    source.assets = assets;
    if (!source.table) {
        // When the load throws, the table stays null and the next call tries again. An empty
        // folder gives the relative path import/cp932.json.
        source.table = std::make_shared<const CodePageTable>(
            loadCodePageTable(source.assets / "import" / "cp932.json"));
    }
    return source.table;
}

// Reads the whole file into memory, so callers check the size first. Binary mode keeps line ends
// and multi-byte text exactly as stored; decoding comes later.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw core::FileSystemException("Cannot open the statement file", path.string());
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The iterators stop silently at a read error just as at the end of the file. Without this
    // test a half-read statement would pass for a complete one.
    if (in.bad()) throw core::FileSystemException("Cannot read the statement file", path.string());
    return bytes;
}

QLabel* wrapped(QLabel* label) {
    label->setWordWrap(true);
    return label;
}

// Cuts the text to the given width in pixels, measured in the widget's current font, so one long
// account name cannot stretch the page.
QString elided(const QWidget* widget, const std::string& text, int width = 420) {
    return widget->fontMetrics().elidedText(qs(text), Qt::ElideRight, width);
}

} // namespace

// Builds the page and shows it before anything is read: the stored import and the accounts come
// with load(), which is queued at the end.
CsvImportPage::CsvImportPage(const PageContext& context, Usage usage, std::function<void()> onChanged,
                             std::function<void()> onCreateAccount, QWidget* parent)
    : QWidget(parent), context_(context), onChanged_(std::move(onChanged)),
      onCreateAccount_(std::move(onCreateAccount)) {
    setObjectName("csv-import-page");
    state_.usage = usage;
    // The current local year is the starting proposal for files whose dates carry no year; the
    // user can overwrite it in the year field.
    state_.year = std::to_string(core::DateTime::nowLocal().year());
    draftTimer_ = context_.timers->make(std::chrono::milliseconds(kDraftDelayMs), true, [this] { saveDraft(); });
    build();
    new LanguageScope(this, [this] { retranslate(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &CsvImportPage::leftForeground);
    // Card titles built by later redraws take the text scale as they are
    // shown.
    qApp->installEventFilter(this);
    retranslate();
    applyTextScale();
    // Queued for the next turn of the event loop, so whoever creates the page can connect to
    // busyChanged() and finished() before the first task starts.
    QTimer::singleShot(0, this, &CsvImportPage::load);
}

CsvImportPage::~CsvImportPage() {
    // The filter, the connection and the timer go first: each calls back into the page, which is
    // being taken apart from here on.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    draftTimer_->stop();
    if (filteredWindow_ != nullptr) filteredWindow_->removeEventFilter(this);
    // The last chance to keep the progress: the page (often the program) is
    // going away. The runner outlives it and writes it after whatever it is
    // running, at the latest as it goes itself.
    if (!state_.leaving && context_.runner) {
        // A page left through pause() has stored its progress already and skips this. The progress
        // is copied into the handed function, which must not touch the page because it may run
        // after the page is gone.
        if (const std::optional<core::Json> progress = progressToKeep(state_)) {
            context_.runner->hand("the import progress on close",
                                  [progress = *progress](Ledger& ledger) { ledger.saveImportProgress(progress); });
        }
    }
    // The review holds the state by reference: it goes before the state does.
    delete review_;
}

// Shows the page in a dialog of its own. onChanged and onCreateAccount are moved into the page, so
// the builder function must run only once.
void CsvImportPage::open(QWidget* parent, const PageContext& context, Usage usage, std::function<void()> onChanged,
                         std::function<void()> onCreateAccount) {
    showFullWindowDialog(parent, [&](QDialog& dialog) {
        auto* page = new CsvImportPage(context, usage, std::move(onChanged), std::move(onCreateAccount));
        QObject::connect(page, &CsvImportPage::finished, &dialog, [&dialog] { closeDialog(dialog); });
        dialog.setWindowTitle(t("Importar extrato"));
        return page;
    });
}

// Creates the widgets once and connects them; texts come from retranslate(), and visibility and
// contents from render(). Only the column blocks are built later, since they depend on the chosen
// file.
void CsvImportPage::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 8, 6);
    // The outer layout packs its rows tight; the bar's own parts keep apart.
    bar->setSpacing(8);
    back_ = new QToolButton;
    back_->setObjectName("import-back");
    back_->setIcon(programIcon(ProgramIcon::back));
    title_ = new QLabel;
    title_->setObjectName("import-title");
    // An ignored width hint lets the title shrink below its text, which would otherwise set a
    // minimum width for the whole page.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A narrow page cuts the title with an ellipsis.
    title_->installEventFilter(this);
    zoom_ = new QPushButton;
    zoom_->setObjectName("import-zoom");
    bar->addWidget(back_);
    bar->addWidget(title_, 1);
    bar->addWidget(zoom_);
    outer->addLayout(bar);

    body_ = new QWidget;
    body_->setMaximumWidth(1200);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);

    progress_ = new QProgressBar;
    progress_->setObjectName("import-progress");
    // A range from 0 to 0 makes the bar show movement without a percentage, as the length of a
    // task is not known.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(4);
    error_ = wrapped(new QLabel);
    error_->setObjectName("import-error");
    error_->setStyleSheet("color: #8b1a1a; font-weight: bold;");
    column->addWidget(progress_);
    column->addWidget(error_);

    stored_.file = wrapped(new QLabel);
    stored_.file->setObjectName("import-stored-file");
    stored_.resume = new QPushButton;
    stored_.resume->setObjectName("import-resume");
    stored_.note = wrapped(new QLabel);
    stored_.discard = new QPushButton;
    stored_.discard->setObjectName("import-discard");
    stored_.card = importCard(QString(), {stored_.file, stored_.resume, stored_.note, stored_.discard});
    // importCard() makes the title label itself, so it is found by its property. retranslate()
    // writes through stored_.title without a null test, which makes this lookup a precondition of
    // it.
    for (QLabel* label : stored_.card->findChildren<QLabel*>()) {
        if (label->property(kCardTitle).toBool()) stored_.title = label;
    }
    column->addWidget(stored_.card);

    mappingView_.box = new QWidget;
    auto* map = new QVBoxLayout(mappingView_.box);
    map->setContentsMargins(0, 0, 0, 0);
    mappingView_.intro = wrapped(new QLabel);
    mappingView_.accountLabel = new QLabel;
    mappingView_.account = new QComboBox;
    mappingView_.account->setObjectName("import-account");
    mappingView_.noAccounts = wrapped(new QLabel);
    mappingView_.noAccounts->setObjectName("import-no-accounts");
    mappingView_.createAccount = new QPushButton;
    mappingView_.createAccount->setObjectName("import-create-account");
    mappingView_.createAccount->setIcon(programIcon(ProgramIcon::add));
    mappingView_.choose = new QPushButton;
    mappingView_.choose->setObjectName("import-choose");
    mappingView_.choose->setIcon(programIcon(ProgramIcon::folder));
    mappingView_.fileInfo = new QLabel;
    mappingView_.fileInfo->setObjectName("import-file-info");
    mappingView_.fileHint = wrapped(new QLabel);
    mappingView_.columnBlocks = new QWidget;
    mappingView_.columnLayout = new QVBoxLayout(mappingView_.columnBlocks);
    mappingView_.columnLayout->setContentsMargins(0, 0, 0, 0);
    mappingView_.yearLabel = new QLabel;
    mappingView_.year = new QLineEdit;
    mappingView_.year->setObjectName("import-year");
    mappingView_.year->setInputMethodHints(Qt::ImhDigitsOnly);
    ImeLineEdit::attach(mappingView_.year, numberFormatters());
    mappingView_.start = new QPushButton;
    mappingView_.start->setObjectName("import-start");
    for (QWidget* widget : std::initializer_list<QWidget*>{mappingView_.intro, mappingView_.accountLabel, mappingView_.account, mappingView_.noAccounts}) {
        map->addWidget(widget);
    }
    map->addWidget(mappingView_.createAccount, 0, Qt::AlignLeft);
    map->addWidget(mappingView_.choose, 0, Qt::AlignLeft);
    map->addWidget(mappingView_.fileInfo);
    map->addWidget(mappingView_.fileHint);
    map->addWidget(mappingView_.columnBlocks);
    map->addWidget(mappingView_.yearLabel);
    map->addWidget(mappingView_.year);
    map->addWidget(mappingView_.start, 0, Qt::AlignLeft);
    column->addWidget(mappingView_.box);

    // The view keeps a reference to state_, so that object must stay in place: changes assign into
    // it, and the destructor deletes the view before it.
    review_ = new CsvReviewView(state_);
    column->addWidget(review_);
    column->addStretch(1);

    auto* centring = new QWidget;
    auto* centre = new QHBoxLayout(centring);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(body_);
    list_ = new ScrollToTopList(QMargins(20, 12, 20, 24), {centring});
    outer->addWidget(list_, 1);

    connect(back_, &QToolButton::clicked, this, &CsvImportPage::pause);
    connect(zoom_, &QPushButton::clicked, this, [this] {
        state_.textScale = nextTextScale(state_.textScale);
        applyTextScale();
    });
    connect(stored_.resume, &QPushButton::clicked, this, &CsvImportPage::resume);
    connect(stored_.discard, &QPushButton::clicked, this, &CsvImportPage::discard);
    connect(mappingView_.createAccount, &QPushButton::clicked, this, &CsvImportPage::createAccount);
    connect(mappingView_.choose, &QPushButton::clicked, this, &CsvImportPage::choose);
    connect(mappingView_.start, &QPushButton::clicked, this, &CsvImportPage::prepare);
    // activated is emitted for a choice by the user and not for one set in code, so refilling the
    // list in renderMapping() does not change the account.
    connect(mappingView_.account, &QComboBox::activated, this, [this](int index) {
        const QString id = mappingView_.account->itemData(index).toString();
        edit([this, id] { state_.accountId = id.toStdString(); });
    });
    connect(mappingView_.year, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Ends the round trip when the field merely repeats the state. Typing bypasses edit(), so
        // a keystroke saves a draft without redrawing the page.
        if (text.toStdString() == state_.year) return;
        state_.year = text.toStdString();
        scheduleDraft();
    });
    connect(review_, &CsvReviewView::edited, this, &CsvImportPage::scheduleDraft);
    connect(review_, &CsvReviewView::confirmRequested, this, &CsvImportPage::confirm);
    connect(review_, &CsvReviewView::pauseRequested, this, &CsvImportPage::pause);
    connect(review_, &CsvReviewView::createAccountRequested, this, &CsvImportPage::createAccount);
    connect(review_, &CsvReviewView::openAnotherFileRequested, this, &CsvImportPage::render);
}

// Sets the fixed texts again after a change of language, then lets render() redo those that depend
// on the state. It needs build() to have run.
void CsvImportPage::retranslate() {
    back_->setToolTip(t("Voltar e guardar andamento"));
    showTitle();
    zoom_->setText(t("Ampliar texto"));
    stored_.title->setText(t("Importação em andamento"));
    stored_.note->setText(
        t("O arquivo e os campos preenchidos estão guardados neste aparelho. Retome sem escolher o CSV novamente."));
    stored_.discard->setText(t("Descartar importação"));
    mappingView_.intro->setText(t("Escolha o arquivo exportado pelo banco ou PayPay. Confira as colunas antes de continuar; "
                             "nenhum lançamento é criado nesta tela."));
    mappingView_.accountLabel->setText(t("Conta do extrato"));
    mappingView_.noAccounts->setText(t("Nenhuma conta de banco, dinheiro ou saldo digital está disponível neste modo. Cadastre a "
                           "conta à qual este extrato pertence. Cartões de crédito são controlados em A pagar e "
                           "receber."));
    mappingView_.createAccount->setText(t("Cadastrar conta do extrato"));
    mappingView_.choose->setText(t("Escolher arquivo CSV"));
    mappingView_.yearLabel->setText(t("Ano, quando a data do arquivo não contém ano"));
    mappingView_.start->setText(t("Iniciar importação"));
    // The column blocks carry translated labels. Clearing the key forces rebuildColumnBlocks() to
    // make them anew even though the file is the same.
    columnsKey_.clear();
    render();
}

// Multiplies the application's font size by the page's scale and the given factor: 10 points at
// scale 1.2 with factor 1.3 give 15.6. It starts from the application's font and not the page's
// own, so repeated calls do not add up.
QFont CsvImportPage::scaledFont(double factor, bool bold) const {
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * state_.textScale * factor);
    font.setBold(bold);
    return font;
}

// Every text of the page follows the scale, the title bar's too.
void CsvImportPage::applyTextScale() {
    // Children without a font of their own inherit this one. The title and the card titles have
    // their own and are set one by one below.
    setFont(scaledFont(1.0, false));
    title_->setFont(scaledFont(1.3, true));
    showTitle();
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->property(kCardTitle).toBool()) label->setFont(scaledFont(1.3, true));
    }
}

// Fits the title to the label's present width. It starts from the full text each time, because the
// label may hold an already shortened one that could not grow back. Called after a change of
// language, font or width.
void CsvImportPage::showTitle() {
    const QString full = t("Importar extrato");
    title_->setToolTip(full);
    title_->setText(title_->fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, title_->width())));
}

// Brings the widgets in line with state_ and the busy flag. csvImportScreen() decides what is
// shown and this only applies it, so code that changes the state calls render() afterwards instead
// of touching widgets.
void CsvImportPage::render() {
    const CsvImportScreen screen = csvImportScreen(state_, activity_.busy);
    back_->setEnabled(screen.enabled);
    zoom_->setEnabled(screen.enabled);
    progress_->setVisible(!screen.enabled);
    error_->setText(screen.error ? qs(*screen.error) : QString());
    error_->setVisible(screen.error.has_value());

    const bool stored = screen.part == CsvImportScreen::Part::stored;
    stored_.card->setVisible(stored);
    if (stored) {
        stored_.file->setText(qs(screen.storedFile));
        stored_.resume->setText(t("Retomar importação — próximo item: {0} de {1}",
                           {std::to_string(screen.resume.next), std::to_string(screen.resume.count)}));
        stored_.resume->setEnabled(screen.enabled);
        stored_.discard->setEnabled(screen.enabled);
    }
    mappingView_.box->setVisible(screen.part == CsvImportScreen::Part::mapping);
    if (screen.part == CsvImportScreen::Part::mapping) renderMapping(screen);
    review_->setVisible(screen.part == CsvImportScreen::Part::review);
    review_->setBusy(activity_.busy);
    if (screen.part == CsvImportScreen::Part::review) review_->refresh();

    // Scrolls only when the key changes. A redraw after an ordinary choice keeps the place the
    // user has scrolled to.
    if (screen.scrollKey != scrollKey_) {
        scrollKey_ = screen.scrollKey;
        list_->scrollToTop();
    }
}

void CsvImportPage::renderMapping(const CsvImportScreen& screen) {
    {
        // Clearing and refilling moves the current index several times; the signals of these steps
        // are held back until the final index is set.
        const QSignalBlocker blocker(mappingView_.account);
        mappingView_.account->clear();
        for (const MoneyAccount& item : screen.accounts) mappingView_.account->addItem(elided(mappingView_.account, item.name), qs(item.id));
        mappingView_.account->setCurrentIndex(screen.account);
    }
    mappingView_.account->setPlaceholderText(screen.enabled ? t("Cadastre a conta deste extrato") : t("Carregando contas…"));
    mappingView_.account->setEnabled(screen.enabled && !screen.accounts.empty());
    mappingView_.noAccounts->setVisible(screen.noAccounts);
    mappingView_.createAccount->setEnabled(screen.enabled);
    mappingView_.choose->setEnabled(screen.enabled);

    for (QWidget* widget : std::initializer_list<QWidget*>{mappingView_.fileInfo, mappingView_.fileHint, mappingView_.columnBlocks, mappingView_.start}) {
        widget->setVisible(screen.withFile);
    }
    mappingView_.yearLabel->setVisible(screen.yearShown);
    mappingView_.year->setVisible(screen.yearShown);
    // Written only when it differs, since setting the text moves the cursor to the end and would
    // disturb someone typing in the middle.
    if (mappingView_.year->text().toStdString() != state_.year) {
        const QSignalBlocker blocker(mappingView_.year);
        mappingView_.year->setText(qs(state_.year));
    }
    mappingView_.year->setEnabled(screen.enabled);
    mappingView_.start->setEnabled(screen.enabled);
    // Everything below reads the chosen file; rebuildColumnBlocks() dereferences state_.table and
    // must not be reached without one.
    if (!screen.withFile) return;

    mappingView_.fileInfo->setText(qs(screen.fileName) + " · " + QString::number(screen.fileLines) + " " + t("linhas"));
    mappingView_.fileHint->setText(screen.wallet ? t("As colunas deste arquivo PayPay foram reconhecidas. Confira a data, a loja e os "
                                         "valores de saída e entrada antes de continuar.")
                                     : t("Confira as colunas do arquivo. Saída é o valor pago; entrada é o valor recebido. Se "
                                         "houver apenas uma coluna de valores, negativo indica saída e positivo indica "
                                         "entrada."));
    rebuildColumnBlocks();
    for (const auto& [key, choice] : mappingView_.columnChoices) {
        const QSignalBlocker blocker(choice);
        const auto mapped = std::find_if(state_.columns.begin(), state_.columns.end(),
                                         [&](const auto& column) { return column.first == key; });
        // Item 0 is the empty choice and the headers follow. With headers A and B, a column mapped
        // to B gets index 2; an unmapped column, or one whose header is not in the list, falls
        // back to 0. Of two equal headers the first is selected.
        const int index = mapped == state_.columns.end() ? 0 : choice->findData(qs(mapped->second));
        choice->setCurrentIndex(index < 0 ? 0 : index);
        choice->setEnabled(screen.enabled);
    }
}

// Makes one labelled choice for each logical column that the table offers, replacing those of the
// previous file or language.
void CsvImportPage::rebuildColumnBlocks() {
    const std::string key = state_.fileHash + "|" + AppLanguage::selected();
    // The key joins the file's hash and the language. Besides saving work, stopping here keeps the
    // choices alive when render() is called from a choice's own activated handler; rebuilding then
    // would delete the sender in the middle of its signal.
    if (key == columnsKey_) return;
    columnsKey_ = key;
    while (QLayoutItem* item = mappingView_.columnLayout->takeAt(0)) {
        // takeAt() only detaches the item from the layout; the widget and the item are separate
        // objects and both must be deleted.
        delete item->widget();
        delete item;
    }
    // Drops the pointers to the choices just deleted. renderMapping() walks this map right after,
    // so it may hold living ones only.
    mappingView_.columnChoices.clear();
    const std::vector<std::string> offered = offeredColumns(*state_.table);
    for (const LogicalColumn& column : logicalColumns()) {
        if (std::find(offered.begin(), offered.end(), column.key) == offered.end()) continue;
        auto* block = new QWidget;
        auto* layout = new QVBoxLayout(block);
        layout->setContentsMargins(0, 6, 0, 0);
        auto* label = new QLabel(t(column.label));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        layout->addWidget(label);
        layout->addWidget(new QLabel(t("Coluna do arquivo")));
        auto* choice = new QComboBox;
        choice->setObjectName(QString("import-column-") + column.key);
        choice->addItem(t(column.emptyChoice), QString());
        // The label shown may differ from the header; the raw header travels as item data, and
        // that is what chooseColumn() receives.
        for (const std::string& header : state_.table->headers) choice->addItem(qs(offeredHeaderLabel(header)), qs(header));
        layout->addWidget(choice);
        const std::string logicalKey = column.key;
        connect(choice, &QComboBox::activated, this, [this, choice, logicalKey](int index) {
            const std::string header = choice->itemData(index).toString().toStdString();
            edit([this, logicalKey, header] { chooseColumn(state_, logicalKey, header); });
        });
        mappingView_.columnChoices[logicalKey] = choice;
        mappingView_.columnLayout->addWidget(block);
    }
    // Choices made after the rest of the page would come last in Tab's
    // order: they stand between the file and the year, as shown.
    QWidget* previous = mappingView_.choose;
    for (QComboBox* choice : mappingView_.columnBlocks->findChildren<QComboBox*>()) {
        QWidget::setTabOrder(previous, choice);
        previous = choice;
    }
    QWidget::setTabOrder(previous, mappingView_.year);
    QWidget::setTabOrder(mappingView_.year, mappingView_.start);
}

// Opens an action: takes the runner, marks the page busy and clears the last error. On false the
// caller must stop, as no task is held. If the runner was taken, a given retry may be kept and run
// once it is free; a page already busy ignores the call. Each true must be matched by finish() or
// failWith().
bool CsvImportPage::begin(std::function<void()> retry) {
    if (activity_.busy) return false;
    if (!startTask()) {
        // A click during the page's own save of the progress is not lost.
        if (activity_.holdRetry(static_cast<bool>(retry))) {
            context_.runner->whenFree(this, [this, retry = std::move(retry)] {
                // Cleared before the retry runs, because the retry calls begin() itself and may
                // have to wait once more.
                activity_.retryPending = false;
                retry();
            });
        }
        return false;
    }
    activity_.busy = true;
    state_.error.reset();
    render();
    emit busyChanged(true);
    return true;
}

// Asks the runner for a task and keeps it in task_; false when there is no runner or it gives
// none. Failures reported by the runner arrive in failWith(), unless the page is gone by then.
bool CsvImportPage::startTask() {
    if (!context_.runner) return false;
    const QPointer<CsvImportPage> self(this);
    task_ = context_.runner->start(
        this, app::tr("Não foi possível ler ou confirmar. Confira os dados e tente novamente."),
        [self](const std::string& message) {
            if (self) self->failWith(message);
        });
    return task_ != nullptr;
}

// Closes an action, successful or not. It also serves createAccount(), which can be busy without a
// task.
void CsvImportPage::finish() {
    // task_ is emptied before the task ends, so a repeated finish() cannot end it twice and
    // onStore() refuses further steps.
    if (const std::shared_ptr<RunnerTask> task = std::exchange(task_, nullptr)) task->end();
    activity_.busy = false;
    render();
    emit busyChanged(false);
}

void CsvImportPage::fail(const std::exception_ptr& failure) { failWith(guardMessage(failure)); }

void CsvImportPage::failWith(const std::string& message) {
    // Set before finish(), whose render() puts the message on the page.
    state_.error = message;
    finish();
    // confirm() leaves this flag when it stopped a pending draft save. The line was refused, so
    // that save is scheduled again, and the exchange makes sure it happens once.
    if (std::exchange(activity_.draftAfterFailure, false)) scheduleDraft();
}

// Runs the part of an action that stays on the page's own thread. Failed checks there throw, and
// an exception must not escape into Qt's event loop, so it becomes the page's error and ends the
// action.
void CsvImportPage::step(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        // The guard's message logs the cause.
        fail(std::current_exception());
    }
}

// Runs change on the worker against a copy of the state, so the page can go on drawing the old
// one. If change throws, the copy is dropped and state_ is untouched. The copy replaces the whole
// state, so an edit made meanwhile would be lost; this is why edit() does nothing while the page
// is busy.
void CsvImportPage::onStore(std::function<void(CsvImportState&, Ledger&)> change, std::function<void()> next) {
    if (!task_) return;
    auto working = std::make_shared<CsvImportState>(state_);
    const QPointer<CsvImportPage> self(this);
    task_->step([self, working, change = std::move(change), next = std::move(next)](
                    Ledger& ledger) -> std::function<void()> {
        change(*working, ledger);
        return [self, working, next] {
            // The page may have been destroyed while the worker ran; next is skipped as well,
            // since it uses the page.
            if (!self) return;
            self->state_ = std::move(*working);
            if (next) next();
        };
    });
}

// Saves the progress without making the page busy. True means that the save was started or that
// there is nothing to keep, not that it has succeeded; false means that it could not start and the
// caller should try later. A later failure is shown only with reportFailure.
bool CsvImportPage::saveProgressQuietly(bool reportFailure) {
    const std::optional<core::Json> progress = progressToKeep(state_);
    if (!progress) return true;
    if (!context_.runner) return false;
    const QPointer<CsvImportPage> self(this);
    activity_.quietSave = context_.runner->run(
        this,
        [self, progress = *progress](Ledger& ledger) -> std::function<void()> {
            ledger.saveImportProgress(progress);
            return [self] {
                if (self) self->activity_.quietSave = false;
            };
        },
        app::tr("Não foi possível guardar o andamento. Use Continuar mais tarde para tentar salvar antes de sair."),
        [self, reportFailure](const std::string&) {
            if (!self) return;
            self->activity_.quietSave = false;
            // A refusal's own words would not say what to do next.
            if (!reportFailure) return;
            self->state_.error = app::tr("Não foi possível guardar o andamento. Use Continuar mais tarde para "
                                         "tentar salvar antes de sair.");
            self->render();
        },
        false);
    return activity_.quietSave;
}

// Reads the stored import and the books into the state. This is the first action of a page, queued
// by the constructor.
void CsvImportPage::load() {
    // A page opened while the runner is busy (a backup, the last page's
    // progress) must still read the stored import, or it would offer a new one.
    if (!activity_.busy && context_.runner && context_.runner->busy()) {
        context_.runner->whenFree(this, [this] { load(); });
        return;
    }
    if (!begin([this] { load(); })) return;
    onStore(loadImport, [this] { finish(); });
}

// Lets the user pick a file, then reads and decodes it on the worker. The task is held from before
// the file window opens until the source is stored, as two steps of the same task.
void CsvImportPage::choose() {
    // The page is held while the file window is open, its buttons with it:
    // the keyboard comes back to this one once it takes clicks again.
    const QPointer<QWidget> opener = focusedControl();
    if (!begin([this] { choose(); })) return;
    step([this, opener] {
        checkChooseAllowed(state_);
        const PageServices* services = context_.services;
        const QString chosen = services && services->chooseImportFile ? services->chooseImportFile(this)
                                                                       : platformChooser(this);
        // The opener may have been deleted or may lie outside the page, so both are tested before
        // the focus is promised to it.
        if (opener && isAncestorOf(opener)) returnFocusTo(opener);
        // An empty name means that the window was cancelled: the action ends and the import stays
        // as it was.
        if (chosen.isEmpty()) return finish();
        const fs::path path = toPath(chosen);
        const std::string name = path.filename().string();
        const QPointer<CsvImportPage> self(this);
        const fs::path assets = services ? services->assets : fs::path();
        task_->step([self, path, name, assets](Ledger&) -> std::function<void()> {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(path, error);
            if (error) throw core::FileSystemException("Cannot read the statement file", path.string());
            // Tested before reading, so an oversized file is never loaded, and again on the bytes
            // read, because the file can grow in between.
            checkStatementFileSize(size);
            const std::string bytes = readBytes(path);
            checkStatementFileSize(bytes.size());
            // The table is fetched before the bytes are examined, whatever their encoding. The
            // temporary pointer lives until the whole expression ends, which keeps the table valid
            // while decoding.
            auto statement = std::make_shared<ChosenStatement>(readChosenStatement(bytes, *codePageTable(assets), name));
            return [self, statement] {
                if (!self) return;
                // The file is shown at once; its source is kept next.
                applyChosenFile(self->state_, std::move(*statement));
                self->render();
                self->onStore(storeSource, [self] {
                    if (self) self->finish();
                });
            };
        });
    });
}

// Turns the mapping into a review. checkStart() runs here and throws on input it refuses, which
// step() shows. Mapping the rows and storing them happen on the worker's copy, so a failed store
// leaves the mapping on the page.
void CsvImportPage::prepare() {
    if (!begin([this] { prepare(); })) return;
    step([this] {
        ImportStart start = checkStart(state_);
        onStore([start = std::move(start)](CsvImportState& state, Ledger& ledger) {
            startReview(state, ledger, mapCsvWork(start.table, start.columns, start.year));
            storeSource(state, ledger);
        }, [this] { finish(); });
    });
}

// Reopens the stored import in one step: its source and progress are read, matched against the
// account ids and applied to the copy. A failure in between leaves the stored card as it was.
void CsvImportPage::resume() {
    if (!begin([this] { resume(); })) return;
    onStore([](CsvImportState& state, Ledger& ledger) {
        ResumeInput input = prepareResume(state, ledger);
        applyResume(state, ledger, resumeImport(input.source, input.progress, input.accountIds));
    }, [this] { finish(); });
}

// Asks first and takes the runner only after the answer, so an open question blocks no other work.
void CsvImportPage::discard() {
    if (activity_.busy || !state_.storedImport) return;
    const QVariant answer = showAppDialog(this, [](QDialog& dialog) {
        auto* text = wrapped(new QLabel(t("A importação guardada será removida deste aparelho. Os itens já salvos "
                                          "continuam nos lançamentos; para importar o restante, escolha o arquivo "
                                          "novamente.")));
        auto* cancel = new QPushButton(t("Cancelar"));
        cancel->setObjectName("dialog-cancel");
        auto* confirm = new QPushButton(t("Descartar"));
        confirm->setObjectName("dialog-confirm");
        QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        QObject::connect(confirm, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        return dialogContent(dialog, t("Descartar importação?"), text, {cancel, confirm});
    });
    // An answer without a value converts to false, so only the confirming button removes the
    // import.
    if (!answer.toBool()) return;
    const auto drop = [this] { onStore(discardStoredImport, [this] { finish(); }); };
    // The retry calls begin() and not discard(), so a user who has confirmed is not asked a second
    // time when the runner was taken.
    if (begin([this, drop] {
            if (begin()) drop();
        })) {
        drop();
    }
}

// Opens the account editor and then re-reads the books to pick up what it registered. It marks the
// page busy by hand, because begin() would hold the runner that the editor needs.
void CsvImportPage::createAccount() {
    // The account editor saves on the runner: it must be free while the
    // editor is open. The page is busy meanwhile all the same.
    if (activity_.busy || !context_.runner || context_.runner->busy()) return;
    activity_.busy = true;
    state_.error.reset();
    render();
    emit busyChanged(true);
    // The ids are noted before the editor opens; afterwards they are what tells a new account from
    // the old ones.
    std::vector<std::string> before;
    for (const MoneyAccount& account : state_.finance.accounts()) before.push_back(account.id);
    const QPointer<CsvImportPage> alive(this);
    if (onCreateAccount_) onCreateAccount_();
    // The editor runs inside this call and the page can be destroyed meanwhile, so no member may
    // be used before this test.
    if (!alive) return;
    // The editor's save may still be reading the books again.
    context_.runner->whenFree(this, [this, before] {
        // Something else may have taken the runner again. finish() then lifts the busy mark set
        // above, which would otherwise stay for good.
        if (!startTask()) return finish();
        onStore([before](CsvImportState& state, Ledger& ledger) {
            state.finance = ledger.readFinance();
            chooseAccountAfterRegistration(state, before);
        }, [this] { finish(); });
    });
}

void CsvImportPage::confirm() {
    if (!begin([this] { confirm(); })) return;
    // A pending save of the last choice is given up only once the line is
    // written; a refused line keeps it.
    activity_.draftAfterFailure = draftTimer_->isActive();
    draftTimer_->stop();
    // The line is written and the accounts, movements, entries and marks read
    // again on the worker, on a copy of the import; the copy replaces the
    // shown one only when all of it succeeded.
    onStore([](CsvImportState& state, Ledger& ledger) { confirmLine(state, ledger, {}); }, [this] {
        // The line is stored now, so a later failure must not bring the old draft save back.
        activity_.draftAfterFailure = false;
        const QPointer<CsvImportPage> alive(this);
        // onChanged_ is the opener's code and may destroy the page, hence the guard before
        // finish().
        announceConfirmed(state_, onChanged_);
        if (alive) finish();
    });
}

// Stores the progress and leaves. When the save fails the page stays open with the error, as
// leave() runs only after a successful step.
void CsvImportPage::pause() {
    if (activity_.busy || state_.leaving) return;
    draftTimer_->stop();
    if (!begin([this] { pause(); })) return;
    onStore(storeForPause, [this] { leave(); });
}

// Ends the action before leaving is set. From then on the window filter lets a close through and
// the destructor does not save again.
void CsvImportPage::leave() {
    finish();
    state_.leaving = true;
    render();
    // finished() can lead to the page being deleted, so it is emitted from a fresh turn of the
    // event loop and not from inside the task's callback.
    QTimer::singleShot(0, this, [this] {
        const QPointer<CsvImportPage> alive(this);
        emit finished();
        // Whoever opened the page in a dialog gets it closed, connected or not.
        if (alive) {
            if (auto* dialog = qobject_cast<QDialog*>(window()); dialog != nullptr && dialog->isVisible()) {
                dialog->accept();
            }
        }
    });
}

// The way for choices made on the mapping: change the state, redraw, schedule a save. It does
// nothing while the page is busy, as onStore() would overwrite the change.
void CsvImportPage::edit(const std::function<void()>& change) {
    if (activity_.busy) return;
    change();
    render();
    scheduleDraft();
}

void CsvImportPage::scheduleDraft() {
    if (!activity_.draftAllowed(state_)) return;
    draftTimer_->start();
}

void CsvImportPage::saveDraft() {
    // Another action holds the runner: the save waits for the next pause.
    if (!saveProgressQuietly(true)) draftTimer_->start();
}

void CsvImportPage::leftForeground(Qt::ApplicationState applicationState) {
    // Returning to the foreground needs no save. Without a stored source there is no import yet to
    // attach progress to, and a busy page is already running an action.
    if (applicationState == Qt::ApplicationActive || !state_.sourceStored || activity_.busy) return;
    draftTimer_->stop();
    // Leaving the foreground must not stop on a failed save (it is logged);
    // the next change or the pause saves again.
    if (!saveProgressQuietly(false)) scheduleDraft();
}

// The surrounding window is known only once the page is shown, and it can change if the page is
// moved to another parent; the filter follows it. A page that is its own window installs none.
void CsvImportPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* top = window();
    if (top == this || top == filteredWindow_) return;
    if (filteredWindow_ != nullptr) filteredWindow_->removeEventFilter(this);
    filteredWindow_ = top;
    top->installEventFilter(this);
}

// Serves three cases: the title's width, card titles being shown, and closing the window. Being
// installed on the application, it sees the events of other objects too, and hands whatever it
// does not handle to the base class.
bool CsvImportPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == title_) {
        if (event->type() == QEvent::Resize) showTitle();
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Show && watched->property(kCardTitle).toBool()) {
        // Other pages can have card titles with the same property; only labels inside this page
        // take its scale.
        if (auto* label = qobject_cast<QLabel*>(watched); label && isAncestorOf(label)) {
            label->setFont(scaledFont(1.3, true));
        }
        return QWidget::eventFilter(watched, event);
    }
    // Once the page is leaving, its window must be able to close, so the event passes.
    if (watched != filteredWindow_ || state_.leaving) return QWidget::eventFilter(watched, event);
    const bool escape = event->type() == QEvent::KeyPress &&
                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    if (event->type() == QEvent::Close || escape) {
        // Returning true alone would not stop a close: Qt looks at whether the event was accepted.
        // Ignoring it keeps the window open until pause() has stored the progress and leave()
        // closes it. While the page is busy the request is dropped.
        event->ignore();
        if (!activity_.busy) pause();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace app
