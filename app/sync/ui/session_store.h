#pragma once

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "app/sync/link_session.h"
#include "app/sync/ui/store_worker.h"

namespace app::sync {

// Whether a record is held back from this round of offers: its name is in
// the skip list, with no fingerprint (every version) or the one it has now.
bool skippedOffer(const std::map<std::string, std::string>& skip, const std::string& name,
                  const std::string& fingerprint);

// The store side of a link session: its two store-bound actions queued on
// the store's thread. A failure is reported and handed back with an empty
// answer, so the session decides what the user is told.
using OffersDone = std::function<void(std::vector<SyncOffer>, std::vector<std::string>, std::exception_ptr)>;
using StoredDone = std::function<void(std::vector<SyncReceipt>, std::exception_ptr)>;

// The next records to offer the peer of link key, as an AskOffers action asks.
void askOffers(StoreWorker& store, QObject* context, const std::string& key, SessionAction& action,
               OffersDone done);
// Receives the records and confirmations of a Store action, from a peer on
// platform.
void storeReceived(StoreWorker& store, QObject* context, const std::string& key, SessionAction& action,
                   std::optional<std::string> platform, StoredDone done);

} // namespace app::sync
