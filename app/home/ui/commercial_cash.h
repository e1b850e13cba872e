#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>

#include "app/home/home_books.h"
#include "app/store/ui/latest_work.h"

namespace app {

// The commercial entries of the finance book's cash view (a copy of each,
// the reports' largest input), built off the UI thread at most once per
// reading of the books and shared by the pages that show them. Only the
// list of the books on the screen is kept: a list built from books that
// have been read again meanwhile is dropped.
class CommercialCash : public QObject {
    Q_OBJECT

public:
    using Builder = std::function<std::vector<Entry>(const FinanceBook&)>;
    // current answers the books on the screen.
    explicit CommercialCash(std::function<const HomeBooks&()> current, QObject* parent = nullptr);
    ~CommercialCash() override;

    // The list of the books on the screen, once known.
    std::optional<EntryList> list() const;
    // The books on the screen were read again: keeps their list when it was
    // built with them (on the reading's worker), and lets an older one go.
    void booksRead(std::optional<EntryList> list);
    // Builds the list of the books on the screen on a worker, unless it is
    // known or already being built; ready follows once it is known.
    void build();
    bool building() const { return building_; }

    // How the list is made; tests replace it to see where and when it runs.
    const Builder& builder() const { return builder_; }
    void setBuilder(Builder builder) { builder_ = std::move(builder); }

signals:
    // The list of the books on the screen is known.
    void ready();
    // A build could not finish (it is logged); nothing is kept.
    void failed();
    void buildingChanged(bool building);

private:
    bool isCurrent(const std::weak_ptr<const HomeViews>& views) const;
    void built(std::optional<EntryList> made);

    std::function<const HomeBooks&()> current_;
    Builder builder_;
    std::weak_ptr<const HomeViews> listViews_;
    EntryList list_;
    std::weak_ptr<const HomeViews> buildingViews_;
    // Until its result has been handled.
    bool building_ = false;
    // A build still running when this goes ends on its own copies, unseen.
    LatestWork work_;
};

} // namespace app
