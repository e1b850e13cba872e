#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

class QWidget;

#include "app/home/home_books.h"
#include "app/shell/app_info.h"
#include "app/store/ui/page_context.h"

namespace app {

// What the home screen's own views (entry form, history, directory,
// dashboard, profile) are given instead of the whole home screen: the store,
// the runner and the notices, the books as last read with the shared
// selection, and the two ways they lead elsewhere. The home screen owns it
// and the state it shows.
class HomeContext : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void(const HomeSelection&)> setSelection;
        std::function<int()> year;
        std::function<bool()> busy;
        std::function<void()> openCatalog;
        std::function<void(AppInfo)> showInfo;
        std::function<void(const QString&)> floatingNotice;
    };

    HomeContext(PageContext page, const HomeBooks& books, const std::vector<Activity>& activities,
                const HomeSelection& selection, Hooks hooks, QObject* parent = nullptr);

    const PageContext& page() const { return page_; }
    const std::optional<Ledger>& ledger() const { return *page_.ledger; }
    const HomeBooks& books() const { return books_; }
    // The activity map: defaults, then the stored activities by id.
    const std::vector<Activity>& activities() const { return activities_; }
    const HomeSelection& selection() const { return selection_; }
    // Every view hears of the change through selectionChanged.
    void setSelection(const HomeSelection& selection) const { hooks_.setSelection(selection); }
    // The year the sections show (selected, or the current one).
    int year() const { return hooks_.year(); }
    bool busy() const { return hooks_.busy(); }
    // While busy: a floating notice says that a save must wait (what was
    // typed stays), and true is answered.
    bool sayIfBusy() const;

    void notice(const QString& text) const;
    // A notice floating above the bottom edge in place of any shown one.
    void floatingNotice(const QString& text) const;
    // Reads the books again (a change made outside run).
    void refreshAccounting() const;
    // One user action at a time on the runner's worker: a refusal shows its
    // translated message, any other failure failureText. After a success
    // onSuccess runs, then the books are read again (unless rereadBooks is
    // false); busy lasts until they are shown. False when busy.
    bool run(std::function<void(Ledger&)> action, const std::string& failureText,
             std::function<void()> onSuccess = {}, bool rereadBooks = true) const;

    // The asset editor for a purchase entry: the asset that lists the entry
    // among its payments, or a new asset registered from it. Its save runs
    // on the runner.
    void editAssetFor(const Entry& entry, QWidget* parent) const;

    void openCatalog() const { hooks_.openCatalog(); }
    void showInfo(AppInfo page) const { hooks_.showInfo(page); }

signals:
    void selectionChanged();
    void busyChanged(bool busy);
    void booksChanged();
    void opened();

private:
    PageContext page_;
    const HomeBooks& books_;
    const std::vector<Activity>& activities_;
    const HomeSelection& selection_;
    Hooks hooks_;
};

} // namespace app
