#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "app/home/home_books.h"
#include "app/home/ui/books_refresh.h"
#include "app/home/ui/commercial_cash.h"
#include "app/home/ui/home_busy.h"
#include "app/home/ui/home_context.h"
#include "app/home/ui/home_opening.h"
#include "app/home/ui/home_sync.h"
#include "app/shell/app_info.h"
#include "app/store/ui/page_context.h"

namespace app {

struct FiscalServices;

// The state of the open data behind the home screen, apart from its
// widgets: the one Ledger of the running application and the books as last
// shown, the activity map and the shared selection, the refreshes of the
// books (only the latest applies), the runner of the user's actions, the
// sync and the opening. What it has to say goes out as noticed; the screen
// follows its signals.
class HomeSession : public QObject {
    Q_OBJECT

public:
    // What the session's views may ask of the screen around them.
    struct Screen {
        std::function<void()> openCatalog;
        std::function<void(AppInfo)> showInfo;
        std::function<void(const QString&)> floatingNotice;
        // Whether the books read again should come with their cash list
        // (a page showing it is open or waited for).
        std::function<bool()> wantsCash;
    };

    explicit HomeSession(Screen screen, QObject* parent = nullptr);
    ~HomeSession() override;

    // Opens (again) from the first stage on a worker; the result applies
    // when it arrives, then opened runs.
    void load(std::function<void()> opened = {});
    bool loading() const { return opening_.loading(); }
    HomeOpening& opening() { return opening_; }

    const std::optional<Ledger>& ledger() const { return ledger_; }
    const HomeBooks& books() const { return books_; }
    // The activity map: defaults, then the stored activities by id.
    const std::vector<Activity>& activities() const { return activities_; }
    // The state the sections share; change it through setSelection so every
    // view hears of it.
    const HomeSelection& selection() const { return selection_; }
    void setSelection(const HomeSelection& selection);
    // The year the sections show (selected, or the current one).
    int year() const;

    // Reads the books again on a worker; only the most recently begun
    // refresh applies its result. shown runs once books at least as new as
    // this refresh's are applied, or the refresh failed.
    void refreshAccounting(std::function<void()> shown = {});
    // The books held brought up to a write that named its records, without
    // reading the others again; read whole when the store moved otherwise
    // since they were read, or a reading is on its way.
    void patchAccounting(BackgroundRunner::Written written, std::function<void()> shown = {});
    // Applies books read by the refresh of that generation (with their cash
    // list when it was built too), unless a later refresh has begun
    // meanwhile. Returns whether they were applied.
    bool applyRefresh(std::uint64_t generation, HomeBooks books, std::optional<EntryList> cash = std::nullopt);
    std::uint64_t refreshGeneration() const { return refresh_.generation(); }

    // One user action at a time on the runner's worker (see HomeContext::run).
    bool run(std::function<void(Ledger&)> action, const std::string& failureText,
             std::function<void()> onSuccess = {}, bool rereadBooks = true);
    // The runner's work, the cash list's build or the screen's own wait.
    bool busy() const { return busy_->busy(); }
    // Busy held by the screen itself (a page's or the window's wait).
    void setOwnBusy(bool busy) { busy_->setOwn(busy); }
    // What the pages are given (the runner of every page's disk work among it).
    PageContext pageContext();
    // What the pages reach outside the program; the home fills in the
    // assets folder once it knows it.
    PageServices& pageServices() { return services_; }
    // What the home's own views are given.
    HomeContext& context() const { return *context_; }
    CommercialCash& commercialCash() const { return *cash_; }
    // The views hear of the session's changes from now on (after whatever
    // the screen connected first).
    void forwardToViews();

    // The sync engine (once the data has opened) and the versions it kept.
    HomeSync& sync() { return sync_; }
    // The fiscal vault and the local tax backend of the running program,
    // made on first use; none when the local tax backend cannot be found
    // (logged).
    std::shared_ptr<FiscalServices> ensureFiscalServices();

signals:
    // The ledger and books of an opening are in; the screen builds its pages.
    void dataOpened();
    void opened();
    void openingFailed(const QString& diagnosticCode);
    // An opening's result has applied, loading is over.
    void loadFinished();
    // Books read again applied (before booksChanged): the screen's pages
    // follow them.
    void refreshApplied(std::uint64_t generation);
    void selectionChanged();
    void busyChanged(bool busy);
    void booksChanged();
    // A short message for the user.
    void noticed(const QString& text);

private:
    void apply(OpeningResult result);
    // The books made on a worker (read whole or patched), then shown with
    // the cash list when a page wants it; only the newest is shown.
    void startBooks(std::function<void()> shown, std::function<HomeBooks(Ledger&)> books, const char* doing);

    Screen screen_;
    std::optional<Ledger> ledger_;
    // Declared after the ledger it works on, so it ends first.
    std::shared_ptr<FiscalServices> fiscal_;
    HomeBooks books_;
    // The vehicles of books_ as the screens share them, and the mark of the
    // books they were taken from.
    std::shared_ptr<const std::vector<Vehicle>> sharedVehicles_;
    std::string sharedVehiclesMark_;
    std::vector<Activity> activities_;
    HomeSelection selection_;
    BackgroundRunner* runner_ = nullptr;
    PageServices services_;
    CommercialCash* cash_ = nullptr;
    HomeBusy* busy_ = nullptr;
    HomeContext* context_ = nullptr;
    BooksRefresh refresh_;
    HomeOpening opening_;
    // Last, so the engine ends first: what it calls back into is still there.
    HomeSync sync_;
};

} // namespace app
