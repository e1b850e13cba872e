/*
 * Holds one stored entry beside an editable copy of its values, and keeps that copy consistent as
 * the user changes it. The choose, select and pick methods adjust dependent values, the choice
 * lists are worked out from the result, and validate has to pass before edited builds the entry to
 * store. The stored entry is never modified, so later steps can compare with it or return to it.
 * The two changed flags decide whether stored dates survive or are replaced.
 */
#include "app/books/entry_edit_rules.h"

#include <algorithm>

#include "app/books/classifications.h"
#include "app/i18n/app_language.h"
#include "app/shell/text_editing.h"
#include "core/text.h"

namespace app {

namespace {

// Turns an empty suggestion into "no category", so that an empty key is not kept as a choice.
std::optional<std::string> keyOrNone(std::string key) {
    if (key.empty()) return std::nullopt;
    return key;
}

} // namespace

EntryEdit::EntryEdit(std::vector<MoneyAccount> accounts, std::vector<Activity> activities, bool commercial,
                     Entry entry)
    : accounts_(std::move(accounts)), activities_(std::move(activities)), activityMap_(activityMapOf(activities_)),
      commercial_(commercial), entry_(std::move(entry)) {
    values_.description = entry_.description;
    values_.amount = std::to_string(entry_.amount);
    values_.contact = entry_.contact.value_or("");
    // An entry without due dates starts at one instalment, due on the entry's own date, so
    // switching it to credit begins with usable values.
    values_.instalments = std::to_string(entry_.dueDates.empty() ? 1 : entry_.dueDates.size());
    values_.isIncome = entry_.isIncome;
    values_.category = entry_.category;
    values_.activityId = entry_.activityId;
    values_.accountId = entry_.accountId;
    values_.onCredit = !entry_.cashMovement;
    values_.date = entry_.date.toLocal();
    values_.firstDue = entry_.dueDates.empty() ? values_.date : entry_.dueDates.front().toLocal();
}

const MoneyAccount* EntryEdit::account(const std::optional<std::string>& id) const {
    if (!id) return nullptr;
    const auto it = std::find_if(accounts_.begin(), accounts_.end(), [&](const MoneyAccount& a) { return a.id == *id; });
    return it == accounts_.end() ? nullptr : &*it;
}

bool EntryEdit::offered(const MoneyAccount& account) const {
    // The account currently selected passes before the other checks, so an entry on an archived
    // account or one of another usage still shows it. Once another account is chosen, the archived
    // one is no longer offered.
    if (values_.accountId == account.id) return true;
    if (!account.shared && account.usage != entry_.usage) return false;
    if (account.archived) return false;
    return !(values_.isIncome && account.kind == AccountKind::credit);
}

void EntryEdit::selectType(bool isIncome) {
    // Selecting the current type again must not go further, or it would overwrite the category and
    // activity the user has just chosen.
    if (values_.isIncome == isIncome) return;
    values_.isIncome = isIncome;
    // For a stored expense, going to income clears both values, and coming back restores the
    // stored ones, not those chosen in between.
    if (isIncome == entry_.isIncome) {
        values_.category = entry_.category;
        values_.activityId = entry_.activityId;
    } else {
        values_.category.reset();
        values_.activityId.reset();
    }
    const MoneyAccount* chosen = account(values_.accountId);
    // Only the account is dropped; onCredit stays as it was, so the entry may still be paid later.
    if (isIncome && chosen && chosen->kind == AccountKind::credit) values_.accountId.reset();
}

void EntryEdit::chooseCategory(const std::optional<std::string>& key) {
    values_.category = key && !key->empty() ? key : std::nullopt;
    // The activity follows the category here, and chooseActivity works the other way round. Each
    // writes the other's value directly instead of calling its method, so the two don't call each
    // other in a loop.
    values_.activityId = activityForCategory(values_.category, values_.activityId, activityMap_, values_.description);
}

void EntryEdit::chooseActivity(const std::optional<std::string>& id) {
    values_.activityId = id && !id->empty() ? id : std::nullopt;
    if (!commercial_ || !values_.activityId) return;
    const auto it = activityMap_.find(*values_.activityId);
    // An activity missing from the map leaves the category alone, while a known one without a
    // suggestion clears it.
    if (it != activityMap_.end()) values_.category = keyOrNone(suggestActivityCategory(it->second, values_.description));
}

void EntryEdit::chooseAccount(const std::optional<std::string>& id) {
    values_.accountId = id && !id->empty() ? id : std::nullopt;
    const MoneyAccount* chosen = account(values_.accountId);
    // This goes one way: moving from a credit card to another account leaves onCredit set until
    // setOnCredit changes it.
    if (chosen && chosen->kind == AccountKind::credit) values_.onCredit = true;
}

void EntryEdit::setOnCredit(bool onCredit) { values_.onCredit = onCredit; }

void EntryEdit::typeInstalments(std::string text) {
    values_.instalments = std::move(text);
    // Typing the same number again also counts as a change, so edited then works the due dates out
    // anew.
    values_.dueDatesChanged = true;
}

void EntryEdit::pickDate(const core::CivilDate& day) {
    const core::DateTime storedLocal = entry_.date.toLocal();
    values_.dateChanged = day != storedLocal.date();
    // For an entry stored at 14:30, another day gives the start of that day; picking the stored
    // day again brings back 14:30 and clears the flag.
    values_.date = values_.dateChanged ? core::startOfLocalDay(day) : storedLocal;
}

void EntryEdit::pickFirstDue(const core::CivilDate& day) {
    values_.firstDue = core::startOfLocalDay(day);
    values_.dueDatesChanged = true;
}

std::vector<EditChoice> EntryEdit::categoryChoices() const {
    const bool income = values_.isIncome;
    std::vector<EditChoice> choices{{std::nullopt, tr("Sem classificação")}};
    bool listed = false;
    for (const auto& [key, description] : categoriesFor(income)) {
        choices.push_back({key, categoryLabel(income, key)});
        listed = listed || key == values_.category;
    }
    // A key kept from older data stays visible on its own type.
    if (values_.category && income == entry_.isIncome && !listed) {
        choices.push_back({values_.category, categoryLabel(income, *values_.category)});
    }
    return choices;
}

std::vector<EditChoice> EntryEdit::activityChoices() const {
    std::vector<EditChoice> choices{{std::nullopt, tr(commercial_ ? "Sem classificação" : "Sem categoria")}};
    bool listed = false;
    for (const Activity& activity : activities_) {
        if (activity.isIncome != values_.isIncome) continue;
        choices.push_back({activity.id, commercial_ ? activity.classificationLabel() : activity.label()});
        listed = listed || activity.id == values_.activityId;
    }
    // A selected activity that is gone or belongs to the other type still gets an item, so the
    // current value has a matching choice in the list.
    if (values_.activityId && !listed) choices.push_back({values_.activityId, tr("Sem atividade ou item")});
    return choices;
}

std::vector<EditChoice> EntryEdit::accountChoices() const {
    std::vector<EditChoice> choices{{std::nullopt, tr("Não informar agora")}};
    bool listed = false;
    for (const MoneyAccount& account : accounts_) {
        if (!offered(account)) continue;
        choices.push_back({account.id, account.name + " · " + tr(accountKindLabel(account.kind))});
        listed = listed || account.id == values_.accountId;
    }
    if (values_.accountId && !listed) choices.push_back({values_.accountId, tr("Conta ainda indisponível")});
    return choices;
}

std::vector<std::string> EntryEdit::contactSuggestions(const std::vector<std::string>& customerNames,
                                                       const std::vector<std::string>& supplierNames) const {
    const std::string typed = core::toLowerUnicode(values_.contact);
    std::vector<std::string> names;
    for (const std::string& name : values_.isIncome ? customerNames : supplierNames) {
        // An empty field matches every non-empty name, because an empty text is found in any
        // string; the whole list of the current type is then offered.
        if (name != values_.contact && core::toLowerUnicode(name).find(typed) != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

bool EntryEdit::categoryRequested(const std::optional<EntryGap>& gap) const {
    return commercial_ && gap == EntryGap::classification && !values_.category;
}

EntryEditErrors EntryEdit::validate() const {
    EntryEditErrors errors;
    if (core::trim(values_.description).empty()) errors.description = tr("Informe a descrição.");
    const YenReading reading = readWholeYen(values_.amount);
    const std::int64_t amount = reading.value;
    // Disposing of a vehicle may bring in nothing.
    const std::int64_t least = entry_.vehicleKind == "disposal" ? 0 : 1;
    // A format problem takes the place of the minimum check, so the field shows one message at a
    // time.
    if (const auto format = yenFormatProblem(reading)) {
        errors.amount = *format;
    } else if (amount < least) {
        errors.amount = tr("Informe um valor maior que zero.");
    }
    if (values_.onCredit) {
        const std::int64_t count = wholeNumber(values_.instalments);
        // The amount must allow at least one yen per instalment: 3 yen in 5 instalments is
        // refused, 5 yen in 5 passes. The count is checked only on credit, so text left in a
        // hidden or unused field does not block a cash entry.
        if (count < 1 || count > 120 || amount < count) {
            errors.instalments = tr("Confira a quantidade e o valor das parcelas.");
        }
    }
    return errors;
}

Entry EntryEdit::edited() const {
    Entry edited;
    edited.description = core::trim(values_.description);
    edited.amount = wholeYenOrZero(values_.amount);
    edited.isIncome = values_.isIncome;
    // An untouched date is taken from the stored entry and not from the local copy used for
    // editing.
    edited.date = values_.dateChanged ? values_.date : entry_.date;
    const std::string contact = core::trim(values_.contact);
    if (!contact.empty()) edited.contact = contact;
    // Outside commercial use the stored category is kept, even if selectType has cleared the one
    // in the values.
    edited.category = commercial_ ? values_.category : entry_.category;
    edited.activityId = values_.activityId;
    edited.id = entry_.id;
    edited.usage = entry_.usage;
    edited.accountId = values_.accountId;
    edited.cashMovement = !values_.onCredit;
    if (values_.onCredit) {
        const int count = static_cast<int>(wholeNumber(values_.instalments));
        // Three stored due dates with the count still 3 and nothing touched are kept as they are,
        // even when they are not a month apart. A changed count or a picked first date replaces
        // the whole plan with monthly dates.
        const bool keepStored = !values_.dueDatesChanged && entry_.dueDates.size() == static_cast<std::size_t>(count);
        edited.dueDates = keepStored ? entry_.dueDates : monthlyDueDates(values_.firstDue, count);
    }
    edited.reconciled = false;
    edited.vehicleStockCost = false;
    return edited;
}

} // namespace app
