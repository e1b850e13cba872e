/*
 * Holds the open ledger and the books on show, and moves new books from a worker to the screen. An
 * opening's result goes through apply, which sets the ledger and announces the data. Later changes
 * come through the runner or the sync, are read whole or patched in startBooks, and end in
 * applyRefresh, which swaps the books only for the newest generation. State changes and signals
 * happen in the callbacks after the work, while the worker jobs use copies they captured.
 */
#include "app/home/ui/home_session.h"

#include "app/home/books_patch.h"

#include <algorithm>
#include <utility>

#include <QPointer>

#include "app/books/activities.h"
#include "app/declaration/etax_access.h"
#include "app/i18n/app_language.h"
#include "app/shell/failure.h"
#include "app/shell/ui/qt_text.h"
#include "app/store/ui/let_go.h"
#include "core/civil_time.h"

namespace app {

// The order matters: the busy check reads runner_ and cash_, and pageContext copies the runner_
// pointer, so both objects must exist before busy_ and context_ are made.
HomeSession::HomeSession(Screen screen, QObject* parent) : QObject(parent), screen_(std::move(screen)) {
    runner_ = new BackgroundRunner(
        ledger_, [this](std::function<void()> shown) { refreshAccounting(std::move(shown)); },
        [this](BackgroundRunner::Written written, std::function<void()> shown) {
            patchAccounting(std::move(written), std::move(shown));
        },
        [this](const std::string& message) { emit noticed(qs(message)); }, this);
    cash_ = new CommercialCash([this]() -> const HomeBooks& { return books_; }, this);
    busy_ = new HomeBusy([this] { return runner_->busy() || cash_->building(); }, this);
    connect(busy_, &HomeBusy::changed, this, &HomeSession::busyChanged);
    connect(runner_, &BackgroundRunner::busyChanged, busy_, &HomeBusy::update);
    connect(cash_, &CommercialCash::buildingChanged, busy_, &HomeBusy::update);
    connect(cash_, &CommercialCash::failed, this,
            [this] { emit noticed(qs(app::tr("Não foi possível atualizar a contabilidade na tela."))); });
    context_ = new HomeContext(pageContext(), books_, activities_, selection_,
                               {[this](const HomeSelection& selection) { setSelection(selection); },
                                [this] { return year(); }, [this] { return busy(); },
                                [this] {
                                    if (screen_.openCatalog) screen_.openCatalog();
                                },
                                [this](AppInfo page) {
                                    if (screen_.showInfo) screen_.showInfo(page);
                                },
                                [this](const QString& text) {
                                    // A screen that gave no floating notice still gets the text,
                                    // as an ordinary notice.
                                    if (screen_.floatingNotice) screen_.floatingNotice(text);
                                    else emit noticed(text);
                                }},
                               this);
    activities_ = defaultActivities();
    selection_.selectedMonth = core::DateTime::nowLocal().month();
    connect(&sync_, &HomeSync::noticed, this, &HomeSession::noticed);
}

HomeSession::~HomeSession() = default;

// Qt calls slots in the order they were connected, so the screen must connect its own first. Call
// this once: a second call would deliver each signal to the views twice.
void HomeSession::forwardToViews() {
    connect(this, &HomeSession::selectionChanged, context_, &HomeContext::selectionChanged);
    connect(this, &HomeSession::busyChanged, context_, &HomeContext::busyChanged);
    connect(this, &HomeSession::booksChanged, context_, &HomeContext::booksChanged);
    connect(this, &HomeSession::opened, context_, &HomeContext::opened);
}

// opened runs after a failed opening as well, so a caller that needs the data must check ledger()
// first.
void HomeSession::load(std::function<void()> opened) {
    opening_.start([this, opened = std::move(opened)](OpeningResult result) {
        apply(std::move(result));
        if (opened) opened();
    });
}

// A failed opening leaves the ledger and the books as they were and only reports. Both ways end in
// loadFinished.
void HomeSession::apply(OpeningResult result) {
    if (result.ledger) {
        ledger_ = std::move(result.ledger);
        letGoOnWorker(std::exchange(books_, std::move(result.books)));
        cash_->booksRead(std::nullopt);
        // Built anew from the defaults and the stored activities, unlike applyRefresh, which adds
        // to the map it finds.
        activities_ = mergedActivities(books_.storedActivities);
        // Goes out before opened, so pages the screen builds in answer to it are there to hear
        // opened.
        emit dataOpened();
        // Started once: an opening again (after a restore) keeps the engine.
        if (!sync_.engine()) {
            ensureFiscalServices();
            sync_.start(*ledger_, fiscal_, [this] { refreshAccounting(); });
        }
        emit opened();
        if (const std::optional<std::string> unreadable = opening_.unreadableNotice()) emit noticed(qs(*unreadable));
    } else {
        emit noticed(qs(openingFailureNotice(result.diagnosticCode, result.failureDetails)));
        emit openingFailed(qs(result.diagnosticCode));
    }
    // Cleared before the signal, so handlers of loadFinished see loading() false; those of
    // dataOpened and opened still see it true.
    opening_.finished();
    emit loadFinished();
}

std::shared_ptr<FiscalServices> HomeSession::ensureFiscalServices() {
    if (!fiscal_) {
        try {
            fiscal_ = std::make_shared<FiscalServices>(installedLocalBackend());
        } catch (...) {
            // fiscal_ stays empty, so the next call tries again. Callers must accept a null
            // result.
            reportFailure("tolvek.home", "finding the local tax backend");
        }
    }
    return fiscal_;
}

// Without a ledger nothing can be read, but shown still runs, at once, so that no caller is left
// waiting.
void HomeSession::refreshAccounting(std::function<void()> shown) {
    if (!ledger_) {
        if (shown) shown();
        return;
    }
    startBooks(std::move(shown), [](Ledger& ledger) { return readBooks(ledger); }, "re-reading the books");
}

// The marks decide. Books held at mark A and a write that went from A to B can be patched; books
// still at an earlier mark cannot, since the change between that mark and A would be missing.
// Books with no mark are read whole.
void HomeSession::patchAccounting(BackgroundRunner::Written written, std::function<void()> shown) {
    // Books read at another mark, or a reading still running, may miss a
    // change that is not the write's: only a whole reading is sure then.
    if (!ledger_ || books_.mark.empty() || written.markBefore != books_.mark || refresh_.work().running()) {
        refreshAccounting(std::move(shown));
        return;
    }
    // The books held are shared, read-only: the worker builds the new ones
    // beside them.
    startBooks(
        std::move(shown),
        [held = books_, written = std::move(written)](Ledger& ledger) {
            // No value means the patch could not be made; the whole reading then happens within
            // the same job, so the waiters see a single result.
            std::optional<HomeBooks> books = patchedBooks(held, written.records, ledger, written.markAfter);
            return books ? std::move(*books) : readBooks(ledger);
        },
        "bringing the books up to a write");
}

// The shared path of whole readings and patches: books makes the new books on the worker, and
// doing names the job in the failure report. The waiters are told after success and after failure.
void HomeSession::startBooks(std::function<void()> shown, std::function<HomeBooks(Ledger&)> books, const char* doing) {
    const std::uint64_t generation = refresh_.begin(std::move(shown));
    // While a page showing the cash list is open (or waited for), the list
    // is built with the books, so both arrive together.
    std::optional<CommercialCash::Builder> cashBuilder;
    // The builder is taken here, before the work starts, so the worker does not have to ask the
    // screen or cash_ for anything.
    if (screen_.wantsCash && screen_.wantsCash()) cashBuilder = cash_->builder();
    // Only the newest reading is shown; an earlier one still running is
    // dropped when it ends, and nothing waits for it.
    using Read = std::pair<HomeBooks, std::optional<EntryList>>;
    auto callWaiters = [this] { refresh_.tellWaiters(this); };
    refresh_.work().start(
        [ledger = *ledger_, books = std::move(books), cashBuilder]() mutable -> Read {
            HomeBooks read = books(ledger);
            std::optional<EntryList> cash;
            if (cashBuilder) {
                // Built from the finance just read, not from books_, so the list belongs to the
                // books it arrives with.
                cash = EntryList((*cashBuilder)(read.finance));
                if (read.views) read.views->commercialEntries();
            }
            return {std::move(read), std::move(cash)};
        },
        [this, generation, callWaiters](Read read) {
            applyRefresh(generation, std::move(read.first), std::move(read.second));
            callWaiters();
        },
        [this, callWaiters, doing](std::exception_ptr failure) {
            // The books on screen stay as they were; the user is told and the waiters are released
            // all the same.
            reportFailure("tolvek.home", doing, failure);
            emit noticed(qs(app::tr("Não foi possível atualizar a contabilidade na tela.")));
            callWaiters();
        });
}

bool HomeSession::applyRefresh(std::uint64_t generation, HomeBooks books, std::optional<EntryList> cash) {
    // If refresh 4 is still reading when 5 begins, the result of 4 is dropped here and only that
    // of 5 is applied.
    if (generation != refresh_.generation()) return false;
    // The books shown until now are freed off the UI thread.
    letGoOnWorker(std::exchange(books_, std::move(books)));
    // Books put together by hand get their views now, so the cash list can be kept against them.
    if (!books_.views) books_.views = homeViews(books_);
    cash_->booksRead(std::move(cash));
    // Activities read are added or replaced; none is removed.
    for (const auto& activity : books_.storedActivities) {
        // Matched by id: a stored activity takes the place of the one with its id, and an unknown
        // id goes to the end.
        auto it = std::find_if(activities_.begin(), activities_.end(),
                               [&](const Activity& a) { return a.id == activity.id; });
        if (it != activities_.end()) *it = activity; else activities_.push_back(activity);
    }
    // Works on a copy, so the old filters are still there to compare with. A filter the new
    // entries no longer support is cleared.
    HomeSelection selection = selection_;
    clearStaleFilters(selection, books_.entries);
    const bool filtersChanged = selection.activityFilter != selection_.activityFilter ||
                                selection.categoryFilter != selection_.categoryFilter;
    selection_ = std::move(selection);
    // Books, activities and selection are all in place before the first signal, so handlers read
    // one consistent state. selectionChanged follows only if a filter really changed.
    emit refreshApplied(generation);
    emit booksChanged();
    if (filtersChanged) emit selectionChanged();
    return true;
}

// Signals even when the selection is the same, so a handler of selectionChanged must not call this
// unconditionally.
void HomeSession::setSelection(const HomeSelection& selection) {
    selection_ = selection;
    emit selectionChanged();
}

int HomeSession::year() const {
    return homeYear(selection_.selectedYear, books_, core::DateTime::nowLocal());
}

bool HomeSession::run(std::function<void(Ledger&)> action, const std::string& failureText,
                      std::function<void()> onSuccess, bool rereadBooks) {
    return context_->run(std::move(action), failureText, std::move(onSuccess), rereadBooks);
}

// Pages may keep the context longer than the session lives, so its callbacks hold a QPointer and
// do nothing once the session is gone. The ledger and services are plain pointers into the session
// and are valid only while it lives.
PageContext HomeSession::pageContext() {
    PageContext context{&ledger_, runner_, [self = QPointer<HomeSession>(this)](const QString& text) {
                            if (self) emit self->noticed(text);
                        },
                        &services_};
    context.knownFinance = [self = QPointer<HomeSession>(this)]() -> std::optional<MarkedFinance> {
        // Without a mark nobody could tell which state of the data the finance belongs to, so none
        // is offered.
        if (!self || self->books_.mark.empty()) return std::nullopt;
        // Copied once per books, when a screen first asks.
        if (!self->sharedVehicles_ || self->sharedVehiclesMark_ != self->books_.mark) {
            // Screens asking at the same mark share one vector. When the mark moves a new one is
            // made, and those still holding the old one keep it alive through their own pointer.
            letGoOnWorker(std::exchange(self->sharedVehicles_,
                                        std::make_shared<const std::vector<Vehicle>>(self->books_.vehicles)));
            self->sharedVehiclesMark_ = self->books_.mark;
        }
        return MarkedFinance{self->books_.mark, self->books_.finance, self->sharedVehicles_};
    };
    return context;
}

} // namespace app
