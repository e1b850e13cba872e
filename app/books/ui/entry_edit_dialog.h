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

// Answers none when the edited entry was stored, else the text to show.
using EntrySaver = std::function<std::optional<std::string>(const Entry&)>;

// Opens the modal "Editar lançamento" dialog over one stored entry. The
// dialog writes nothing itself: it hands the edited entry to save on every
// press of its save button and closes once save answers none. Returns true
// only when it closed after a successful save.
bool editEntry(QWidget* parent, const std::vector<MoneyAccount>& accounts, const std::vector<Activity>& activities,
               bool commercial, const std::vector<std::string>& customerNames, const Entry& entry,
               const std::optional<EntryGap>& gap, EntrySaver save, const std::vector<std::string>& supplierNames);

} // namespace app
