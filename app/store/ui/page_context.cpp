#include "app/store/ui/page_context.h"

#include <utility>

#include <QFutureInterface>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPointer>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/shell/failure.h"
#include "app/store/ledger.h"
#include "app/store/ui/thread_handoff.h"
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
    } catch (const Refusal&) {
        return reportFailure("tolvek.runner", "action");
    } catch (...) {
        // An action without a text of its own leaves the wording to its caller.
        std::string shown = reportFailure("tolvek.runner", "action", failureText);
        return failureText.empty() ? std::string() : shown;
    }
}

// Runs job on a worker; the future ends once it has. What job leaves for
// the UI thread is handed over (thread_handoff): read it there only after
// takeOver.
QFuture<void> runOffUiThread(std::function<void()> job) {
    QFutureInterface<void> done;
    done.reportStarted();
    QFuture<void> future = done.future();
    startOnPool([done, job = std::move(job)]() mutable {
        job();
        done.reportFinished();
    });
    return future;
}

// The outcome of a step, made on the worker and read on the UI thread
// after takeOver.
using SharedOutcome = std::shared_ptr<Outcome>;

// Runs work on the worker and hands its outcome over.
void runStep(const SharedOutcome& outcome, BackgroundRunner::Work& work, Ledger& ledger,
             const std::string& failureText) {
    Outcome made;
    made.failure = failureOf([&] { made.apply = work(ledger); }, failureText);
    handOver([&] { *outcome = std::move(made); });
}

} // namespace

// A write taken over from a screen that went, with its own handle on the store.
struct BackgroundRunner::Handed {
    std::string what;
    Ledger ledger;
    std::function<void(Ledger&)> write;
};

namespace {

// Nobody is left to be shown a failure of a handed write: the log tells it.
void writeLogged(const std::string& what, const std::function<void()>& write) {
    try {
        write();
    } catch (...) {
        reportFailure("tolvek.runner", "handed write " + what);
    }
}

} // namespace

BackgroundRunner::BackgroundRunner(const std::optional<Ledger>& ledger, Refresh refresh, Failed failed, QObject* parent)
    : QObject(parent), ledger_(ledger), refresh_(std::move(refresh)), failed_(std::move(failed)) {}

BackgroundRunner::BackgroundRunner(const std::optional<Ledger>& ledger, Refresh refresh, Patch patch, Failed failed,
                                   QObject* parent)
    : QObject(parent), ledger_(ledger), refresh_(std::move(refresh)), patch_(std::move(patch)), failed_(std::move(failed)) {}

BackgroundRunner::~BackgroundRunner() {
    writingHanded_.waitForFinished();
    if (handed_.empty()) return;
    // The program may be ending: the writes still waiting run here, after
    // the steps already on the worker, so none lands over a newer one.
    for (QFuture<void>& step : running_) step.waitForFinished();
    for (Handed& handed : handed_) writeLogged(handed.what, [&handed] { handed.write(handed.ledger); });
}

bool BackgroundRunner::hasLedger() const { return ledger_.has_value(); }

bool BackgroundRunner::run(QObject* owner, Work work, std::string failureText, Failed failed, bool refresh) {
    const std::shared_ptr<RunnerTask> task = start(owner, std::move(failureText), std::move(failed));
    if (!task) return false;
    task->last(std::move(work), refresh);
    return true;
}

bool BackgroundRunner::runWriting(QObject* owner, Writing write, std::string failureText, Failed failed,
                                  std::function<void()> then) {
    const std::shared_ptr<RunnerTask> task = start(owner, std::move(failureText), std::move(failed));
    if (!task) return false;
    auto written = std::make_shared<std::optional<Written>>();
    task->written_ = written;
    task->last([write = std::move(write), written, then = std::move(then)](Ledger& ledger) -> std::function<void()> {
        // The marks on both sides of the write: the books held can take it
        // alone only when they were read at the mark it started from.
        Written made;
        made.markBefore = ledger.changeMark();
        std::optional<RecordSet> records = write(ledger);
        made.markAfter = ledger.changeMark();
        if (records) {
            made.records = std::move(*records);
            *written = std::move(made);
        }
        return then;
    }, true);
    return true;
}

std::shared_ptr<RunnerTask> BackgroundRunner::start(QObject* owner, std::string failureText, Failed failed) {
    if (busy_ || !ledger_) return nullptr;
    setBusy(true);
    return std::shared_ptr<RunnerTask>(new RunnerTask(*this, owner, std::move(failureText), std::move(failed)));
}

bool BackgroundRunner::readQuietly(QObject* owner, Work work, Failed failed) {
    if (!ledger_) return false;
    const QPointer<QObject> alive(owner);
    const bool owned = owner != nullptr;
    auto* watcher = new QFutureWatcher<void>(this);
    auto shared = std::make_shared<Outcome>();
    connect(watcher, &QFutureWatcher<void>::finished, this, [watcher, shared, alive, owned, failed = std::move(failed)] {
        takeOver();
        Outcome outcome = std::move(*shared);
        watcher->deleteLater();
        if (owned && !alive) return;
        if (!outcome.failure && outcome.apply) outcome.failure = failureOf(outcome.apply, std::string());
        if (outcome.failure && failed) failed(*outcome.failure);
    });
    Ledger ledger = *ledger_;
    watcher->setFuture(runOffUiThread([shared, ledger, work = std::move(work)]() mutable {
        runStep(shared, work, ledger, std::string());
    }));
    return true;
}

