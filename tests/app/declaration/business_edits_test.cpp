/*
 * Checks the functions that edit a declaration draft kept as JSON: business detail rows,
 * counterparty suggestions, entry classifications, the income figure and the extended answers.
 * Each test builds a small draft, calls the functions on it and compares the JSON left behind.
 * Much of what is pinned is the exact form of emptiness, since a null, an empty array and an
 * absent key are kept apart. The functions change the draft in place, so later steps in a test
 * build on earlier ones.
 */
#include "app/declaration/business_edits.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using core::Json;

// A business draft with one rent, one customer and one supplier. The spaces around the rent's
// payee and address are intended: rows must show them as stored, while suggestions must trim them.
Json businessDraft() {
    Json draft = {{"input", {{"declaration_kind", "business"}}}};
    draft["input"]["profile"]["rents"] = {{{"payee", " Tanaka "}, {"address", " 東京都中野区1 "}, {"rent", 120000}}};
    draft["input"]["extra"]["business_details"] = {
        {"revenue_rows", {{{"name", "ACME"}, {"amount", 300}}}},
        {"purchase_rows", {{{"name", "Sup"}, {"address", "Osaka"}, {"amount", 10}}}}};
    return draft;
}

TEST(BusinessDetailTest, EmptiedListsStayAsTheEngineExpects) {
    Json draft = businessDraft();
    // Emptiness takes three forms: the last purchase row leaves its key holding null, the last
    // rent leaves an empty array, and emptied wage rows lose their key altogether.
    deleteBusinessDetail(draft, "purchase_rows", 0);
    EXPECT_TRUE(draft["input"]["extra"]["business_details"].contains("purchase_rows"));
    EXPECT_TRUE(draft["input"]["extra"]["business_details"]["purchase_rows"].is_null());
    deleteBusinessDetail(draft, "rent", 0);
    EXPECT_EQ(draft["input"]["profile"]["rents"], Json::array());

    // Without an index the row is appended; with one it replaces the row there. A and B are added,
    // then index 0 turns A into A2 and leaves B in place.
    storeBusinessDetail(draft, "rent", std::nullopt, {{"payee", "A"}});
    storeBusinessDetail(draft, "rent", std::nullopt, {{"payee", "B"}});
    storeBusinessDetail(draft, "rent", 0, {{"payee", "A2"}});
    EXPECT_EQ(draft["input"]["profile"]["rents"], (Json{{{"payee", "A2"}}, {{"payee", "B"}}}));

    // Storing an empty list ends in the same null as deleting the last row.
    storeCounterpartyList(draft, "revenue_rows", Json::array());
    EXPECT_TRUE(draft["input"]["extra"]["business_details"]["revenue_rows"].is_null());
    storeWageRows(draft, {{{"name", "W"}}});
    EXPECT_EQ(draft["input"]["extra"]["business_details"]["wage_rows"].size(), 1u);
    storeWageRows(draft, Json::array());
    EXPECT_FALSE(draft["input"]["extra"]["business_details"].contains("wage_rows"));
}

TEST(BusinessDetailTest, RowsShowNameOrPayeeAndAmountOrRent) {
    const Json rents = businessDetailRows(businessDraft(), "rent");
    // A rent has neither name nor amount, so payee and rent stand in for them. The name keeps its
    // spaces, as nothing is trimmed for display.
    EXPECT_EQ(detailRowName(rents[0]), " Tanaka ");
    EXPECT_EQ(detailRowAmount(rents[0]), 120000);
    // A row without an amount adds nothing: 300 + 5 = 305.
    EXPECT_EQ(informedAmount(Json{{{"amount", 300}}, {{"name", "no amount"}}, {{"amount", 5}}}), 305);
    EXPECT_TRUE(businessDetailRows(Json::object(), "revenue_rows").empty());
}

