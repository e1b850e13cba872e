#include "app/home/ui/home_session.h"

#include <algorithm>
#include <utility>

#include <QLocale>
#include <QPointer>

#include "app/books/activities.h"
#include "app/declaration/declaration_publish.h"
#include "app/declaration/etax_access.h"
#include "app/i18n/app_language.h"
#include "app/shell/failure.h"
#include "app/shell/ui/qt_text.h"
#include "app/store/ui/let_go.h"
#include "app/sync/ui/unified_sync.h"
#include "core/civil_time.h"

namespace app {

HomeSession::HomeSession(Screen screen, QObject* parent) : QObject(parent), screen_(std::move(screen)) {
    runner_ = new BackgroundRunner(
        ledger_, [this](std::function<void()> shown) { refreshAccounting(std::move(shown)); },
        [this](const std::string& message) { emit noticed(qs(message)); }, this);
    connect(runner_, &BackgroundRunner::busyChanged, this, &HomeSession::updateBusy);
    cash_ = new CommercialCash([this]() -> const HomeBooks& { return books_; }, this);
    connect(cash_, &CommercialCash::buildingChanged, this, &HomeSession::updateBusy);
    connect(cash_, &CommercialCash::failed, this,
            [this] { emit noticed(qs(app::tr("Não foi possível atualizar a contabilidade na tela."))); });
    context_ = new HomeContext(pageContext(), books_, activities_, selection_,
                               {[this](const HomeSelection& selection) { setSelection(selection); },
                                [this] { return year(); }, [this] { return busy_; },
                                [this] {
                                    if (screen_.openCatalog) screen_.openCatalog();
                                },
                                [this](AppInfo page) {
                                    if (screen_.showInfo) screen_.showInfo(page);
                                },
                                [this](const QString& text) {
                                    if (screen_.floatingNotice) screen_.floatingNotice(text);
                                    else emit noticed(text);
                                }},
                               this);
    activities_ = defaultActivities();
    selection_.selectedMonth = core::DateTime::nowLocal().month();
}

HomeSession::~HomeSession() {
    if (sync_) sync_->dispose();
}

void HomeSession::forwardToViews() {
    connect(this, &HomeSession::selectionChanged, context_, &HomeContext::selectionChanged);
    connect(this, &HomeSession::busyChanged, context_, &HomeContext::busyChanged);
    connect(this, &HomeSession::booksChanged, context_, &HomeContext::booksChanged);
    connect(this, &HomeSession::opened, context_, &HomeContext::opened);
}

void HomeSession::load(std::function<void()> opened) {
    // Only the newest opening applies: a retry supersedes one still running.
    openingWork_.start(
        [] {
            return openData(&Ledger::open,
                            [] { return AppLanguage::languageSubtag(QLocale::system().name().toStdString()); });
        },
        [this, opened = std::move(opened)](OpeningResult result) {
            openingArrived_ = std::chrono::steady_clock::now();
            // Moved, not copied: the books are the program's largest data.
            apply(std::move(result));
            if (opened) opened();
        });
}

void HomeSession::apply(OpeningResult result) {
    if (result.ledger) {
        ledger_ = std::move(result.ledger);
        letGoOnWorker(std::exchange(books_, std::move(result.books)));
        cash_->booksRead(std::nullopt);
        activities_ = mergedActivities(books_.storedActivities);
        emit dataOpened();
        startSync();
        emit opened();
        const std::vector<std::string> unreadable = unreadableFiles_ ? unreadableFiles_() : std::vector<std::string>{};
        if (!unreadable.empty()) {
            std::string files;
            for (const std::string& file : unreadable) files += (files.empty() ? "" : ", ") + file;
            emit noticed(qs(app::tr("Alguns arquivos do programa não puderam ser lidos e ficaram de fora: {0}. O "
                                    "restante funciona normalmente.",
                                    {files})));
        }
    } else {
        emit noticed(qs(openingFailureNotice(result.diagnosticCode, result.failureDetails)));
        emit openingFailed(qs(result.diagnosticCode));
    }
    loading_ = false;
    emit loadFinished();
}

std::shared_ptr<FiscalServices> HomeSession::ensureFiscalServices() {
    if (!fiscal_) {
        try {
            fiscal_ = std::make_shared<FiscalServices>(installedLocalBackend());
        } catch (...) {
            reportFailure("tolvek.home", "finding the local tax backend");
        }
    }
    return fiscal_;
}

void HomeSession::startSync() {
    if (sync_ || !ledger_) return;
    const QByteArray configured = qgetenv("TOLVEK_SYNC_ENDPOINT");
    const QString endpoint = configured.isEmpty() ? QStringLiteral("http://127.0.0.1:8787") : QString::fromUtf8(configured);
    ensureFiscalServices();
    sync::RazEvudo::DraftPublisher publishDrafts;
    if (fiscal_) {
        publishDrafts = [fiscal = fiscal_](Ledger& ledger) { return publishLocalDeclarationDrafts(ledger, fiscal->access); };
    }
    sync_ = std::make_unique<sync::RazEvudo>(*ledger_, true, endpoint, nullptr, std::move(publishDrafts));
    sync_->onChanged = [this] { refreshAccounting(); };
    connect(sync_.get(), &sync::RazEvudo::changed, this, [this] {
        emit syncChanged();
        readKeptVersions();
    });
    readKeptVersions();
    try {
        sync_->enableAutomaticSync();
    } catch (...) {
        emit noticed(qs(reportFailure("tolvek.home", "starting the automatic sync", app::tr("Não foi possível ler o vínculo Wi-Fi."))));
    }
}

// The engine writes the kept versions, so its worker reads their count after
// its own writes; the menu shows it once known.
void HomeSession::readKeptVersions() {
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
                emit syncChanged();
            }
            if (std::exchange(keptReadAgain_, false)) readKeptVersions();
        });
}

