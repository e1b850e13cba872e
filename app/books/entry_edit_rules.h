#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/store/activity.h"
#include "app/store/finance.h"
#include "app/books/entry_gap.h"
#include "app/store/entry.h"
#include "core/civil_time.h"

namespace app {

// What the user has typed and chosen in the edit of one stored entry.
struct EntryEditValues {
    std::string description;
    std::string amount; // decimal digits
    std::string contact;
    std::string instalments; // decimal digits
    bool isIncome = false;
    std::optional<std::string> category;
    std::optional<std::string> activityId;
    std::optional<std::string> accountId;
    bool onCredit = false;
    core::DateTime date; // local
    bool dateChanged = false;
    core::DateTime firstDue;
    bool dueDatesChanged = false;
};

// One item of a choice list; no value stands for "none".
struct EditChoice {
    std::optional<std::string> value;
    std::string label;
    bool operator==(const EditChoice&) const = default;
};

// Messages beside the fields; empty where the field is fine.
struct EntryEditErrors {
    std::string description;
    std::string amount;
    std::string instalments;
    bool any() const { return !description.empty() || !amount.empty() || !instalments.empty(); }
};

// The edit of one stored entry: its starting values, how each choice of the
// user moves them, what the lists offer, the checks and the edited entry.
class EntryEdit {
public:
    EntryEdit(std::vector<MoneyAccount> accounts, std::vector<Activity> activities, bool commercial, Entry entry);

    const Entry& stored() const { return entry_; }
    bool commercial() const { return commercial_; }
    EntryEditValues& values() { return values_; }
    const EntryEditValues& values() const { return values_; }

    // Back on the stored type the stored classification returns; on the
    // other type it is cleared, and income drops a credit card.
    void selectType(bool isIncome);
    void chooseCategory(const std::optional<std::string>& key);
    void chooseActivity(const std::optional<std::string>& id);
    // A credit card is always paid later.
    void chooseAccount(const std::optional<std::string>& id);
    void setOnCredit(bool onCredit);
    void typeInstalments(std::string text);
    // A picked day equal to the stored one keeps the stored moment.
    void pickDate(const core::CivilDate& day);
    void pickFirstDue(const core::CivilDate& day);

    std::vector<EditChoice> categoryChoices() const;
    std::vector<EditChoice> activityChoices() const;
    std::vector<EditChoice> accountChoices() const;
    // Known names of the current type that hold the typed text, ignoring case,
    // without the one typed exactly.
    std::vector<std::string> contactSuggestions(const std::vector<std::string>& customerNames,
                                                const std::vector<std::string>& supplierNames) const;
    // The category field asks for a key while the review points at it.
    bool categoryRequested(const std::optional<EntryGap>& gap) const;

    EntryEditErrors validate() const;
    // The entry handed to the store (the values must be valid): what the
    // dialog edits, the stored id and usage, everything else left empty for
    // the store to keep.
    Entry edited() const;

private:
    const MoneyAccount* account(const std::optional<std::string>& id) const;
    bool offered(const MoneyAccount& account) const;

    std::vector<MoneyAccount> accounts_;
    std::vector<Activity> activities_;
    ActivityMap activityMap_;
    bool commercial_;
    Entry entry_;
    EntryEditValues values_;
};

} // namespace app
