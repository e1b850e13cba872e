#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/declaration/projection_support.h"
#include "app/store/entry.h"
#include "app/store/fixed_asset.h"
#include "core/json.h"

namespace app::projection {

// The assets disposed of in the year and the entries their facts take part
// of: what the reconciliation leaves of each such entry, and the problems it
// and the booked scrap losses raise, in the order the return lists them.
struct DisposalAllocation {
    // The draft's disposal facts by asset id ("dispositions"), as stored.
    core::Json dispositions = core::Json::object();
    std::vector<std::string> issues;
    // How many of the issues, from the front, are the reconciliation's own.
    std::size_t reconciled = 0;
    std::unordered_map<std::string, std::int64_t> remaining;

    // What the return counts of the entry: its remainder, else its amount.
    std::int64_t remainingOf(const Entry& entry) const;
};

// The disposal facts of each asset disposed of in `year` (a relief source's
// from its relief link, the others' from the draft's "dispositions"),
// reconciled with the entries they name.
DisposalAllocation allocateDisposals(const std::vector<FixedAsset>& assets, const core::Json& draft,
                                     EntryIndex& entries, int year);

} // namespace app::projection
