#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

namespace app {

class Ledger;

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

    // ledger is the running application's (empty while the data is not
    // open); its owner outlives the runner. failed is how failures are shown
    // by default (the home's notice).
    BackgroundRunner(const std::optional<Ledger>& ledger, Refresh refresh, Failed failed, QObject* parent = nullptr);
    ~BackgroundRunner() override;

    bool busy() const { return busy_; }
    bool hasLedger() const;

    // Runs work unless an action is running (then nothing runs and false is
    // answered). After a success the returned step runs, then the books are
    // refreshed (when refresh is set); busy ends once they are shown. After a
    // failure, failed (or the default) shows the message. Nothing is applied
    // or shown for an owner that no longer exists.
    bool run(QObject* owner, Work work, std::string failureText, Failed failed = {}, bool refresh = true);

    // Reads the books again without holding busy; shown may be empty.
    void refresh(std::function<void()> shown = {});
    void notify(const std::string& message) const;

signals:
    void busyChanged(bool busy);

private:
    void setBusy(bool busy);

    const std::optional<Ledger>& ledger_;
    Refresh refresh_;
    Failed failed_;
    bool busy_ = false;
};

// What a screen of the open data is given instead of the whole home screen:
// the store, the runner of its disk work, the short notices, and the home's
// re-read of the books.
struct PageContext {
    std::optional<Ledger>* ledger = nullptr;
    BackgroundRunner* runner = nullptr;
    std::function<void(const QString& text)> notice;
};

} // namespace app
