#include "app/books/activities.h"
#include "app/home/ui/accounting_app.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QFutureWatcher>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QUrl>
#include <QLocale>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QThreadPool>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "app/books/ui/activity_catalog_view.h"
#include "app/assets/ui/asset_editor.h"
#include "app/assets/ui/assets_page.h"
#include "app/vehicles/ui/vehicles_page.h"
#include "app/vehicles/vehicle_ledger.h"
#include "app/books/ui/finance_page.h"
#include "app/reports/report_years.h"
#include "app/reports/ui/fiscal_details.h"
#include "app/reports/ui/reports_workspace.h"
#include "app/i18n/app_language.h"
#include "app/home/home_frame_rules.h"
#include "app/home/ui/startup_probe.h"
#include "app/shell/ui/about_tolvek.h"
#include "app/shell/ui/app_icons.h"
#include "app/shell/ui/app_info_page.h"
#include "app/home/ui/business_profile_view.h"
#include "app/home/ui/dashboard_view.h"
#include "app/shell/ui/desktop_zoom.h"
#include "app/shell/ui/program_style.h"
#include "app/shell/ui/toolkit_translations.h"
#include "app/home/ui/directory_view.h"
#include "app/home/ui/entry_form.h"
#include "app/home/ui/history_view.h"
#include "app/shell/ui/pdf_fonts.h"
#include "app/shell/ui/selectable_texts.h"
#include "core/log.h"
#include "app/shell/ui/document_save_native.h"
#include "app/sync/ui/direct_transport.h"
#include "app/sync/ui/sync_history_page.h"
#include "app/sync/ui/unified_sync.h"
#include "app/sync/ui/wifi_pairing_page.h"
#include "app/home/ui/home_frame.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/scroll_to_top_list.h"
#include "app/store/ui/backup_page.h"
#include "app/shell/ui/ime_commit_on_blur.h"
#include "app/shell/ui/language_button.h"
#include "app/shell/failure.h"
#include "core/errors.h"
#include "platform/engine/messenger.h"

namespace app {

namespace {

Q_LOGGING_CATEGORY(homeLog, "tolvek.home")

const QString kBottomNoticeStyle = QStringLiteral("background:#323232; color:white;");
const QString kFloatingNoticeStyle = QStringLiteral("background:#323232; color:white; border-radius:6px;");
// A floating notice keeps this far above the bottom edge.
constexpr int kFloatingNoticeLift = 16;

const QColor kBackground(0xDB, 0xEA, 0xF6);
constexpr const char* kWindowChannel = "app_quorrelantiva/window";

// The shared line icons in the top bar's colour.
QIcon tinted(const QIcon& icon, const QColor& colour) {
    QIcon result;
    for (const int size : {24, 48}) {
        QPixmap pixmap = icon.pixmap(size, size);
        QPainter painter(&pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), colour);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

// Language listeners may run on any thread; the views change on theirs.
std::size_t listenOnUiThread(QObject* receiver, std::function<void()> onChange) {
    return AppLanguage::addListener([receiver, onChange = std::move(onChange)] {
        QMetaObject::invokeMethod(receiver, onChange, Qt::QueuedConnection);
    });
}

} // namespace

AccountingHome::AccountingHome(QWidget* parent) : QWidget(parent) {
    setObjectName("accounting-home");
    // The data is read while the screen is built and first painted; its
    // result applies once the event loop runs. The sync's check for the
    // direct transport (the media framework's start) runs meanwhile too.
    load();
    QThreadPool::globalInstance()->start([] { sync::defaultDirectTransport(); });
    // Every text of the home screen and its pages can be selected and copied.
    new SelectableTexts(this);
    runner_ = new BackgroundRunner(
        ledger_, [this](std::function<void()> shown) { refreshAccounting(std::move(shown)); },
        [this](const std::string& message) { notice(qs(message)); }, this);
    connect(runner_, &BackgroundRunner::busyChanged, this, &AccountingHome::updateBusy);
    cash_ = new CommercialCash([this]() -> const HomeBooks& { return books_; }, this);
    connect(cash_, &CommercialCash::buildingChanged, this, &AccountingHome::updateBusy);
    connect(cash_, &CommercialCash::ready, this, &AccountingHome::refreshWorkspace);
    connect(cash_, &CommercialCash::failed, this, [this] {
        waitingWorkspace_.reset();
        notice(qs(app::tr("Não foi possível atualizar a contabilidade na tela.")));
    });
    context_ = new HomeContext(pageContext(), books_, activities_, selection_,
                               {[this](const HomeSelection& selection) { setSelection(selection); },
                                [this] { return year(); }, [this] { return busy_; }, [this] { openCatalog(); },
                                [this](AppInfo page) { showInfo(page); },
                                [this](const QString& text) { showNotice(text, NoticeKind::floating); }},
                               this);
    activities_ = defaultActivities();
    selection_.selectedMonth = core::DateTime::nowLocal().month();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    buildTopBar(column);
    topNavigation_ = new HomeNavigation(this);
    column->addWidget(topNavigation_);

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
    connect(retryButton_, &QPushButton::clicked, this, [this] {
        loading_ = true;
        updateBody();
        load();
    });
    body_->addWidget(retryPage_);

    homePage_ = new QWidget(bodyHolder);
    homePage_->setObjectName("home-body");
    content_ = new QStackedLayout(homePage_);
    body_->addWidget(homePage_);

    // The zoom button's own strip, so it floats over no control of a page.
    zoomStrip_ = new QWidget(this);
    zoomStrip_->setObjectName("home-zoom-strip");
    zoomStrip_->setFixedHeight(0);
    column->addWidget(zoomStrip_);

    bottomNavigation_ = new HomeNavigation(this);
    column->addWidget(bottomNavigation_);
    for (HomeNavigation* navigation : {topNavigation_, bottomNavigation_}) {
        connect(navigation, &HomeNavigation::chosen, this, &AccountingHome::chooseSection);
    }
    connect(this, &AccountingHome::booksChanged, this, &AccountingHome::updateFrame);
    connect(this, &AccountingHome::selectionChanged, this, &AccountingHome::updateFrame);

    // A message bar over the bottom edge, not part of the layout.
    noticeLabel_ = new QLabel(this);
    noticeLabel_->setObjectName("home-notice");
    noticeLabel_->setWordWrap(true);
    noticeLabel_->setMargin(14);
    noticeLabel_->setStyleSheet(kBottomNoticeStyle);
    noticeLabel_->hide();
    noticeTimer_ = new QTimer(this);
    noticeTimer_->setSingleShot(true);
    connect(noticeTimer_, &QTimer::timeout, noticeLabel_, &QLabel::hide);

    languageListener_ = listenOnUiThread(this, [this] { retranslate(); });
    retranslate();
    updateBody();
    // The views hear of changes after the frame has followed them.
    connect(this, &AccountingHome::selectionChanged, context_, &HomeContext::selectionChanged);
    connect(this, &AccountingHome::busyChanged, context_, &HomeContext::busyChanged);
    connect(this, &AccountingHome::booksChanged, context_, &HomeContext::booksChanged);
    connect(this, &AccountingHome::opened, context_, &HomeContext::opened);
    // Once the window's first frame is drawn (the host shows the window
    // then), on the second turn of the event loop.
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { buildDashboard(); }); });
}

