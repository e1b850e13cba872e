/*
 * Checks the history list of the home screen: which entries are listed, how a review narrows them,
 * and the texts of rows, filters and summaries. Lists travel as positions into the entry vector,
 * not as copies, so listedEntries, historySummary and the ids helper must all refer to the same
 * vector. A HomeSelection holds the filters and a HistoryReview the entries awaiting attention;
 * startReview sets up both. The expected texts are Portuguese and depend on the language selected
 * globally before each test.
 */
#include <gtest/gtest.h>

#include "app/books/classifications.h"
#include "app/i18n/app_language.h"
#include "app/home/history_rules.h"

namespace app {
namespace {

// The id is also the description, and the date is always 1 June, so only the year decides whether
// an entry passes the year filter.
Entry entryHistoryRules(std::string id, int year, bool income, std::optional<std::string> activity,
            std::optional<std::string> key, std::int64_t amount = 100, Usage usage = Usage::commercial) {
    Entry e;
    e.id = std::move(id);
    e.description = e.id;
    e.date = core::DateTime::local(year, 6, 1);
    e.isIncome = income;
    e.activityId = std::move(activity);
    e.category = std::move(key);
    e.amount = amount;
    e.usage = usage;
    return e;
}

Activity activity(std::string id, bool income) {
    Activity a;
    a.id = std::move(id);
    a.portuguese = "Atividade " + a.id;
    a.isIncome = income;
    return a;
}

// The five entries are shared by most tests and addressed by position: 0 is the income, 1 a
// complete expense, 2 has an unknown activity and no key, 3 belongs to 2025 and 4 is personal.
class HistoryRules : public ::testing::Test {
protected:
    void SetUp() override { AppLanguage::select("pt"); }
    // "gone" is deliberately absent here: an id without a matching activity must be treated like
    // no activity at all.
    ActivityMap map{{"frete", activity("frete", true)}, {"luz", activity("luz", false)}};
    std::vector<Entry> entries{
        entryHistoryRules("a", 2026, true, "frete", "売上（収入）金額", 500),
        entryHistoryRules("b", 2026, false, "luz", "水道光熱費", 80),
        entryHistoryRules("c", 2026, false, "gone", std::nullopt, 20), // activity the map does not know
        entryHistoryRules("d", 2025, false, std::nullopt, "雑費", 30),
        entryHistoryRules("p", 2026, false, std::nullopt, std::nullopt, 9, Usage::personal),
    };
    // Turns listed positions into ids for readable comparisons. The positions must come from the
    // fixture's own entries, as they are not range-checked.
    std::vector<std::string> ids(const std::vector<std::size_t>& listed) const {
        std::vector<std::string> out;
        for (std::size_t i : listed) out.push_back(entries[i].id);
        return out;
    }
};

TEST_F(HistoryRules, FiltersAndYears) {
    struct Case {
        const char* name;
        std::optional<std::string> activity, category;
        bool allYears;
        std::vector<std::string> expected;
    };
    // The unclassified activity filter finds both "c", whose id is unknown, and "d", which has
    // none. The last case combines the filters: only "d" satisfies both, but it is from 2025 and
    // the year is 2026, so nothing remains. The personal entry never appears.
    const std::vector<Case> cases{
        {"year only", std::nullopt, std::nullopt, false, {"a", "b", "c"}},
        {"all years", std::nullopt, std::nullopt, true, {"a", "b", "c", "d"}},
        {"activity id", "luz", std::nullopt, true, {"b"}},
        {"without known activity", kUnclassified, std::nullopt, true, {"c", "d"}},
        {"without key", std::nullopt, kUnclassified, true, {"c"}},
        {"key", std::nullopt, "雑費", true, {"d"}},
        {"both", kUnclassified, "雑費", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeSelection selection;
        selection.activityFilter = c.activity;
        selection.categoryFilter = c.category;
        selection.allYears = c.allYears;
        EXPECT_EQ(ids(listedEntries(entries, map, selection, 2026, {})), c.expected);
    }
}

TEST_F(HistoryRules, ReviewListsOnlyPendingWhileActive) {
    HistoryReview review;
    review.pendingIds = {"b"};
    HomeSelection selection;
    EXPECT_EQ(ids(listedEntries(entries, map, selection, 2026, review)), (std::vector<std::string>{"a", "b", "c"}))
        << "pending ids without an active review mark nothing";
    // The record makes the review active, and its year matches the year listed. From here the
    // pending ids take effect, and with onlyPending still at its default just those are listed.
    review.record = ReviewRecord{core::Json::object(), {"b"}, false, 2026};
    EXPECT_EQ(ids(listedEntries(entries, map, selection, 2026, review)), (std::vector<std::string>{"b"}));
    review.onlyPending = false;
    EXPECT_EQ(ids(listedEntries(entries, map, selection, 2026, review)).size(), 3u);

    // Reasons: its own, else a missing key, else generic.
    review.reasons["b"] = EntryGap::rents;
    EXPECT_EQ(review.gapOf(entries[1]), EntryGap::rents);
    EXPECT_EQ(review.gapOf(entries[2]), EntryGap::classification);
    EXPECT_EQ(review.gapOf(entries[3]), EntryGap::generic);
    const HistoryRowText row = historyRow(entries[1], FinanceBook(), map, review, "01/06/2026");
    EXPECT_TRUE(row.pending);
    EXPECT_EQ(row.pendingReason, entryGapText(EntryGap::rents));
    EXPECT_FALSE(historyRow(entries[0], FinanceBook(), map, review, "").pending);
}

TEST_F(HistoryRules, StartingAReview) {
    for (const bool withIds : {true, false}) {
        SCOPED_TRACE(withIds);
        HomeSelection selection;
        // Every field starts with a value that startReview must overwrite; a leftover filter or
        // all-years setting could hide or dilute the entries under review.
        selection.section = 0;
        selection.selectedYear = 2026;
        selection.allYears = true;
        selection.activityFilter = "luz";
        selection.categoryFilter = kUnclassified;
        ReviewRecord record;
        record.year = 2025;
        if (withIds) record.ids = {"d"};
        // The selection is changed in place and the review is returned, so the caller has to keep
        // both.
        const HistoryReview review = startReview(selection, record);
        EXPECT_EQ(selection.section, 1);
        EXPECT_EQ(selection.selectedYear, 2025);
        EXPECT_FALSE(selection.allYears);
        EXPECT_FALSE(selection.activityFilter || selection.categoryFilter);
        EXPECT_EQ(review.active(), withIds) << "an empty record marks nothing";
        EXPECT_EQ(review.isPending(entries[3]), withIds);
        // Both rounds list "d" for different reasons: with ids it is the pending entry, without
        // ids it is simply the only entry of 2025.
        EXPECT_EQ(ids(listedEntries(entries, map, selection, 2025, review)), (std::vector<std::string>{"d"}));
    }
}

TEST_F(HistoryRules, FilterOptionsInOrderOfFirstUse) {
    const auto activityOptions = activityFilterOptions(entries, map);
    // No filter, then unclassified, then the two known activities in order of use. The unknown
    // "gone" is not offered.
    ASSERT_EQ(activityOptions.size(), 4u);
    EXPECT_FALSE(activityOptions[0].value);
    EXPECT_EQ(activityOptions[1].value, kUnclassified);
    EXPECT_EQ(activityOptions[2].value, "frete");
    EXPECT_EQ(activityOptions[3].value, "luz");
    EXPECT_EQ(activityOptions[3].label, map.at("luz").label());

    const auto keys = categoryFilterOptions(entries);
    // The same two leading options and the three keys in use; entries without a key add nothing.
    // The label is the translated text, while the value stays the stored key.
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[2].value, "売上（収入）金額");
    EXPECT_EQ(keys[4].value, "雑費");
    EXPECT_EQ(keys[4].label, categoryLabel(false, "雑費"));
}

TEST_F(HistoryRules, SummaryTexts) {
    HomeSelection selection;
    selection.allYears = true;
    selection.categoryFilter = kUnclassified;
    // The unclassified key leaves only "c", an expense of 20, so the income line stays empty
    // rather than showing a zero total.
    auto listed = listedEntries(entries, map, selection, 2026, {});
    HistorySummary summary = historySummary(entries, listed, map, selection, {});
    EXPECT_EQ(summary.incomeTotal, "");
    EXPECT_EQ(summary.expenseTotal, "Despesas neste filtro: ¥ 20");
    EXPECT_EQ(summary.emptyText, "");

    selection.categoryFilter.reset();
    selection.activityFilter = "frete";
    listed = listedEntries(entries, map, selection, 2026, {});
    summary = historySummary(entries, listed, map, selection, {});
    EXPECT_EQ(summary.incomeTotal, "Receitas neste filtro: ¥ 500");

    selection.activityFilter = "nothing";
    // An empty list has two explanations: entries exist but the filter matches none, as here, or
    // the books hold no commercial entry, as in the next case.
    summary = historySummary(entries, {}, map, selection, {});
    EXPECT_EQ(summary.emptyText, "Nenhum lançamento para este filtro.");
    EXPECT_EQ(summary.activityHint, "");

    const std::vector<Entry> onlyPersonal{entries[4]};
    summary = historySummary(onlyPersonal, {}, map, {}, {});
    EXPECT_EQ(summary.emptyText, "Nenhum lançamento registrado.");

    const std::vector<Entry> unknownActivity{entries[2]};
    // Position 0 refers to the local vector, not the fixture. Its one activity is unknown, so the
    // filter has none to offer and the hint explains when activities appear.
    EXPECT_EQ(historySummary(unknownActivity, {0}, map, {}, {}).activityHint,
              "As atividades e os itens aparecem no filtro quando são escolhidos em um lançamento.");

    // A review showing only pending with none left says it in its card.
    HistoryReview done;
    // Having a record is enough to silence the general empty text, even when it lists no ids.
    done.record = ReviewRecord{};
    EXPECT_EQ(historySummary(entries, {}, map, {}, done).emptyText, "");
}

TEST_F(HistoryRules, RowTexts) {
    MoneyAccount bank;
    bank.id = "bank";
    bank.name = "Banco X";
    Entry onCredit = entryHistoryRules("e", 2026, false, std::nullopt, std::nullopt, 3000);
    onCredit.contact = "Loja";
    onCredit.cashMovement = false;
    onCredit.accountId = "bank";
    // The entry is in the book as well, with no payment against it, so the row reports 0 settled
    // and the full 3,000 still owed.
    const FinanceBook finance({bank}, {}, {onCredit});
    HistoryRowText row = historyRow(onCredit, finance, map, {}, "01/06/2026");
    EXPECT_EQ(row.settlement, "A pagar · Quitado ¥ 0 · Falta ¥ 3.000");
    EXPECT_EQ(row.account, "Banco X");
    EXPECT_EQ(row.details, "Despesa · Fornecedor: Loja · 01/06/2026");
    EXPECT_EQ(row.complete, "Completar classificação");
    // The sign is the typographic minus, not a hyphen, and income has no sign at all.
    EXPECT_EQ(row.amount, "−¥ 3.000");

    // An account id unknown to the book gets a notice instead of a blank or the raw id.
    onCredit.accountId = "elsewhere";
    EXPECT_EQ(historyRow(onCredit, finance, map, {}, "").account, "Conta ainda indisponível");

    row = historyRow(entries[0], finance, map, {}, "d");
    EXPECT_EQ(row.settlement, "");
    EXPECT_EQ(row.details, "Receita · " + map.at("frete").label() + " · " + categoryLabel(true, "売上（収入）金額") + " · d");
    EXPECT_EQ(row.complete, "");
    EXPECT_EQ(row.amount, "¥ 500");
    // The wording depends on what is lacking: this entry has a key but no activity, so completing
    // it is optional, whereas the credit entry above had neither.
    EXPECT_EQ(historyRow(entries[3], finance, map, {}, "").complete, "Adicionar categoria (opcional)");
    // The raw id of an unknown activity must not leak into the text shown to the user.
    EXPECT_EQ(historyRow(entries[2], finance, map, {}, "").details.find("gone"), std::string::npos);
    EXPECT_EQ(historyRow(entries[4], finance, map, {}, "").complete, "") << "personal entries are read-only";
}

TEST_F(HistoryRules, YearsAndPersonalEntries) {
    HomeBooks books;
    books.entries = entries;
    // The list starts with 0 and continues with the years from newest to oldest; 2026 is both the
    // current year and in the books, yet appears once.
    EXPECT_EQ(historyYears(books, core::DateTime::local(2026, 12, 1)), (std::vector<int>{0, 2026, 2025}));
    EXPECT_EQ(personalEntries(entries), (std::vector<std::size_t>{4}));

    // The current year takes its place among the years of the books, once;
    // personal entries bring no year.
    books.entries = {entryHistoryRules("x", 2027, true, std::nullopt, std::nullopt), entryHistoryRules("y", 2024, false, std::nullopt, std::nullopt),
                     entryHistoryRules("z", 2019, false, std::nullopt, std::nullopt, 1, Usage::personal)};
    // The current year may fall before, between or after the years of the books: 2030 goes to the
    // front, 2026 in the middle, 2020 to the end. 2019 stays out because its only entry is
    // personal.
    const struct {
        int now;
        std::vector<int> years;
    } cases[] = {
        {2026, {0, 2027, 2026, 2024}}, {2027, {0, 2027, 2024}}, {2030, {0, 2030, 2027, 2024}},
        {2024, {0, 2027, 2024}},       {2020, {0, 2027, 2024, 2020}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(historyYears(books, core::DateTime::local(c.now, 3, 1)), c.years) << c.now;
    }
    EXPECT_EQ(historyYears(HomeBooks{}, core::DateTime::local(2026, 3, 1)), (std::vector<int>{0, 2026}));
}

TEST_F(HistoryRules, GapTextsFollowTheLanguage) {
    EXPECT_EQ(entryGapText(EntryGap::generic), "A declaração pede que você confira este lançamento.");
    // The selection is global, so the same call now answers in Japanese; Portuguese is restored at
    // the end for whatever runs next.
    AppLanguage::select("ja");
    EXPECT_EQ(entryGapText(EntryGap::generic), "申告でこの取引の確認が求められています。");
    AppLanguage::select("pt");
}


TEST_F(HistoryRules, AStockTransferReadsAsOneAndOffersNoAsset) {
    // The marker the vehicle book writes when a stock car becomes a fixed asset.
    Entry transfer = entryHistoryRules("lancamento-t", 2026, false, "vehicle-stock-out-business", "仕入金額", -1'100'000);
    // The transfer is recognised by its vehicle kind and marker, although it is stored as an
    // expense.
    transfer.vehicleId = "veiculo-x";
    transfer.vehicleKind = "stock-out-business";
    const HistoryRowText row = historyRow(transfer, FinanceBook(), map, {}, "10/06/2026");
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(row.details.rfind("Transferência de estoque", 0), 0u) << row.details;
    // The stored amount is negative and expenses are shown with a minus, so the two signs cancel
    // and the row shows a plain 1,100,000.
    EXPECT_EQ(row.amount, "¥ 1.100.000");
    // An empty label and no asset part in the row shape go together: a transfer must not be
    // registered as an asset from here.
    EXPECT_EQ(historyAssetLabel(transfer, {}), "");
    EXPECT_FALSE(historyRowShape(transfer, {}).asset);
    // An ordinary expense still offers its asset.
    EXPECT_EQ(historyAssetLabel(entries[1], {}), "Cadastrar como equipamento ou bem");
}

} // namespace
} // namespace app
