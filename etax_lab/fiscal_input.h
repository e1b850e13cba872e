#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/civil_time.h"
#include "core/json.h"
#include "etax_lab/production_mode.h"

namespace etax {

// A refusal of the engine's input contract. what() is the text form that the
// layers show as an issue: "code (path): message".
class FiscalInputException : public std::runtime_error {
public:
    FiscalInputException(std::string code, std::string path, std::string message);

    const std::string& code() const noexcept { return code_; }
    const std::string& path() const noexcept { return path_; }
    const std::string& message() const noexcept { return message_; }
    std::string toString() const { return what(); }

private:
    std::string code_;
    std::string path_;
    std::string message_;
};

// The only way refusals of the contract are raised.
[[noreturn]] void reject(const std::string& code, const std::string& path, const std::string& message);

// A shallow copy of a map whose keys are all texts; anything else is refused
// with "invalid_object" at path.
core::Json objectMap(const core::Json& value, const std::string& path);

// A "YYYY-MM-DD" text naming a real day (year 1 to 9999).
core::CivilDate dateOnly(const core::Json& value, const std::string& path);

// An integer from 1 to 9999.
std::int64_t validYear(const core::Json& value, const std::string& path);

// Every key of map must be in allowed; else "unsupported_field" at path.
void onlyKeys(const core::Json& map, std::initializer_list<std::string_view> allowed, const std::string& path);

// The largest money value the business-income contract accepts (2^53 - 1).
inline constexpr std::int64_t maxContractMoney = 9007199254740991;

enum class InputKind { summary, events, capitalizedAsset, mixedUse, categories };

// "summary", "events", "capitalizedAsset", "mixedUse", "categories".
std::string inputKindName(InputKind kind);

struct ExpenseRecord {
    std::string id;
    std::optional<std::int64_t> amount;
    std::optional<std::string> category;
    bool personal = false;
    std::optional<core::CivilDate> date;
};

struct FiscalEvent {
    std::string id;
    std::string kind; // "sale" or "payment"
    core::CivilDate date;
    std::optional<std::int64_t> amount;
    std::optional<std::string> settles;
};

// The validated business-income input.
class FiscalInput {
public:
    // Refuses at the first violation with a FiscalInputException.
    static FiscalInput parse(const core::Json& input);
    // Detects the kind of an input by its keys alone; refuses a mix of kinds.
    static InputKind detectKind(const core::Json& input);

    InputKind kind() const noexcept { return kind_; }
    int year() const noexcept { return 2026; }
    // Money keys of the kind that the input holds, in the kind's key order;
    // null where the input gave null.
    const core::Json& money() const noexcept { return money_; }
    bool hasMoney(std::string_view key) const noexcept { return core::find(money_, key) != nullptr; }
    // The value of a money key; nullopt when absent or null.
    std::optional<std::int64_t> moneyValue(std::string_view key) const noexcept;
    std::optional<bool> inventoryApplicable() const noexcept { return inventoryApplicable_; }
    const std::vector<FiscalEvent>& events() const noexcept { return events_; }
    const std::vector<ExpenseRecord>& entries() const noexcept { return entries_; }

    // The money keys of a kind, in validation order.
    static const std::vector<std::string>& moneyKeys(InputKind kind);

private:
    FiscalInput() = default;
    InputKind kind_ = InputKind::summary;
    core::Json money_ = core::Json::object();
    std::optional<bool> inventoryApplicable_;
    std::vector<FiscalEvent> events_;
    std::vector<ExpenseRecord> entries_;
};

} // namespace etax
