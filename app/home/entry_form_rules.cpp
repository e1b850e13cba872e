/*
 * Holds the rules of the new-entry form: how type, activity, category and payment account affect
 * one another, when the input is valid, and how it becomes an Entry. Changing the type or the
 * activity ends in followSuggestion, which refills the category unless it is marked as chosen by
 * hand for the current type. The account list, the credit check and the saved entry share one test
 * of what is offered, so they agree. A save expects validateEntryForm without errors, then
 * entryToSave, then resetAfterSave while the form still has the saved type.
 */
#include "app/home/entry_form_rules.h"

#include <algorithm>

#include "app/books/classifications.h"
#include "app/i18n/app_language.h"
#include "core/text.h"

namespace app {

namespace {

std::optional<std::string> valueOf(const std::map<bool, std::string>& perType, bool type) {
    const auto it = perType.find(type);
    // A stored empty text counts as none, the same as a missing key.
    if (it == perType.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

bool offered(const MoneyAccount& account, bool isIncome) {
    if (account.archived) return false;
    // A shared account passes whatever its usage; one that is not shared must be commercial.
    // Credit accounts are then left out for income.
    if (!account.shared && account.usage != Usage::commercial) return false;
    return !(isIncome && account.kind == AccountKind::credit);
}

} // namespace

std::optional<std::string> EntryFormState::currentCategory() const { return valueOf(category, isIncome); }
std::optional<std::string> EntryFormState::currentActivity() const { return valueOf(activity, isIncome); }

EntryFormState newEntryForm(const core::DateTime& now) {
    EntryFormState form;
    form.date = now;
    form.firstDue = now;
    return form;
}

std::optional<std::string> suggestedCategory(const EntryFormState& form, const ActivityMap& activities,
                                             std::string_view text) {
    // A known activity decides alone: if it yields no key, the description is not tried. An id
    // missing from the map falls through to the words of the text.
    if (const auto id = form.currentActivity()) {
        const auto it = activities.find(*id);
        if (it != activities.end()) {
            std::string key = suggestActivityCategory(it->second, text);
            if (key.empty()) return std::nullopt;
            return key;
        }
    }
    return suggestCategory(text, form.isIncome);
}

void followSuggestion(EntryFormState& form, const ActivityMap& activities) {
    if (form.categoryByHand.count(form.isIncome)) return;
    const auto suggestion = suggestedCategory(form, activities, form.description);
    if (suggestion == form.currentCategory()) return;
    if (suggestion) {
        form.category[form.isIncome] = *suggestion;
    } else {
        // Without this, a category suggested for an earlier text would remain after the text
        // stopped suggesting it.
        form.category.erase(form.isIncome);
    }
}

void selectEntryType(EntryFormState& form, bool isIncome, const FinanceBook& finance, const ActivityMap& activities) {
    if (form.isIncome == isIncome) return;
    form.isIncome = isIncome;
    if (isIncome) {
        const MoneyAccount* account = finance.account(form.paymentAccount);
        // Income does not offer credit accounts. Clearing the choice, rather than just hiding it,
        // keeps the card from coming back when the type returns to expense; onTerm stays as it
        // was.
        if (account && account->kind == AccountKind::credit) form.paymentAccount.reset();
    }
    followSuggestion(form, activities);
}

void selectActivity(EntryFormState& form, const std::string& activityId, const ActivityMap& activities) {
    const std::optional<std::string> chosen =
        activityId.empty() ? std::nullopt : std::optional<std::string>(activityId);
    if (chosen == form.currentActivity()) return;
    if (chosen) {
        form.activity[form.isIncome] = *chosen;
        // The mark must go before followSuggestion runs, which would otherwise return early.
        // Clearing the activity keeps the mark, so a category chosen by hand survives that.
        form.categoryByHand.erase(form.isIncome);
    } else {
        form.activity.erase(form.isIncome);
    }
    followSuggestion(form, activities);
}

void chooseCategory(EntryFormState& form, const std::string& key, const ActivityMap& activities) {
    // Marked before the empty check, so that "no category" is also a hand choice and suggestions
    // do not fill it again.
    form.categoryByHand.insert(form.isIncome);
    if (key.empty()) {
        form.category.erase(form.isIncome);
        return;
    }
    form.category[form.isIncome] = key;
    const auto fitting = activityForCategory(key, form.currentActivity(), activities, form.description);
    // Written straight to the map because selectActivity would drop the hand mark and replace the
    // category just chosen with a suggestion.
    if (fitting && fitting != form.currentActivity()) form.activity[form.isIncome] = *fitting;
}

std::vector<MoneyAccount> offeredAccounts(const FinanceBook& finance, bool isIncome) {
    std::vector<MoneyAccount> accounts;
    for (const MoneyAccount& account : finance.accounts()) {
        if (offered(account, isIncome)) accounts.push_back(account);
    }
    return accounts;
}

std::optional<std::string> effectiveAccount(const EntryFormState& form, const FinanceBook& finance) {
    const MoneyAccount* account = finance.account(form.paymentAccount);
    // The form keeps its paymentAccount; an account that is no longer offered merely reads as
    // none.
    if (!account || !offered(*account, form.isIncome)) return std::nullopt;
    return account->id;
}

bool creditChosen(const EntryFormState& form, const FinanceBook& finance) {
    const auto id = effectiveAccount(form, finance);
    // The dereference relies on effectiveAccount having just found this id in the same book.
    return id && finance.account(id)->kind == AccountKind::credit;
}

void choosePaymentAccount(EntryFormState& form, const std::optional<std::string>& accountId,
                          const FinanceBook& finance) {
    form.paymentAccount = accountId && !accountId->empty() ? accountId : std::nullopt;
    // This only turns the term on; moving to another account later leaves it on.
    if (creditChosen(form, finance)) form.onTerm = true;
}

std::string termSubtitle(const EntryFormState& form, const FinanceBook& finance) {
    // Tested before onTerm, since choosing a card also sets onTerm and the general text would hide
    // this one.
    if (creditChosen(form, finance)) return tr("Compra no cartão: registre a quitação quando pagar a fatura.");
    if (form.onTerm) return tr("Ainda será pago ou recebido. As quitações serão registradas em Contas e pagamentos.");
    return tr("Valor já pago ou recebido na data da operação.");
}

EntryFormErrors validateEntryForm(const EntryFormState& form) {
    EntryFormErrors errors;
    if (core::trim(form.description).empty()) errors.description = tr("Informe a descrição.");
    const YenReading amount = readWholeYen(form.amount);
    if (!amount.ok() || amount.value <= 0) {
        // A format problem supplies its own message; a readable amount of zero falls back to the
        // second text.
        errors.amount = yenFormatProblem(amount).value_or(tr("Informe um valor maior que zero."));
    }
    if (form.onTerm) {
        const std::int64_t count = wholeNumber(form.instalments);
        // The amount must allow at least one yen per instalment: 5 yen in 6 instalments is
        // refused, 6 yen in 6 passes.
        if (count < 1 || count > 120 || amount.value < count) {
            errors.instalments = tr("Confira a quantidade e o valor das parcelas.");
        }
    }
    return errors;
}

bool categoryRequested(const EntryFormState& form) { return form.categoryMissing && !form.currentCategory(); }

std::string categoryHint(const EntryFormState& form) {
    if (!form.currentCategory() || form.categoryByHand.count(form.isIncome)) return {};
    return form.currentActivity() ? tr("Sugestão pela classificação selecionada. Confira antes de salvar.")
                                  : tr("Sugestão pela descrição. Confira antes de salvar.");
}

std::vector<std::pair<std::string, std::string>> categoryChoices(const EntryFormState& form) {
    std::vector<std::pair<std::string, std::string>> choices;
    bool listed = false;
    const std::optional<std::string> current = form.currentCategory();
    for (const auto& [key, description] : categoriesFor(form.isIncome)) {
        choices.emplace_back(key, categoryLabel(form.isIncome, key));
        listed = listed || key == current;
    }
    // A current key outside the offered ones is added last, so the list can still show what the
    // form holds.
    if (current && !listed) choices.emplace_back(*current, categoryLabel(form.isIncome, *current));
    return choices;
}

Entry entryToSave(const EntryFormState& form, const FinanceBook& finance) {
    Entry entry;
    entry.description = core::trim(form.description);
    entry.amount = wholeYenOrZero(form.amount);
    entry.isIncome = form.isIncome;
    entry.date = form.date;
    const std::string contact = core::trim(form.contactName());
    // A blank name leaves the contact unset instead of storing an empty text.
    if (!contact.empty()) entry.contact = contact;
    entry.category = form.currentCategory();
    entry.activityId = form.currentActivity();
    entry.usage = Usage::commercial;
    entry.accountId = effectiveAccount(form, finance);
    entry.cashMovement = !form.onTerm;
    // Due dates exist only for entries that are not cash movements. The cast to int relies on
    // validation having limited the count to 1 to 120.
    if (form.onTerm) entry.dueDates = monthlyDueDates(form.firstDue, static_cast<int>(wholeNumber(form.instalments)));
    entry.reconciled = false;
    return entry;
}

bool hasTypedText(const EntryFormState& form) {
    return !form.description.empty() || !form.amount.empty() || !form.customerName.empty() ||
           !form.supplierName.empty();
}

void resetAfterSave(EntryFormState& form, const core::DateTime& now) {
    const bool saved = form.isIncome;
    form.activity.erase(saved);
    form.category.erase(saved);
    form.categoryByHand.erase(saved);
    // The other type's category goes too unless chosen by hand, as it may have been suggested by
    // the description cleared below; followSuggestion works it out again on a type change.
    if (!form.categoryByHand.count(!saved)) form.category.erase(!saved);
    form.description.clear();
    form.amount.clear();
    // Clears the name of the saved type only; the other type's name stays.
    form.contactName().clear();
    form.date = now;
    form.instalments = "1";
}

} // namespace app
