#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "etax_lab/fiscal_input.h"

namespace etax {

// The white-return business-income result of one input. A figure that is
// not available is null with a state, never zero.
class FiscalResult {
public:
    explicit FiscalResult(std::string inputKind);

    // Stores value and state under key (a later put replaces both and keeps
    // the key's place). Without a state: "unknown" for null, else "known".
    void put(const std::string& key, std::optional<std::int64_t> value,
             std::optional<std::string> state = std::nullopt);
    void issue(const std::string& code, const std::string& path, const std::string& message, bool invalid = false);
    // Lists key as missing; the first time also adds one pending issue.
    void absent(const std::string& key);
    void addUnmapped(const std::string& id, const core::Json& amount, const core::Json& category);
    void addCategoryTotal(const std::string& category, std::int64_t amount);
    void addAssumption(std::string text) { assumptions_.push_back(std::move(text)); }

    // "invalid", "pending" or "calculated".
    std::string status() const;
    const std::string& inputKind() const noexcept { return inputKind_; }
    int year() const noexcept { return 2026; }
    // Item key -> integer or null, in put order.
    const core::Json& values() const noexcept { return values_; }
    std::optional<std::int64_t> value(std::string_view key) const noexcept;
    const core::Json& fieldStates() const noexcept { return fieldStates_; }
    std::optional<std::string> fieldState(std::string_view key) const;
    const std::vector<std::string>& missing() const noexcept { return missing_; }
    const core::Json& issues() const noexcept { return issues_; }
    const std::vector<std::string>& assumptions() const noexcept { return assumptions_; }

    core::Json toJson() const;

private:
    std::string inputKind_;
    core::Json values_ = core::Json::object();
    core::Json fieldStates_ = core::Json::object();
    std::vector<std::string> missing_; // insertion order; sorted on output
    std::vector<std::string> unmapped_;
    core::Json unclassified_ = core::Json::array();
    core::Json categoryTotals_ = core::Json::object();
    core::Json issues_ = core::Json::array();
    std::vector<std::string> assumptions_;
};

class FiscalEngine {
public:
    // Never throws a FiscalInputException: a refusal becomes an invalid result.
    FiscalResult evaluate(const core::Json& input) const;
};

// The sixteen official expense accounts of the white-return statement.
const std::vector<std::string>& officialExpenseAccounts();

} // namespace etax
