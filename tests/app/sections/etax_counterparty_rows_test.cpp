/*
 * Checks how entries in the books become counterparty rows. CounterpartyHistory groups one
 * declaration line by contact name, pullCounterparties merges its largest names into the rows
 * already there, and counterpartyTotals compares the booked and informed amounts. The closing
 * tests cover which cells of a row count as blank and which flags a saved row carries. Some
 * histories come from real entries through DeclarationSummary and others are assembled by hand, so
 * the merging can be tested without books.
 */
#include "app/sections/etax_counterparty_rows.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/reports/report_data.h"

namespace app {
namespace {

using core::Json;

// With income false this builds a purchase: the category changes with the flag, so the entry lands
// on the other declaration line. A missing contact and a blank one are separate inputs that must
// both end up unnamed.
Entry sale(std::int64_t amount, std::optional<std::string> contact, bool income = true) {
    Entry entry;
    entry.amount = amount;
    entry.isIncome = income;
    entry.date = core::DateTime::utc(2026, 5, 10);
    entry.category = income ? "売上（収入）金額" : "仕入金額";
    entry.contact = std::move(contact);
    return entry;
}

// Keeps the rule that the line total is the named totals plus the unnamed one. The names stay in
// the order given, without sorting or grouping.
CounterpartyHistory history(std::vector<std::pair<std::string, std::int64_t>> named, std::int64_t unnamed = 0) {
    CounterpartyHistory h;
    h.totalsByName = std::move(named);
    h.unnamedTotal = unnamed;
    for (const auto& [name, total] : h.totalsByName) h.lineTotal += total;
    h.lineTotal += unnamed;
    return h;
}

TEST(CounterpartyHistoryTest, NamesGroupWithoutCaseOrSpacesAndUnnamedCountsApart) {
    const std::vector<Entry> entries{sale(100, "Loja A"), sale(50, " loja a "), sale(30, "LOJA A"), sale(500, "Mercado B"),
                                     sale(70, "   "), sale(20, std::nullopt), sale(999, "Fornecedor", false)};
    const DeclarationSummary summary(entries, 2026, {});
    const CounterpartyHistory revenue = CounterpartyHistory::of(summary, "revenue_rows");
    // The total of 770 is 180 for the three spellings of Loja A, 500 for Mercado B and 90 without
    // a name. The purchase of 999 stays out.
    EXPECT_EQ(revenue.lineTotal, 770);
    EXPECT_EQ(revenue.unnamedTotal, 90);
    ASSERT_EQ(revenue.totalsByName.size(), 2u);
    EXPECT_EQ(revenue.totalsByName[0], (std::pair<std::string, std::int64_t>{"Mercado B", 500}));
    // The group shows the first spelling met, and the larger total comes first although it was
    // booked later.
    EXPECT_EQ(revenue.totalsByName[1], (std::pair<std::string, std::int64_t>{"Loja A", 180}));
    // Any other key reads the purchases line.
    const CounterpartyHistory purchases = CounterpartyHistory::of(summary, "anything");
    EXPECT_EQ(purchases.lineTotal, 999);
    EXPECT_EQ(CounterpartyHistory::of(DeclarationSummary({}, 2026, {}), "revenue_rows").totalsByName.size(), 0u);
}

// A spelling met again, after others and after blanks, still adds to its
// own name and the blanks to the unnamed total: big books repeat a few
// names over thousands of entries.
TEST(CounterpartyHistoryTest, ASpellingMetAgainAddsToItsName) {
    // Each amount is a different power of two, so a sum reveals exactly which entries it contains.
    // An entry lost, doubled or given to the wrong name cannot be hidden by another.
    const std::vector<Entry> entries{sale(1, "Loja A"), sale(2, "  "),       sale(4, "Mercado B"), sale(8, "loja a"),
                                     sale(16, "Loja A"), sale(32, std::nullopt), sale(64, "  "),      sale(128, "Mercado B"),
                                     sale(256, "Loja A")};
    const CounterpartyHistory revenue = CounterpartyHistory::of(DeclarationSummary(entries, 2026, {}), "revenue_rows");
    EXPECT_EQ(revenue.unnamedTotal, 2 + 32 + 64);
    ASSERT_EQ(revenue.totalsByName.size(), 2u);
    EXPECT_EQ(revenue.totalsByName[0], (std::pair<std::string, std::int64_t>{"Loja A", 1 + 8 + 16 + 256}));
    EXPECT_EQ(revenue.totalsByName[1], (std::pair<std::string, std::int64_t>{"Mercado B", 4 + 128}));
}

TEST(CounterpartyTotalsTest, ColourAndThirdPartFollowTheDifference) {
    AppLanguage::select("pt");
    struct Case {
        std::int64_t book, informed;
        std::optional<bool> revenue;
        bool green;
        const char* third;
    } cases[] = {
        {100000, 100000, std::nullopt, true, "Falta distribuir"},
        {100000, 80000, true, true, "Clientes gerais (上記以外の売上先), automático"},
        {100000, 80000, false, true, "Fornecedores gerais (上記以外の仕入先), automático"},
        {100000, 80000, std::nullopt, false, "Falta distribuir"},
        {100000, 120000, true, false, "Informado a mais"},
    };
    // A shortfall of 20,000 is green only when the revenue flag has a value, because the rest then
    // goes to a general row. Without the flag it remains to be distributed, and an excess is not
    // green even with the flag.
    for (const Case& c : cases) {
        const CounterpartyTotals totals = counterpartyTotals(c.book, c.informed, c.revenue);
        EXPECT_EQ(totals.green, c.green) << c.informed;
        EXPECT_NE(totals.text.find(std::string(c.third) + ": "), std::string::npos) << totals.text;
        EXPECT_EQ(totals.text.find("Total no Histórico: "), 0u);
    }
    // A row without an amount and a row with a null one add nothing: 10 + 5 = 15.
    EXPECT_EQ(informedAmount({{{"amount", 10}}, Json::object(), {{"amount", nullptr}}, {{"amount", 5}}}), 15);
}

TEST(CounterpartyPullTest, FourLargestFirstWithConsecutiveIdsAndAPullIsStable) {
    const CounterpartyHistory six = history({{"F", 600}, {"E", 500}, {"D", 400}, {"C", 300}, {"B", 200}, {"A", 100}});
    // Addresses are looked up by the lower-case name, so "e" serves the row named E.
    const std::map<std::string, std::string> addresses{{"e", "Rua E"}};
    const std::vector<Json> pulled = pullCounterparties(six, {}, addresses, 7000);
    ASSERT_EQ(pulled.size(), 4u);
    const char* names[] = {"F", "E", "D", "C"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pulled[i]["name"], names[i]);
        EXPECT_EQ(pulled[i]["id"], "R" + std::to_string(7000 + i));
        EXPECT_EQ(pulled[i]["year"], 2026);
    }
    EXPECT_EQ(pulled[1]["address"], "Rua E");
    EXPECT_EQ(pulled[0]["address"], "");
    // Pulling again with another starting number changes nothing: the four rows match by name and
    // keep their ids, and the fifth and sixth names are still not added.
    EXPECT_EQ(pullCounterparties(six, pulled, addresses, 9000), pulled);
}

TEST(CounterpartyPullTest, MatchesCollapseIntoTheFirstAndOthersStay) {
    const CounterpartyHistory books = history({{"Loja A", 900}});
    const std::vector<Json> rows{{{"id", "R1"}, {"name", "Outro"}, {"amount", 40}},
                                 {{"id", "R2"}, {"name", " loja a"}, {"address", " "}, {"amount", 10}},
                                 {{"id", "R3"}, {"name", "LOJA A "}, {"address", "Rua 3"}, {"amount", 20}}};
    // R2 and R3 both match the booked name. R2, the first, keeps its id and place, its amount
    // becomes the booked 900 and not a sum of the old ones, and its blank address is filled from
    // the address map, not from R3.
    const std::vector<Json> pulled = pullCounterparties(books, rows, {{"loja a", "Rua A"}}, 1);
    ASSERT_EQ(pulled.size(), 2u);
    EXPECT_EQ(pulled[0], rows[0]);
    EXPECT_EQ(pulled[1]["id"], "R2");
    EXPECT_EQ(pulled[1]["amount"], 900);
    EXPECT_EQ(pulled[1]["address"], "Rua A");

    // Five rows already: matching rows still update, no row is added.
    std::vector<Json> five;
    for (int i = 0; i < 5; ++i) five.push_back({{"id", "R" + std::to_string(i)}, {"name", "N" + std::to_string(i)}});
    // n4 finds N4 regardless of case and sets its amount, while Novo is left out despite its
    // larger total.
    const std::vector<Json> after = pullCounterparties(history({{"n4", 44}, {"Novo", 99}}), five, {}, 1);
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[4]["amount"], 44);
}

TEST(CounterpartyRowsTest, BlanksInOrderAndSavedRowsCarryTheFlags) {
    EXPECT_EQ(counterpartyBlanks(Json::object()), (std::vector<std::string>{"name", "address", "amount"}));
    EXPECT_EQ(counterpartyBlanks({{"name", "A"}, {"address", "B"}}), (std::vector<std::string>{"amount"}));
    // A zero amount counts as filled in and a name of spaces does not.
    EXPECT_EQ(counterpartyBlanks({{"name", " "}, {"address", "B"}, {"amount", 0}}), (std::vector<std::string>{"name"}));
    EXPECT_FALSE(counterpartyIncomplete({{"name", "A"}, {"address", "B"}, {"amount", 0}}));
    // The flags are overwritten, not just filled in: the true given here is saved as false.
    const std::vector<Json> saved = counterpartiesToSave({{{"id", "R1"}, {"in_business_expenses", true}}});
    EXPECT_EQ(saved[0], (Json{{"id", "R1"}, {"in_business_expenses", false}, {"actually_paid", true}, {"eligible", true},
                              {"certificate_confirmed", true}, {"included_in_summary", true}}));
}

} // namespace
} // namespace app
