#pragma once

#include <string>
#include <string_view>

#include "app/store/record_set.h"
#include "core/json.h"

namespace app {

// True for the file names that are records of a data folder.
bool isRecordFileName(std::string_view name) noexcept;

// Checks each record by the kind its name gives and throws for the first one
// that is not acceptable. Pure: touches no file, takes no lock.
void verifyRecords(const RecordSet& records);
// The same check of one record already decoded.
void verifyRecord(const std::string& name, const core::Json& record);

} // namespace app
