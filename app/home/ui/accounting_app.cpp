#include "app/home/ui/accounting_app.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QDesktopServices>
#include <QLocale>
#include <QMenu>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QStackedLayout>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/assets/ui/assets_page.h"
#include "app/books/ui/activity_catalog_view.h"
#include "app/books/ui/finance_page.h"
#include "app/home/home_frame_rules.h"
#include "app/declaration/declaration_books.h"
#include "app/declaration/etax_access.h"
#include "app/declaration/ui/etax_declaration_page.h"
#include "app/home/history_rules.h"
#include "app/home/ui/declaration_wiring.h"
#include "app/home/ui/entry_form.h"
#include "app/home/ui/history_view.h"
#include "app/home/ui/home_sections.h"
#include "app/home/ui/startup_probe.h"
#include "app/i18n/app_language.h"
#include "app/reports/report_years.h"
#include "app/reports/ui/fiscal_details.h"
#include "app/reports/ui/reports_workspace.h"
#include "app/shell/ui/about_tolvek.h"
#include "app/shell/ui/app_info_page.h"
#include "app/shell/ui/desktop_zoom.h"
#include "app/shell/ui/discard_question.h"
#include "app/shell/ui/document_save_native.h"
#include "app/shell/ui/focus_keeper.h"
#include "app/shell/ui/ime_commit_on_blur.h"
#include "app/shell/ui/program_icons.h"
#include "app/shell/ui/mnemonic_keeper.h"
#include "app/shell/ui/program_style.h"
#include "app/shell/ui/qt_text.h"
#include "app/shell/ui/selectable_texts.h"
#include "app/shell/ui/interface_font.h"
#include "app/shell/ui/toolkit_translations.h"
#include "app/store/ui/backup_page.h"
#include "app/sync/ui/direct_transport.h"
#include "app/sync/ui/sync_history_page.h"
#include "app/sync/ui/unified_sync.h"
#include "app/sync/ui/wifi_pairing_page.h"
#include "app/vehicles/ui/vehicles_page.h"
#include "app/vehicles/vehicle_ledger.h"

