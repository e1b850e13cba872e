#pragma once

#include <string_view>

namespace app {

// The name of a record transaction's work folder, inside the root beside the
// generations: ".vehicle-transaction-" + 32 lowercase hex.
inline constexpr std::string_view kTransactionPrefix = ".vehicle-transaction-";

// The work folder of a running (or interrupted) transaction.
bool isTransactionFolderName(std::string_view name) noexcept;

// A work folder no transaction will use again, renamed so at once and then
// removed in the background: ".discarded-transaction-" + 32 lowercase hex.
inline constexpr std::string_view kDiscardedTransactionPrefix = ".discarded-transaction-";
bool isDiscardedTransactionFolderName(std::string_view name) noexcept;

} // namespace app
