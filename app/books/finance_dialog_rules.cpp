/*
 * Turns the form texts and drafts of the money dialogs into records to store, and records back
 * into the texts a dialog shows. Amount texts go through readWholeYen both when a field is checked
 * and when a record is built, so a text that amountProblem accepts also parses in the build step.
 * The builders throw on a bad amount, and saveFailureMessage turns a caught failure into the text
 * to show. Nothing here stores a record or keeps state between calls.
 */
#include "app/books/finance_dialog_rules.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "app/i18n/formats.h"
#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/shell/date_input.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/text.h"

namespace app {

namespace {

// Throws where wholeYen returns none. The exception has to be a Refusal: saveFailureMessage shows
// a refusal's own text and replaces other failures by the generic one.
std::int64_t amountOf(std::string_view text) {
    const std::optional<std::int64_t> value = wholeYen(text);
    if (!value) throw Refusal("Informe um valor inteiro em ienes.");
    return *value;
}

} // namespace

Formatters amountFormatters(bool allowSign) {
    return numberFormatters({std::make_shared<AmountInputFormatter>(kAmountFieldLength, allowSign, AmountOverflow::cut)});
}

std::optional<std::int64_t> wholeYen(std::string_view text) {
    const YenReading reading = readWholeYen(text);
    if (!reading.ok()) return std::nullopt;
    return reading.value;
}

// For a rejected text the specific message of yenFormatProblem wins; the general one fills in when
// it has none.
std::optional<std::string> amountProblem(std::string_view text) {
    const YenReading reading = readWholeYen(text);
    if (reading.ok()) return std::nullopt;
    return yenFormatProblem(reading).value_or(tr("Informe um valor inteiro em ienes."));
}

// Trims as accountToSave does, so a name of spaces is refused here instead of being stored empty.
std::optional<std::string> accountNameProblem(std::string_view text) {
    if (!core::trim(text).empty()) return std::nullopt;
    return tr("Informe o nome.");
}

std::optional<std::string> accountChoiceProblem(const std::optional<std::string>& accountId) {
    if (accountId && !accountId->empty()) return std::nullopt;
    return tr("Selecione uma conta.");
}

core::DateTime pickedDay(int year, int month, int day) { return core::DateTime::local(year, month, day); }

// Refusals are not logged. Other failures leave their type and text in the log, because the
// returned message no longer tells them apart.
std::string saveFailureMessage(const std::exception& failure) {
    if (const auto* refusal = dynamic_cast<const Refusal*>(&failure)) return refusal->message();
    core::logWarning("tolvek.books", std::string("saving a money record failed: ") + core::typeNameOf(failure) + ": " +
                                         failure.what());
    return tr(kSaveFailed);
}

AccountDraft newAccountDraft(std::string id, const core::DateTime& now) {
    AccountDraft draft;
    draft.id = std::move(id);
    // The year is read after toLocal: at UTC+9, 20:00 UTC on 31 December 2024 already gives 1
    // January 2025.
    draft.openingDate = core::DateTime::local(now.toLocal().year(), 1, 1);
    return draft;
}

// The name is left out of the draft; initialAccountName supplies it to the form.
AccountDraft accountDraftOf(const MoneyAccount& account) {
    AccountDraft draft;
    draft.id = account.id;
    draft.isNew = false;
    draft.kind = account.kind;
    draft.openingDate = account.openingDate;
    draft.opening = account.opening;
    draft.shared = account.shared;
    draft.archived = account.archived;
    draft.usage = account.usage;
    draft.csvColumns = account.csvColumns;
    return draft;
}

std::string initialAccountName(const std::optional<MoneyAccount>& account) { return account ? account->name : ""; }

std::string initialOpeningText(const AccountDraft& draft) { return std::to_string(draft.opening); }

std::string accountOpeningSummary(const AccountDraft& draft) {
    return tr("Tipo: {0}\nSaldo inicial {1} · {2}",
              {tr(accountKindLabel(draft.kind)), yen(draft.opening), reportDate(draft.openingDate)});
}

MoneyAccount accountToSave(const AccountDraft& draft, std::string_view nameText, std::string_view openingText) {
    MoneyAccount account;
    account.id = draft.id;
    account.name = core::trim(nameText);
    account.kind = draft.kind;
    account.usage = draft.usage;
    account.openingDate = draft.openingDate;
    // Read from the form text, not from draft.opening, which is the value the form started with.
    account.opening = amountOf(openingText);
    account.archived = draft.archived;
    account.shared = draft.shared;
    account.csvColumns = draft.csvColumns;
    return account;
}

// With parts open by 0, 4000 and 6000 this proposes 4000. When no part is open, or the schedule is
// empty, it falls back to the whole remainder.
std::int64_t proposedSettlement(const FinanceBook& book, const Entry& entry) {
    for (const DuePart& part : book.schedule(entry)) {
        if (part.open() > 0) return part.open();
    }
    return book.remaining(entry);
}

const char* settlementTitle(const Entry& entry) {
    return entry.isIncome ? "Registrar recebimento" : "Registrar pagamento";
}

const char* settlementAccountLabel(const Entry& entry) {
    return entry.isIncome ? "Receber na conta" : "Pagar pela conta";
}

std::string settlementSummary(const FinanceBook& book, const Entry& entry) {
    return tr("{0}\nTotal: {1} · Falta: {2}", {entry.description, yen(entry.amount), yen(book.remaining(entry))});
}

// Usage and direction come from the entry, not from the screen. otherAccountId stays unset, so
// isTransfer() is false.
MoneyMovement settlementMovement(const MovementDraft& draft, const Entry& entry, std::string_view amountText,
                                 std::string_view noteText) {
    MoneyMovement movement;
    movement.id = draft.id;
    movement.accountId = draft.accountId.value_or("");
    movement.entryId = entry.id;
    movement.amount = amountOf(amountText);
    movement.date = draft.date;
    movement.usage = entry.usage;
    movement.isIncome = entry.isIncome;
    movement.note = core::trim(noteText);
    return movement;
}

// otherAccountId is set even when the draft has none (then to ""), so isTransfer() holds. The
// amount carries no direction: money leaves accountId, and movementRow derives the sign.
MoneyMovement transferMovement(const MovementDraft& draft, Usage usage, std::string_view amountText,
                               std::string_view noteText) {
    MoneyMovement movement;
    movement.id = draft.id;
    movement.accountId = draft.accountId.value_or("");
    movement.otherAccountId = draft.otherAccountId.value_or("");
    movement.amount = amountOf(amountText);
    movement.date = draft.date;
    movement.usage = usage;
    movement.isIncome = false;
    movement.note = core::trim(noteText);
    return movement;
}

std::string assignmentSummary(const Entry& entry) {
    return entry.description + " · " + yen(entry.amount) + "\n" + reportDate(entry.date);
}

} // namespace app