namespace app {

namespace {

// The fiscal year the tax engine prepares.
constexpr int kDeclarationYear = 2026;

// Language listeners may run on any thread; the views change on theirs.
std::size_t listenOnUiThread(QObject* receiver, std::function<void()> onChange) {
    return AppLanguage::addListener([receiver, onChange = std::move(onChange)] {
        QMetaObject::invokeMethod(receiver, onChange, Qt::QueuedConnection);
    });
}

// A page opening or closing takes the keyboard focus from the one it hides
// (the focus keeper then gives it to the page shown); a focused navigation
// button keeps it, so the arrows go on walking the sections.
void dropFocusWithin(QWidget* pages) {
    if (QWidget* focused = focusedControl(); focused && pages->isAncestorOf(focused)) focused->clearFocus();
}

using MenuItem = std::function<QAction*(const std::string&, std::function<void()>)>;

// The sync engine's entries of the main menu.
void addSyncMenu(AccountingHome& home, const MenuItem& item) {
    HomeSession& session = home.session();
    sync::RazEvudo* engine = session.sync().engine();
    if (!engine || !session.ledger()) return;
    item(app::tr("Sincronizar Agora"), [&home, engine] {
        engine->syncNow();
        if (engine->linkedDevice()) home.notice(qs(app::tr("Buscando alterações no aparelho vinculado.")));
        else home.showInfo(AppInfo::help);
    });
    const bool linked = !engine->linkedDevices().empty();
    item(linked ? app::tr("Ver ou acrescentar aparelhos") : app::tr("Vincular aparelhos"), [&home, engine] {
        const std::optional<Business>& business = home.books().business;
        sync::WifiPairingPage page(*engine, business ? business->name : "Tolvek", "commercial", &home);
        if (page.exec() == QDialog::Accepted) home.notice(qs(app::tr("Aparelho vinculado.")));
    });
    if (session.sync().keptVersions() > 0) {
        item(app::tr("Versões preservadas durante a sincronização"), [&home, engine] {
            const QPointer<AccountingHome> self(&home);
            sync::SyncHistoryPage page(home.session().pageContext(), &home);
            page.exec();
            if (!self) return;
            home.refreshAccounting();
            home.session().sync().readKeptVersions();
            engine->syncNow();
        })->setToolTip(qs(app::tr("{0} versões guardadas. Você pode consultar e recuperar uma alteração.",
                                  {std::to_string(session.sync().keptVersions())})));
    }
    item(app::tr("Salvar diagnóstico (.log)"), [engine] {
        const std::string log = engine->diagnosticLog();
        saveDocument(std::string("Tolvek-WiFi-") + (engine->legacySideA() ? "Windows" : "Android") + ".log",
                     QByteArray::fromStdString(log));
    });
}

// The main menu as of now: what it offers follows the books and the sync.
void rebuildMenu(AccountingHome& home) {
    const bool hasBusiness = home.books().business.has_value();
    const bool opened = home.ledger().has_value();
    QMenu* menu = home.frame().menu();
    menu->clear();
    auto item = [&home, menu](const std::string& text, std::function<void()> action) {
        QAction* added = menu->addAction(qs(text));
        QObject::connect(added, &QAction::triggered, &home, std::move(action));
        return added;
    };
    AccountingHome* self = &home;
    item(app::tr("Manual ilustrado"), [] {
        QDesktopServices::openUrl(QUrl(qs(AppLanguage::siteUrl("/veiculos/manual/"))));
    });
    // The sections, for a keyboard or a screen reader that starts from the menu.
    if (hasBusiness) {
        const char* sections[] = {"Painel", "Histórico", "Fornecedor", "Cliente"};
        for (int section = 0; section < 4; ++section)
            item(app::tr(sections[section]), [self, section] { self->chooseSection(section); });
    }
    if (hasBusiness) item(app::tr("Veículos • estoque e fichas"), [self] { self->openVehicles(); });
    if (hasBusiness) item(app::tr("Categorias"), [self] { self->openCatalog(); });
    if (hasBusiness) item(workspaceTitle(WorkspacePage::tables), [self] { self->showWorkspace(0); });
    if (opened) item(app::tr("Contas e pagamentos"), [self] { self->showInfo(AppInfo::finance); });
    if (opened) item(app::tr("Bens e depreciação"), [self] { self->showInfo(AppInfo::assets); });
    if (opened) item(app::tr("Dados fiscais do ano"), [self] { self->showInfo(AppInfo::fiscalDetails); });
    if (hasBusiness) item(workspaceTitle(WorkspacePage::reports), [self] { self->showWorkspace(1); });
    const std::pair<const char*, AppInfo> guides[] = {
        {"Roteiro da contabilidade", AppInfo::accountingGuide},
        {"Classificações e rendimentos", AppInfo::incomeGuide},
        {"Backup e restauração", AppInfo::backup},
        {"Como usar", AppInfo::help},
        {"Finalidade do aplicativo", AppInfo::purpose},
    };
    for (const auto& [text, page] : guides) item(app::tr(text), [self, page = page] { self->showInfo(page); });
    for (const AppInfo page : {AppInfo::filingWhite, AppInfo::filingBlue}) {
        item(appInfoTitle(page), [self, page] { self->showInfo(page); });
    }
    if (hasBusiness) item(app::tr("Demonstrativo 確定申告"), [self] { self->showWorkspace(2); });
    item(app::tr("Documentos para levar à Receita"), [self] { self->showInfo(AppInfo::taxDocuments); });
    addSyncMenu(home, item);
    item(app::tr("Atualizações"), [self] { self->showInfo(AppInfo::updates); });
    QAction* about = item(app::tr("Sobre o Tolvek"), [self] { showAboutTolvek(self); });
    about->setIcon(programIcon(ProgramIcon::info, QColor(0x16, 0x3E, 0x63)));
    item(app::tr("Política de privacidade"), [self] { self->showInfo(AppInfo::privacy); });
    item(app::tr("Termos de uso"), [self] { self->showInfo(AppInfo::terms); });
    item(home.frame().preview().shown() ? app::tr("Voltar ao tamanho de PC") : app::tr("Prévia de celular"),
         [self] { self->frame().preview().togglePhonePreview(); });
}

std::function<std::string(const Entry&)> workspaceActivityLabel(const std::vector<Activity>& activities) {
    return [activities](const Entry& entry) { return entryActivityLabel(entry, activities); };
}

} // namespace

AccountingHome::AccountingHome(QWidget* parent)
    : QWidget(parent),
      session_({[this] { openCatalog(); }, [this](AppInfo page) { showInfo(page); },
                [this](const QString& text) { frame_->notices().show(text, NoticeKind::floating); },
                [this] { return workspaceWidget() || router_.waitingWorkspace; }},
               nullptr),
      router_(nullptr) {
    setObjectName("accounting-home");
    // The data is read while the screen is built and first painted; its
    // result applies once the event loop runs. The sync's check for the
    // direct transport (the media framework's start) runs meanwhile too.
    session_.load();
    QThreadPool::globalInstance()->start([] { sync::defaultDirectTransport(); });
    // Every text of the home screen and its pages can be selected and copied.
    new SelectableTexts(this);
    connect(&session_.commercialCash(), &CommercialCash::ready, this, &AccountingHome::refreshWorkspace);
    connect(&session_.commercialCash(), &CommercialCash::failed, this, [this] { router_.waitingWorkspace.reset(); });

    frame_ = new HomeFrame(this, session_);
    router_ = PageRouter(frame_->content());
    // The vehicles page stores its changes itself; the home reads the books
    // when it closes, unless they already show every change (its saves
    // bring them up to date as they go).
    router_.onClosed = [this](PageKind kind) {
        if (kind == PageKind::vehicles && ledger() && ledger()->changeMark() != books().mark) session_.refreshAccounting();
    };
    sections_ = new HomeSections(session_.context(), frame_->homePage(), frame_->content());
    connect(frame_, &HomeFrame::backClicked, this, &AccountingHome::closePage);
    connect(frame_, &HomeFrame::profileClicked, this, &AccountingHome::editCompany);
    connect(frame_, &HomeFrame::sectionChosen, this, &AccountingHome::chooseSection);
    connect(frame_, &HomeFrame::workspaceChosen, this, [this](int page) {
        if (busy()) return;
        dropFocusWithin(frame_->homePage());
        showWorkspace(page);
    });
    connect(frame_, &HomeFrame::menuWanted, this, [this] { rebuildMenu(*this); });
    connect(frame_, &HomeFrame::retryClicked, this, [this] {
        session_.opening().beginReopening();
        frame_->showBody();
        updateFrame();
        session_.load();
    });
    connect(sections_, &HomeSections::vehiclesRequested, this, &AccountingHome::openVehicles);
    connect(sections_, &HomeSections::backupRequested, this, [this] {
        if (busy()) return;
        startBackup_ = true;
        showInfo(AppInfo::backup);
    });
    connect(sections_, &HomeSections::profileSaved, this, &AccountingHome::returnAfterProfileSave);
    // Asked for right after the profile was saved: the page opens once the
    // books read again after that save are shown.
    connect(sections_, &HomeSections::fiscalRequested, this, [this] {
        if (!busy()) return openDeclaration(kDeclarationYear, true);
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(&session_, &HomeSession::busyChanged, this, [this, connection](bool busy) {
            if (busy) return;
            disconnect(*connection);
            QMetaObject::invokeMethod(this, [this] { openDeclaration(kDeclarationYear, true); }, Qt::QueuedConnection);
        });
    });
    connect(sections_, &HomeSections::declarationRequested, this, [this](int year) { openDeclaration(year); });

    connect(&session_, &HomeSession::noticed, &frame_->notices(), &HomeNotices::notice);
    connect(&session_.sync(), &HomeSync::changed, this, [this] { rebuildMenu(*this); });
    // The pages of the open data, made once: every one follows the books itself.
    connect(&session_, &HomeSession::dataOpened, this, [this] {
        if (pagesBuilt_) return;
        pagesBuilt_ = true;
        sections_->buildDashboard();
    });
    connect(&session_, &HomeSession::loadFinished, this, [this] {
        retranslate();
        frame_->showBody();
        updateFrame();
        if (ledger()) probeFirstHomePaint(frame_->homePage(), session_.opening().arrivedAt());
    });
    connect(&session_, &HomeSession::refreshApplied, this, &AccountingHome::followRefresh);
    connect(&session_, &HomeSession::booksChanged, this, &AccountingHome::updateFrame);
    connect(&session_, &HomeSession::selectionChanged, this, &AccountingHome::updateFrame);

    focusKeeper_ = new FocusKeeper(this, [this] { return frame_->content()->currentWidget(); });
    connect(&session_, &HomeSession::busyChanged, focusKeeper_, [this](bool busy) {
        if (!busy) focusKeeper_->checkLater();
    });
    addShortcuts();

    languageListener_ = listenOnUiThread(this, [this] { retranslate(); });
    retranslate();
    frame_->showBody();
    updateFrame();
    // The views hear of changes after the frame has followed them.
    session_.forwardToViews();
    // Once the window's first frame is drawn (the host shows the window
    // then), on the second turn of the event loop.
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { sections_->buildDashboard(); }); });
}

