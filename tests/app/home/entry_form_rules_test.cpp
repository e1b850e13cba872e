/*
 * Checks the rules behind the entry form without any screen: validation, suggested categories,
 * offered accounts, and the conversion of the form into a saved entry. Each test edits an
 * EntryFormState directly or through the choose and select functions, then reads back the state or
 * the result of entryToSave. The difference matters, since those functions also record what was
 * picked by hand, and a later suggestion or reset respects that. Category and contact are kept
 * separately for income and expense, so switching the type must not mix them.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "app/books/classifications.h"
#include "app/books/activities.h"
#include "app/i18n/app_language.h"
#include "app/home/entry_form_rules.h"

namespace app {
namespace {

// The id doubles as the name, since these tests identify accounts by id.
MoneyAccount account(std::string id, AccountKind kind, Usage usage = Usage::commercial, bool archived = false,
                     bool shared = false) {
    MoneyAccount a;
    a.id = std::move(id);
    a.name = a.id;
    a.kind = kind;
    a.usage = usage;
    a.archived = archived;
    a.shared = shared;
    return a;
}

// One account for each reason to offer or withhold: "card" is credit, "old" is archived, "home" is
// personal, and "both" is personal but shared with the business.
FinanceBook book() {
    return FinanceBook({account("bank", AccountKind::bank), account("card", AccountKind::credit),
                        account("old", AccountKind::bank, Usage::commercial, true),
                        account("home", AccountKind::cash, Usage::personal),
                        account("both", AccountKind::digital, Usage::personal, false, true)},
                       {}, {});
}

ActivityMap activities() { return activityMapOf(defaultActivities()); }

// The expected messages are Portuguese, so the language is selected before every test. The form
// starts on 31 January, a day that February lacks, which the instalment dates rely on.
class EntryFormRules : public ::testing::Test {
protected:
    void SetUp() override { AppLanguage::select("pt"); }
    EntryFormState form = newEntryForm(core::DateTime::local(2026, 1, 31));
};

TEST_F(EntryFormRules, ValidationMessages) {
    struct Case {
        std::string description, amount, instalments;
        bool onTerm;
        EntryFormErrors expected;
    };
    const std::string noDescription = "Informe a descrição.", noAmount = "Informe um valor maior que zero.",
                      badParts = "Confira a quantidade e o valor das parcelas.";
    // On term, the count must run from 1 to 120 and every part must be worth at least 1 yen: 3 yen
    // in 5 parts fails, 120 yen in 120 parts passes. An empty count is an error too. Off term the
    // count is ignored, and a description of spaces counts as missing.
    const std::vector<Case> cases{
        {"Luz", "1200", "1", false, {}},
        {"  ", "0", "1", false, {noDescription, noAmount, ""}},
        {"Luz", "", "0", false, {"", noAmount, ""}},  // instalments matter only on term
        {"Luz", "", "1", true, {"", noAmount, badParts}},
        {"Luz", "100", "0", true, {"", "", badParts}},
        {"Luz", "1000", "121", true, {"", "", badParts}},
        {"Luz", "3", "5", true, {"", "", badParts}},
        {"Luz", "120", "120", true, {}},
        {"Luz", "120", "", true, {"", "", badParts}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description + "/" + c.amount + "/" + c.instalments);
        // The same form serves all cases, so each one sets all four inputs and nothing carries
        // over from the case before.
        form.description = c.description;
        form.amount = c.amount;
        form.instalments = c.instalments;
        form.onTerm = c.onTerm;
        const EntryFormErrors errors = validateEntryForm(form);
        EXPECT_EQ(errors.description, c.expected.description);
        EXPECT_EQ(errors.amount, c.expected.amount);
        EXPECT_EQ(errors.instalments, c.expected.instalments);
    }
}

TEST_F(EntryFormRules, AmountKeepsTwelveDigitsAtMost) {
    const DigitsOnlyFormatter digits(12);
    // The previous text matters for the 13-digit case: the edit is rejected as a whole and "12"
    // comes back, rather than the first twelve digits being kept.
    const auto old = EditingValue::atEnd(u"12");
    const struct {
        std::u16string typed;
        std::u16string shown;
    } cases[] = {{u"123", u"123"}, {u"", u""}, {u"12a", u"12"}, {u"1-2", u"12"},
                 {u"123456789012", u"123456789012"}, {u"1234567890123", u"12"}};
    for (const auto& c : cases) {
        EXPECT_EQ(digits.formatEditUpdate(old, EditingValue::atEnd(c.typed)).text, c.shown);
    }
    // Twelve nines exceed 32 bits and must still convert exactly; text with any non-digit yields 0
    // instead of its leading number.
    EXPECT_EQ(wholeNumber("999999999999"), 999'999'999'999);
    EXPECT_EQ(wholeNumber("12x"), 0);
}

TEST_F(EntryFormRules, SuggestionFollowsTheDescriptionUntilChosenByHand) {
    const ActivityMap map = activities();
    form.description = "conta de internet";
    // Suggestions are not live: a changed description takes effect when followSuggestion runs.
    followSuggestion(form, map);
    EXPECT_EQ(form.currentCategory(), suggestCategory("conta de internet", false));
    ASSERT_TRUE(form.currentCategory());
    EXPECT_EQ(categoryHint(form), "Sugestão pela descrição. Confira antes de salvar.");

    // A choice by hand ends the suggestions for this type, so the new description changes nothing
    // and the hint goes away.
    chooseCategory(form, "雑費", map);
    form.description = "conta de luz";
    followSuggestion(form, map);
    EXPECT_EQ(form.currentCategory(), "雑費");
    EXPECT_EQ(categoryHint(form), "");

    // "Sem classificação" chosen by hand stays empty whatever the text says.
    chooseCategory(form, "", map);
    form.description = "conta de internet";
    followSuggestion(form, map);
    EXPECT_FALSE(form.currentCategory());
}

TEST_F(EntryFormRules, ChoosingAnActivityGivesTheCategoryBackToSuggestions) {
    const ActivityMap map = activities();
    // An empty category chosen by hand would block description suggestions; selecting an activity
    // has to lift that block.
    chooseCategory(form, "", map);
    // Takes the first commercial expense activity that is not NTA, so the test does not depend on
    // a particular default id. The iterator is dereferenced at once, which requires the default
    // activities to contain such an entry.
    const auto& expense = *std::find_if(map.begin(), map.end(), [](const auto& item) {
        return !item.second.isIncome && item.second.usage == Usage::commercial && !item.second.isNta();
    });
    selectActivity(form, expense.first, map);
    EXPECT_EQ(form.currentActivity(), expense.first);
    EXPECT_EQ(form.currentCategory(), suggestActivityCategory(expense.second, ""));
    EXPECT_EQ(categoryHint(form), "Sugestão pela classificação selecionada. Confira antes de salvar.");
}

TEST_F(EntryFormRules, TypesKeepTheirOwnChoices) {
    const ActivityMap map = activities();
    const FinanceBook finance = book();
    form.supplierName = "Loja";
    chooseCategory(form, "雑費", map);
    // Picking a credit account switches the form to payment on term by itself.
    choosePaymentAccount(form, "card", finance);
    EXPECT_TRUE(form.onTerm);
    EXPECT_TRUE(creditChosen(form, finance));

    // The change to income drops the card but leaves onTerm on. The contact now comes from the
    // customer name, still empty, and the category from the income side.
    selectEntryType(form, true, finance, map);
    EXPECT_FALSE(form.paymentAccount) << "a credit card is not offered for income";
    EXPECT_TRUE(form.onTerm);
    EXPECT_EQ(form.contactName(), "");
    EXPECT_NE(form.currentCategory(), std::optional<std::string>("雑費"));

    // The supplier name and the expense category were set aside rather than erased, so they return
    // with the type.
    selectEntryType(form, false, finance, map);
    EXPECT_EQ(form.contactName(), "Loja");
    EXPECT_EQ(form.currentCategory(), "雑費");
}

TEST_F(EntryFormRules, OfferedAndSavedAccounts) {
    const FinanceBook finance = book();
    const auto ids = [](const std::vector<MoneyAccount>& accounts) {
        std::vector<std::string> out;
        for (const auto& a : accounts) out.push_back(a.id);
        return out;
    };
    // The offered accounts keep the order of the book. Credit is for expenses only, and a personal
    // account appears only when shared.
    EXPECT_EQ(ids(offeredAccounts(finance, false)), (std::vector<std::string>{"bank", "card", "both"}));
    EXPECT_EQ(ids(offeredAccounts(finance, true)), (std::vector<std::string>{"bank", "both"}));

    form.description = "x";
    form.amount = "10";
    // The form may hold an account that is no longer offered: archived, personal or unknown to the
    // book. Saving drops the id instead of storing it.
    for (const std::string id : {"old", "home", "gone"}) {
        form.paymentAccount = id;
        EXPECT_FALSE(entryToSave(form, finance).accountId) << id;
    }
    // The same card is saved or dropped depending on the type, so the account is checked against
    // the type at the moment of saving.
    form.paymentAccount = "card";
    form.isIncome = true;
    EXPECT_FALSE(entryToSave(form, finance).accountId);
    form.isIncome = false;
    EXPECT_EQ(entryToSave(form, finance).accountId, "card");

    // A bank account after the card leaves the term switch on, now free.
    choosePaymentAccount(form, "card", finance);
    choosePaymentAccount(form, "bank", finance);
    EXPECT_TRUE(form.onTerm);
    EXPECT_FALSE(creditChosen(form, finance));
}

TEST_F(EntryFormRules, EntryOnTermAndResetAfterSave) {
    const ActivityMap map = activities();
    const FinanceBook finance = book();
    form.description = "  Consultoria  ";
    form.amount = "30000";
    form.isIncome = true;
    form.customerName = " Cliente A ";
    chooseCategory(form, "売上（収入）金額", map);
    // Writing to the map directly skips chooseCategory, so this value does not count as chosen by
    // hand.
    form.category[false] = "雑費"; // suggested for the other type, not by hand
    form.onTerm = true;
    form.instalments = "3";
    form.paymentAccount = "bank";
    // Saving trims the description and contact. As the form is on term, the entry does not count
    // as a cash movement and gets one due date per instalment.
    const Entry entry = entryToSave(form, finance);
    EXPECT_EQ(entry.description, "Consultoria");
    EXPECT_EQ(entry.amount, 30000);
    EXPECT_TRUE(entry.isIncome);
    EXPECT_EQ(entry.contact, "Cliente A");
    EXPECT_EQ(entry.category, "売上（収入）金額");
    EXPECT_EQ(entry.usage, Usage::commercial);
    EXPECT_FALSE(entry.cashMovement);
    EXPECT_FALSE(entry.reconciled);
    ASSERT_EQ(entry.dueDates.size(), 3u);
    // Monthly dates from 31 January give 31 January, 28 February and 31 March. The last one shows
    // that each date is derived from the original day; stepping on from 28 February would give 28
    // March.
    EXPECT_EQ(entry.dueDates[0].toLocal().date(), core::CivilDate(std::chrono::year(2026), std::chrono::month(1), std::chrono::day(31)));
    EXPECT_EQ(entry.dueDates[1].toLocal().day(), 28);
    EXPECT_EQ(entry.dueDates[2].toLocal().day(), 31);

    const core::DateTime later = core::DateTime::local(2026, 2, 2);
    // What describes the single entry is cleared and the instalments return to "1", while type,
    // term and account stay ready for the next entry.
    resetAfterSave(form, later);
    EXPECT_EQ(form.description, "");
    EXPECT_EQ(form.amount, "");
    EXPECT_EQ(form.customerName, "");
    EXPECT_FALSE(form.currentCategory());
    EXPECT_FALSE(form.category.count(false)) << "the other type's suggestion is dropped";
    EXPECT_EQ(form.date, later);
    EXPECT_EQ(form.instalments, "1");
    EXPECT_TRUE(form.isIncome);
    EXPECT_TRUE(form.onTerm);
    EXPECT_EQ(form.paymentAccount, "bank");

    // A hand-picked category of the other type survives a save.
    form.isIncome = false;
    // The choice is made while the form is on expense, then the reset runs on income: only the
    // current type's category is cleared, along with suggestions.
    chooseCategory(form, "雑費", map);
    form.isIncome = true;
    resetAfterSave(form, later);
    EXPECT_EQ(form.category[false], "雑費");
}

TEST_F(EntryFormRules, CategoryRequestShowsOnlyWithoutACategory) {
    const ActivityMap map = activities();
    // The flag alone shows the request; once a category is chosen the request must disappear.
    form.categoryMissing = true;
    EXPECT_TRUE(categoryRequested(form));
    chooseCategory(form, "雑費", map);
    EXPECT_FALSE(categoryRequested(form));
}

// An income classification of the rental kind fixes its own 区分: the form
// lists it, shows it chosen and saves it, while the plain income keys stay
// as they are.
TEST_F(EntryFormRules, ARentalClassificationIsOfferedAndSavedWithItsOwnKey) {
    // extraRow tells whether the key lies outside the ordinary income list and so needs a row of
    // its own.
    const struct {
        const char* key;
        bool extraRow;
    } cases[] = {{"賃貸料", true}, {"礼金・権利金", true}, {"更新料", true}, {"その他（不動産）", true},
                 {"売上（収入）金額", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ActivityMap map = activities();
        Activity rental;
        rental.id = "aluguel-apto";
        rental.portuguese = "Aluguel do apartamento";
        rental.isIncome = true;
        rental.fiscalCategory = c.key;
        map[rental.id] = rental;
        // A new form per case keeps the key selected in one case from influencing the next.
        EntryFormState entry = newEntryForm(core::DateTime::local(2026, 3, 1));
        // The type comes before the activity, because the category is kept per type and must land
        // on the income side.
        selectEntryType(entry, true, book(), map);
        entry.description = "Aluguel de março";
        selectActivity(entry, rental.id, map);
        EXPECT_EQ(entry.currentCategory(), c.key);
        const auto choices = categoryChoices(entry);
        // One row is added for the selected rental key, not one for all four; an ordinary key is
        // already in the list and must not appear twice.
        EXPECT_EQ(choices.size(), categoriesFor(true).size() + (c.extraRow ? 1 : 0));
        const auto chosen = std::find_if(choices.begin(), choices.end(), [&](const auto& row) { return row.first == c.key; });
        ASSERT_NE(chosen, choices.end()) << "the chosen key is among the offered rows";
        EXPECT_EQ(chosen->second, categoryLabel(true, c.key));
        EXPECT_EQ(entryToSave(entry, book()).category, c.key);
    }
}

} // namespace
} // namespace app
