#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/declaration/picked_text.h"
#include "app/store/entry.h"
#include "core/json.h"

namespace app {

struct AssetYear;

// How an asset left the business, as the kind menu lists it.
struct DisposalKind {
    std::string_view value;
    PickedText label;
};
const std::vector<DisposalKind>& disposalKinds();

// The working answer at opening: a deep copy of the stored one with the
// final confirmation cleared, so every review confirms again.
core::Json disposalWorkingAnswer(const core::Json& stored);

// The answer handed out: a copy without the keys of the kinds not chosen.
core::Json disposalAnswerForKind(const core::Json& working);

// What the save sets on the working answer before the assessment: the sum
// of the expense vouchers (when every amount is whole), the two exclusion
// flags of a reconciled sale or exchange, and the recorded loss of a scrap
// already in the books.
void prepareDisposalSave(core::Json& working, const std::vector<Entry>& entries);

// The error text of an assessment that is not complete: every issue, then
// every missing document, one a line (a fixed sentence in Japanese).
std::string disposalErrorText(const core::Json& assessment);

// The entries a sale or exchange may link on one side: with an id, of that
// side, commercial and dated in the row's year.
std::vector<const Entry*> disposalLinkEntries(const std::vector<Entry>& entries, bool income, std::int64_t year);
// The entries a scrap's booked loss may be: expenses, commercial, of the year.
std::vector<const Entry*> disposalLossEntries(const std::vector<Entry>& entries, std::int64_t year);

// The allocation map made from an id list: each id of a given entry, in
// order, at the first such entry's full amount.
core::Json disposalAllocations(const core::Json& ids, const std::vector<Entry>& entries);

// The figures line: the closing value before disposal and the business
// percentage of the row's year.
std::string disposalFigures(const AssetYear& row);

} // namespace app