void AccountingHome::addShortcuts() {
    const auto shortcut = [this](QKeySequence::StandardKey key, std::function<void()> action) {
        auto* added = new QShortcut(key, this);
        // The window's: a page drawn in the zoom view never holds the
        // toolkit's focus widget, which a narrower context asks for.
        added->setContext(Qt::WindowShortcut);
        connect(added, &QShortcut::activated, this, std::move(action));
    };
    shortcut(QKeySequence::HelpContents, [this] { showInfo(AppInfo::help); });
    shortcut(QKeySequence::Close, [this] {
        if (router_.any()) closePage();
    });
    shortcut(QKeySequence::New, [this] {
        if (!books().business || busy()) return;
        chooseSection(0);
        if (EntryForm* form = sections_->entryForm()) {
            giveFocus(form->findChild<QWidget*>("entry-description"), Qt::ShortcutFocusReason);
        }
    });
    shortcut(QKeySequence::Find, [this] {
        if (!books().business || busy()) return;
        if (router_.any() || (selection().section != 2 && selection().section != 3)) chooseSection(2);
        QWidget* page = frame_->content()->currentWidget();
        giveFocus(page ? page->findChild<QWidget*>("directory-search") : nullptr, Qt::ShortcutFocusReason);
    });
}

bool AccountingHome::mayClose() {
    EntryForm* form = sections_->entryForm();
    if (!form || !form->hasTypedText()) return true;
    return confirmDiscard(this);
}

