#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace app {

// What a deduction, salary or rent row still lacks before the return can be
// prepared. Row kinds: "social", "life", "earthquake", "medical", "family",
// "salary" (the deduction kinds, in this order) and "rent".

// The required fields of the row that are blank: its text fields, then its
// amount fields (not a whole number), then for a rent row without payments
// "date" and "payment_amount". Any other kind requires nothing.
std::vector<std::string> blankRowFields(std::string_view kind, const core::Json& row);

// How the row's supporting document is kept: "paper_separate",
// "retained_receipt", "electronic_details" or "not_required". extra is the
// input's "extra" map (the medical detail mode lives there).
std::string documentMode(std::string_view kind, const core::Json& row, const core::Json& extra);

// The amount the row's supporting document must carry: income for a family
// row, gross for a salary slip, paid otherwise (null when absent).
const core::Json& documentAmount(std::string_view kind, const core::Json& row);

// One deduction row that is incomplete or lacks a confirmed document.
struct DeductionGap {
    std::string type;        // the row kind
    std::size_t index = 0;   // position among the rows of its kind
    core::Json row;
    // Blank field keys in the order found, then "paper" and "confirm" marks.
    std::vector<std::string> fields;
};

// Every gap of the input's deduction rows: kinds in their order, rows in
// theirs. Salary slips merged into a later employer's consolidated slip are
// left out. Absent or mistyped maps and lists count as empty.
std::vector<DeductionGap> deductionGaps(const core::Json& input);

// The short lower-case name of a row field for messages, in the selected
// language; the key itself outside the table.
std::string rowFieldName(std::string_view kind, std::string_view key);

} // namespace app
