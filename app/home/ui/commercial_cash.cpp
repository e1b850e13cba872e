#include "app/home/ui/commercial_cash.h"
#include "app/shell/failure.h"

#include <exception>
#include <utility>

#include <QLoggingCategory>
#include <QtConcurrent>

namespace app {

CommercialCash::CommercialCash(std::function<const HomeBooks&()> current, QObject* parent)
    : QObject(parent), current_(std::move(current)), builder_(commercialCashEntries) {
    connect(&watcher_, &QFutureWatcher<std::optional<EntryList>>::finished, this, [this] {
        const std::weak_ptr<const HomeViews> views = std::exchange(buildingViews_, {});
        std::optional<EntryList> built = watcher_.future().takeResult();
        building_ = false;
        if (!built) {
            emit buildingChanged(false);
            emit failed();
            return;
        }
        if (isCurrent(views)) {
            listViews_ = views;
            list_ = std::move(*built);
        } else {
            // Books read again while this list was built: build theirs instead.
            build();
            if (building()) return;
        }
        emit buildingChanged(false);
        if (list()) emit ready();
    });
}

// A result taken leaves the future without a finished state to wait for.
CommercialCash::~CommercialCash() {
    if (watcher_.isRunning()) watcher_.waitForFinished();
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
        list_ = std::move(*list);
    } else if (!isCurrent(listViews_)) {
        listViews_.reset();
        list_ = EntryList();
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
    list_ = EntryList();
    listViews_.reset();
    buildingViews_ = books.views;
    building_ = true;
    watcher_.setFuture(QtConcurrent::run([build = builder_, finance = books.finance]() -> std::optional<EntryList> {
        try {
            return EntryList(build(finance));
        } catch (...) {
            reportFailure("tolvek.home", "building the cash view");
            return std::nullopt;
        }
    }));
    emit buildingChanged(true);
}

} // namespace app