AccountingHome::~AccountingHome() {
    AppLanguage::removeListener(languageListener_);
    if (sync_) sync_->dispose();
}

void AccountingHome::startSync() {
    if (sync_ || !ledger_) return;
    const QByteArray configured = qgetenv("TOLVEK_SYNC_ENDPOINT");
    const QString endpoint = configured.isEmpty() ? QStringLiteral("http://127.0.0.1:8787") : QString::fromUtf8(configured);
    sync_ = std::make_unique<sync::RazEvudo>(*ledger_, true, endpoint);
    sync_->onChanged = [this] { refreshAccounting(); };
    connect(sync_.get(), &sync::RazEvudo::changed, this, [this] {
        rebuildMenu();
        readKeptVersions();
    });
    readKeptVersions();
    try {
        sync_->enableAutomaticSync();
    } catch (...) {
        notice(qs(reportFailure("tolvek.home", "starting the automatic sync", app::tr("Não foi possível ler o vínculo Wi-Fi."))));
    }
}

void AccountingHome::addSyncMenu(const std::function<QAction*(const std::string&, std::function<void()>)>& item) {
    if (!sync_ || !ledger_) return;
    item(app::tr("Sincronizar Agora"), [this] {
        sync_->syncNow();
        if (sync_->linkedDevice()) notice(qs(app::tr("Buscando alterações no aparelho vinculado.")));
        else showInfo(AppInfo::help);
    });
    const bool linked = !sync_->linkedDevices().empty();
    item(linked ? app::tr("Ver ou acrescentar aparelhos") : app::tr("Vincular aparelhos"), [this] {
        const std::optional<Business>& business = books_.business;
        sync::WifiPairingPage page(*sync_, business ? business->name : "Tolvek", "commercial", this);
        if (page.exec() == QDialog::Accepted) notice(qs(app::tr("Aparelho vinculado.")));
    });
    if (keptVersions_ > 0) {
        item(app::tr("Versões preservadas durante a sincronização"), [this] {
            const QPointer<AccountingHome> self(this);
            sync::SyncHistoryPage page(pageContext(), this);
            page.exec();
            if (!self) return;
            refreshAccounting();
            readKeptVersions();
            sync_->syncNow();
        })->setToolTip(qs(app::tr("{0} versões guardadas. Você pode consultar e recuperar uma alteração.",
                                  {std::to_string(keptVersions_)})));
    }
    item(app::tr("Salvar diagnóstico (.log)"), [this] {
        const std::string log = sync_->diagnosticLog();
        saveDocument(std::string("Tolvek-WiFi-") + (sync_->legacySideA() ? "Windows" : "Android") + ".log",
                     QByteArray::fromStdString(log));
    });
}

// The engine writes the kept versions, so its worker reads their count after
// its own writes; the menu shows it once known.
void AccountingHome::readKeptVersions() {
    if (!sync_) return;
    if (keptReading_) {
        keptReadAgain_ = true;
        return;
    }
    keptReading_ = true;
    sync_->store().run<std::size_t>(
        this, [](Ledger& ledger) { return ledger.sync().readSyncConflicts().size(); },
        [this](sync::StoreOutcome<std::size_t> outcome) {
            keptReading_ = false;
            // An unreadable list offers no menu entry.
            const std::size_t kept = outcome.failure ? 0 : *outcome.value;
            if (kept != keptVersions_) {
                keptVersions_ = kept;
                rebuildMenu();
            }
            if (std::exchange(keptReadAgain_, false)) readKeptVersions();
        });
}

void AccountingHome::load(std::function<void()> opened) {
    auto* watcher = new QFutureWatcher<OpeningResult>(this);
    connect(watcher, &QFutureWatcher<OpeningResult>::finished, this, [this, watcher, opened = std::move(opened)] {
        const auto arrived = std::chrono::steady_clock::now();
        // Taken, not copied: the books are the program's largest data.
        apply(watcher->future().takeResult());
        if (ledger_) probeFirstHomePaint(homePage_, arrived);
        watcher->deleteLater();
        if (opened) opened();
    });
    watcher->setFuture(QtConcurrent::run([] {
        return openData(&Ledger::open,
                        [] { return AppLanguage::languageSubtag(QLocale::system().name().toStdString()); });
    }));
}

