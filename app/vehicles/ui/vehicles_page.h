#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "app/store/entry.h"
#include "app/store/entry_list.h"
#include "app/store/finance.h"
#include "app/store/ui/latest_work.h"
#include "app/store/ui/page_context.h"
#include "app/store/vehicles.h"

class QVBoxLayout;
class QLabel;
class QToolButton;

namespace app {

class Ledger;
class VehicleList;
class VehicleAccount;
class LanguageScope;

// "Veículos • estoque e fichas": the vehicle records with search and filter,
// the year-end stock value, and one vehicle card at a time with its figures,
// purpose changes, attachments and operations. Writes only through the
// vehicle book's operations and forms, and every disk step (saves,
// deletions, asset edits, the sheet and attachment files) runs on the page's
// runner. Follows changes made elsewhere by a 3-second poll of the store's
// change mark off the UI thread, which never looks busy and reads the records
// only when the mark moved.
class VehiclesPage : public QWidget {
    Q_OBJECT

public:
    // The page's data must be open.
    VehiclesPage(PageContext page, std::function<void()> onChanged, QWidget* parent = nullptr);
    ~VehiclesPage() override;

    // Reads the records again when they changed; a reload asked for while
    // one runs, or while an action holds the runner, is dropped (the next
    // tick or the action's end catches up): polls never overlap, and never
    // read the records an action is bringing the books up to.
    void reload();
    // Forgets the change mark and reloads now (after a change made here).
    void changed();
    // Waits for the reloads asked for so far (tests).
    void waitForReload();

    void setSearch(const QString& text);
    void setFilter(const std::string& code);
    void select(const std::optional<std::string>& vehicleId);
    // By name, as the list shows them.
    const std::vector<Vehicle>& vehicles() const { return vehicles_; }
    // The vehicles the list shows, in order.
    std::vector<Vehicle> listed() const;
    QString errorText() const { return error_; }

signals:
    void reloaded();

private:
    struct Loaded;
    // What the list reads of each vehicle, worked out with the reading.
    struct ListFacts {
        std::string haystack; // name, chassis and plate, in lower case
        bool sold = false;
        bool disposed = false;
    };
    // known: the home's finance book, taken when the store still shows the
    // mark it was read at.
    static std::shared_ptr<Loaded> load(Ledger& ledger, const std::optional<std::string>& last,
                                        const std::optional<MarkedFinance>& known);
    // A poll's result (the latest one: a change or an action drops those
    // on their way).
    void take(std::shared_ptr<Loaded> loaded);
    // Frees books no longer shown off the UI thread.
    static void release(EntryList entries, FinanceBook book);
    void showLoaded(Loaded& loaded);
    void rebuild();
    void listView();
    // The rows of the list view as the search and filter choose them.
    void fillList();
    // The vehicles the search and filter choose, as indexes of vehicles_.
    std::vector<std::size_t> shownRows() const;
    void card(const Vehicle& vehicle);
    // The card's parts, in their order under its heading.
    void cardAttachments(const Vehicle& vehicle);
    void cardActions(const Vehicle& vehicle, const VehicleAccount& account);
    void cardOperations(const Vehicle& vehicle, const VehicleAccount& account);
    void operation(const Vehicle& vehicle, const std::string& kind);
    // Builds the vehicle sheet on the runner, then prints it, or writes it
    // there where the user chose.
    void sheet(const VehicleAccount& account, bool print);
    // Writes a copy of the attachment on the runner where the user chose.
    void saveAttachment(const VehicleAttachment& attachment);
    // Asks, then runs the store call on the runner, which brings the books up
    // to the records it names; the card is not acted on again until it shows
    // them.
    void confirmAndRun(const QString& question, BackgroundRunner::Writing action);
    void notice(const QString& text);

    PageContext page_;
    Ledger& ledger_;
    std::function<void()> onChanged_;
    std::vector<Vehicle> vehicles_;
    std::vector<ListFacts> facts_; // one per vehicle
    // Shared with book_: one list of the entries read.
    EntryList entries_;
    FinanceBook book_;
    // The entries of the vehicles (the list's and the cards' figures) and
    // the years of the books, worked out with each reading.
    std::vector<Entry> vehicleEntries_;
    std::vector<int> years_;
    std::optional<std::string> mark_;
    std::optional<std::string> selected_;
    QString error_;
    QString search_;
    std::string filter_ = "all";
    int year_ = 0;
    bool loading_ = true;
    bool reloading_ = false;
    // An action of the card has written: the card shown is of before it.
    bool awaitingAction_ = false;
    LatestWork latest_;
    std::unique_ptr<Timer> poll_;
    // Fixed above what scrolls: the title and the guide.
    QLabel* title_ = nullptr;
    QToolButton* guide_ = nullptr;
    // The list view: its controls, then the list scrolling on its own.
    QWidget* listPane_ = nullptr;
    QVBoxLayout* listContent_ = nullptr;
    VehicleList* list_ = nullptr; // when the list view is shown
    QLabel* emptyList_ = nullptr;
    // The card (and the waits and failures) scroll as one page.
    QWidget* scroll_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    LanguageScope* language_ = nullptr;
};

// Opens the page over the whole window; returns when it closed.
void openVehiclesPage(QWidget* parent, PageContext page, std::function<void()> onChanged);

} // namespace app
