#include "app/home/ui/startup_probe.h"

#include <cstdio>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace app {

namespace {

// Watches the paints of every widget: the page's own paint is not enough,
// the figures are drawn by its children.
class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(QWidget* page, std::chrono::steady_clock::time_point arrived, bool quit)
        : QObject(page), page_(page), arrived_(arrived), quit_(quit) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || done_) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !(widget == page_ || page_->isAncestorOf(widget))) return false;
        done_ = true;
        // Reported once this paint (and the rest of the frame) has run.
        QTimer::singleShot(0, this, [this] { report(); });
        return false;
    }

private:
    void report() {
        QCoreApplication::instance()->removeEventFilter(this);
        const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - arrived_);
        std::printf("tolvek-startup painted ui_ms=%.1f\n", ms.count());
        std::fflush(stdout);
        if (quit_) QCoreApplication::exit(0);
        deleteLater();
    }

    QPointer<QWidget> page_;
    std::chrono::steady_clock::time_point arrived_;
    bool quit_;
    bool done_ = false;
};

} // namespace

void probeFirstHomePaint(QWidget* homePage, std::chrono::steady_clock::time_point booksArrived) {
    const QByteArray mode = qgetenv("TOLVEK_STARTUP_PROBE");
    if (mode.isEmpty() || !homePage) return;
    new FirstPaintWatcher(homePage, booksArrived, mode == "quit");
}

} // namespace app
