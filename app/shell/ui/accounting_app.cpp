/*
 * Runs the accounting home screen and the root view around it. Opening the data, rereading the
 * books and user actions take the same path: a QtConcurrent job does the work without touching the
 * view, and a QFutureWatcher owned by the view brings the result back to the UI thread, where the
 * members change. A generation number discards outdated rereads, and busy_ admits one action at a
 * time. Signals then tell the other widgets what changed. The root view adds zooming, colours and
 * a font that follows the language.
 */
#include "app/shell/ui/accounting_app.h"

#include <algorithm>

#include <QFontDatabase>
#include <QFutureWatcher>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "app/shell/app_language.h"
#include "app/shell/ui/desktop_zoom.h"
#include "app/shell/ui/ime_commit_on_blur.h"
#include "app/shell/ui/language_button.h"
#include "core/errors.h"

namespace app {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Language listeners may run on any thread; the views change on theirs.
std::size_t listenOnUiThread(QObject* receiver, std::function<void()> onChange) {
    return AppLanguage::addListener([receiver, onChange = std::move(onChange)] {
        QMetaObject::invokeMethod(receiver, onChange, Qt::QueuedConnection);
    });
}

} // namespace

AccountingHome::AccountingHome(QWidget* parent) : QWidget(parent) {
    setObjectName("accounting-home");
    activities_ = defaultActivities();
    // The screen starts on the current month; the year is worked out in year().
    selection_.selectedMonth = core::DateTime::nowLocal().month();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* topBar = new QWidget(this);
    topBar->setObjectName("home-top-bar");
    auto* topRow = new QHBoxLayout(topBar);
    topRow->setContentsMargins(16, 8, 12, 8);
    title_ = new QLabel(topBar);
    title_->setObjectName("home-title");
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title_->setFont(titleFont);
    topRow->addWidget(title_, 1);
    languageButton_ = new LanguageButton(true, topBar);
    topRow->addWidget(languageButton_);
    connect(languageButton_, &LanguageButton::notice, this, &AccountingHome::notice);
    // Language switching is closed while an action runs: run() emits true before the job starts
    // and false once its result has arrived.
    connect(this, &AccountingHome::busyChanged, languageButton_, [this](bool busy) { languageButton_->setAllowed(!busy); });
    connect(this, &AccountingHome::opened, languageButton_, &LanguageButton::refresh);
    column->addWidget(topBar);

    auto* bodyHolder = new QWidget(this);
    body_ = new QStackedLayout(bodyHolder);
    column->addWidget(bodyHolder, 1);

    progressPage_ = new QWidget(bodyHolder);
    auto* progressLayout = new QVBoxLayout(progressPage_);
    auto* progress = new QProgressBar(progressPage_);
    progress->setObjectName("home-progress");
    progress->setRange(0, 0);
    progress->setMaximumWidth(240);
    progressLayout->addWidget(progress, 0, Qt::AlignCenter);
    body_->addWidget(progressPage_);

    retryPage_ = new QWidget(bodyHolder);
    auto* retryLayout = new QVBoxLayout(retryPage_);
    retryButton_ = new QPushButton(retryPage_);
    retryButton_->setObjectName("home-retry");
    retryButton_->setStyleSheet("QPushButton { background:#155C80; color:white; border:none; border-radius:18px;"
                                " padding:9px 24px; } QPushButton:hover { background:#1B6E98; }");
    retryLayout->addWidget(retryButton_, 0, Qt::AlignCenter);
    // load() does not set loading_ itself, so that happens here first. The progress page then
    // covers the retry button, which keeps a second click from starting another load.
    connect(retryButton_, &QPushButton::clicked, this, [this] {
        loading_ = true;
        updateBody();
        load();
    });
    body_->addWidget(retryPage_);

    homePage_ = new QWidget(bodyHolder);
    homePage_->setObjectName("home-body");
    body_->addWidget(homePage_);

    // A message bar over the bottom edge, not part of the layout.
    noticeLabel_ = new QLabel(this);
    noticeLabel_->setObjectName("home-notice");
    noticeLabel_->setWordWrap(true);
    noticeLabel_->setMargin(14);
    noticeLabel_->setStyleSheet("background:#323232; color:white;");
    noticeLabel_->hide();
    noticeTimer_ = new QTimer(this);
    noticeTimer_->setSingleShot(true);
    connect(noticeTimer_, &QTimer::timeout, noticeLabel_, &QLabel::hide);

    languageListener_ = listenOnUiThread(this, [this] { retranslate(); });
    retranslate();
    updateBody();
    // Deferred to the event loop, so the creator can connect to opened and openingFailed before
    // either is emitted.
    QTimer::singleShot(0, this, &AccountingHome::load);
}

