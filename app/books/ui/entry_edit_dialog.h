#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/store/activity.h"
#include "app/store/finance.h"
#include "app/books/entry_gap.h"
#include "app/store/entry.h"

class QWidget;

namespace app {

// Stores the edited entry (on a worker, so it may answer later) and then
// calls answer: none when it was stored, else the text to show.
using EntrySaver =
    std::function<void(const Entry& edited, std::function<void(const std::optional<std::string>& failure)> answer)>;

// Opens the modal "Editar lançamento" dialog over one stored entry. The
// dialog writes nothing itself: it hands the edited entry to save on every
// press of its save button, stays busy until save answers, and closes once
// the answer is none. Returns true only when it closed after a successful
// save.
bool editEntry(QWidget* parent, const std::vector<MoneyAccount>& accounts, const std::vector<Activity>& activities,
               bool commercial, const std::vector<std::string>& customerNames, const Entry& entry,
               const std::optional<EntryGap>& gap, EntrySaver save, const std::vector<std::string>& supplierNames);

} // namespace app
