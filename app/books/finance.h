#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/store/entry.h"
#include "app/store/usage.h"
#include "core/civil_time.h"
#include "core/json.h"

namespace app {

enum class AccountKind { cash, bank, digital, credit };

// Stored names: "cash", "bank", "digital", "credit".
const char* accountKindName(AccountKind kind) noexcept;
// Throws core::ArgumentError (value = the name) for any other name.
AccountKind accountKindFromName(std::string_view name);

// True when the id is set and is prefix + "-" + 32 lowercase hex + ".json".
bool financeId(const std::optional<std::string>& id, std::string_view prefix);
bool financeId(std::string_view id, std::string_view prefix);
inline bool financeId(const std::string& id, std::string_view prefix) { return financeId(std::string_view(id), prefix); }
inline bool financeId(const char* id, std::string_view prefix) { return id && financeId(std::string_view(id), prefix); }

// Largest amount, in yen, of a money record.
inline constexpr std::int64_t kMaxMoneyAmount = 999'999'999'999;

// Statement column choice of an account: logical column key → header text,
// in the order chosen.
using CsvColumns = std::vector<std::pair<std::string, std::string>>;

// Record "conta-<hex>.json". fromJson reads every key, then checks the record:
// a broken rule throws core::FormatException with the translated message,
// a missing or mistyped key core::TypeError, a bad date core::FormatException,
// an unknown kind core::ArgumentError.
struct MoneyAccount {
    std::string id;
    std::string name;
    AccountKind kind = AccountKind::bank;
    Usage usage = Usage::commercial;
    core::DateTime openingDate;
    std::int64_t opening = 0;
    bool archived = false;
    bool shared = false;
    CsvColumns csvColumns;

    static MoneyAccount fromJson(const core::Json& json);
    // Every key, in record order.
    core::Json toJson() const;
    bool operator==(const MoneyAccount&) const = default;
};

// Record "movimento-<hex>.json": either the settlement of an entry on terms
// (entryId set, no otherAccountId) or a transfer between two accounts
// (otherAccountId set, no entryId).
struct MoneyMovement {
    std::string id;
    std::string accountId;
    std::optional<std::string> otherAccountId;
    std::optional<std::string> entryId;
    std::int64_t amount = 0;
    core::DateTime date;
    Usage usage = Usage::commercial;
    bool isIncome = false;
    std::string note;
    bool reconciled = false;

    bool isTransfer() const { return otherAccountId.has_value(); }

    static MoneyMovement fromJson(const core::Json& json);
    // Every key, null for an unset optional one.
    core::Json toJson() const;
    bool operator==(const MoneyMovement&) const = default;
};

// Record "extrato-<hex>.json": one statement line that has been dealt with.
struct StatementMark {
    std::string id;
    std::string accountId;
    core::DateTime date;
    std::string description;
    std::int64_t amount = 0;
    bool isIncome = false;
    Usage usage = Usage::commercial;
    std::string fingerprint;
    std::string fileHash;
    std::int64_t line = 0;
    std::optional<std::string> targetId;
    bool ignored = false;

    static StatementMark fromJson(const core::Json& json);
    core::Json toJson() const;
    bool operator==(const StatementMark&) const = default;
};

// The amount an entry moves in its account: accountAmount when set, else amount.
std::int64_t chargedAmount(const Entry& entry) noexcept;

// Read-only view of the money records and the entries, each list in the
// order given. A change of the books is seen only in a new book.
class FinanceBook {
public:
    FinanceBook() = default;
    FinanceBook(std::vector<MoneyAccount> accounts, std::vector<MoneyMovement> movements,
                std::vector<Entry> entries);

    const std::vector<MoneyAccount>& accounts() const noexcept { return accounts_; }
    const std::vector<MoneyMovement>& movements() const noexcept { return movements_; }
    const std::vector<Entry>& entries() const noexcept { return entries_; }

    // First record of that id, or nullptr; the pointer lives as long as the book.
    const MoneyAccount* account(const std::optional<std::string>& id) const noexcept;
    const Entry* entry(const std::optional<std::string>& id) const noexcept;

    // Sum of the settlements of the entry (transfers never count).
    std::int64_t paid(const Entry& entry) const noexcept;
    // Charged amount minus paid, never below 0.
    std::int64_t remaining(const Entry& entry) const noexcept;

private:
    std::vector<MoneyAccount> accounts_;
    std::vector<MoneyMovement> movements_;
    std::vector<Entry> entries_;
};

} // namespace app