AccountingHome::~AccountingHome() {
    AppLanguage::removeListener(languageListener_);
}

void AccountingHome::load() {
    auto* watcher = new QFutureWatcher<OpeningResult>(this);
    // Connected before setFuture(), so even a job that ends at once is noticed. The watcher is a
    // child of this view, and a result that comes after the view is gone is dropped.
    connect(watcher, &QFutureWatcher<OpeningResult>::finished, this, [this, watcher] {
        apply(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([] {
        // The locale is passed as a function that yields a name such as "pt_BR".
        return openData(&Ledger::open, [] { return QLocale::system().name().toStdString(); });
    }));
}

// A failure leaves ledger_ as it was, so the retry page appears only if no ledger was opened
// before. opened and openingFailed are emitted while loading_ is still true and the old page still
// shows.
void AccountingHome::apply(OpeningResult result) {
    if (result.ledger) {
        ledger_ = std::move(result.ledger);
        books_ = std::move(result.books);
        activities_ = mergedActivities(books_.storedActivities);
        emit opened();
    } else {
        notice(qs(openingFailureNotice(result.diagnosticCode)));
        emit openingFailed(qs(result.diagnosticCode));
    }
    loading_ = false;
    retranslate();
    updateBody();
}

void AccountingHome::updateBody() {
    // Tested first, so the progress page wins over an already open ledger while loading_ is set.
    if (loading_) {
        body_->setCurrentWidget(progressPage_);
    } else if (!ledger_) {
        body_->setCurrentWidget(retryPage_);
    } else {
        body_->setCurrentWidget(homePage_);
    }
}

void AccountingHome::retranslate() {
    retryButton_->setText(qs(app::tr("Tentar abrir os dados novamente")));
    // The business name comes from the books and is shown untranslated; a missing or empty one
    // falls back to the application name.
    if (books_.business && !books_.business->name.empty()) {
        title_->setText(qs(books_.business->name));
    } else {
        title_->setText(qs(AppLanguage::pick("Tolvek Veículos", "Tolvek 車両版")));
    }
}

void AccountingHome::notice(const QString& text) {
    noticeLabel_->setText(text);
    // The text has to be set first, since the height of the bar depends on how it wraps.
    placeNotice();
    noticeLabel_->show();
    noticeLabel_->raise();
    // start() restarts a running timer: a second notice 1.5 seconds after the first hides at 3.5
    // seconds, not at 2.
    noticeTimer_->start(2000);
}

// This view becomes the button's parent and so its owner. Null only clears the pointer.
void AccountingHome::setZoomButton(QWidget* button) {
    zoomButton_ = button;
    if (!button) return;
    button->setParent(this);
    // Keeps 12 pixels to the left and bottom edges: in a view 600 high, a button 40 high gets its
    // top at 548.
    button->move(12, height() - button->height() - 12);
    // setParent() hides a widget, so it has to be shown again.
    button->show();
    button->raise();
}

void AccountingHome::placeNotice() {
    const int width = this->width();
    // The width is fixed before adjustSize(), which then finds the height of the text wrapped to
    // the full width.
    noticeLabel_->setFixedWidth(width);
    noticeLabel_->adjustSize();
    noticeLabel_->move(0, height() - noticeLabel_->height());
}

void AccountingHome::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The notice and the zoom button are outside any layout and must be moved by hand. A hidden
    // notice can wait, as notice() places it again.
    if (noticeLabel_->isVisible()) placeNotice();
    if (zoomButton_) zoomButton_->move(12, height() - zoomButton_->height() - 12);
}

void AccountingHome::refreshAccounting() {
    if (!ledger_) return;
    // Each reread takes a new number. If number 4 finishes after number 5 was started,
    // applyRefresh() finds 4 unequal to 5 and drops it.
    const std::uint64_t generation = ++refreshGeneration_;
    auto* watcher = new QFutureWatcher<std::optional<HomeBooks>>(this);
    connect(watcher, &QFutureWatcher<std::optional<HomeBooks>>::finished, this, [this, watcher, generation] {
        std::optional<HomeBooks> books = watcher->result();
        watcher->deleteLater();
        if (!books) {
            notice(qs(app::tr("Não foi possível atualizar a contabilidade na tela.")));
            return;
        }
        applyRefresh(generation, std::move(*books));
    });
    // Copied on the UI thread before the job starts, so the worker never reads ledger_ itself.
    Ledger ledger = *ledger_;
    watcher->setFuture(QtConcurrent::run([ledger]() mutable -> std::optional<HomeBooks> {
        try {
            return readBooks(ledger);
        } catch (const std::exception&) {
            // An exception left in the future would be thrown again by result() in the slot, so it
            // becomes an empty value, which shows a notice and keeps the old books.
            return std::nullopt;
        }
    }));
}

// Returns false, changing nothing, when a newer reread has been started.
bool AccountingHome::applyRefresh(std::uint64_t generation, HomeBooks books) {
    if (generation != refreshGeneration_) return false;
    books_ = std::move(books);
    // Activities read are added or replaced; none is removed.
    for (const auto& activity : books_.storedActivities) {
        // Matched by id: with A and B on screen and B and C read, the list becomes A, the new B,
        // then C.
        auto it = std::find_if(activities_.begin(), activities_.end(),
                               [&](const Activity& a) { return a.id == activity.id; });
        if (it != activities_.end()) *it = activity; else activities_.push_back(activity);
    }
    // Works on a copy, so the filters before and after can be compared to decide whether
    // selectionChanged is due.
    HomeSelection selection = selection_;
    clearStaleFilters(selection, books_.entries);
    const bool filtersChanged = selection.activityFilter != selection_.activityFilter ||
                                selection.categoryFilter != selection_.categoryFilter;
    selection_ = std::move(selection);
    retranslate();
    // Emitted after books_, activities_ and selection_ are all updated, so listeners see one
    // consistent set.
    emit booksChanged();
    if (filtersChanged) emit selectionChanged();
    return true;
}

// Emits even if nothing differs, so a listener that calls this again from the signal would loop.
void AccountingHome::setSelection(const HomeSelection& selection) {
    selection_ = selection;
    emit selectionChanged();
}

// The current date is read at each call, so the answer can change while the application stays
// open.
int AccountingHome::year() const {
    return homeYear(selection_.selectedYear, books_, core::DateTime::nowLocal());
}

// True means only that the action was started; failure arrives later as a notice. False means
// another action is running or no ledger is open, and then nothing is emitted.
bool AccountingHome::run(std::function<void(Ledger&)> action, const std::string& failureText,
                         std::function<void()> onSuccess) {
    if (busy_ || !ledger_) return false;
    busy_ = true;
    emit busyChanged(true);
    struct Outcome {
        bool ok = true;
        std::string message;
    };
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, onSuccess] {
        const Outcome outcome = watcher->result();
        watcher->deleteLater();
        if (!outcome.ok) notice(qs(outcome.message));
        // busy_ is cleared before onSuccess, so that callback may start the next action with
        // run().
        busy_ = false;
        emit busyChanged(false);
        if (outcome.ok && onSuccess) onSuccess();
    });
    Ledger ledger = *ledger_;
    watcher->setFuture(QtConcurrent::run([ledger, action = std::move(action), failureText]() mutable {
        Outcome outcome;
        try {
            action(ledger);
        } catch (const core::FormatException& e) {
            outcome = {false, app::tr(e.message())};
        } catch (const std::exception&) {
            outcome = {false, failureText};
        }
        return outcome;
    }));
    return true;
}

