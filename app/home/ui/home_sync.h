#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>

namespace app {

class Ledger;
struct FiscalServices;

namespace sync {
class RazEvudo;
}

// The sync side of the home: the engine over the open data, started once
// it has opened, and the count of versions the engine kept (the menu offers
// them when there are any).
class HomeSync : public QObject {
    Q_OBJECT

public:
    explicit HomeSync(QObject* parent = nullptr);
    ~HomeSync() override;

    // Starts the engine over ledger (once; later calls do nothing). fiscal,
    // when there is one, publishes the declaration drafts before each sync;
    // dataChanged runs whenever the engine changed records.
    void start(const Ledger& ledger, const std::shared_ptr<FiscalServices>& fiscal, std::function<void()> dataChanged);
    // None before the data has opened.
    sync::RazEvudo* engine() const { return engine_.get(); }
    // Known some time after the engine changed them.
    std::size_t keptVersions() const { return keptVersions_; }
    // Reads the count of kept versions again.
    void readKeptVersions();

signals:
    // The engine's state or the count of kept versions changed (the menu's entries).
    void changed();
    // A short message for the user.
    void noticed(const QString& text);

private:
    std::unique_ptr<sync::RazEvudo> engine_;
    std::size_t keptVersions_ = 0;
    bool keptReading_ = false;
    bool keptReadAgain_ = false;
};

} // namespace app