TEST(CounterpartySuggestionsTest, BookNamesAndAddressesPerSide) {
    // The flag after the name sets the side: true puts the contact among customers, false among
    // suppliers.
    const std::vector<Contact> contacts = {{"Cliente A", true, {}}, {"Fornecedor B", false, {}}};
    Entry income;
    income.isIncome = true;
    income.contact = "Loja C";
    Entry expense;
    expense.contact = "Posto D";
    const auto suggestions = counterpartySuggestions(businessDraft(), contacts, {income, expense});
    // Names become trimmed, lower-case keys and addresses are trimmed too. The rent's payee counts
    // as a supplier, so " Tanaka " appears here beside "Sup".
    EXPECT_EQ(suggestions.addresses.at("purchase_rows"),
              (std::map<std::string, std::string>{{"sup", "Osaka"}, {"tanaka", "東京都中野区1"}}));
    // ACME has no address, so it adds nothing, yet the side must still be present, because at()
    // throws on an absent key.
    EXPECT_TRUE(suggestions.addresses.at("revenue_rows").empty());
    const auto& customers = suggestions.groups.at("customer-book");
    EXPECT_NE(std::find(customers.begin(), customers.end(), "Cliente A"), customers.end());
    EXPECT_NE(std::find(customers.begin(), customers.end(), "Loja C"), customers.end());
    EXPECT_EQ(std::find(customers.begin(), customers.end(), "Posto D"), customers.end());
    const auto& supplierAddresses = suggestions.groups.at("supplier-book-address");
    EXPECT_NE(std::find(supplierAddresses.begin(), supplierAddresses.end(), "東京都中野区1"), supplierAddresses.end());
    EXPECT_EQ(counterpartyGroup("revenue_rows"), "customer-book");
    EXPECT_EQ(counterpartyGroup("purchase_rows"), "supplier-book");
}

// Each counterparty once per side, however many entries name it.
TEST(CounterpartySuggestionsTest, EachNameOfTheBooksOnce) {
    const std::vector<Contact> contacts = {{"Cliente A", true, {}}, {"Fornecedor B", false, {}}};
    std::vector<Entry> entries;
    // Loja C comes three times and Cliente A is also a contact, so repeats are tried both among
    // the entries and between entries and contacts.
    for (const char* name : {"Loja C", "Cliente A", "Loja C", "Posto D", "Loja C"}) {
        Entry entry;
        // Wrapped in string_view so that the text is compared and not the pointers.
        entry.isIncome = std::string_view(name) != "Posto D";
        entry.contact = name;
        entries.push_back(entry);
    }
    const auto suggestions = counterpartySuggestions(Json::object(), contacts, entries);
    // Comparing whole vectors pins the order as well as the absence of repeats.
    EXPECT_EQ(suggestions.groups.at("customer-book"), (std::vector<std::string>{"Cliente A", "Loja C"}));
    EXPECT_EQ(suggestions.groups.at("supplier-book"), (std::vector<std::string>{"Fornecedor B", "Posto D"}));
}

TEST(ClassifyEntryTest, RemembersTheChoiceAndTheEntrysOwnKey) {
    Json draft = {{"classifications", {{"old", "x"}}}};
    // Without a key of the entry's own, the basis is stored as an explicit null; classifications
    // made earlier, such as "old", stay untouched.
    classifyEntry(draft, "e1", "売上（収入）金額", std::nullopt);
    classifyEntry(draft, "e2", "消耗品費", std::string("雑費"));
    EXPECT_EQ(draft["classifications"], (Json{{"old", "x"}, {"e1", "売上（収入）金額"}, {"e2", "消耗品費"}}));
    EXPECT_TRUE(draft["classification_basis"]["e1"].is_null());
    EXPECT_EQ(draft["classification_basis"]["e2"], "雑費");
}

