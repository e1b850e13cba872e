#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/store/entry.h"
#include "app/store/usage.h"
#include "core/civil_time.h"
#include "core/json.h"
#include "core/yen.h"

namespace app {

enum class AccountKind { cash, bank, digital, credit };

// Stored names: "cash", "bank", "digital", "credit".
const char* accountKindName(AccountKind kind) noexcept;
// Throws core::ArgumentError (value = the name) for any other name.
AccountKind accountKindFromName(std::string_view name);
// "AccountKind." + the stored name.
std::string accountKindText(AccountKind kind);
// Portuguese label ("Dinheiro", "Banco / cartão de débito" ...); screens pass it through tr.
const char* accountKindLabel(AccountKind kind) noexcept;

// True when the id is set and is prefix + "-" + 32 lowercase hex + ".json".
bool financeId(const std::optional<std::string>& id, std::string_view prefix);
bool financeId(std::string_view id, std::string_view prefix);
inline bool financeId(const std::string& id, std::string_view prefix) { return financeId(std::string_view(id), prefix); }
inline bool financeId(const char* id, std::string_view prefix) { return id && financeId(std::string_view(id), prefix); }

// Largest amount, in yen, of a money record.
inline constexpr std::int64_t kMaxMoneyAmount = core::Yen::recordLimit;

// Sums and differences of amounts across records (balances, totals, what is
// paid or open). They may pass kMaxMoneyAmount and are shown in full; past
// the 64 bits of a yen value they refuse with yenOverflowRefusal
// ("Confira o valor em ienes inteiros.") instead of showing a clamped figure.
std::int64_t addYen(std::int64_t total, std::int64_t amount);
std::int64_t subYen(std::int64_t total, std::int64_t amount);
// The amount a checked computation gave, or that same refusal when it gave none.
std::int64_t yenOrRefuse(const std::optional<core::Yen>& amount);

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
    // The rules of a stored account, checked once every key was read: a
    // broken one throws the translated core::FormatException.
    void checkRules() const;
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
    // As MoneyAccount::checkRules, for a movement.
    void checkRules() const;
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
    // As MoneyAccount::checkRules, for a mark.
    void checkRules() const;
    core::Json toJson() const;
    bool operator==(const StatementMark&) const = default;
};

// What the store holds after one statement line was imported: the line's
// mark as stored, and the record it points at as written (none for a line
// finished without one, or when nothing was written because the same line
// was there already).
struct StatementImport {
    bool written = false;
    StatementMark mark;
    std::optional<Entry> entry;
    std::optional<MoneyMovement> movement;
};

// What becomes of the import in progress once a line is dealt with, decided
// from what the line wrote: the progress to keep, written together with the
// line's records, or the end of the session (its files removed after them).
struct ImportSessionAfter {
    std::optional<core::Json> progress;
    bool finished = false;
};
using LineFollowUp = std::function<ImportSessionAfter(const StatementImport&)>;

// The amount an entry moves in its account: accountAmount when set, else amount.
std::int64_t chargedAmount(const Entry& entry) noexcept;

// One instalment of an entry on credit; paid lies between 0 and amount.
struct DuePart {
    int number = 1;
    std::int64_t amount = 0;
    std::int64_t paid = 0;
    core::DateTime dueDate;

    std::int64_t open() const noexcept { return amount - paid; }
    bool operator==(const DuePart&) const = default;
};

// At least 1 yen open and due before the local midnight that starts now's day;
// a part due today is not overdue yet.
bool isOverdue(const DuePart& part, const core::DateTime& now);

// count dates one month apart at local midnight, starting in first's local
// month on first's day, clamped to the end of shorter months. Each date is
// computed from first, so a short month does not shift the later ones.
std::vector<core::DateTime> monthlyDueDates(const core::DateTime& first, int count);

// Read-only view of the money records and the entries, each list in the
// order given. A change of the books is seen only in a new book. Copies share
// the same immutable records and indexes, so a book is cheap to hand around
// and safe to read from several threads.
class FinanceBook {
public:
    FinanceBook();
    FinanceBook(std::vector<MoneyAccount> accounts, std::vector<MoneyMovement> movements,
                std::vector<Entry> entries);
    // A book that shares the entries (none for a null pointer) instead of
    // holding a copy of them.
    static FinanceBook sharing(std::vector<MoneyAccount> accounts, std::vector<MoneyMovement> movements,
                               std::shared_ptr<const std::vector<Entry>> entries);

    const std::vector<MoneyAccount>& accounts() const noexcept;
    const std::vector<MoneyMovement>& movements() const noexcept;
    const std::vector<Entry>& entries() const noexcept;
    const std::shared_ptr<const std::vector<Entry>>& sharedEntries() const noexcept;

    // First record of that id, or nullptr; the pointer lives as long as the book.
    const MoneyAccount* account(const std::optional<std::string>& id) const noexcept;
    const Entry* entry(const std::optional<std::string>& id) const noexcept;

    // Sum of the settlements of the entry (transfers never count).
    std::int64_t paid(const Entry& entry) const;
    // Charged amount minus paid, never below 0.
    std::int64_t remaining(const Entry& entry) const;

    // One part per due date (the entry's date when it has none). The first
    // total-modulo-parts parts carry 1 yen more; the settlements fill the parts
    // strictly in order, whatever their dates.
    std::vector<DuePart> schedule(const Entry& entry) const;

    // Balance of the account through the given moment (inclusive), the
    // present moment when none is given; 0 for an unknown account.
    std::int64_t balance(std::string_view accountId) const;
    std::int64_t balance(std::string_view accountId, const core::DateTime& through) const;

    // Broken links of the book (records not yet synchronised, settlements
    // beyond the amount), translated, in a fixed order.
    std::vector<std::string> problems() const;

    // The books as cash moved: the cash entries (at their charged amount)
    // followed by one entry per settlement, in the language of the moment.
    // Built anew on every call, in time linear in the book.
    std::vector<Entry> cashEntries() const;
    // The same entries in the same order, one at a time, without the list:
    // an entry of the book is handed over as it is, the others live only
    // during the call.
    void forEachCashEntry(const std::function<void(const Entry&)>& visit) const;
    // What the cash view holds of one entry (none when nothing of it moved
    // at once) and of one movement (none for a transfer), as handed over.
    static std::optional<Entry> cashPartOf(const Entry& entry);
    std::optional<Entry> paymentOf(const MoneyMovement& movement) const;

    // Whether both were built from the same read (copies of one book).
    bool sameBook(const FinanceBook& other) const noexcept { return records_ == other.records_; }

private:
    struct Records;
    std::shared_ptr<const Records> records_;
};

} // namespace app
