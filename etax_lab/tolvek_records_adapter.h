#pragma once

#include <string_view>

#include <vector>

#include "core/json.h"
#include "etax_lab/issue_codes.h"

namespace etax {

// Decodes one stored record given as JSON text; it must be a map.
core::Json recordFromText(std::string_view text);

// Reads the application's stored records of one data folder (file name ->
// record, as text or map) with the user's review of the year into the
// figures of a white-return business input, with a trace of every counted
// entry. Entries it cannot place become issues; inconsistencies that make the
// reading meaningless throw.
class TolvekRecordsAdapter {
public:
    // codes, when given, receives the code of each of the result's issues, in order.
    core::Json read(const core::Json& source, const core::Json& review,
                    std::vector<IssueCode>* codes = nullptr) const;
};

// Commercial wage entries are not expenses of the books here: employee wages
// reach the return only through the employee wage rows.
inline constexpr std::string_view wagesThroughWageRowsMessage =
    "Salários de funcionários (給料賃金) entram somente pelas linhas de salários dos funcionários, não pelos "
    "lançamentos do livro.";

} // namespace etax