TEST(RegimeTest, BusinessIncomeFromTheEightSignedAmounts) {
    const Json amounts = {{"sales", 1000000}, {"other_revenue", 0}, {"household_consumption", 0},
                          {"opening_inventory", 30000}, {"purchases", 400000}, {"closing_inventory", 20000},
                          {"expenses_excluding_depreciation", 200000}, {"depreciation", 50000}};
    const BusinessIncome complete = businessIncomeBeforeBlue(amounts);
    EXPECT_TRUE(complete.complete);
    // Cost of goods is 30,000 + 400,000 - 20,000 = 410,000. Sales of 1,000,000 less that, 200,000
    // of expenses and 50,000 of depreciation leave 340,000.
    EXPECT_EQ(complete.income, 340000);
    Json missing = amounts;
    missing.erase("depreciation");
    // One absent amount makes the result incomplete with an income of 0, not a partial sum that
    // could be taken for a real figure.
    EXPECT_FALSE(businessIncomeBeforeBlue(missing).complete);
    EXPECT_EQ(businessIncomeBeforeBlue(missing).income, 0);

    // The null closing inventory becomes 0, opening inventory and other revenue are added as 0,
    // and the given 5 is kept.
    const Json zeroed = blankAsZero({{"closing_inventory", nullptr}, {"sales", 5}});
    EXPECT_EQ(zeroed, (Json{{"closing_inventory", 0}, {"sales", 5}, {"opening_inventory", 0}, {"other_revenue", 0}}));
    // The offset is used only when no amount before deduction is given; with both present, 3 wins
    // over 7.
    EXPECT_EQ(aoiroRentalIncome({{"rental_income_offset", 7}}), 7);
    EXPECT_EQ(aoiroRentalIncome({{"aoiro_rental_before_deduction", 3}, {"rental_income_offset", 7}}), 3);
}

TEST(RegimeTest, WhoOpensTheQuestionnaireInstead) {
    const Json salary = {{"input", {{"declaration_kind", "salary"}, {"extra", Json::object()}}}};
    EXPECT_TRUE(regimeNeedsQuestionnaire(salary));
    // Differs from the salary draft only by the rental section, which is enough to do without the
    // questionnaire.
    Json rental = salary;
    rental["input"]["extra"]["extensions2026"] = {{"rental", Json::object()}};
    EXPECT_FALSE(regimeNeedsQuestionnaire(rental));
    EXPECT_TRUE(regimeNeedsQuestionnaire(Json::object()));
    EXPECT_TRUE(extendedNeedsQuestionnaire(salary));
    EXPECT_FALSE(extendedNeedsQuestionnaire({{"input", {{"profile", {{"birth", "1980-01-01"}}}}}}));
}

TEST(ExtendedAnswerTest, CarryForwardFlagsAndTheMedicalSwitch) {
    Json draft = {{"input",
                   {{"extra",
                     {{"loss_profile", {{"no_prior_carryforward", false}, {"no_future_carryforward", false}}},
                      {"medical", {{"receipts", Json::array()}}},
                      {"medical_applicable", true}}}}}};
    // An empty list states that there is nothing to carry, so both flags turn from false to true.
    applyExtendedAnswer(draft, "carryforward", {{"carryforward", Json::array()}});
    EXPECT_EQ(draft["input"]["rules_revision"], "18852");
    EXPECT_EQ(draft["input"]["extra"]["loss_profile"]["no_prior_carryforward"], true);
    EXPECT_EQ(draft["input"]["extra"]["loss_profile"]["no_future_carryforward"], true);

    // Choosing self-medication sets the ordinary medical section aside at the top of the draft,
    // nulls it in the input and turns its switch off, so the receipts are not lost.
    applyExtendedAnswer(draft, "self_medication", {{"self_medication", {{"receipts", Json::array()}}}});
    EXPECT_EQ(draft["medical_ordinary_saved"], (Json{{"receipts", Json::array()}}));
    EXPECT_TRUE(draft["input"]["extra"]["medical"].is_null());
    EXPECT_EQ(draft["input"]["extra"]["medical_applicable"], false);
    // Another section saved later keeps the ordinary deduction already set aside.
    applyExtendedAnswer(draft, "pensions", {{"self_medication", Json::object()}, {"pensions", Json::array()}});
    // By now the section in the input is null; copying it again would have overwritten the saved
    // receipts.
    EXPECT_EQ(draft["medical_ordinary_saved"], (Json{{"receipts", Json::array()}}));

    // A draft with no loss profile must not gain one merely because a carryforward is stored.
    Json noProfile = {{"input", {{"extra", Json::object()}}}};
    applyExtendedAnswer(noProfile, "carryforward", {{"carryforward", {{{"id", "L"}}}}});
    EXPECT_FALSE(noProfile["input"]["extra"].contains("loss_profile"));
}

} // namespace
} // namespace app