void AccountingHome::apply(OpeningResult result) {
    if (result.ledger) {
        ledger_ = std::move(result.ledger);
        books_ = std::move(result.books);
        cash_->booksRead(std::nullopt);
        activities_ = mergedActivities(books_.storedActivities);
        buildPages();
        startSync();
        emit opened();
        const std::vector<std::string> unreadable = unreadableFiles_ ? unreadableFiles_() : std::vector<std::string>{};
        if (!unreadable.empty()) {
            std::string files;
            for (const std::string& file : unreadable) files += (files.empty() ? "" : ", ") + file;
            notice(qs(app::tr("Alguns arquivos do programa não puderam ser lidos e ficaram de fora: {0}. O restante "
                              "funciona normalmente.",
                              {files})));
        }
    } else {
        notice(qs(openingFailureNotice(result.diagnosticCode, result.failureDetails)));
        emit openingFailed(qs(result.diagnosticCode));
    }
    loading_ = false;
    retranslate();
    updateBody();
}

void AccountingHome::updateBody() {
    if (loading_) {
        body_->setCurrentWidget(progressPage_);
    } else if (!ledger_) {
        body_->setCurrentWidget(retryPage_);
    } else {
        body_->setCurrentWidget(homePage_);
    }
    updateFrame();
}

void AccountingHome::retranslate() {
    retryButton_->setText(qs(app::tr("Tentar abrir os dados novamente")));
    menuButton_->setToolTip(qs(app::tr("Menu")));
    gearButton_->setToolTip(qs(app::tr("Configurações do perfil")));
    backButton_->setToolTip(qs(app::tr("Voltar")));
    topNavigation_->retranslate();
    bottomNavigation_->retranslate();
    rebuildMenu();
    if (reminderButton_) {
        reminderHint_->setText(qs(app::tr("Guarde uma cópia em uma pasta da sua contabilidade, fora do navegador.")));
        reminderButton_->setText(qs(app::tr("Fazer backup")));
        vehiclesButton_->setText(qs(AppLanguage::pick("Veículos • estoque e fichas", "車両・在庫台帳")));
    }
    updateFrame();
}

void AccountingHome::buildTopBar(QVBoxLayout* column) {
    topBar_ = new QWidget(this);
    topBar_->setObjectName("home-top-bar");
    topBar_->setAttribute(Qt::WA_StyledBackground);
    topBar_->setMinimumHeight(60);
    auto* row = new QHBoxLayout(topBar_);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    backButton_ = new QToolButton(topBar_);
    backButton_->setObjectName("home-back");
    backButton_->setAutoRaise(true);
    backButton_->setIconSize(QSize(24, 24));
    connect(backButton_, &QToolButton::clicked, this, &AccountingHome::closePage);
    row->addWidget(backButton_);
    title_ = new HomeTitle(topBar_);
    row->addSpacing(8);
    row->addWidget(title_, 1);
    languageButton_ = new LanguageButton(true, topBar_);
    row->addWidget(languageButton_);
    connect(languageButton_, &LanguageButton::notice, this, &AccountingHome::notice);
    connect(this, &AccountingHome::opened, languageButton_, &LanguageButton::refresh);
    menuButton_ = new QToolButton(topBar_);
    menuButton_->setObjectName("home-menu");
    menuButton_->setAutoRaise(true);
    menuButton_->setIconSize(QSize(24, 24));
    menuButton_->setStyleSheet("QToolButton { padding:8px; }");
    menu_ = new QMenu(menuButton_);
    menu_->setObjectName("home-main-menu");
    menu_->setStyleSheet("QMenu { padding:4px 0; } QMenu::item { min-height:48px; padding:0 28px 0 16px; }"
                         "QMenu::item:selected { background:#E3EEF8; color:#102A43; }"
                         "QMenu::icon { padding-left:12px; }");
    // Built as it opens, so it shows the state of that moment.
    connect(menu_, &QMenu::aboutToShow, this, &AccountingHome::rebuildMenu);
    connect(menuButton_, &QToolButton::clicked, this, [this] {
        rebuildMenu();
        // Opened leftwards from the button's right edge: the page may be
        // drawn inside the zoom view, which cuts what passes its right side.
        const QPoint corner(menuButton_->width() - menu_->sizeHint().width(), menuButton_->height());
        menu_->popup(menuButton_->mapToGlobal(corner));
    });
    row->addWidget(menuButton_);
    gearButton_ = new QToolButton(topBar_);
    gearButton_->setObjectName("home-profile-settings");
    gearButton_->setAutoRaise(true);
    gearButton_->setIconSize(QSize(24, 24));
    connect(gearButton_, &QToolButton::clicked, this, &AccountingHome::editCompany);
    row->addWidget(gearButton_);
    connect(this, &AccountingHome::busyChanged, this, [this](bool busy) {
        languageButton_->setAllowed(!busy);
        menuButton_->setEnabled(!busy);
        gearButton_->setEnabled(!busy);
        if (reminderButton_) reminderButton_->setEnabled(!busy);
        if (vehiclesButton_) vehiclesButton_->setEnabled(!busy);
    });
    column->addWidget(topBar_);
}

QWidget* AccountingHome::centredList(QWidget* content, int maximumWidth, const QString& name) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(0);
    content->setMaximumWidth(maximumWidth);
    layout->addWidget(content, 1);
    layout->addStretch(0);
    auto* list = new ScrollToTopList(QMargins(16, 16, 16, 76), {row}, homePage_);
    list->setObjectName(name);
    // The page colour shows through the list.
    list->viewport()->setAutoFillBackground(false);
    list->widget()->setAutoFillBackground(false);
    content_->addWidget(list);
    return list;
}

// A page whose content scrolls its own rows: it fills the page's height,
// centred up to maximumWidth.
QWidget* AccountingHome::fillingPage(QWidget* content, int maximumWidth, const QString& name) {
    auto* page = new QWidget(homePage_);
    page->setObjectName(name);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    // Content wider than the window is cut, never the frame pushed out.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    page->setMinimumSize(1, 1);
    content->setMaximumWidth(maximumWidth);
    row->addStretch(0);
    row->addWidget(content, 1);
    row->addStretch(0);
    content_->addWidget(page);
    return page;
}

// The pages of the open data, made once: every one follows the books itself.
void AccountingHome::buildPages() {
    if (pagesBuilt_) return;
    pagesBuilt_ = true;
    buildDashboard();
}

