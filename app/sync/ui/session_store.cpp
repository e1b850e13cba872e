/*
 * Carries out the two store-bound actions of a link session on the StoreWorker. Each function
 * moves what it needs out of the action into a job for the store's thread, and the worker brings
 * the outcome back to its own object's thread, where done is called. The job owns its data, so the
 * caller's action may go away meanwhile.
 */
#include "app/sync/ui/session_store.h"

#include <utility>

#include "app/shell/failure.h"

namespace app::sync {

bool skippedOffer(const std::map<std::string, std::string>& skip, const std::string& name,
                  const std::string& fingerprint) {
    const auto found = skip.find(name);
    // With a skip entry "a" to "f1", version "f1" of "a" is held back and "f2" is offered; an
    // entry with an empty fingerprint holds back both.
    return found != skip.end() && (found->second.empty() || found->second == fingerprint);
}

void askOffers(StoreWorker& store, QObject* context, const std::string& key, SessionAction& action,
               OffersDone done) {
    using Offers = std::pair<std::vector<SyncOffer>, std::vector<std::string>>;
    store.run<Offers>(
        context,
        [key, skip = std::move(action.skip), count = action.count, bytes = action.bytes](Ledger& ledger) {
            // Borrows skip from the enclosing job, which outlives the call to nextSyncRecords that
            // uses it.
            auto skipped = [&skip](const std::string& name, const std::string& fingerprint) {
                return skippedOffer(skip, name, fingerprint);
            };
            Offers offers;
            offers.first = ledger.sync().nextSyncRecords(key, skipped, count, &offers.second, bytes);
            return offers;
        },
        [done = std::move(done)](StoreOutcome<Offers> outcome) {
            if (outcome.failure) reportFailure("tolvek.sync", "offering records", outcome.failure);
            // value is empty when the call threw, so the failure must be tested before it is read.
            Offers offers = outcome.failure ? Offers{} : std::move(*outcome.value);
            done(std::move(offers.first), std::move(offers.second), outcome.failure);
        });
}

void storeReceived(StoreWorker& store, QObject* context, const std::string& key, SessionAction& action,
                   std::optional<std::string> platform, StoredDone done) {
    store.run<std::vector<SyncReceipt>>(
        context,
        [key, records = std::move(action.records), acks = std::move(action.confirmations),
         platform = std::move(platform)](Ledger& ledger) {
            std::vector<SyncReceipt> receipts;
            // Records are received before confirmations are applied, so an exception here leaves
            // the confirmations unapplied. Empty lists make no store call at all.
            if (!records.empty()) receipts = ledger.sync().receiveSyncRecords(key, records, platform);
            if (!acks.empty()) ledger.sync().confirmSyncRecords(key, acks);
            return receipts;
        },
        [done = std::move(done)](StoreOutcome<std::vector<SyncReceipt>> outcome) {
            if (outcome.failure) reportFailure("tolvek.sync", "storing received records", outcome.failure);
            // A failure in either step gives an empty receipt list together with the exception.
            done(outcome.failure ? std::vector<SyncReceipt>{} : std::move(*outcome.value), outcome.failure);
        });
}

} // namespace app::sync
