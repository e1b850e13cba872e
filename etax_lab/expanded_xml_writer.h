#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.h"
#include "etax_lab/etax_structure.h"

namespace etax {

// A date "YYYY-MM-DD" as the Japanese-era parts gen:era, gen:yy, gen:mm and
// gen:dd (Showa from 1926-12-25, Heisei from 1989-01-08, Reiwa from
// 2019-05-01); an earlier date is a FormatException.
std::string birthdayXml(std::string_view date);
// Only the era and year parts of birthdayXml.
std::string eraYearXml(std::string_view date);

// A family worker's deduction on a white return: an equal share of the income
// before the deduction among the workers and the taxpayer (truncated), at
// most 860,000 for a spouse and 500,000 for another worker, and never below
// zero: a loss gives no deduction.
std::int64_t familyWorkerDeduction(std::int64_t incomeBeforeFamily, std::size_t workers, const core::Json& worker);

// Splices the second-sheet block after the first sheet as the only second
// sheet: a page of the base writer would list the social insurance a second
// time beside the detailed rows. An empty block leaves the document as it is.
void spliceSecondSheet(std::string& document, std::string_view block);

// The second annual layer over the first and second sheet writer: the
// expanded amounts, spouse and dependants, refund, second sheet, detailed
// expenses and the family-worker table of the business statement.
class ExpandedXmlWriter {
public:
    std::string write(const core::Json& business, const core::Json& profile, const core::Json& details,
                      const SyntheticIdentity& identity, bool lossAllowed) const;
};

} // namespace etax
