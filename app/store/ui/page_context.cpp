#include "app/store/ui/page_context.h"

#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent>

#include "app/i18n/app_language.h"
#include "app/store/ledger.h"
#include "core/errors.h"

namespace app {

namespace {

Q_LOGGING_CATEGORY(runnerLog, "tolvek.runner")

struct Outcome {
    std::function<void()> apply;
    std::optional<std::string> failure;
};

// A refusal's message (translated when shown), else the action's own failure text.
template <class Step>
std::optional<std::string> failureOf(const Step& step, const std::string& failureText) {
    try {
        step();
        return std::nullopt;
    } catch (const core::FormatException& e) {
        return e.message();
    } catch (const std::exception& e) {
        qCWarning(runnerLog) << "action failed:" << e.what();
    } catch (...) {
        qCWarning(runnerLog) << "action failed with an unknown error";
    }
    return failureText;
}

} // namespace

BackgroundRunner::BackgroundRunner(const std::optional<Ledger>& ledger, Refresh refresh, Failed failed, QObject* parent)
    : QObject(parent), ledger_(ledger), refresh_(std::move(refresh)), failed_(std::move(failed)) {}

BackgroundRunner::~BackgroundRunner() = default;

bool BackgroundRunner::hasLedger() const { return ledger_.has_value(); }

bool BackgroundRunner::run(QObject* owner, Work work, std::string failureText, Failed failed, bool refresh) {
    if (busy_ || !ledger_) return false;
    setBusy(true);
    const QPointer<QObject> alive(owner);
    const bool owned = owner != nullptr;
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this,
            [this, watcher, alive, owned, failed = std::move(failed), refresh, failureText] {
                Outcome outcome = watcher->result();
                watcher->deleteLater();
                const bool current = !owned || alive;
                // The step that applies the result may still refuse (a file
                // chosen there that cannot be written).
                if (!outcome.failure && current && outcome.apply) {
                    const QPointer<BackgroundRunner> self(this);
                    outcome.failure = failureOf(outcome.apply, failureText);
                    if (!self) return;
                }
                if (outcome.failure) {
                    if (!owned || alive) {
                        if (failed) failed(*outcome.failure); else notify(*outcome.failure);
                    }
                    setBusy(false);
                    return;
                }
                if (!refresh || !refresh_) {
                    setBusy(false);
                    return;
                }
                const QPointer<BackgroundRunner> self(this);
                refresh_([self] {
                    if (self) self->setBusy(false);
                });
            });
    Ledger ledger = *ledger_;
    watcher->setFuture(QtConcurrent::run([ledger, work = std::move(work), failureText]() mutable {
        Outcome outcome;
        outcome.failure = failureOf([&] { outcome.apply = work(ledger); }, failureText);
        return outcome;
    }));
    return true;
}

void BackgroundRunner::refresh(std::function<void()> shown) {
    if (!shown) shown = [] {};
    if (refresh_) {
        refresh_(std::move(shown));
    } else {
        shown();
    }
}

void BackgroundRunner::notify(const std::string& message) const {
    if (failed_) failed_(message);
}

void BackgroundRunner::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    emit busyChanged(busy);
}

} // namespace app