// The first section with the entry form. It needs no books to be made (it
// shows them once opened), so it is made while they are read.
void AccountingHome::buildDashboard() {
    if (dashboard_) return;
    auto* dashboardColumn = new QWidget;
    auto* dashboardLayout = new QVBoxLayout(dashboardColumn);
    dashboardLayout->setContentsMargins(0, 0, 0, 0);
    dashboardLayout->setSpacing(12);
    vehiclesButton_ = new QPushButton(dashboardColumn);
    vehiclesButton_->setObjectName("home-vehicles");
    vehiclesButton_->setStyleSheet("QPushButton { background:#155C80; color:white; border:none; border-radius:18px;"
                                   " padding:10px 20px; } QPushButton:disabled { background:#9DB3C4; }");
    connect(vehiclesButton_, &QPushButton::clicked, this, [this] { openVehicles(); });
    dashboardLayout->addWidget(vehiclesButton_);
    auto* reminder = new QFrame(dashboardColumn);
    reminder->setObjectName("home-backup-reminder");
    reminder->setStyleSheet("QFrame#home-backup-reminder { background:white; border:1px solid #C9D9E8; border-radius:12px; }");
    auto* reminderLayout = new QVBoxLayout(reminder);
    reminderLayout->setContentsMargins(14, 14, 14, 14);
    reminderLayout->setSpacing(8);
    reminderLine_ = new QLabel(reminder);
    reminderLine_->setObjectName("home-backup-line");
    reminderLayout->addWidget(reminderLine_);
    reminderHint_ = new QLabel(reminder);
    reminderHint_->setWordWrap(true);
    reminderHint_->setStyleSheet("color:#792626;");
    reminderLayout->addWidget(reminderHint_);
    reminderButton_ = new QPushButton(reminder);
    reminderButton_->setObjectName("home-backup-now");
    reminderButton_->setIcon(programIcon(ProgramIcon::save, Qt::white));
    reminderButton_->setStyleSheet("QPushButton { background:#155C80; color:white; border:none; border-radius:18px;"
                                   " padding:8px 20px; } QPushButton:disabled { background:#9DB3C4; }");
    reminderLayout->addWidget(reminderButton_, 0, Qt::AlignLeft);
    connect(reminderButton_, &QPushButton::clicked, this, [this] {
        if (busy_) return;
        startBackup_ = true;
        showInfo(AppInfo::backup);
    });
    reminderCard_ = reminder;
    dashboardLayout->addWidget(reminder);
    dashboard_ = new DashboardView(*context_, dashboardColumn);
    entryForm_ = new EntryForm(*context_);
    dashboard_->setEntryForm(entryForm_);
    dashboardLayout->addWidget(dashboard_);
    sectionColumns_[0] = dashboardColumn;
    sectionPages_[0] = centredList(dashboardColumn, 680, "home-section-page-0");
    reminderHint_->setText(qs(app::tr("Guarde uma cópia em uma pasta da sua contabilidade, fora do navegador.")));
    reminderButton_->setText(qs(app::tr("Fazer backup")));
    vehiclesButton_->setText(qs(AppLanguage::pick("Veículos • estoque e fichas", "車両・在庫台帳")));
}

// The page of a section, made the first time it is asked for: each reads
// the books as they are then, and the opening paints sooner.
QWidget* AccountingHome::sectionPage(int section) {
    if (sectionPages_[section]) return sectionPages_[section];
    QWidget* column = nullptr;
    if (section == 1) {
        // The history scrolls its own rows (it may hold tens of thousands),
        // so it fills the page instead of sitting in the page list.
        column = new HistoryView(*context_);
        sectionPages_[1] = fillingPage(column, QWIDGETSIZE_MAX, "home-section-page-1");
    } else {
        // The contact lists scroll their own rows too, over the page's height.
        auto* directory = new DirectoryView(*context_, section == 3);
        connect(directory, &DirectoryView::contactRenamed, this,
                [this](bool isCustomer, const QString& oldName, const QString& newName) {
                    if (entryForm_) entryForm_->followContactRename(isCustomer, oldName.toStdString(), newName.toStdString());
                });
        column = directory;
        sectionPages_[section] = fillingPage(directory, 680, QString("home-section-page-%1").arg(section));
    }
    column->setMaximumWidth(wide_ ? 1440 : 680);
    sectionColumns_[section] = column;
    return sectionPages_[section];
}

// A fresh profile card: its fields start from the stored record.
void AccountingHome::rebuildProfilePage() {
    if (profilePage_) {
        content_->removeWidget(profilePage_);
        profilePage_->deleteLater();
    }
    auto* profile = new BusinessProfileView(*context_);
    connect(profile, &BusinessProfileView::saved, this, [this](bool first) { returnAfterProfileSave(first); });
    // The declaration workspace is not part of the program yet: the fiscal
    // data of the year are what this button can fill in.
    connect(profile, &BusinessProfileView::fiscalRequested, this, [this] {
        if (ledger_) showInfo(AppInfo::fiscalDetails);
    });
    profilePage_ = centredList(profile, 560, "home-profile-page");
}

// A saved profile leaves every page and any review for the first view; the
// first save also starts the entry form afresh for the new business.
void AccountingHome::returnAfterProfileSave(bool first) {
    closeOpenPages();
    if (auto* history = qobject_cast<HistoryView*>(sectionColumns_[1])) history->setReview({});
    HomeSelection selection = selection_;
    if (selection.section != 0) selection.directorySearch.clear();
    selection.section = 0;
    setSelection(selection);
    if (first && entryForm_) entryForm_->clearForNewBusiness();
    updateFrame();
}

void AccountingHome::setUnreadableFiles(std::function<std::vector<std::string>()> files) {
    unreadableFiles_ = std::move(files);
}

