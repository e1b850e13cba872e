/*
 * Tells work folder names by exact length, prefix and hex tail.
 */
#include "app/store/transaction_folder_name.h"

#include "core/text.h"

namespace app {

bool isTransactionFolderName(std::string_view name) noexcept {
    // The length test comes first, so substr cannot throw inside noexcept; here 21 + 32 = 53
    // characters.
    return name.size() == kTransactionPrefix.size() + 32 && core::startsWith(name, kTransactionPrefix) &&
           core::isLowerHex(name.substr(kTransactionPrefix.size()));
}

bool isDiscardedTransactionFolderName(std::string_view name) noexcept {
    return name.size() == kDiscardedTransactionPrefix.size() + 32 && core::startsWith(name, kDiscardedTransactionPrefix) &&
           core::isLowerHex(name.substr(kDiscardedTransactionPrefix.size()));
}

} // namespace app
