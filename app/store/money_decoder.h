#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "app/store/finance.h"
#include "app/store/record_folder.h"

namespace app {

// Decode the text of a money record straight into its struct, without
// building the JSON tree first. Each gives exactly what fromJson gives for the
// parsed text, and refuses exactly what parsing and fromJson refuse, with the
// same exceptions and texts. None for a deleted record ("wifiDeleted" true),
// whose other keys are then not checked.
std::optional<MoneyAccount> liveAccountFromText(std::string_view text);
std::optional<MoneyMovement> liveMovementFromText(std::string_view text);
// Marks are read whether deleted or not.
StatementMark statementMarkFromText(std::string_view text);

// Every live account, live movement or mark of the folder, in listing order.
// As a read of the parsed records does, a file that is no JSON object fails
// the read before the rules of any of the records are looked at; otherwise
// the first record that breaks a rule fails it.
std::vector<MoneyAccount> readLiveAccounts(const RecordFolder& folder);
std::vector<MoneyMovement> readLiveMovements(const RecordFolder& folder);
std::vector<StatementMark> readStatementMarks(const RecordFolder& folder);

} // namespace app
