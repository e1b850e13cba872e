/*
 * Declares how the outcome of a statement line, an account's column choice and a resumable import
 * reach the data folder. The object keeps no state between calls: its methods are const and work
 * on the RecordFolder it was given. The import in progress is saved in two halves, source and
 * progress, and read back as one optional value.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/store/finance.h"
#include "app/store/record_folder.h"
#include "core/civil_time.h"
#include "core/json.h"

namespace app {

// The statement import state of one data folder: the lines dealt with, the
// account's column choice and the import in progress.
class ImportRepository {
public:
    explicit ImportRepository(const RecordFolder& folder) : folder_(folder) {}

    StatementImport importStatement(const StatementMark& mark, std::optional<std::int64_t> accountAmount,
                         const std::string& action, const std::optional<std::string>& category,
                         const std::optional<core::DateTime>& dueDate, std::optional<std::int64_t> amount,
                         const std::optional<std::string>& matchId, const std::optional<std::string>& otherAccountId,
                         const std::optional<std::string>& paymentAccountId,
                         const LineFollowUp& followUp = {}) const;
    std::vector<StatementMark> readStatementMarks() const;
    void saveCsvColumns(const std::string& accountId,
                        const std::vector<std::pair<std::string, std::string>>& columns) const;
    void saveImportSource(const core::Json& source) const;
    void saveImportProgress(const core::Json& progress) const;
    std::optional<core::Json> readImportSession() const;
    void clearImportSession() const;

private:
    // A reference, not a copy: the RecordFolder must outlive this object, as it does for the
    // temporaries Ledger builds over its own folder_.
    const RecordFolder& folder_;
};

} // namespace app
