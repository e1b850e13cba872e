// The pending checks and review reasons over a real projection of a small
// data folder: an entry without classification and wages without their rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/declaration/etax_issue_texts.h"
#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_pending.h"
#include "app/declaration/etax_profile_input.h"
#include "app/i18n/app_language.h"
#include "core/crypto.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using core::Json;

Entry bookEntry(const std::string& description, bool income, std::int64_t amount, std::optional<std::string> key) {
    Entry e;
    e.description = description;
    e.isIncome = income;
    e.amount = amount;
    e.category = std::move(key);
    e.date = core::DateTime::local(2026, 5, 10, 12);
    return e;
}

class PendingProjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLanguage::select("pt");
        fs::create_directories(root);
        Ledger ledger(root);
        ledger.saveBusiness({"Oficina Sol", std::nullopt, Usage::commercial});
        pen = ledger.addEntry(bookEntry("Caneta", false, 1'200, std::nullopt)).id;
        wage = ledger.addEntry(bookEntry("Salário Ana", false, 50'000, "給料賃金")).id;
        sale = ledger.addEntry(bookEntry("Venda", true, 90'000, "売上（収入）金額")).id;
        draft = {{"input", newFiscalInput({}, "Oficina Sol", true)}, {"scope_confirmed", true}};
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path root = fs::temp_directory_path() / ("pending-projection-" + core::newRandomId());
    std::string pen, wage, sale;
    Json draft;
};

TEST_F(PendingProjectionTest, ReasonsAndItemsComeFromTheLoadedProjection) {
    EtaxLedgerProjection projection(Ledger(root), 2026, draft);
    projection.load();
    ASSERT_FALSE(projection.wagesReady());

    const ReviewReasons expected = {{pen, EntryGap::classification}, {wage, EntryGap::wages}};
    EXPECT_EQ(reviewReasons(projection), expected);
    EXPECT_EQ(reviewReasons(projection, true), expected);
    EXPECT_EQ(historyReviewIds(projection), (std::vector<std::string>{pen, wage}));
    EXPECT_EQ(urgentReviewIds(projection), (std::vector<std::string>{pen, wage}));

    const PendingFacts facts = pendingFactsOf(projection, false, false);
    const auto items = pendingItems(facts, draft, [&](std::string_view issue) {
        return humanIssue(issue, projection.input() ? &*projection.input() : nullptr);
    });
    auto has = [&](PendingTarget target, const std::string& title) {
        return std::any_of(items.begin(), items.end(),
                           [&](const PendingItem& item) { return item.target == target && item.title == title; });
    };
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().target, PendingTarget::information);
    EXPECT_TRUE(has(PendingTarget::classification, "Lançamentos sem classificação: Caneta (¥ 1.200)"));
    EXPECT_TRUE(has(PendingTarget::wages, "Funcionários / Arubaito / Pāto (給料賃金)"));
}

TEST_F(PendingProjectionTest, ASalaryOnlyDraftMarksTheYearsCommercialEntries) {
    draft["input"]["declaration_kind"] = "salary";
    EtaxLedgerProjection projection(Ledger(root), 2026, draft);
    projection.load();
    std::set<std::string> marked;
    for (const auto& [id, gap] : reviewReasons(projection)) {
        EXPECT_EQ(gap, EntryGap::salaryProfile);
        marked.insert(id);
    }
    EXPECT_EQ(marked, (std::set<std::string>{pen, wage, sale}));
}

} // namespace
} // namespace app