AccountingHome::~AccountingHome() {
    AppLanguage::removeListener(languageListener_);
}

void AccountingHome::retranslate() {
    frame_->retranslate();
    rebuildMenu(*this);
    sections_->retranslate();
    updateFrame();
}

void AccountingHome::updateFrame() {
    frame_->update(router_.any(), shownDestination());
    if (pagesBuilt_) {
        const bool companyOpen = router_.companyOpen();
        sections_->update(frame_->wide(), companyOpen);
        QStackedLayout* content = frame_->content();
        if (QWidget* page = router_.shown()) {
            content->setCurrentWidget(page);
        } else if (books().business && !companyOpen) {
            content->setCurrentWidget(sections_->sectionPage(std::clamp(selection().section, 0, 3)));
        } else {
            content->setCurrentWidget(sections_->profilePage());
        }
    }
    frame_->placeZoomButton();
    // A page switched in leaves the keyboard with nothing on the page the
    // zoom view draws: the keeper looks once the switch has settled.
    if (focusKeeper_) focusKeeper_->checkLater();
}

std::optional<int> AccountingHome::shownDestination() const {
    if (!router_.any()) return selection().section;
    if (auto* workspace = qobject_cast<ReportsWorkspace*>(router_.shown())) return 4 + static_cast<int>(workspace->page());
    return std::nullopt;
}

