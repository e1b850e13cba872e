#pragma once

#include <functional>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPixmap>
#include <QWidget>

#include "app/shell/app_info.h"
#include "app/home/home_books.h"
#include "app/home/ui/commercial_cash.h"
#include "app/home/ui/home_context.h"
#include "app/store/ui/page_context.h"

class QLabel;
class QMenu;
class QPushButton;
class QProgressBar;
class QStackedLayout;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace engine {
class BinaryMessenger;
class MethodChannel;
} // namespace engine

namespace app {

namespace sync {
class RazEvudo;
}

// The home screen's state holder: opens the data in its stages on a worker
// thread, shows the progress, the failure with its start-up code and a
// retry, and owns the one Ledger of the running application.
class AccountingHome : public QWidget {
    Q_OBJECT

public:
    explicit AccountingHome(QWidget* parent = nullptr);
    ~AccountingHome() override;

    // Opens (again) from the first stage; the result applies when it arrives,
    // then opened runs.
    void load(std::function<void()> opened = {});

    bool loading() const { return loading_; }
    const std::optional<Ledger>& ledger() const { return ledger_; }
    const HomeBooks& books() const { return books_; }
    // The text of the last short notice (kept for tests and accessibility).
    QString lastNotice() const;

    // A short message at the bottom edge for two seconds.
    Q_INVOKABLE void notice(const QString& text);
    enum class NoticeKind { bottom, floating };
    // A floating notice replaces the one shown and floats above the bottom
    // edge, at most 360 wide and 16 clear of each side.
    void showNotice(const QString& text, NoticeKind kind);
    // The page zoom's button, floating at the lower left.
    void setZoomButton(QWidget* button);

    // Reads the books again on a worker; only the most recently begun
    // refresh applies its result. shown runs once books at least as new as
    // this refresh's are on the screen, or the refresh failed.
    void refreshAccounting(std::function<void()> shown = {});
    // Applies books read by the refresh of that generation (with their cash
    // list when it was built too), unless a later refresh has begun
    // meanwhile. Returns whether they were applied.
    bool applyRefresh(std::uint64_t generation, HomeBooks books, std::optional<EntryList> cash = std::nullopt);
    std::uint64_t refreshGeneration() const { return refreshGeneration_; }

    // Runs one user action at a time on a worker: while one runs, another is
    // dropped. A refusal shows its translated message, any other failure
    // the action's own failure text. After a success onSuccess runs, then
    // the books are read again (unless the action wrote nothing: rereadBooks
    // false); busy lasts until they are shown.
    bool run(std::function<void(Ledger&)> action, const std::string& failureText,
             std::function<void()> onSuccess = {}, bool rereadBooks = true);
    bool busy() const { return busy_; }
    // The runner of every page's disk work, and what the pages are given.
    BackgroundRunner& runner() const { return *runner_; }
    PageContext pageContext();
    // What the home's own views are given.
    HomeContext& context() const { return *context_; }

    // The activity map: defaults, then the stored activities by id.
    const std::vector<Activity>& activities() const { return activities_; }
    // The state the sections share; change it through setSelection so every
    // view hears of it.
    const HomeSelection& selection() const { return selection_; }
    void setSelection(const HomeSelection& selection);
    // The year the sections show (selected, or the current one).
    int year() const;

    // The body shown once the data is open; the home screen's frame puts
    // its content here.
    QWidget* body() const { return homePage_; }

    // The host's channels (the phone-sized window preview); none in tests
    // that do not give one.
    void setMessenger(engine::BinaryMessenger* messenger);
    // Program files that could not be read at start; the opening says so.
    // Asked for when the data has opened: some may still be being read.
    void setUnreadableFiles(std::function<std::vector<std::string>()> files);
    // Where the edition's branding picture is found (the asset folder),
    // which the pages' services are given too.
    void setAssetsPath(const std::filesystem::path& assets);
    PageServices& pageServices() { return services_; }