void AccountingHome::updateReminder() {
    if (!reminderCard_) return;
    vehiclesButton_->setVisible(books_.business.has_value() && !companyOpen_);
    const auto reminder = backupReminder(books_.backupStatus, core::DateTime::nowLocal());
    reminderCard_->setVisible(reminder.has_value());
    if (!reminder) return;
    reminderLine_->setText(qs(reminder->line));
    reminderHint_->setVisible(reminder->alert);
    reminderButton_->setVisible(reminder->alert);
    reminderButton_->setEnabled(!busy_);
}

void AccountingHome::updateFrame() {
    const bool hasBusiness = books_.business.has_value();
    wide_ = wideHomeLayout(hasBusiness, width(), 1.0);
    const bool showHome = !loading_ && ledger_;

    const QString barStyle = hasBusiness ? "QWidget#home-top-bar { background:#163E63; }"
                                           " QWidget#home-top-bar QLabel, QWidget#home-top-bar QToolButton { color:white; }"
                                           " QWidget#home-top-bar QToolButton { border:none; border-radius:18px; padding:6px; }"
                                           " QWidget#home-top-bar QToolButton:hover, QWidget#home-top-bar QToolButton:pressed"
                                           " { background:rgba(255,255,255,0.16); }"
                                         : "";
    if (topBar_->styleSheet() != barStyle) topBar_->setStyleSheet(barStyle);
    const QColor iconColour = hasBusiness ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    menuButton_->setIcon(programIcon(ProgramIcon::menu, iconColour));
    gearButton_->setIcon(programIcon(ProgramIcon::settings, iconColour));
    backButton_->setIcon(programIcon(ProgramIcon::back, iconColour));
    languageButton_->setIcon(tinted(globeIcon(), iconColour));
    backButton_->setVisible(pageOpen());
    gearButton_->setVisible(hasBusiness);
    title_->show(books_.business, branding_);

    QPalette page = palette();
    page.setColor(QPalette::Window, hasBusiness ? kBackground : QApplication::palette().color(QPalette::Window));
    homePage_->setPalette(page);
    homePage_->setAutoFillBackground(true);
    // The zoom button's strip continues the page.
    zoomStrip_->setPalette(page);
    zoomStrip_->setAutoFillBackground(true);

    topNavigation_->setVisible(showHome && hasBusiness && wide_);
    bottomNavigation_->setVisible(showHome && hasBusiness && !wide_);
    topNavigation_->setSelected(selection_.section);
    bottomNavigation_->setSelected(selection_.section);

    if (pagesBuilt_) {
        updateReminder();
        dashboard_->setWide(wide_);
        for (QWidget* column : sectionColumns_) {
            if (column) column->setMaximumWidth(wide_ ? 1440 : 680);
        }
        if (vehiclesWidget_ && !companyOpen_) {
            content_->setCurrentWidget(vehiclesWidget_);
        } else if (workspaceWidget_ && !companyOpen_) {
            content_->setCurrentWidget(workspaceWidget_);
        } else if (catalogOpen_ && !companyOpen_ && catalogWidget_) {
            content_->setCurrentWidget(catalogWidget_);
        } else if (infoPage_ && !companyOpen_ && infoWidget_) {
            content_->setCurrentWidget(infoWidget_);
        } else if (hasBusiness && !companyOpen_) {
            content_->setCurrentWidget(sectionPage(std::clamp(selection_.section, 0, 3)));
        } else {
            if (!profilePage_) rebuildProfilePage();
            content_->setCurrentWidget(profilePage_);
        }
    }
    placeZoomButton();
}

void AccountingHome::rebuildMenu() {
    const bool hasBusiness = books_.business.has_value();
    menu_->clear();
    auto item = [this](const std::string& text, std::function<void()> action) {
        QAction* added = menu_->addAction(qs(text));
        connect(added, &QAction::triggered, this, std::move(action));
        return added;
    };
    item(AppLanguage::pick("Manual ilustrado", "図解ガイド"), [] {
        QDesktopServices::openUrl(QUrl(qs(AppLanguage::siteUrl("/veiculos/manual/"))));
    });
    if (hasBusiness) item(AppLanguage::pick("Veículos • estoque e fichas", "車両・在庫台帳"), [this] { openVehicles(); });
    if (hasBusiness) item(app::tr("Categorias"), [this] { openCatalog(); });
    if (hasBusiness) item(workspaceTitle(WorkspacePage::tables), [this] { showWorkspace(0); });
    if (ledger_) item(app::tr("Contas e pagamentos"), [this] { showInfo(AppInfo::finance); });
    if (ledger_) item(app::tr("Bens e depreciação"), [this] { showInfo(AppInfo::assets); });
    if (ledger_) item(app::tr("Dados fiscais do ano"), [this] { showInfo(AppInfo::fiscalDetails); });
    if (hasBusiness) item(workspaceTitle(WorkspacePage::reports), [this] { showWorkspace(1); });
    const std::pair<const char*, AppInfo> guides[] = {
        {"Roteiro da contabilidade", AppInfo::accountingGuide},
        {"Classificações e rendimentos", AppInfo::incomeGuide},
        {"Backup e restauração", AppInfo::backup},
        {"Como usar", AppInfo::help},
        {"Finalidade do aplicativo", AppInfo::purpose},
    };
    for (const auto& [text, page] : guides) item(app::tr(text), [this, page = page] { showInfo(page); });
    for (const AppInfo page : {AppInfo::filingWhite, AppInfo::filingBlue}) {
        item(appInfoTitle(page), [this, page] { showInfo(page); });
    }
    if (hasBusiness) item(app::tr("Demonstrativo 確定申告"), [this] { showWorkspace(2); });
    item(app::tr("Documentos para levar à Receita"), [this] { showInfo(AppInfo::taxDocuments); });
    addSyncMenu(item);
    item(app::tr("Atualizações"), [this] { showInfo(AppInfo::updates); });
    QAction* about = item(app::tr("Sobre o Tolvek"), [this] { showAboutTolvek(this); });
    about->setIcon(programIcon(ProgramIcon::info, QColor(0x16, 0x3E, 0x63)));
    item(app::tr("Política de privacidade"), [this] { showInfo(AppInfo::privacy); });
    item(app::tr("Termos de uso"), [this] { showInfo(AppInfo::terms); });
    item(phonePreview_ ? app::tr("Voltar ao tamanho de PC") : app::tr("Prévia de celular"),
         [this] { togglePhonePreview(); });
}

