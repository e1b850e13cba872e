#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/store/activity.h"
#include "app/store/finance.h"
#include "app/shell/text_editing.h"
#include "app/store/entry.h"
#include "core/civil_time.h"

namespace app {

// The new entry form as the user has filled it in. Activity, category,
// the hand-chosen mark and the contact name are kept per type, so that
// switching back and forth restores what was chosen for each type.
struct EntryFormState {
    bool isIncome = false;
    std::string description;
    std::string amount; // 0 to 12 digits
    core::DateTime date;
    std::string supplierName;
    std::string customerName;
    std::map<bool, std::string> activity; // per type; no key = none
    std::map<bool, std::string> category; // per type; no key = none
    std::set<bool> categoryByHand;
    bool categoryMissing = false;
    std::optional<std::string> paymentAccount;
    bool onTerm = false;
    std::string instalments = "1";
    core::DateTime firstDue;

    std::string& contactName() { return isIncome ? customerName : supplierName; }
    const std::string& contactName() const { return isIncome ? customerName : supplierName; }
    std::optional<std::string> currentCategory() const;
    std::optional<std::string> currentActivity() const;
};

// The form's starting state at a moment.
EntryFormState newEntryForm(const core::DateTime& now);

// The key the form proposes for a text: from the type's known activity, else
// from the words of the text (may be none).
std::optional<std::string> suggestedCategory(const EntryFormState& form, const ActivityMap& activities,
                                             std::string_view text);
// Follows the suggestion for the current description unless the category
// was chosen by hand.
void followSuggestion(EntryFormState& form, const ActivityMap& activities);
void selectEntryType(EntryFormState& form, bool isIncome, const FinanceBook& finance, const ActivityMap& activities);
// An empty id clears the type's activity; choosing one gives the category
// back to the suggestions.
void selectActivity(EntryFormState& form, const std::string& activityId, const ActivityMap& activities);
// An empty key is the hand-picked "no category".
void chooseCategory(EntryFormState& form, const std::string& key, const ActivityMap& activities);

// Accounts the form offers for a type, in the book's order.
std::vector<MoneyAccount> offeredAccounts(const FinanceBook& finance, bool isIncome);
// The payment account while it is offered, else none.
std::optional<std::string> effectiveAccount(const EntryFormState& form, const FinanceBook& finance);
bool creditChosen(const EntryFormState& form, const FinanceBook& finance);
// A credit card turns on the term payment.
void choosePaymentAccount(EntryFormState& form, const std::optional<std::string>& accountId,
                          const FinanceBook& finance);
// The subtitle under the term switch.
std::string termSubtitle(const EntryFormState& form, const FinanceBook& finance);

// Messages under the fields; empty where the field is fine.
struct EntryFormErrors {
    std::string description;
    std::string amount;
    std::string instalments;
    bool any() const { return !description.empty() || !amount.empty() || !instalments.empty(); }
};
EntryFormErrors validateEntryForm(const EntryFormState& form);

// The category error and the "save anyway" choice show.
bool categoryRequested(const EntryFormState& form);
// The hint under the category list, empty when none.
std::string categoryHint(const EntryFormState& form);

// The 区分 keys the form offers for its type, each with its label: the
// offered keys, and the form's own key when it is none of them (a rental
// classification fixes 賃貸料, which only such a classification brings).
std::vector<std::pair<std::string, std::string>> categoryChoices(const EntryFormState& form);

// The entry a save stores (the form must be valid). The account is saved only
// while it is still offered for the type.
Entry entryToSave(const EntryFormState& form, const FinanceBook& finance);

// Whether the user has typed something the form would lose (a description,
// an amount, a name).
bool hasTypedText(const EntryFormState& form);

// After a save of the current type: clears what belonged to that entry and
// keeps the type and the payment choices.
void resetAfterSave(EntryFormState& form, const core::DateTime& now);

} // namespace app