    // Navigation under the top bar and the desktop panel of the dashboard.
    bool wideLayout() const { return wide_; }
    // A navigation choice: ignored while busy; closes every page.
    void chooseSection(int section);
    // Pages shown in place of the sections.
    void showInfo(AppInfo page);
    std::optional<AppInfo> infoPage() const { return infoPage_; }
    void editCompany();
    bool companyPageOpen() const { return companyOpen_; }
    bool pageOpen() const {
        return companyOpen_ || catalogOpen_ || infoPage_.has_value() || workspaceWidget_ || vehiclesWidget_;
    }
    // The asset editor for a purchase entry: the asset that lists the entry
    // among its payments, or a new asset registered from it.
    void editAssetForEntry(const Entry& entry);
    // "Veículos • estoque e fichas", over the whole window until it closes.
    void openVehicles();
    QWidget* vehiclesPage() const { return vehiclesWidget_; }
    // The Categories screen on the entry form's current side.
    void openCatalog();
    // A page of the reports workspace (0 tables, 1 reports, 2 declaration):
    // shown now when the books' cash list is known, else once it has been
    // built off the UI thread (busy meanwhile).
    void showWorkspace(int page);
    CommercialCash& commercialCash() const { return *cash_; }
    QWidget* workspaceWidget() const { return workspaceWidget_; }
    bool catalogOpen() const { return catalogOpen_; }
    // Closes the company page when open, otherwise the other page.
    void closePage();
    // Asks the host for the phone-sized window, or back; the state follows
    // only the host's confirmation.
    void togglePhonePreview();
    bool phonePreview() const { return phonePreview_; }
    QMenu* mainMenu() const { return menu_; }

signals:
    void selectionChanged();
    void busyChanged(bool busy);
    void booksChanged();
    void opened();
    void openingFailed(const QString& diagnosticCode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void placeNotice();
    void placeZoomButton();
    void apply(OpeningResult result);
    void retranslate();
    void updateBody();
    void setBusy(bool busy);
    void updateBusy();
    void buildTopBar(QVBoxLayout* column);
    void buildPages();
    void buildDashboard();
    QWidget* centredList(QWidget* content, int maximumWidth, const QString& name);
    QWidget* fillingPage(QWidget* content, int maximumWidth, const QString& name);
    QWidget* sectionPage(int section);
    void rebuildProfilePage();
    void returnAfterProfileSave(bool first);
    void rebuildMenu();
    void updateFrame();
    void updateReminder();
    void openInfoWidget();
    void startSync();
    void addSyncMenu(const std::function<QAction*(const std::string&, std::function<void()>)>& item);
    void readKeptVersions();
    void closeCatalog();
    void closeInfoWidget();

    std::optional<Ledger> ledger_;
    // Declared after the ledger it works on, so it ends first.
    std::unique_ptr<sync::RazEvudo> sync_;
    std::size_t keptVersions_ = 0; // versions kept by the sync, for its menu
    bool keptReading_ = false;
    bool keptReadAgain_ = false;
    HomeBooks books_;
    std::vector<Activity> activities_;
    HomeSelection selection_;
    bool loading_ = true;
    bool busy_ = false;
    // Busy held by the home itself (backup page, window preview), besides
    // the runner's.
    bool ownBusy_ = false;
    BackgroundRunner* runner_ = nullptr;
    PageServices services_;
    HomeContext* context_ = nullptr;
    std::uint64_t refreshGeneration_ = 0;
    // Waiting for the books of their refresh (or a later one) to be shown.
    std::vector<std::function<void()>> refreshWaiters_;
    QStackedLayout* body_ = nullptr;
    QWidget* progressPage_ = nullptr;
    QWidget* retryPage_ = nullptr;
    QWidget* homePage_ = nullptr;
    QPushButton* retryButton_ = nullptr;
    class HomeTitle* title_ = nullptr;
    class LanguageButton* languageButton_ = nullptr;
    QWidget* topBar_ = nullptr;
    QToolButton* backButton_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QToolButton* gearButton_ = nullptr;
    class HomeNavigation* topNavigation_ = nullptr;
    class HomeNavigation* bottomNavigation_ = nullptr;
    QStackedLayout* content_ = nullptr;
    QWidget* sectionPages_[4] = {};
    QWidget* sectionColumns_[4] = {};
    QWidget* profilePage_ = nullptr;
    QWidget* infoWidget_ = nullptr;
    QWidget* catalogWidget_ = nullptr;
    QWidget* workspaceWidget_ = nullptr;
    void closeWorkspace();
    void openWorkspace(int page, EntryList cash);
    // Hands the books read again to the open reports workspace, or opens
    // the one waiting for the cash list, once that list is known.
    void refreshWorkspace();
    CommercialCash* cash_ = nullptr;
    // The workspace page asked for while the cash list is being built.
    std::optional<int> waitingWorkspace_;
    std::function<std::string(const Entry&)> workspaceActivityLabel() const;
    void closeVehicles();
    // Closes the profile, an information page, the catalogue and the workspace.
    void closeOpenPages();
    class FinancePage* financePage_ = nullptr;
    class AssetsPage* assetsPage_ = nullptr;
    class FiscalDetails* fiscalDetailsPage_ = nullptr;
    class EntryForm* entryForm_ = nullptr;
    class DashboardView* dashboard_ = nullptr;
    QWidget* reminderCard_ = nullptr;
    QLabel* reminderLine_ = nullptr;
    QLabel* reminderHint_ = nullptr;
    QPushButton* reminderButton_ = nullptr;
    QPushButton* vehiclesButton_ = nullptr;
    QWidget* vehiclesWidget_ = nullptr;
    QPixmap branding_;
    engine::BinaryMessenger* messenger_ = nullptr;
    std::unique_ptr<engine::MethodChannel> windowChannel_;
    std::optional<AppInfo> infoPage_;
    bool companyOpen_ = false;
    bool catalogOpen_ = false;
    bool startBackup_ = false;
    bool phonePreview_ = false;
    bool wide_ = false;
    bool pagesBuilt_ = false;
    QWidget* zoomButton_ = nullptr;
    QWidget* zoomStrip_ = nullptr;
    QLabel* noticeLabel_ = nullptr;
    QTimer* noticeTimer_ = nullptr;
    NoticeKind noticeKind_ = NoticeKind::bottom;
    std::size_t languageListener_ = 0;
    std::function<std::vector<std::string>()> unreadableFiles_;
};

// The root view: the application frame around the home screen; follows the
// selected language (font and texts).
class AccountingApp : public QWidget {
    Q_OBJECT

public:
    explicit AccountingApp(QWidget* parent = nullptr);
    ~AccountingApp() override;
    AccountingHome* home() const { return home_; }
    // The engine's messenger, through which the home screen reaches the host.
    void setMessenger(engine::BinaryMessenger* messenger);

private:
    void applyLanguage();
    AccountingHome* home_;
    class DesktopZoom* zoom_;
    std::size_t languageListener_ = 0;
};

} // namespace app