void AccountingHome::returnAfterProfileSave(bool first) {
    dropFocusWithin(frame_->homePage());
    router_.closeAll();
    if (HistoryView* history = sections_->history()) history->setReview({});
    HomeSelection selection = this->selection();
    if (selection.section != 0) selection.directorySearch.clear();
    selection.section = 0;
    session_.setSelection(selection);
    if (first && sections_->entryForm()) sections_->entryForm()->clearForNewBusiness();
    updateFrame();
}

void AccountingHome::setAssetsPath(const std::filesystem::path& assets) {
    session_.pageServices().assets = assets;
    frame_->setBranding(QPixmap(QString::fromStdString((assets / "branding" / "tolvek-vehicles.png").string())));
    updateFrame();
}

void AccountingHome::chooseSection(int section) {
    if (busy()) return;
    dropFocusWithin(frame_->homePage());
    HomeSelection selection = this->selection();
    if (section != selection.section) selection.directorySearch.clear();
    selection.section = section;
    router_.closeAll();
    session_.setSelection(selection);
    updateFrame();
}

void AccountingHome::showInfo(AppInfo page) {
    // The sync pilot screen is not part of this screen yet.
    if (page == AppInfo::syncPilot) return;
    if ((page == AppInfo::finance || page == AppInfo::assets) && !ledger()) return;
    dropFocusWithin(frame_->homePage());
    router_.open({PageKind::info, makeInfoPage(page), page});
    updateFrame();
}

QWidget* AccountingHome::makeInfoPage(AppInfo page) {
    if (!pagesBuilt_) return nullptr;
    QWidget* parent = frame_->homePage();
    if (page == AppInfo::finance) {
        if (!ledger()) return nullptr;
        auto* finance = new FinancePage(session_.pageContext(), Usage::commercial, parent);
        finance->setBook(books().finance);
        return finance;
    }
    if (page == AppInfo::assets) {
        if (!ledger()) return nullptr;
        auto* assets = new AssetsPage(session_.pageContext(), parent);
        assets->setData(books().assets, books().entries);
        return assets;
    }
    if (page == AppInfo::fiscalDetails) {
        if (!ledger()) return nullptr;
        return new FiscalDetails(session_.pageContext(), session_.year(), fiscalDetailsYears(books()), std::nullopt,
                                 std::nullopt, static_cast<int>(session_.refreshGeneration()), parent);
    }
    if (page == AppInfo::backup) {
        // The page's actions run on the runner, whose busy state is the
        // home's; a saved backup reads the books again for the reminder.
        auto* backup = new BackupPage(session_.pageContext(), startBackup_, {}, parent);
        connect(backup, &BackupPage::busyChanged, this, [this](bool busy) {
            if (!busy) startBackup_ = false;
        });
        // The restored data is opened again while the page stays as it is;
        // the restore ends once the books are shown.
        backup->setOnRestored([this](std::function<void()> done) {
            if (HistoryView* history = sections_->history()) history->setReview({});
            HomeSelection selection = this->selection();
            selection.activityFilter.reset();
            selection.categoryFilter.reset();
            session_.setSelection(selection);
            session_.load(std::move(done));
        });
        return backup;
    }
    return new AppInfoPage(page, parent);
}

void AccountingHome::followRefresh(std::uint64_t generation) {
    retranslate();
    if (auto* finance = qobject_cast<FinancePage*>(router_.widgetOf(PageKind::info))) finance->setBook(books().finance);
    if (auto* assets = qobject_cast<AssetsPage*>(router_.widgetOf(PageKind::info)))
        assets->setData(books().assets, books().entries);
    if (auto* fiscal = qobject_cast<FiscalDetails*>(router_.widgetOf(PageKind::info)))
        fiscal->setReloadCounter(static_cast<int>(generation));
    refreshWorkspace();
}