void HomeSession::setUnreadableFiles(std::function<std::vector<std::string>()> files) {
    unreadableFiles_ = std::move(files);
}

void HomeSession::refreshAccounting(std::function<void()> shown) {
    if (!ledger_) {
        if (shown) shown();
        return;
    }
    const std::uint64_t generation = ++refreshGeneration_;
    if (shown) refreshWaiters_.push_back(std::move(shown));
    // While a page showing the cash list is open (or waited for), the list
    // is built with the books, so both arrive together.
    std::optional<CommercialCash::Builder> cashBuilder;
    if (screen_.wantsCash && screen_.wantsCash()) cashBuilder = cash_->builder();
    // Only the newest reading is shown; an earlier one still running is
    // dropped when it ends, and nothing waits for it.
    using Read = std::pair<HomeBooks, std::optional<EntryList>>;
    auto callWaiters = [this] {
        const QPointer<HomeSession> self(this);
        std::vector<std::function<void()>> waiters;
        waiters.swap(refreshWaiters_);
        for (const auto& waiter : waiters) {
            if (!self) return;
            waiter();
        }
    };
    refreshWork_.start(
        [ledger = *ledger_, cashBuilder]() mutable -> Read {
            HomeBooks books = readBooks(ledger);
            std::optional<EntryList> cash;
            if (cashBuilder) cash = EntryList((*cashBuilder)(books.finance));
            return {std::move(books), std::move(cash)};
        },
        [this, generation, callWaiters](Read read) {
            applyRefresh(generation, std::move(read.first), std::move(read.second));
            callWaiters();
        },
        [this, callWaiters](std::exception_ptr failure) {
            reportFailure("tolvek.home", "re-reading the books", failure);
            emit noticed(qs(app::tr("Não foi possível atualizar a contabilidade na tela.")));
            callWaiters();
        });
}

bool HomeSession::applyRefresh(std::uint64_t generation, HomeBooks books, std::optional<EntryList> cash) {
    if (generation != refreshGeneration_) return false;
    // The books shown until now are freed off the UI thread.
    letGoOnWorker(std::exchange(books_, std::move(books)));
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
    emit refreshApplied(generation);
    emit booksChanged();
    if (filtersChanged) emit selectionChanged();
    return true;
}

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

void HomeSession::setOwnBusy(bool busy) {
    ownBusy_ = busy;
    updateBusy();
}

void HomeSession::updateBusy() {
    const bool busy = ownBusy_ || runner_->busy() || cash_->building();
    if (busy_ == busy) return;
    busy_ = busy;
    emit busyChanged(busy);
}

PageContext HomeSession::pageContext() {
    PageContext context{&ledger_, runner_, [self = QPointer<HomeSession>(this)](const QString& text) {
                            if (self) emit self->noticed(text);
                        },
                        &services_};
    context.knownFinance = [self = QPointer<HomeSession>(this)]() -> std::optional<MarkedFinance> {
        if (!self || self->books_.mark.empty()) return std::nullopt;
        return MarkedFinance{self->books_.mark, self->books_.finance};
    };
    return context;
}

} // namespace app