void AccountingHome::chooseSection(int section) {
    if (busy_) return;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    HomeSelection selection = selection_;
    if (section != selection.section) selection.directorySearch.clear();
    selection.section = section;
    companyOpen_ = false;
    infoPage_.reset();
    closeInfoWidget();
    closeCatalog();
    closeWorkspace();
    setSelection(selection);
    updateFrame();
}

void AccountingHome::showInfo(AppInfo page) {
    // The sync pilot screen is not part of this screen yet.
    if (page == AppInfo::syncPilot) return;
    if ((page == AppInfo::finance || page == AppInfo::assets) && !ledger_) return;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    companyOpen_ = false;
    closeCatalog();
    closeWorkspace();
    infoPage_ = page;
    openInfoWidget();
    updateFrame();
}

void AccountingHome::openVehicles() {
    if (!ledger_ || busy_ || !pagesBuilt_) return;
    closeOpenPages();
    // The page stores its changes itself and reads the records again; the
    // home reads the books when it closes.
    vehiclesWidget_ = new VehiclesPage(pageContext(), {}, homePage_);
    content_->addWidget(vehiclesWidget_);
    updateFrame();
}

void AccountingHome::closeVehicles() {
    if (!vehiclesWidget_) return;
    content_->removeWidget(vehiclesWidget_);
    vehiclesWidget_->deleteLater();
    vehiclesWidget_ = nullptr;
    refreshAccounting();
}

void AccountingHome::editAssetForEntry(const Entry& entry) {
    if (busy_) return;
    context_->editAssetFor(entry, this);
}

void AccountingHome::closeInfoWidget() {
    if (!infoWidget_) return;
    content_->removeWidget(infoWidget_);
    infoWidget_->deleteLater();
    infoWidget_ = nullptr;
    financePage_ = nullptr;
    assetsPage_ = nullptr;
    fiscalDetailsPage_ = nullptr;
}

void AccountingHome::closeCatalog() {
    catalogOpen_ = false;
    if (!catalogWidget_) return;
    content_->removeWidget(catalogWidget_);
    catalogWidget_->deleteLater();
    catalogWidget_ = nullptr;
}

void AccountingHome::openCatalog() {
    if (!ledger_ || !books_.business || !pagesBuilt_) return;
    closeOpenPages();
    std::vector<Activity> commercial;
    for (const Activity& activity : activities_) {
        if (activity.usage == Usage::commercial) commercial.push_back(activity);
    }
    const bool income = entryForm_ && entryForm_->state().isIncome;
    // The registration runs on the runner, which reads the books again after it.
    catalogWidget_ = new ActivityCatalog(pageContext(), std::move(commercial), income, true, {}, homePage_);
    catalogWidget_->setObjectName("home-catalog-page");
    content_->addWidget(catalogWidget_);
    catalogOpen_ = true;
    updateFrame();
}

void AccountingHome::closeOpenPages() {
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    companyOpen_ = false;
    infoPage_.reset();
    closeInfoWidget();
    closeCatalog();
    closeWorkspace();
    closeVehicles();
}

void AccountingHome::closeWorkspace() {
    waitingWorkspace_.reset();
    if (!workspaceWidget_) return;
    content_->removeWidget(workspaceWidget_);
    workspaceWidget_->deleteLater();
    workspaceWidget_ = nullptr;
}

std::function<std::string(const Entry&)> AccountingHome::workspaceActivityLabel() const {
    return [activities = activities_](const Entry& entry) { return entryActivityLabel(entry, activities); };
}

void AccountingHome::refreshWorkspace() {
    auto* workspace = qobject_cast<ReportsWorkspace*>(workspaceWidget_);
    if (!workspace && !waitingWorkspace_) return;
    std::optional<EntryList> cash = cash_->list();
    if (!cash) {
        cash_->build(); // this again once it is known
        return;
    }
    if (!workspace) {
        openWorkspace(*waitingWorkspace_, std::move(*cash));
        return;
    }
    if (books_.business) workspace->setBusiness(*books_.business);
    workspace->setBooks(commercialEntryList(books_.entries), workspaceActivityLabel(), std::move(*cash),
                        books_.assets);
}

void AccountingHome::showWorkspace(int page) {
    if (!books_.business || !pagesBuilt_) return;
    if (std::optional<EntryList> cash = cash_->list()) {
        openWorkspace(page, std::move(*cash));
        return;
    }
    // A second choice while the list is built only changes the page.
    waitingWorkspace_ = page;
    cash_->build();
}

void AccountingHome::openWorkspace(int page, EntryList cash) {
    if (!books_.business || !pagesBuilt_) return;
    closeOpenPages();
    auto showHistory = [this](int year) {
        QMetaObject::invokeMethod(this, [this, year] {
            HomeSelection selection = selection_;
            selection.selectedYear = year;
            selection.allYears = false;
            selection.activityFilter.reset();
            selection.categoryFilter.reset();
            chooseSection(1);
            selection.section = 1;
            setSelection(selection);
            updateFrame();
        }, Qt::QueuedConnection);
    };
    auto* workspace = new ReportsWorkspace(
        static_cast<WorkspacePage>(page), commercialEntryList(books_.entries), workspaceActivityLabel(),
        [](const Entry& entry) { return entryCategoryLabel(entry); }, std::move(showHistory), std::move(cash),
        books_.assets, homePage_);
    workspace->setBusiness(*books_.business);
    workspace->setPageContext(pageContext());
    workspaceWidget_ = workspace;
    content_->addWidget(workspaceWidget_);
    updateFrame();
}

