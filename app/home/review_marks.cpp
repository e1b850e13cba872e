/*
 * Computes why entries need review from a projection of the ledger, and stores those reasons in
 * the history's review.
 */
#include "app/home/review_marks.h"

#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_pending.h"

namespace app {

std::map<std::string, EntryGap> pendingReviewReasons(Ledger ledger, const ReviewRecord& review) {
    EtaxLedgerProjection projection(std::move(ledger), review.year, review.draft);
    projection.load();
    std::map<std::string, EntryGap> reasons;
    for (auto& [id, gap] : reviewReasons(projection, review.urgent)) reasons.emplace(std::move(id), gap);
    return reasons;
}

void applyReviewReasons(HistoryReview& review, std::map<std::string, EntryGap> reasons) {
    review.pendingIds.clear();
    // The ids are copied before the map is moved away below, which keeps pendingIds equal to its
    // keys.
    for (const auto& [id, gap] : reasons) review.pendingIds.insert(id);
    review.reasons = std::move(reasons);
}

} // namespace app