void BackgroundRunner::hand(std::string what, std::function<void(Ledger&)> write) {
    if (!ledger_) {
        qCWarning(runnerLog) << "nothing open to write:" << what.c_str();
        return;
    }
    handed_.push_back({std::move(what), *ledger_, std::move(write)});
    if (busy_) return; // the end of the running action starts it
    busy_ = true;
    writeHanded();
    emit busyChanged(true);
}

void BackgroundRunner::writeHanded() {
    auto batch = std::make_shared<std::vector<Handed>>(std::exchange(handed_, {}));
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        watcher->deleteLater();
        setBusy(false);
    });
    writingHanded_ = runOffUiThread([batch] {
        for (Handed& handed : *batch) writeLogged(handed.what, [&handed] { handed.write(handed.ledger); });
    });
    watcher->setFuture(writingHanded_);
}

void BackgroundRunner::track(const QFuture<void>& step) {
    std::erase_if(running_, [](const QFuture<void>& done) { return done.isFinished(); });
    running_.push_back(step);
}

void BackgroundRunner::whenFree(QObject* owner, std::function<void()> ready) {
    if (!busy_) {
        ready();
        return;
    }
    const QPointer<QObject> alive(owner);
    const bool owned = owner != nullptr;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &BackgroundRunner::busyChanged, this,
                          [this, alive, owned, connection, ready = std::move(ready)](bool busy) {
                              // Another waiter may have started an action first.
                              if (busy || busy_) return;
                              disconnect(*connection);
                              if (!owned || alive) ready();
                          });
}

RunnerTask::RunnerTask(BackgroundRunner& runner, QObject* owner, std::string failureText,
                       BackgroundRunner::Failed failed)
    : runner_(&runner), owner_(owner), owned_(owner != nullptr), failureText_(std::move(failureText)),
      failed_(std::move(failed)) {}

RunnerTask::~RunnerTask() {
    if (ended_ || !runner_) return;
    // The last copy may go while a screen is being destroyed: busy ends on
    // the next turn, not inside that destructor.
    QMetaObject::invokeMethod(runner_.data(), [runner = runner_] {
        if (runner) runner->setBusy(false);
    }, Qt::QueuedConnection);
}

void RunnerTask::step(BackgroundRunner::Work work) { next(std::move(work), std::nullopt); }

void RunnerTask::last(BackgroundRunner::Work work, bool refresh) { next(std::move(work), refresh); }

void RunnerTask::end(bool refresh) {
    if (ended_) return;
    ended_ = true;
    if (!runner_) return;
    const auto shown = [runner = runner_] {
        if (runner) runner->setBusy(false);
    };
    if (refresh && written_ && *written_ && runner_->patch_) {
        runner_->patch_(std::move(**written_), shown);
        return;
    }
    if (!refresh || !runner_->refresh_) {
        runner_->setBusy(false);
        return;
    }
    runner_->refresh_(shown);
}

void RunnerTask::fail(const std::string& message) {
    if (ended_) return;
    if (!owned_ || owner_) {
        if (failed_) failed_(message); else if (runner_) runner_->notify(message);
    }
    end();
}

void RunnerTask::next(BackgroundRunner::Work work, std::optional<bool> endWithRefresh) {
    if (ended_ || !runner_) return;
    if (!runner_->ledger_) {
        fail(failureText_);
        return;
    }
    auto* watcher = new QFutureWatcher<void>(runner_.data());
    auto shared = std::make_shared<Outcome>();
    QObject::connect(watcher, &QFutureWatcher<void>::finished, runner_.data(),
                     [task = shared_from_this(), watcher, shared, endWithRefresh]() mutable {
                         takeOver();
                         Outcome outcome = std::move(*shared);
                         watcher->deleteLater();
                         const bool current = !task->owned_ || task->owner_;
                         if (!current) {
                             // The screen went: nothing is applied or shown, but
                             // what was written is read again.
                             task->end(!outcome.failure && endWithRefresh.value_or(true));
                             task.reset();
                             return;
                         }
                         // The step that applies the result may still refuse (a
                         // file chosen there that cannot be written).
                         if (!outcome.failure && outcome.apply) {
                             outcome.failure = failureOf(outcome.apply, task->failureText_);
                         }
                         if (outcome.failure) {
                             task->fail(*outcome.failure);
                         } else if (endWithRefresh) {
                             task->end(*endWithRefresh);
                         }
                         task.reset();
                     });
    Ledger ledger = *runner_->ledger_;
    const QFuture<void> running =
        runOffUiThread([shared, ledger, work = std::move(work), failureText = failureText_]() mutable {
            runStep(shared, work, ledger, failureText);
        });
    runner_->track(running);
    watcher->setFuture(running);
}

void BackgroundRunner::refresh(std::function<void()> shown) {
    if (!shown) shown = [] {};
    if (refresh_) {
        refresh_(std::move(shown));
    } else {
        shown();
    }
}

std::string stillRunningText() {
    return app::tr("Outra operação ainda está em andamento. Nada foi salvo e o que você digitou continua aqui: "
                   "tente de novo em instantes.");
}

bool BackgroundRunner::sayIfBusy(const Failed& failed) const {
    if (!busy_) return false;
    const std::string text = stillRunningText();
    if (failed) failed(text);
    else notify(text);
    return true;
}

void BackgroundRunner::notify(const std::string& message) const {
    if (failed_) failed_(message);
}

void BackgroundRunner::setBusy(bool busy) {
    if (busy_ == busy) return;
    // Writes handed over meanwhile go before any waiting action; busy holds.
    if (!busy && !handed_.empty()) {
        writeHanded();
        return;
    }
    busy_ = busy;
    emit busyChanged(busy);
}

const PrintServices& printServicesOf(const PageContext& page) {
    static const PrintServices system;
    return page.services ? page.services->print : system;
}

} // namespace app