void AccountingHome::openInfoWidget() {
    closeInfoWidget();
    if (!infoPage_ || !pagesBuilt_) return;
    if (*infoPage_ == AppInfo::finance) {
        if (!ledger_) return;
        financePage_ = new FinancePage(pageContext(), Usage::commercial, homePage_);
        financePage_->setBook(books_.finance);
        infoWidget_ = financePage_;
    } else if (*infoPage_ == AppInfo::assets) {
        if (!ledger_) return;
        assetsPage_ = new AssetsPage(pageContext(), homePage_);
        assetsPage_->setData(books_.assets, books_.entries);
        infoWidget_ = assetsPage_;
    } else if (*infoPage_ == AppInfo::fiscalDetails) {
        if (!ledger_) return;
        // 2025 first, then the years of the commercial entries.
        std::vector<int> years{2025};
        for (int y : reportYears(books_.entries, Usage::commercial))
            if (std::find(years.begin(), years.end(), y) == years.end()) years.push_back(y);
        fiscalDetailsPage_ = new FiscalDetails(pageContext(), year(), std::move(years), std::nullopt, std::nullopt,
                                               static_cast<int>(refreshGeneration_), homePage_);
        infoWidget_ = fiscalDetailsPage_;
    } else if (*infoPage_ == AppInfo::backup) {
        // The page's actions run on the runner, whose busy state is the
        // home's; a saved backup reads the books again for the reminder.
        auto* backup = new BackupPage(pageContext(), startBackup_, {}, homePage_);
        connect(backup, &BackupPage::busyChanged, this, [this](bool busy) {
            if (!busy) startBackup_ = false;
        });
        // The restored data is opened again while the page stays as it is;
        // the restore ends once the books are shown.
        backup->setOnRestored([this](std::function<void()> done) {
            if (auto* history = qobject_cast<HistoryView*>(sectionColumns_[1])) history->setReview({});
            HomeSelection selection = selection_;
            selection.activityFilter.reset();
            selection.categoryFilter.reset();
            setSelection(selection);
            load(std::move(done));
        });
        infoWidget_ = backup;
    } else {
        infoWidget_ = new AppInfoPage(*infoPage_, homePage_);
    }
    content_->addWidget(infoWidget_);
}

void AccountingHome::editCompany() {
    if (!books_.business) return;
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    companyOpen_ = true;
    if (pagesBuilt_) rebuildProfilePage();
    updateFrame();
}

void AccountingHome::closePage() {
    if (busy_) return;
    if (companyOpen_) {
        companyOpen_ = false;
    } else {
        infoPage_.reset();
        closeInfoWidget();
        closeCatalog();
        closeWorkspace();
        closeVehicles();
    }
    updateFrame();
}

void AccountingHome::setMessenger(engine::BinaryMessenger* messenger) {
    messenger_ = messenger;
    windowChannel_ = messenger ? std::make_unique<engine::MethodChannel>(*messenger, kWindowChannel) : nullptr;
}

void AccountingHome::setAssetsPath(const std::filesystem::path& assets) {
    services_.assets = assets;
    branding_ = QPixmap(QString::fromStdString((assets / "branding" / "tolvek-vehicles.png").string()));
    updateFrame();
}

void AccountingHome::togglePhonePreview() {
    if (busy_) return;
    const bool wanted = !phonePreview_;
    const QString failure = qs(app::tr("Não foi possível ajustar a janela."));
    if (!windowChannel_) {
        notice(failure);
        return;
    }
    setBusy(true);
    QPointer<AccountingHome> self(this);
    windowChannel_->invokeMethod("preview", wanted, [self, wanted, failure](const engine::MethodReply& reply) {
        if (!self) return;
        self->setBusy(false);
        if (reply.kind == engine::MethodReply::Kind::success) {
            self->phonePreview_ = wanted; // the menu reads it when it opens
        } else {
            self->notice(failure);
        }
    });
}

void AccountingHome::setBusy(bool busy) {
    ownBusy_ = busy;
    updateBusy();
}

void AccountingHome::updateBusy() {
    const bool busy = ownBusy_ || runner_->busy() || cash_->building();
    if (busy_ == busy) return;
    busy_ = busy;
    emit busyChanged(busy);
}

PageContext AccountingHome::pageContext() {
    return {&ledger_, runner_,
            [self = QPointer<AccountingHome>(this)](const QString& text) {
                if (self) self->notice(text);
            },
            &services_};
}

