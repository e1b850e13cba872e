#include "app/home/ui/commercial_cash.h"
#include "app/shell/failure.h"
#include "app/store/ui/let_go.h"

#include <exception>
#include <utility>

#include <QLoggingCategory>

namespace app {

CommercialCash::CommercialCash(std::function<const HomeBooks&()> current, QObject* parent)
    : QObject(parent), current_(std::move(current)), builder_(commercialCashEntries) {}

CommercialCash::~CommercialCash() = default;

void CommercialCash::built(std::optional<EntryList> made) {
    const std::weak_ptr<const HomeViews> views = std::exchange(buildingViews_, {});
    building_ = false;
    if (!made) {
        emit buildingChanged(false);
        emit failed();
        return;
    }
    if (isCurrent(views)) {
        listViews_ = views;
        letGoOnWorker(std::exchange(list_, std::move(*made)));
    } else {
        // Books read again while this list was built: build theirs instead.
        build();
        if (building()) return;
    }
    emit buildingChanged(false);
    if (list()) emit ready();
}

// The identity of the books' derived views tells one reading from another;
// a reading already freed is never current.
bool CommercialCash::isCurrent(const std::weak_ptr<const HomeViews>& views) const {
    const std::shared_ptr<const HomeViews> held = views.lock();
    return held && held == current_().views;
}

std::optional<EntryList> CommercialCash::list() const {
    if (!isCurrent(listViews_)) return std::nullopt;
    return list_;
}

void CommercialCash::booksRead(std::optional<EntryList> list) {
    if (list && current_().views) {
        listViews_ = current_().views;
        letGoOnWorker(std::exchange(list_, std::move(*list)));
    } else if (!isCurrent(listViews_)) {
        listViews_.reset();
        letGoOnWorker(std::exchange(list_, EntryList()));
    }
}

void CommercialCash::build() {
    const HomeBooks& books = current_();
    if (!books.views || list()) return;
    if (building()) {
        // A build of the same books is already under way; one of older books
        // goes on to build these once it ends.
        return;
    }
    // The old list goes now: it may be as large as the new one.
    letGoOnWorker(std::exchange(list_, EntryList()));
    listViews_.reset();
    buildingViews_ = books.views;
    building_ = true;
    work_.start(
        [build = builder_, finance = books.finance, views = books.views]() -> std::optional<EntryList> {
            try {
                // The reports that wait for this list read the commercial
                // entries too: both are worked out here, off the UI thread.
                views->commercialEntries();
                return EntryList(build(finance));
            } catch (...) {
                reportFailure("tolvek.home", "building the cash view");
                return std::nullopt;
            }
        },
        [this](std::optional<EntryList> made) { built(std::move(made)); },
        [this](std::exception_ptr failure) {
            reportFailure("tolvek.home", "building the cash view", failure);
            built(std::nullopt);
        });
    emit buildingChanged(true);
}

} // namespace app
