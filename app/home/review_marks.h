#pragma once

#include <map>
#include <string>

#include "app/books/entry_gap.h"
#include "app/home/history_rules.h"
#include "app/store/ledger.h"

namespace app {

// Why the declaration of the review's year needs book entries reviewed,
// from a fresh projection of the books with the review's draft (urgent
// reasons alone when the review asks for them). Reads the books: run it
// off the UI thread.
std::map<std::string, EntryGap> pendingReviewReasons(Ledger ledger, const ReviewRecord& review);

// The reasons computed for a review become its marks: the pending entries
// are those that still have a reason.
void applyReviewReasons(HistoryReview& review, std::map<std::string, EntryGap> reasons);

} // namespace app