void AccountingHome::editCompany() {
    if (!books().business) return;
    dropFocusWithin(frame_->homePage());
    router_.openCompanyProfile();
    if (pagesBuilt_) sections_->profilePage(true);
    updateFrame();
}

void AccountingHome::closePage() {
    if (busy()) return;
    router_.closeFront();
    updateFrame();
}

void AccountingHome::openVehicles() {
    if (!ledger() || busy() || !pagesBuilt_) return;
    dropFocusWithin(frame_->homePage());
    router_.closeAll();
    router_.open({PageKind::vehicles, new VehiclesPage(session_.pageContext(), {}, frame_->homePage())});
    updateFrame();
}

void AccountingHome::openDeclaration(int year, bool salaried) {
    if (!ledger() || busy() || !pagesBuilt_) return;
    std::shared_ptr<FiscalServices> fiscal = session_.ensureFiscalServices();
    if (!fiscal) {
        frame_->notices().notice(qs(app::tr("Componente local não encontrado. Abra a pasta completa do aplicativo.")));
        return;
    }
    dropFocusWithin(frame_->homePage());
    QPointer<AccountingHome> self(this);
    // The page stands on the books the home has opened, read again only once the store changed.
    const HomeBooks& opened = books();
    auto declarationBooks = std::make_shared<DeclarationBooksSource>(
        *ledger(), year, OpenedBooks{opened.mark, opened.business, opened.entries, opened.assets, opened.storedActivities});
    const std::optional<HistoryRequest> request =
        openDeclarationPage(frame_->homePage(), *ledger(), year, std::move(fiscal), homeDeclarationEditors(session_),
                            salaried, {}, std::move(declarationBooks));
    if (!self) return;
    // The page keeps its draft apart from the books: the home reads them
    // again only when the store changed while the page was open.
    if (ledger() && ledger()->changeMark() != books().mark) session_.refreshAccounting();
    if (!request) return;
    router_.closeAll();
    HomeSelection selection = this->selection();
    chooseSection(1);
    selection.section = 1;
    ReviewRecord record{request->draft, request->ids, request->urgent, request->year};
    HistoryReview review = startReview(selection, record);
    session_.setSelection(selection);
    if (HistoryView* history = sections_->history()) history->setReview(std::move(review));
    updateFrame();
}

void AccountingHome::openCatalog() {
    if (!ledger() || !books().business || !pagesBuilt_) return;
    dropFocusWithin(frame_->homePage());
    router_.closeAll();
    std::vector<Activity> commercial;
    for (const Activity& activity : session_.activities()) {
        if (activity.usage == Usage::commercial) commercial.push_back(activity);
    }
    const bool income = sections_->entryForm() && sections_->entryForm()->state().isIncome;
    // The registration runs on the runner, which reads the books again after it.
    auto* catalog = new ActivityCatalog(session_.pageContext(), std::move(commercial), income, true, {},
                                        frame_->homePage());
    catalog->setObjectName("home-catalog-page");
    router_.open({PageKind::catalog, catalog});
    updateFrame();
}

void AccountingHome::refreshWorkspace() {
    auto* workspace = qobject_cast<ReportsWorkspace*>(workspaceWidget());
    if (!workspace && !router_.waitingWorkspace) return;
    std::optional<EntryList> cash = session_.commercialCash().list();
    if (!cash) {
        session_.commercialCash().build(); // this again once it is known
        return;
    }
    if (!workspace) {
        openWorkspace(*router_.waitingWorkspace, std::move(*cash));
        return;
    }
    const HomeBooks& books = this->books();
    if (books.business) workspace->setBusiness(*books.business);
    workspace->setBlueReturnYears(books.blueReturnYears);
    workspace->setRentalSections(books.rentalSections);
    workspace->setBooks(commercialEntryList(books), workspaceActivityLabel(session_.activities()),
                        std::move(*cash), books.assets, books.vehicles);
}

void AccountingHome::showWorkspace(int page) {
    if (!books().business || !pagesBuilt_) return;
    if (std::optional<EntryList> cash = session_.commercialCash().list()) {
        openWorkspace(page, std::move(*cash));
        return;
    }
    // A second choice while the list is built only changes the page.
    router_.waitingWorkspace = page;
    session_.commercialCash().build();
}

