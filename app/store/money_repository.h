#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/entry.h"
#include "app/store/finance.h"
#include "app/store/record_folder.h"
#include "app/store/record_set.h"

namespace app {

// The money accounts and movements of one data folder.
class MoneyRepository {
public:
    explicit MoneyRepository(const RecordFolder& folder) : folder_(folder) {}

    // The live accounts and movements in listing order, with the given
    // entries or else every live entry. readFinance takes its own section;
    // readFinanceInSection runs inside a section held by the caller.
    FinanceBook readFinance(std::optional<std::vector<Entry>> entries) const;
    FinanceBook readFinanceInSection(std::optional<std::vector<Entry>> entries) const;
    // The same, sharing the given entries (every live entry when null).
    FinanceBook readFinanceSharing(std::shared_ptr<const std::vector<Entry>> entries) const;
    FinanceBook readFinanceSharingInSection(std::shared_ptr<const std::vector<Entry>> entries) const;
    // The same from the texts of a record set already read whole (a
    // transaction's starting records), with the given entries.
    static FinanceBook financeOf(const RecordSet& records, std::vector<Entry> entries);
    void saveAccount(const MoneyAccount& account) const;
    void saveMovement(const MoneyMovement& movement) const;
    void deleteMovement(const std::string& id) const;
    static std::string newFinanceId(std::string_view kind);
    void assignEntryAccount(const std::string& entryId, const std::optional<std::string>& accountId) const;

private:
    const RecordFolder& folder_;
};

} // namespace app
