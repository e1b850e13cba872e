/*
 * Checks the rules behind a dialog that edits a stored entry. An EntryEdit is built from the
 * accounts, the activities, a flag that is true for business mode and the stored entry; calls such
 * as selectType and chooseAccount then change its values, and linked fields follow. From those
 * values it derives the lists to offer, the messages of validate and, through edited, the entry to
 * save. The tests share one small set of accounts and activities and one stored expense, and alter
 * a copy of that expense where a case needs it. Labels and messages are compared as Portuguese
 * text, so the language is selected before a test runs.
 */
#include <gtest/gtest.h>

#include "app/books/classifications.h"
#include "app/books/entry_edit_rules.h"
#include "app/i18n/app_language.h"
#include "support/money_records.h"

namespace {

using app::AccountKind;
using app::EditChoice;
using app::EntryEdit;
using app::Usage;

// The id also serves as the name, so the labels expected further down begin with the id, as in
// "comum · Carteira digital".
app::MoneyAccount accountEntryEditRules(const std::string& id, AccountKind kind, Usage usage = Usage::commercial,
                          bool archived = false, bool shared = false) {
    app::MoneyAccount a = app::accountOf(id, id, kind);
    a.usage = usage;
    a.archived = archived;
    a.shared = shared;
    return a;
}

app::Activity editableActivity(const std::string& id, bool income, std::optional<std::string> key = std::nullopt) {
    app::Activity a;
    a.id = id;
    a.portuguese = id;
    a.isIncome = income;
    a.fiscalCategory = std::move(key);
    return a;
}

// The set covers the reasons for offering or hiding an account in business mode: two plain
// business accounts, one of them a card, an archived one, a personal one, and a personal one that
// is shared and therefore offered as well. The expected choices follow this order, so moving an
// account changes them.
std::vector<app::MoneyAccount> accounts() {
    return {accountEntryEditRules("banco", AccountKind::bank), accountEntryEditRules("cartao", AccountKind::credit),
            accountEntryEditRules("velha", AccountKind::cash, Usage::commercial, true),
            accountEntryEditRules("casa", AccountKind::bank, Usage::personal),
            accountEntryEditRules("comum", AccountKind::digital, Usage::personal, false, true)};
}

// Two expense activities carry an official key, which lets a key and its activity select each
// other. The income activity has none and is the one left when the type is switched.
std::vector<app::Activity> activities() {
    return {editableActivity("nta-水道光熱費", false, "水道光熱費"), editableActivity("nta-旅費交通費", false, "旅費交通費"),
            editableActivity("local-aulas", true)};
}

app::Entry storedExpense() {
    app::Entry e;
    e.id = "lancamento-0123456789abcdef0123456789abcdef.json";
    e.description = "Conta de luz";
    e.amount = 8000;
    e.isIncome = false;
    // The time of day is deliberately not midnight: it shows whether an edit kept the stored
    // moment or replaced it with the start of a day.
    e.date = core::DateTime::local(2026, 3, 10, 14, 25, 7);
    e.contact = "Tepco";
    e.category = "水道光熱費";
    e.activityId = "nta-水道光熱費";
    e.accountId = "banco";
    // These last three fields are not edited by the dialog. They are filled so that a test can see
    // them absent from the edited entry.
    e.reconciled = true;
    e.accountAmount = 7000;
    e.vehicleKind = "cost";
    return e;
}

// Drops the labels so that a list can be compared by its values and their order alone. The empty
// value stands for the "none" choice.
std::vector<std::optional<std::string>> values(const std::vector<EditChoice>& choices) {
    std::vector<std::optional<std::string>> out;
    for (const EditChoice& choice : choices) out.push_back(choice.value);
    return out;
}

class EntryEditRulesTest : public ::testing::Test {
protected:
    void SetUp() override { app::AppLanguage::select("pt"); }
};

TEST_F(EntryEditRulesTest, StartsFromTheStoredEntry) {
    const EntryEdit cash(accounts(), activities(), true, storedExpense());
    const app::EntryEditValues& v = cash.values();
    EXPECT_EQ(v.description, "Conta de luz");
    EXPECT_EQ(v.amount, "8000");
    EXPECT_EQ(v.contact, "Tepco");
    EXPECT_EQ(v.instalments, "1");
    EXPECT_FALSE(v.onCredit);
    EXPECT_FALSE(v.isIncome);
    EXPECT_EQ(v.category, "水道光熱費");
    EXPECT_EQ(v.accountId, "banco");
    EXPECT_FALSE(v.date.isUtc());
    EXPECT_EQ(v.date, storedExpense().date);
    EXPECT_EQ(v.firstDue, storedExpense().date) << "without due dates the first one is the entry's date";
    EXPECT_FALSE(v.dateChanged || v.dueDatesChanged);

    app::Entry credit = storedExpense();
    credit.cashMovement = false;
    // 15:00 UTC on 9 April is midnight on 10 April in Tokyo, nine hours ahead, so reading the UTC
    // day would give the 9th. Two due dates also make the instalment count "2".
    credit.dueDates = {core::DateTime::utc(2026, 4, 9, 15), core::DateTime::utc(2026, 5, 9, 15)};
    const EntryEdit onTerm(accounts(), activities(), true, credit);
    EXPECT_TRUE(onTerm.values().onCredit);
    EXPECT_EQ(onTerm.values().instalments, "2");
    EXPECT_EQ(onTerm.values().firstDue.date(), core::CivilDate(std::chrono::year(2026), std::chrono::month(4),
                                                                std::chrono::day(10)))
        << "the first due date is read as a local day";
}

TEST_F(EntryEditRulesTest, SwitchingTypeClearsAndRestoresTheClassification) {
    app::Entry entry = storedExpense();
    entry.accountId = "cartao";
    EntryEdit edit(accounts(), activities(), true, entry);
    edit.selectType(true);
    EXPECT_EQ(edit.values().category, std::nullopt);
    EXPECT_EQ(edit.values().activityId, std::nullopt);
    EXPECT_EQ(edit.values().accountId, std::nullopt) << "income is never charged to a credit card";
    // Going back to the stored type brings back the stored category and activity, although the
    // switch to income had emptied both.
    edit.selectType(false);
    EXPECT_EQ(edit.values().category, "水道光熱費");
    EXPECT_EQ(edit.values().activityId, "nta-水道光熱費");

    // A bank account can receive income, so unlike the card above it survives the switch.
    EntryEdit bank(accounts(), activities(), true, storedExpense());
    bank.selectType(true);
    EXPECT_EQ(bank.values().accountId, "banco");
    bank.chooseCategory("売上（収入）金額");
    bank.selectType(true);
    EXPECT_EQ(bank.values().category, "売上（収入）金額") << "choosing the shown type again changes nothing";
}

TEST_F(EntryEditRulesTest, OffersAccountsOfTheEntrysMode) {
    struct Case {
        const char* name;
        std::optional<std::string> chosen;
        bool income;
        std::vector<std::optional<std::string>> offered;
        std::string lastLabel;
    };
    // The empty choice comes first, then the accounts in their own order. A chosen account that
    // would otherwise be hidden keeps its place in that order, as "velha" does before "comum",
    // while an id that matches no account is added at the end with a label saying it is
    // unavailable.
    const std::vector<Case> cases = {
        {"expense", "banco", false, {std::nullopt, "banco", "cartao", "comum"}, "comum · Carteira digital · PayPay e similares"},
        {"income leaves out the card", "banco", true, {std::nullopt, "banco", "comum"}, "comum · Carteira digital · PayPay e similares"},
        {"archived kept while chosen", "velha", false, {std::nullopt, "banco", "cartao", "velha", "comum"}, "comum · Carteira digital · PayPay e similares"},
        {"other mode kept while chosen", "casa", false, {std::nullopt, "banco", "cartao", "casa", "comum"}, "comum · Carteira digital · PayPay e similares"},
        {"unknown account", "conta-sumiu", false, {std::nullopt, "banco", "cartao", "comum", "conta-sumiu"}, "Conta ainda indisponível"},
        {"none", std::nullopt, false, {std::nullopt, "banco", "cartao", "comum"}, "comum · Carteira digital · PayPay e similares"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::Entry entry = storedExpense();
        entry.accountId = c.chosen;
        entry.isIncome = c.income;
        const EntryEdit edit(accounts(), activities(), true, entry);
        const auto choices = edit.accountChoices();
        EXPECT_EQ(values(choices), c.offered);
        EXPECT_EQ(choices.front().label, "Não informar agora");
        EXPECT_EQ(choices.back().label, c.lastLabel);
    }
}

TEST_F(EntryEditRulesTest, CreditCardTurnsOnCreditAndOthersDoNot) {
    EntryEdit edit(accounts(), activities(), true, storedExpense());
    edit.chooseAccount("banco");
    EXPECT_FALSE(edit.values().onCredit);
    // Choosing the card turns the credit switch on by itself; choosing the bank account before it
    // left the switch off.
    edit.chooseAccount("cartao");
    EXPECT_TRUE(edit.values().onCredit);
    edit.chooseAccount(std::nullopt);
    EXPECT_EQ(edit.values().accountId, std::nullopt);
    EXPECT_TRUE(edit.values().onCredit) << "leaving the card keeps the switch where it is";
}

TEST_F(EntryEditRulesTest, ClassificationAndActivityListsKeepWhatTheEntryNames) {
    app::Entry entry = storedExpense();
    entry.category = "古い科目";
    entry.activityId = "local-sumiu";
    EntryEdit edit(accounts(), activities(), true, entry);
    auto keys = edit.categoryChoices();
    EXPECT_EQ(keys.front(), (EditChoice{std::nullopt, "Sem classificação"}));
    EXPECT_EQ(keys.back().value, "古い科目") << "a key outside the offered ones stays visible";
    // The activity id matches nothing in the list, so it is added last under the label for having
    // no activity. The entry's reference thus stays selectable instead of being lost on save.
    EXPECT_EQ(values(edit.activityChoices()),
              (std::vector<std::optional<std::string>>{std::nullopt, "nta-水道光熱費", "nta-旅費交通費", "local-sumiu"}));
    EXPECT_EQ(edit.activityChoices().back().label, "Sem atividade ou item");

    edit.selectType(true);
    keys = edit.categoryChoices();
    // The extra one is the empty choice. The old key is no longer added, because switching the
    // type cleared it from the values.
    EXPECT_EQ(keys.size(), app::categoriesFor(true).size() + 1);
    EXPECT_EQ(values(edit.activityChoices()), (std::vector<std::optional<std::string>>{std::nullopt, "local-aulas"}));

    const EntryEdit personal(accounts(), activities(), false, storedExpense());
    EXPECT_EQ(personal.activityChoices().front().label, "Sem categoria");
}

TEST_F(EntryEditRulesTest, ChoicesFollowEachOther) {
    app::Entry entry = storedExpense();
    // Both fields start empty, so whatever appears in one of them after a choice came from the
    // other.
    entry.category.reset();
    entry.activityId.reset();
    EntryEdit edit(accounts(), activities(), true, entry);
    edit.chooseCategory("旅費交通費");
    EXPECT_EQ(edit.values().activityId, "nta-旅費交通費") << "the key's own activity is chosen";
    edit.chooseActivity("nta-水道光熱費");
    EXPECT_EQ(edit.values().category, "水道光熱費");
    // Clearing the key does not clear the activity: the link works when a key is chosen, not when
    // it is removed.
    edit.chooseCategory(std::nullopt);
    EXPECT_EQ(edit.values().category, std::nullopt);
    EXPECT_EQ(edit.values().activityId, "nta-水道光熱費");

    EntryEdit personal(accounts(), activities(), false, entry);
    personal.chooseActivity("nta-水道光熱費");
    EXPECT_EQ(personal.values().category, std::nullopt) << "household entries carry no official key";
}

TEST_F(EntryEditRulesTest, ChecksTheFields) {
    struct Case {
        const char* name;
        std::string description, amount;
        bool onCredit;
        std::string instalments;
        std::optional<std::string> vehicleKind;
        std::string descriptionError, amountError, instalmentsError;
    };
    const std::string amountMessage = "Informe um valor maior que zero.";
    const std::string countMessage = "Confira a quantidade e o valor das parcelas.";
    // A part must be worth at least one yen and there may be 1 to 120 parts. So 2 yen in 3 parts
    // fails, 120 yen in 120 parts passes at exactly one yen each, and 121 parts fail although 500
    // yen would cover them. A zero or empty amount passes for a vehicle disposal but not for a
    // sale. The blank description includes a full-width space, which counts as blank too.
    const std::vector<Case> cases = {
        {"valid", "Luz", "800", false, "1", std::nullopt, "", "", ""},
        {"blank description", " \u3000 ", "800", false, "1", std::nullopt, "Informe a descrição.", "", ""},
        {"zero", "Luz", "0", false, "1", std::nullopt, "", amountMessage, ""},
        {"empty amount", "Luz", "", false, "1", std::nullopt, "", amountMessage, ""},
        {"zero for a vehicle disposal", "Baixa", "0", false, "1", "disposal", "", "", ""},
        {"empty for a vehicle disposal", "Baixa", "", false, "1", "disposal", "", "", ""},
        {"zero for another vehicle operation", "Venda", "0", false, "1", "sale", "", amountMessage, ""},
        {"three parts of 2 yen", "Luz", "2", true, "3", std::nullopt, "", "", countMessage},
        {"120 parts of 120 yen", "Luz", "120", true, "120", std::nullopt, "", "", ""},
        {"121 parts", "Luz", "500", true, "121", std::nullopt, "", "", countMessage},
        {"no parts", "Luz", "500", true, "0", std::nullopt, "", "", countMessage},
        {"empty count", "Luz", "500", true, "", std::nullopt, "", "", countMessage},
        {"count ignored when paid at once", "Luz", "2", false, "3", std::nullopt, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::Entry entry = storedExpense();
        // The vehicle kind is set on the stored entry before the edit is built, since the disposal
        // exception depends on the entry and not on a field typed in the dialog.
        entry.vehicleKind = c.vehicleKind;
        EntryEdit edit(accounts(), activities(), true, entry);
        edit.values().description = c.description;
        edit.values().amount = c.amount;
        edit.setOnCredit(c.onCredit);
        edit.typeInstalments(c.instalments);
        const app::EntryEditErrors errors = edit.validate();
        EXPECT_EQ(errors.description, c.descriptionError);
        EXPECT_EQ(errors.amount, c.amountError);
        EXPECT_EQ(errors.instalments, c.instalmentsError);
        // This ties any to the messages: it must be true exactly when at least one of the three is
        // not empty.
        EXPECT_EQ(errors.any(), !c.descriptionError.empty() || !c.amountError.empty() || !c.instalmentsError.empty());
    }
}

TEST_F(EntryEditRulesTest, TheSameDayKeepsTheStoredMoment) {
    EntryEdit edit(accounts(), activities(), true, storedExpense());
    // Another day gives local midnight of that day. Picking the stored day again undoes the change
    // and returns 14:25:07, so opening the date picker and confirming the same day does not alter
    // the entry.
    edit.pickDate(core::CivilDate(std::chrono::year(2026), std::chrono::month(3), std::chrono::day(11)));
    EXPECT_TRUE(edit.values().dateChanged);
    EXPECT_EQ(edit.edited().date, core::DateTime::local(2026, 3, 11));
    edit.pickDate(core::CivilDate(std::chrono::year(2026), std::chrono::month(3), std::chrono::day(10)));
    EXPECT_FALSE(edit.values().dateChanged);
    EXPECT_EQ(edit.edited().date, storedExpense().date);
    EXPECT_EQ(edit.edited().date.hour(), 14);
}

TEST_F(EntryEditRulesTest, BuildsTheEditedEntry) {
    EntryEdit edit(accounts(), activities(), true, storedExpense());
    // Surrounding spaces are trimmed from the description, and a contact made only of spaces is
    // saved as no contact.
    edit.values().description = "  Luz de março ";
    edit.values().amount = "9000";
    edit.values().contact = "   ";
    edit.chooseCategory("旅費交通費");
    const app::Entry saved = edit.edited();
    EXPECT_EQ(saved.id, storedExpense().id);
    EXPECT_EQ(saved.usage, Usage::commercial);
    EXPECT_EQ(saved.description, "Luz de março");
    EXPECT_EQ(saved.amount, 9000);
    EXPECT_EQ(saved.contact, std::nullopt);
    EXPECT_EQ(saved.category, "旅費交通費");
    // The activity was not chosen directly; it followed from the category chosen above.
    EXPECT_EQ(saved.activityId, "nta-旅費交通費");
    EXPECT_EQ(saved.accountId, "banco");
    EXPECT_TRUE(saved.cashMovement);
    EXPECT_TRUE(saved.dueDates.empty());
    EXPECT_FALSE(saved.reconciled);
    EXPECT_EQ(saved.accountAmount, std::nullopt) << "what the dialog does not edit is left to the store";
    EXPECT_EQ(saved.vehicleKind, std::nullopt);

    app::Entry household = storedExpense();
    household.usage = Usage::personal;
    household.category = "古い科目";
    EntryEdit personal(accounts(), activities(), false, household);
    // The value is emptied directly to show that, for a household entry, edited takes the key from
    // the stored entry and ignores this field.
    personal.values().category.reset();
    EXPECT_EQ(personal.edited().category, "古い科目") << "a household entry keeps its stored key";
    EXPECT_EQ(personal.edited().usage, Usage::personal);
}

TEST_F(EntryEditRulesTest, DueDatesAreKeptOrMadeMonthly) {
    app::Entry credit = storedExpense();
    credit.cashMovement = false;
    // Stored parts that are not a month apart show whether they were kept.
    credit.dueDates = {core::DateTime::local(2026, 4, 5), core::DateTime::local(2026, 4, 20),
                       core::DateTime::local(2026, 6, 1)};
    const auto local = [](int y, int m, int d) { return core::DateTime::local(y, m, d); };
    const auto jan31 = core::CivilDate(std::chrono::year(2027), std::chrono::month(1), std::chrono::day(31));

    EntryEdit same(accounts(), activities(), true, credit);
    EXPECT_EQ(same.edited().dueDates, credit.dueDates);

    EntryEdit retyped(accounts(), activities(), true, credit);
    // The count is the same as before, 3, but typing it is enough to replace the irregular dates:
    // the 20 April and 1 June parts become 5 May and 5 June.
    retyped.typeInstalments("3");
    EXPECT_EQ(retyped.edited().dueDates,
              (std::vector<core::DateTime>{local(2026, 4, 5), local(2026, 5, 5), local(2026, 6, 5)}))
        << "typing the count recomputes from the first due date";

    EntryEdit moved(accounts(), activities(), true, credit);
    // A month without a 31st uses its last day, and the months after it go back to the 31st.
    // Counting from the previous part instead would give 28 March after 28 February.
    moved.pickFirstDue(jan31);
    EXPECT_EQ(moved.edited().dueDates,
              (std::vector<core::DateTime>{local(2027, 1, 31), local(2027, 2, 28), local(2027, 3, 31)}));

    EntryEdit cash(accounts(), activities(), true, storedExpense());
    cash.setOnCredit(true);
    cash.values().instalments = "2";
    // An entry that was paid at once has no due dates, so the first part falls on the entry's own
    // day. Its 14:25:07 is dropped and the parts start at midnight.
    EXPECT_EQ(cash.edited().dueDates, (std::vector<core::DateTime>{local(2026, 3, 10), local(2026, 4, 10)}));
    EXPECT_FALSE(cash.edited().cashMovement);

    EntryEdit paid(accounts(), activities(), true, credit);
    // Turning credit off wins over the stored parts: they are removed and the entry counts as a
    // cash movement again.
    paid.setOnCredit(false);
    EXPECT_TRUE(paid.edited().dueDates.empty());
    EXPECT_TRUE(paid.edited().cashMovement);
}

TEST_F(EntryEditRulesTest, SuggestsKnownNamesOfTheType) {
    const std::vector<std::string> customers = {"Mercado Sato", "Sato Ltda", "Ikeda"};
    const std::vector<std::string> suppliers = {"Tepco", "Tokyo Gas"};
    struct Case {
        const char* name;
        bool income;
        std::string typed;
        std::vector<std::string> suggested;
    };
    // Matching ignores case and looks anywhere in the name, so "sATO" finds both "Mercado Sato"
    // and "Sato Ltda". The type picks the list, which is why "Sato" finds nothing among the
    // suppliers. A name already typed in full is not offered.
    const std::vector<Case> cases = {
        {"empty field lists all", true, "", {"Mercado Sato", "Sato Ltda", "Ikeda"}},
        {"part in another case", true, "sATO", {"Mercado Sato", "Sato Ltda"}},
        {"exact name is not suggested again", true, "Ikeda", {}},
        {"expenses use suppliers", false, "t", {"Tepco", "Tokyo Gas"}},
        {"nothing matches", false, "Sato", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntryEdit edit(accounts(), activities(), true, storedExpense());
        // The type has to be set before asking for suggestions, because it decides whether
        // customers or suppliers are searched.
        edit.selectType(c.income);
        edit.values().contact = c.typed;
        EXPECT_EQ(edit.contactSuggestions(customers, suppliers), c.suggested);
    }
}

TEST_F(EntryEditRulesTest, ClassificationIsRequestedOnlyForItsGap) {
    app::Entry entry = storedExpense();
    entry.category.reset();
    EntryEdit edit(accounts(), activities(), true, entry);
    // The request needs both the classification gap and an empty category. Another gap, no gap, or
    // a category filled in later each turns it off.
    EXPECT_TRUE(edit.categoryRequested(app::EntryGap::classification));
    EXPECT_FALSE(edit.categoryRequested(app::EntryGap::generic));
    EXPECT_FALSE(edit.categoryRequested(std::nullopt));
    edit.chooseCategory("水道光熱費");
    EXPECT_FALSE(edit.categoryRequested(app::EntryGap::classification));
    EXPECT_FALSE(edit.validate().any()) << "the request does not stop a save";
}

} // namespace
