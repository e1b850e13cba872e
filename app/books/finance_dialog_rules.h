#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/store/finance.h"
#include "app/shell/text_editing.h"
#include "app/store/entry.h"
#include "app/store/usage.h"
#include "core/civil_time.h"

namespace app {

// What the accounts screen's dialogs decide, without any view.

// --- Fields ---------------------------------------------------------------

// The most characters an amount field takes: a minus sign and twelve digits.
inline constexpr std::size_t kAmountFieldLength = 13;
inline constexpr int kAccountNameLength = 80;
inline constexpr int kMovementNoteLength = 300;

// The amount field's input (the program's amount rule at 13 characters, a
// paste cut to them) inside the input-method-safe formatter.
Formatters amountFormatters(bool allowSign);

// A whole number with an optional leading sign and thousands separators;
// none for anything else, a decimal part or beyond 64 bits.
std::optional<std::int64_t> wholeYen(std::string_view text);

// Validation messages (translated), none when the value is fine.
std::optional<std::string> amountProblem(std::string_view text);
std::optional<std::string> accountNameProblem(std::string_view text);
std::optional<std::string> accountChoiceProblem(const std::optional<std::string>& accountId);

// The date a date picker hands back: local midnight of that day.
core::DateTime pickedDay(int year, int month, int day);
// The range the date picker allows.
inline constexpr int kFirstPickerYear = 1900;
inline constexpr int kLastPickerYear = 2100;

// The generic text of a save that failed for another reason than a refusal.
inline constexpr const char* kSaveFailed = "Não foi possível salvar. Confira os dados e tente novamente.";
// The message a failed save shows: a refusal's own text, else the generic one.
std::string saveFailureMessage(const std::exception& failure);

// --- Account editor ---------------------------------------------------------

// The editor's values while it is open; the name and the opening balance are
// texts of the form.
struct AccountDraft {
    std::string id;
    bool isNew = true;
    AccountKind kind = AccountKind::bank;
    core::DateTime openingDate;
    std::int64_t opening = 0;
    bool shared = false;
    bool archived = false;
    Usage usage = Usage::commercial;
    CsvColumns csvColumns;
};

// A bank account of the business opened on 1 January of now's local year.
AccountDraft newAccountDraft(std::string id, const core::DateTime& now);
AccountDraft accountDraftOf(const MoneyAccount& account);

inline constexpr const char* kNameField = "name";
inline constexpr const char* kOpeningField = "opening";
// The form's initial texts under "name" and "opening".
std::string initialAccountName(const std::optional<MoneyAccount>& account);
std::string initialOpeningText(const AccountDraft& draft);

// The opening data of a saved account, shown only: kind, balance and date.
std::string accountOpeningSummary(const AccountDraft& draft);

// The account to store; an opening text that is not a whole number throws
// core::FormatException with the amount message.
MoneyAccount accountToSave(const AccountDraft& draft, std::string_view nameText, std::string_view openingText);

// --- Settlements and transfers --------------------------------------------

inline constexpr const char* kAmountField = "amount";
inline constexpr const char* kNoteField = "note";

// The open part of the first instalment still open, else what remains.
std::int64_t proposedSettlement(const FinanceBook& book, const Entry& entry);
// "Registrar pagamento" or "Registrar recebimento" (untranslated).
const char* settlementTitle(const Entry& entry);
// Label of the paying or receiving account (untranslated).
const char* settlementAccountLabel(const Entry& entry);
// Description, total and what is still open, on two lines.
std::string settlementSummary(const FinanceBook& book, const Entry& entry);

// What a settlement or transfer dialog keeps besides its texts.
struct MovementDraft {
    std::string id;
    std::optional<std::string> accountId;
    std::optional<std::string> otherAccountId;
    core::DateTime date;
};

// The settlement of the entry through the draft's account. An amount text
// that is not a whole number throws core::FormatException.
MoneyMovement settlementMovement(const MovementDraft& draft, const Entry& entry, std::string_view amountText,
                                 std::string_view noteText);
// The transfer from the draft's account to its other account, in the mode.
MoneyMovement transferMovement(const MovementDraft& draft, Usage usage, std::string_view amountText,
                               std::string_view noteText);

// --- Entry-account link -----------------------------------------------------

// Description, amount and date of the entry being linked.
std::string assignmentSummary(const Entry& entry);

} // namespace app
