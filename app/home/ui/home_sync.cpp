/*
 * Owns the sync engine and keeps count of the versions it kept. start makes the engine once,
 * passes its data changes to the caller and then turns on automatic sync. Each change the engine
 * signals also has the count read again through its store.
 */
#include "app/home/ui/home_sync.h"

#include <utility>

#include "app/declaration/declaration_publish.h"
#include "app/declaration/etax_access.h"
#include "app/i18n/app_language.h"
#include "app/shell/failure.h"
#include "app/shell/ui/qt_text.h"
#include "app/sync/ui/unified_sync.h"

namespace app {

HomeSync::HomeSync(QObject* parent) : QObject(parent) {}

HomeSync::~HomeSync() {
    if (engine_) engine_->dispose();
}

void HomeSync::start(const Ledger& ledger, const std::shared_ptr<FiscalServices>& fiscal,
                     std::function<void()> dataChanged) {
    if (engine_) return;
    const QByteArray configured = qgetenv("TOLVEK_SYNC_ENDPOINT");
    // An empty variable counts as unset, so the default is used for it too.
    const QString endpoint = configured.isEmpty() ? QStringLiteral("http://127.0.0.1:8787") : QString::fromUtf8(configured);
    sync::RazEvudo::DraftPublisher publishDrafts;
    if (fiscal) {
        publishDrafts = [fiscal](Ledger& ledger) { return publishLocalDeclarationDrafts(ledger, fiscal->access); };
    }
    engine_ = std::make_unique<sync::RazEvudo>(ledger, true, endpoint, nullptr, std::move(publishDrafts));
    // Set, like the connection below, before automatic sync is turned on, so its first change is
    // not missed.
    engine_->onChanged = std::move(dataChanged);
    connect(engine_.get(), &sync::RazEvudo::changed, this, [this] {
        emit changed();
        readKeptVersions();
    });
    readKeptVersions();
    try {
        engine_->enableAutomaticSync();
    } catch (...) {
        // The engine is kept after this failure, so a later start does nothing.
        emit noticed(qs(reportFailure("tolvek.home", "starting the automatic sync", app::tr("Não foi possível ler o vínculo Wi-Fi."))));
    }
}

// The engine writes the kept versions, so its worker reads their count after
// its own writes; the menu shows it once known.
void HomeSync::readKeptVersions() {
    if (!engine_) return;
    // Calls during a reading are merged: three of them lead to one more reading, not three.
    if (keptReading_) {
        keptReadAgain_ = true;
        return;
    }
    keptReading_ = true;
    engine_->store().run<std::size_t>(
        this, [](Ledger& ledger) { return ledger.sync().readSyncConflicts().size(); },
        [this](sync::StoreOutcome<std::size_t> outcome) {
            keptReading_ = false;
            // An unreadable list offers no menu entry.
            const std::size_t kept = outcome.failure ? 0 : *outcome.value;
            if (kept != keptVersions_) {
                keptVersions_ = kept;
                emit changed();
            }
            // keptReading_ is already false here; otherwise this call would only set the flag
            // again.
            if (std::exchange(keptReadAgain_, false)) readKeptVersions();
        });
}

} // namespace app
