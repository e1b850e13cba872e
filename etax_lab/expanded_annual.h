#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"
#include "etax_lab/issue_codes.h"

namespace etax {

// The result of the annual layers: whole-yen values by snake_case key and the
// issues that block them. Immutable once built.
class ExpandedResult {
public:
    ExpandedResult(core::Json values, std::vector<EngineIssue> issues);

    const core::Json& values() const noexcept { return values_; }
    // The issues' worded texts, and the issues themselves in the same order.
    const std::vector<std::string>& issues() const noexcept { return issues_; }
    const std::vector<EngineIssue>& codedIssues() const noexcept { return coded_; }
    bool allowed() const noexcept { return issues_.empty(); }

    // {"year", "status", "experimental", "export_ready", "values", "issues"}.
    core::Json toJson() const;

private:
    core::Json values_;
    std::vector<std::string> issues_;
    std::vector<EngineIssue> coded_;
};

// A money value of the engine's input maps: an integer from 0 to
// 999,999,999,999,999. Anything else that is not a non-negative integer (null,
// reals, texts) throws FormatException; a larger integer throws the
// "xml_money_limit" Koa110Exception. A nullptr counts as null.
std::int64_t yen(const core::Json& value);
std::int64_t yen(const core::Json* value);
// The same on both sides of 0, for the purchases and their months and rows:
// a stock vehicle moved to the business's own assets takes its stock value
// out of them, below 0 when the year (or the month) bought less.
std::int64_t signedYen(const core::Json& value);
std::int64_t signedYen(const core::Json* value);

// A shallow copy of a map whose keys are all texts; anything else throws the
// FiscalInputException "invalid_object" at the path "expanded".
core::Json record(const core::Json& value);
core::Json record(const core::Json* value);

// A new list with record applied to every item; a value that is not a list
// (null included) throws FormatException.
core::Json records(const core::Json& value);
core::Json records(const core::Json* value);

// A deep copy of a map (as encoding and decoding it would make), checked by
// record.
core::Json copyRecord(const core::Json& value);

// The age of a person record ("birth", "YYYY-MM-DD") that counts for 2026.
int age2026(const core::Json& person);

} // namespace etax
