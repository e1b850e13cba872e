#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"

namespace etax {

// The checked wage rows of `business_details.wage_rows` (absent or null: none),
// copied in input order. Refuses with a FormatException at the first row that
// does not fit; a non-list or a non-map row is malformed data (TypeError).
core::Json employeeWageRows(const core::Json& details);

// Salary plus bonus over the rows that employeeWageRows accepts.
std::int64_t employeeWageTotal(const core::Json& details);

// The wage block `AIH00000` of the business statement for accepted rows;
// empty for no rows.
std::string employeeWagesXml(const core::Json& rows);

} // namespace etax