// Hiding the label keeps its text, so this still answers after the two seconds are over.
QString AccountingHome::lastNotice() const {
    return noticeLabel_->text();
}

AccountingApp::AccountingApp(QWidget* parent)
    : QWidget(parent), home_(new AccountingHome()), zoom_(new DesktopZoom(home_, this)) {
    setObjectName("accounting-app");
    setWindowTitle("Tolvek Veículos");
    // Numbers left unconfirmed in an input method are confirmed on blur.
    new ImeCommitOnBlur(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(zoom_);
    home_->setZoomButton(DesktopZoom::buttonOf(home_));
    QPalette palette = this->palette();
    // The same colour as the retry button's background, #155C80.
    palette.setColor(QPalette::Highlight, QColor(0x15, 0x5C, 0x80));
    palette.setColor(QPalette::Link, QColor(0x15, 0x5C, 0x80));
    setPalette(palette);
    languageListener_ = listenOnUiThread(this, [this] { applyLanguage(); });
    // The listener reports only later changes, so the current language is applied here once.
    applyLanguage();
}

AccountingApp::~AccountingApp() {
    AppLanguage::removeListener(languageListener_);
}

void AccountingApp::applyLanguage() {
    // Japanese reads best in a Japanese face; the others keep the default.
    QFont font = QWidget::font();
    if (AppLanguage::isJapanese()) {
        font.setFamilies({"Noto Sans CJK JP", "Noto Sans JP", "IPAexGothic"});
    } else {
        // Both branches set the whole family list, so leaving Japanese brings the system font
        // back. The CJK face stays second for characters the system font lacks.
        font.setFamilies({QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), "Noto Sans CJK JP"});
    }
    setFont(font);
}

} // namespace app