void AccountingHome::mousePressEvent(QMouseEvent* event) {
    // The mouse's back button closes the open page, as a back gesture would.
    if (event->button() == Qt::BackButton && pageOpen()) {
        closePage();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AccountingHome::notice(const QString& text) { showNotice(text, NoticeKind::bottom); }

void AccountingHome::showNotice(const QString& text, NoticeKind kind) {
    noticeKind_ = kind;
    noticeLabel_->setStyleSheet(kind == NoticeKind::floating ? kFloatingNoticeStyle : kBottomNoticeStyle);
    noticeLabel_->setText(text);
    placeNotice();
    noticeLabel_->show();
    noticeLabel_->raise();
    noticeTimer_->start(2000);
}

void AccountingHome::setZoomButton(QWidget* button) {
    zoomButton_ = button;
    if (!button) return;
    button->setParent(this);
    button->show();
    placeZoomButton();
}

void AccountingHome::placeZoomButton() {
    if (!zoomButton_) return;
    const int strip = zoomButton_->height() + 8;
    if (zoomStrip_->height() != strip) zoomStrip_->setFixedHeight(strip);
    // In its strip, above the bottom navigation when that is shown.
    const int bottom = bottomNavigation_->isVisibleTo(this) ? bottomNavigation_->height() : 0;
    zoomButton_->move(12, height() - bottom - zoomButton_->height() - 4);
    zoomButton_->raise();
}

void AccountingHome::placeNotice() {
    if (noticeKind_ == NoticeKind::floating) {
        noticeLabel_->setFixedWidth(floatingNoticeWidth(width()));
        noticeLabel_->adjustSize();
        const int bottom = bottomNavigation_->isVisibleTo(this) ? bottomNavigation_->height() : 0;
        noticeLabel_->move((width() - noticeLabel_->width()) / 2,
                           height() - bottom - noticeLabel_->height() - kFloatingNoticeLift);
        return;
    }
    // Beside the zoom button, never over it.
    const int left = zoomButton_ ? zoomButton_->x() + zoomButton_->width() + 12 : 0;
    noticeLabel_->setFixedWidth(std::max(1, width() - left));
    noticeLabel_->adjustSize();
    noticeLabel_->move(left, height() - noticeLabel_->height());
}

void AccountingHome::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (noticeLabel_->isVisible()) placeNotice();
    if (wideHomeLayout(books_.business.has_value(), width(), 1.0) != wide_) updateFrame();
    placeZoomButton();
}

void AccountingHome::refreshAccounting(std::function<void()> shown) {
    if (!ledger_) {
        if (shown) shown();
        return;
    }
    const std::uint64_t generation = ++refreshGeneration_;
    if (shown) refreshWaiters_.push_back(std::move(shown));
    // While the reports workspace is open (or waited for), the cash list is
    // built with the books, so both arrive together.
    std::optional<CommercialCash::Builder> cashBuilder;
    if (workspaceWidget_ || waitingWorkspace_) cashBuilder = cash_->builder();
    using Read = std::optional<std::pair<HomeBooks, std::optional<EntryList>>>;
    auto* watcher = new QFutureWatcher<Read>(this);
    connect(watcher, &QFutureWatcher<Read>::finished, this, [this, watcher, generation] {
        Read read = watcher->future().takeResult();
        watcher->deleteLater();
        if (generation != refreshGeneration_) return; // a later refresh shows newer books
        if (read) {
            applyRefresh(generation, std::move(read->first), std::move(read->second));
        } else {
            notice(qs(app::tr("Não foi possível atualizar a contabilidade na tela.")));
        }
        const QPointer<AccountingHome> self(this);
        std::vector<std::function<void()>> waiters;
        waiters.swap(refreshWaiters_);
        for (const auto& waiter : waiters) {
            if (!self) return;
            waiter();
        }
    });
    Ledger ledger = *ledger_;
    watcher->setFuture(QtConcurrent::run([ledger, cashBuilder]() mutable -> Read {
        try {
            HomeBooks books = readBooks(ledger);
            std::optional<EntryList> cash;
            if (cashBuilder) cash = EntryList((*cashBuilder)(books.finance));
            return std::pair{std::move(books), std::move(cash)};
        } catch (const std::exception& e) {
            qCWarning(homeLog) << "re-reading the books failed:" << e.what();
            return std::nullopt;
        }
    }));
}

bool AccountingHome::applyRefresh(std::uint64_t generation, HomeBooks books, std::optional<EntryList> cash) {
    if (generation != refreshGeneration_) return false;
    books_ = std::move(books);
    // Books put together by hand get their views now, so the cash list can be kept against them.
    if (!books_.views) books_.views = homeViews(books_);
    cash_->booksRead(std::move(cash));
    // Activities read are added or replaced; none is removed.
    for (const auto& activity : books_.storedActivities) {
        auto it = std::find_if(activities_.begin(), activities_.end(),
                               [&](const Activity& a) { return a.id == activity.id; });
        if (it != activities_.end()) *it = activity; else activities_.push_back(activity);
    }
    HomeSelection selection = selection_;
    clearStaleFilters(selection, books_.entries);
    const bool filtersChanged = selection.activityFilter != selection_.activityFilter ||
                                selection.categoryFilter != selection_.categoryFilter;
    selection_ = std::move(selection);
    retranslate();
    if (financePage_) financePage_->setBook(books_.finance);
    if (assetsPage_) assetsPage_->setData(books_.assets, books_.entries);
    if (fiscalDetailsPage_) fiscalDetailsPage_->setReloadCounter(static_cast<int>(generation));
    refreshWorkspace();
    emit booksChanged();
    if (filtersChanged) emit selectionChanged();
    return true;
}

void AccountingHome::setSelection(const HomeSelection& selection) {
    selection_ = selection;
    emit selectionChanged();
}

int AccountingHome::year() const {
    return homeYear(selection_.selectedYear, books_, core::DateTime::nowLocal());
}

bool AccountingHome::run(std::function<void(Ledger&)> action, const std::string& failureText,
                         std::function<void()> onSuccess, bool rereadBooks) {
    return context_->run(std::move(action), failureText, std::move(onSuccess), rereadBooks);
}

QString AccountingHome::lastNotice() const {
    return noticeLabel_->text();
}

AccountingApp::AccountingApp(QWidget* parent)
    : QWidget(parent), home_(new AccountingHome()), zoom_(new DesktopZoom(home_, this)) {
    setObjectName("accounting-app");
    setWindowTitle("Tolvek Veículos");
    useProgramStyle();
    // Numbers left unconfirmed in an input method are confirmed on blur.
    new ImeCommitOnBlur(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(zoom_);
    home_->setZoomButton(DesktopZoom::buttonOf(home_));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, QColor(0x15, 0x5C, 0x80));
    palette.setColor(QPalette::Link, QColor(0x15, 0x5C, 0x80));
    setPalette(palette);
    languageListener_ = listenOnUiThread(this, [this] { applyLanguage(); });
    applyLanguage();
}

void AccountingApp::setMessenger(engine::BinaryMessenger* messenger) {
    home_->setMessenger(messenger);
}

AccountingApp::~AccountingApp() {
    AppLanguage::removeListener(languageListener_);
}

void AccountingApp::applyLanguage() {
    // The toolkit's own texts (the date picker's months and weekdays, its
    // dialogs) follow the chosen language, not the system's.
    const AppLocale locale = AppLanguage::locale();
    QLocale::setDefault(QLocale(QString::fromStdString(locale.language + "_" + locale.country)));
    // Japanese reads best in a Japanese face (the shipped one first), Chinese
    // in a Simplified-Chinese one; the others keep the default. Set for the
    // whole program, so dialogs and Qt's own windows follow.
    QApplication::setFont(interfaceFont(QApplication::font()));
    useToolkitTranslations();
}

} // namespace app
