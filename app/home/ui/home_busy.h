#pragma once

#include <functional>

#include <QObject>

namespace app {

// Whether the home is busy: while the work it follows runs (the runner's,
// the cash list's build) or the screen holds it for a wait of its own.
class HomeBusy : public QObject {
    Q_OBJECT

public:
    explicit HomeBusy(std::function<bool()> working, QObject* parent = nullptr);

    bool busy() const { return busy_; }
    void setOwn(bool busy);
    // The work it follows began or ended.
    void update();

signals:
    void changed(bool busy);

private:
    std::function<bool()> working_;
    bool busy_ = false;
    bool own_ = false;
};

} // namespace app