void AccountingHome::openWorkspace(int page, EntryList cash) {
    const HomeBooks& books = this->books();
    if (!books.business || !pagesBuilt_) return;
    dropFocusWithin(frame_->homePage());
    router_.closeAll();
    auto showHistory = [this](int year) {
        QMetaObject::invokeMethod(this, [this, year] {
            HomeSelection selection = this->selection();
            selection.selectedYear = year;
            selection.allYears = false;
            selection.activityFilter.reset();
            selection.categoryFilter.reset();
            chooseSection(1);
            selection.section = 1;
            session_.setSelection(selection);
            updateFrame();
        }, Qt::QueuedConnection);
    };
    auto* workspace = new ReportsWorkspace(
        static_cast<WorkspacePage>(page), commercialEntryList(books),
        workspaceActivityLabel(session_.activities()), [](const Entry& entry) { return entryCategoryLabel(entry); },
        std::move(showHistory), std::move(cash), books.assets, books.vehicles, frame_->homePage());
    workspace->setBusiness(*books.business);
    workspace->setBlueReturnYears(books.blueReturnYears);
    workspace->setRentalSections(books.rentalSections);
    workspace->setOpenDeclaration([this] {
        QMetaObject::invokeMethod(this, [this] { openDeclaration(kDeclarationYear); }, Qt::QueuedConnection);
    });
    workspace->setPageContext(session_.pageContext());
    router_.open({PageKind::workspace, workspace});
    updateFrame();
}

void AccountingHome::mousePressEvent(QMouseEvent* event) {
    // The mouse's back button closes the open page, as a back gesture would.
    if (event->button() == Qt::BackButton && router_.any()) {
        closePage();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AccountingHome::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    frame_->notices().followResize();
    if (wideHomeLayout(books().business.has_value(), width(), 1.0) != frame_->wide()) updateFrame();
    frame_->placeZoomButton();
}

AccountingApp::AccountingApp(QWidget* parent)
    : QWidget(parent), home_(new AccountingHome()), zoom_(new DesktopZoom(home_, this)) {
    setObjectName("accounting-app");
    useProgramStyle();
    keepMnemonicsEverywhere();
    // Numbers left unconfirmed in an input method are confirmed on blur.
    new ImeCommitOnBlur(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(zoom_);
    // The keyboard the host gives the view reaches the page drawn in the zoom.
    setFocusProxy(zoom_);
    home_->frame().setZoomButton(DesktopZoom::buttonOf(home_));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, QColor(0x15, 0x5C, 0x80));
    palette.setColor(QPalette::Link, QColor(0x15, 0x5C, 0x80));
    setPalette(palette);
    languageListener_ = listenOnUiThread(this, [this] { applyLanguage(); });
    applyLanguage();
}

void AccountingApp::closeEvent(QCloseEvent* event) {
    // The window closing over a half-typed entry asks first.
    if (!home_->mayClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void AccountingApp::setMessenger(engine::BinaryMessenger* messenger) {
    home_->setMessenger(messenger);
}

AccountingApp::~AccountingApp() {
    AppLanguage::removeListener(languageListener_);
}

void AccountingApp::applyLanguage() {
    // The window's title is the header's product name (the host's window
    // follows it); a screen reader reads it as the name of the whole view.
    setWindowTitle(qs(productTitle()));
    setAccessibleName(windowTitle());
    // The toolkit's own texts (the date picker's months and weekdays, its
    // dialogs) follow the chosen language, not the system's.
    const AppLocale locale = AppLanguage::locale();
    QLocale::setDefault(QLocale(QString::fromStdString(locale.language + "_" + locale.country)));
    // Japanese reads best in a Japanese face (the shipped one first), Chinese
    // in a Simplified-Chinese one; the others keep the default. Set for the
    // whole program, so dialogs and Qt's own windows follow.
    useInterfaceFont();
    useToolkitTranslations();
}

} // namespace app
