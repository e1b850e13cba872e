#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/declaration/projection_disposals.h"
#include "app/store/activity.h"
#include "app/store/entry_list.h"
#include "app/store/entry_view.h"

namespace app::projection {

// The commercial entries as the declaration counts them: each with what the
// disposals leave of it, under the category the declaration settles (the
// user's choice, else the entry's own, else its activity's; none when none of
// these). An entry that counts nowhere is left out (the fiscal view's rule:
// every vehicle operation stays, whatever its amount). Only an entry that
// counts with another amount or category is a copy; the view keeps the books
// alive.
std::shared_ptr<EntryView> declarationEntries(const EntryList& books, const std::vector<Activity>& activities,
                                              const std::unordered_map<std::string, std::string>& choices,
                                              const DisposalAllocation& disposals);

} // namespace app::projection
