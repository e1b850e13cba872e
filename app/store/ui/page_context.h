#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
#include "app/shell/ui/print_services.h"
#include "app/shell/ui/timer_source.h"
#include "app/store/finance.h"
#include "app/store/record_set.h"
#include "app/store/vehicles.h"

namespace app {

class Ledger;
class RunnerTask;

// What a save asked while another action runs says (translated).
std::string stillRunningText();

// The one place where the screens' disk work runs: off the UI thread, one
// action at a time. An action is busy from its start until the books it
// changed have been read again and shown, so nothing can be started on
// rows that are about to change.
class BackgroundRunner : public QObject {
    Q_OBJECT

public:
    // Re-reads the books and calls shown once they are on the screen (or the
    // re-read failed, which reports itself).
    using Refresh = std::function<void(std::function<void()> shown)>;
    // Runs on a worker with its own handle on the store; answers the step
    // that applies its result on the UI thread (may be empty). It gets copies
    // of its inputs: it must not touch widgets.
    using Work = std::function<std::function<void()>(Ledger&)>;
    // The failure's text: a refusal's translated message, else the action's
    // own failure text.
    using Failed = std::function<void(const std::string& message)>;
    // A write that can name every record it wrote answers them (name and
    // text as written); none makes the books be read again whole.
    using Writing = std::function<std::optional<RecordSet>(Ledger&)>;
    // What a write changed: the store's change mark just before it and just
    // after it, and the records it wrote.
    struct Written {
        std::string markBefore;
        std::string markAfter;
        RecordSet records;
    };
    // Brings the books held up to a write (or reads them again when it
    // cannot), then calls shown once they are on the screen.
    using Patch = std::function<void(Written written, std::function<void()> shown)>;

    // ledger is the running application's (empty while the data is not
    // open). failed is how failures are shown by default (the home's notice).
    BackgroundRunner(const std::optional<Ledger>& ledger, Refresh refresh, Failed failed, QObject* parent = nullptr);
    // With patch, a write that names its records is applied to the books
    // held instead of their whole re-read.
    BackgroundRunner(const std::optional<Ledger>& ledger, Refresh refresh, Patch patch, Failed failed,
                     QObject* parent = nullptr);
    // Finishes the writes handed over (after the steps still running), so
    // they are on disk when the program ends.
    ~BackgroundRunner() override;

    bool busy() const { return busy_; }
    bool hasLedger() const;
    // While an action runs: says so through failed (else the default) and
    // answers true, so that a save asked meanwhile keeps what was typed and
    // can simply be asked again.
    bool sayIfBusy(const Failed& failed = {}) const;

    // Runs work unless an action is running (then nothing runs and false is
    // answered). After a success the returned step runs, then the books are
    // refreshed (when refresh is set); busy ends once they are shown. After a
    // failure, failed (or the default) shows the message. Nothing is applied
    // or shown for an owner that no longer exists.
    bool run(QObject* owner, Work work, std::string failureText, Failed failed = {}, bool refresh = true);
    // As run, for a write: after it, then runs on the UI thread (while the
    // owner lives) and the books are brought up to it, patched when the
    // write named its records, else read again; busy ends once they are shown.
    bool runWriting(QObject* owner, Writing write, std::string failureText, Failed failed, std::function<void()> then);

    // Starts an action of several steps (dialogs may come between its disk
    // steps) unless an action is running (then null). The runner is busy
    // until the task ends. Failures of its steps go to failed (or the
    // default) while the owner lives, and end the task.
    std::shared_ptr<RunnerTask> start(QObject* owner, std::string failureText, Failed failed = {});

    // Calls ready now when no action runs, else as soon as the running one
    // has ended; never for an owner that no longer exists.
    void whenFree(QObject* owner, std::function<void()> ready);

    // Reads off the UI thread without taking the runner, for the polls of
    // records changed elsewhere: nothing looks busy and actions may start
    // meanwhile, so the caller drops a result read before its last action.
    // The step it answers runs only while the owner lives; a failure goes to
    // failed alone, never to the notice. False without open data.
    bool readQuietly(QObject* owner, Work work, Failed failed);

    // Takes over a write that must reach the disk although the screen asking
    // for it is going away (its last save as it closes): it runs on the
    // worker once no action runs, before any action waiting, and holds busy
    // meanwhile. Nothing is shown; a failure is logged.
    void hand(std::string what, std::function<void(Ledger&)> write);

    // Reads the books again without holding busy; shown may be empty.
    void refresh(std::function<void()> shown = {});
    void notify(const std::string& message) const;

signals:
    void busyChanged(bool busy);

private:
    friend class RunnerTask;
    struct Handed;
    void setBusy(bool busy);
    void track(const QFuture<void>& step);
    void writeHanded();

    const std::optional<Ledger>& ledger_;
    Refresh refresh_;
    Patch patch_;
    Failed failed_;
    bool busy_ = false;
    // Steps on the worker, so the handed writes can wait for them at the end.
    std::vector<QFuture<void>> running_;
    std::vector<Handed> handed_;
    QFuture<void> writingHanded_;
};

// One action on the runner, kept by the closures of its steps. It ends on
// end(), on a failure, or when its last copy goes (its screen closed between
// two steps): nothing can stay busy for good.
class RunnerTask : public std::enable_shared_from_this<RunnerTask> {
public:
    ~RunnerTask();
    RunnerTask(const RunnerTask&) = delete;
    RunnerTask& operator=(const RunnerTask&) = delete;

    // Runs work on the worker with its own handle on the store, then the
    // step it answers on the UI thread (only while the owner lives); that
    // step goes on with another step, or ends the task.
    void step(BackgroundRunner::Work work);
    // A step after which the task ends: with refresh, busy lasts until the
    // books read again are shown. The books are read again even when the
    // owner went meanwhile.
    void last(BackgroundRunner::Work work, bool refresh);
    // Ends the task now, or with refresh once the books read again are shown.
    void end(bool refresh = false);
    bool ended() const { return ended_; }

private:
    friend class BackgroundRunner;
    RunnerTask(BackgroundRunner& runner, QObject* owner, std::string failureText, BackgroundRunner::Failed failed);
    void next(BackgroundRunner::Work work, std::optional<bool> endWithRefresh);
    void fail(const std::string& message);

    QPointer<BackgroundRunner> runner_;
    // Filled on the worker by a write that names its records; read after
    // its step is handed over.
    std::shared_ptr<std::optional<BackgroundRunner::Written>> written_;
    QPointer<QObject> owner_;
    bool owned_;
    std::string failureText_;
    BackgroundRunner::Failed failed_;
    bool ended_ = false;
};

// What the screens reach outside the program. The home owns one and hands
// it down; it may learn the assets folder after its first screens exist.
struct PageServices {
    // The folder of the program's own data files ("import/cp932.json", …).
    std::filesystem::path assets;
    // The open-file dialog for a statement to import; an empty path means
    // cancelled. Empty: the platform's dialog.
    std::function<QString(QWidget* parent)> chooseImportFile;
    // How the screens print. Empty: the system's print dialog.
    PrintServices print;
};

// The finance book the home has read, with the store's change mark taken
// before that read: a screen whose store still shows that mark can take
// the book (and the vehicles read with it) instead of reading them again.
struct MarkedFinance {
    std::string mark;
    FinanceBook book;
    // The live ones, in listing order; shared, as the poll asks every few
    // seconds and a vehicle may carry megabytes of photos.
    std::shared_ptr<const std::vector<Vehicle>> vehicles;
};

// What a screen of the open data is given instead of the whole home screen:
// the store, the runner of its disk work, the short notices, and the home's
// re-read of the books; and the clock of the screen's delays.
struct PageContext {
    std::optional<Ledger>* ledger = nullptr;
    BackgroundRunner* runner = nullptr;
    std::function<void(const QString& text)> notice;
    // None: every service's default (no assets folder).
    const PageServices* services = nullptr;
    TimerSource* timers = &eventLoopTimers();
    // None before the home has read the books (or without a home).
    std::function<std::optional<MarkedFinance>()> knownFinance;
};

// The services' printing, or the system's when the page has no services.
const PrintServices& printServicesOf(const PageContext& page);

} // namespace app
