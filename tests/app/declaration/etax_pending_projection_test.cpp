// The pending checks and review reasons over a real projection of a small
// data folder: an entry without classification and wages without their rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unordered_set>
#include <set>

#include "app/declaration/etax_issue_texts.h"
#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_pending.h"
#include "app/declaration/etax_profile_input.h"
#include "app/i18n/app_language.h"
#include "app/store/vehicles.h"
#include "core/crypto.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using core::Json;

// A key of nullopt leaves the entry unclassified. The date in May keeps it inside 2026, the year
// the projections are built for.
Entry bookEntry(const std::string& description, bool income, std::int64_t amount, std::optional<std::string> key) {
    Entry e;
    e.description = description;
    e.isIncome = income;
    e.amount = amount;
    e.category = std::move(key);
    e.date = core::DateTime::local(2026, 5, 10, 12);
    return e;
}

// Gives each test its own folder on disk with three commercial entries: one without a category,
// one for wages and one sale. The tests open a new Ledger on that folder, so they see what was
// stored, and they may edit the draft before building a projection from it.
class PendingProjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The titles and issue texts compared below are Portuguese, so the language has to be
        // chosen first.
        AppLanguage::select("pt");
        fs::create_directories(root);
        Ledger ledger(root);
        ledger.saveBusiness({"Oficina Sol", std::nullopt, Usage::commercial});
        // The ids are known only from what addEntry returns, and the expectations refer to entries
        // by them.
        pen = ledger.addEntry(bookEntry("Caneta", false, 1'200, std::nullopt)).id;
        wage = ledger.addEntry(bookEntry("Salário Ana", false, 50'000, "給料賃金")).id;
        sale = ledger.addEntry(bookEntry("Venda", true, 90'000, "売上（収入）金額")).id;
        draft = {{"input", newFiscalInput({}, "Oficina Sol", true)}, {"scope_confirmed", true}};
    }
    void TearDown() override {
        // The error_code overload does not throw, so a failed cleanup cannot break the test.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // GoogleTest creates a new fixture object for each test, so the random part is drawn anew and
    // folders do not collide.
    fs::path root = fs::temp_directory_path() / ("pending-projection-" + core::newRandomId());
    std::string pen, wage, sale;
    Json draft;
};

TEST_F(PendingProjectionTest, ReasonsAndItemsComeFromTheLoadedProjection) {
    EtaxLedgerProjection projection(Ledger(root), 2026, draft);
    projection.load();
    // The wages reason expected next depends on this state, so the test stops here if it does not
    // hold.
    ASSERT_FALSE(projection.wagesReady());

    // The pen has no category; the wage entry has one but lacks its wage rows. The classified sale
    // gives no reason. The order is compared too.
    const ReviewReasons expected = {{pen, EntryGap::classification}, {wage, EntryGap::wages}};
    EXPECT_EQ(reviewReasons(projection), expected);
    EXPECT_EQ(reviewReasons(projection, true), expected);
    EXPECT_EQ(historyReviewIds(projection), (std::vector<std::string>{pen, wage}));
    EXPECT_EQ(urgentReviewIds(projection), (std::vector<std::string>{pen, wage}));

    const PendingFacts facts = pendingFactsOf(projection, false, false);
    const auto items = pendingItems(facts, draft);
    // Target and title must match on the same item, so a right title under a wrong target does not
    // count.
    auto has = [&](PendingTarget target, const std::string& title) {
        return std::any_of(items.begin(), items.end(),
                           [&](const PendingItem& item) { return item.target == target && item.title == title; });
    };
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().target, PendingTarget::information);
    // The title carries the entry's description and its amount, grouped with a dot as in
    // Portuguese: 1200 becomes "1.200".
    EXPECT_TRUE(has(PendingTarget::classification, "Lançamentos sem classificação: Caneta (¥ 1.200)"));
    EXPECT_TRUE(has(PendingTarget::wages, "Funcionários / Arubaito / Pāto (給料賃金)"));
}

TEST_F(PendingProjectionTest, ASalaryOnlyDraftMarksTheYearsCommercialEntries) {
    // This one change replaces the classification and wages reasons with salaryProfile, and marks
    // the sale too, although it is properly classified.
    draft["input"]["declaration_kind"] = "salary";
    EtaxLedgerProjection projection(Ledger(root), 2026, draft);
    projection.load();
    std::set<std::string> marked;
    for (const auto& [id, gap] : reviewReasons(projection)) {
        EXPECT_EQ(gap, EntryGap::salaryProfile);
        marked.insert(id);
    }
    // Comparing the whole set also catches an empty result, for which the loop above would check
    // nothing.
    EXPECT_EQ(marked, (std::set<std::string>{pen, wage, sale}));
}

// A vehicle's purchase and cost whose vehicle record is gone (deleted on
// another device, or not yet received) are not booked anywhere in the
// return: not as purchases, not as stock. They are reasons to review, and
// the return waits for them. With the record back, they count again.
TEST_F(PendingProjectionTest, OperationsOfAMissingVehicleAreReviewedNotBooked) {
    const std::string vehicleId = "veiculo-" + std::string(32, 'c') + ".json";
    // Writes the record straight to a file named after its id instead of going through Ledger, so
    // it can point to a vehicle that has no file. The returned id is that file name.
    const auto operation = [&](char digit, const char* kind, std::int64_t amount) {
        const std::string id = "lancamento-" + std::string(32, digit) + ".json";
        const Json record = {{"description", std::string(kind) + " • Civic"}, {"amount", amount},
                             {"isIncome", false}, {"date", "2026-06-01T03:00:00.000Z"},
                             {"usage", "commercial"}, {"category", "仕入金額"},
                             {"accountId", nullptr}, {"cashMovement", true},
                             {"vehicleId", vehicleId}, {"vehicleKind", kind},
                             {"vehicleStockCost", true}, {"wifiRevision", 1}};
        // The temporary stream closes at the end of this statement, so the record is complete on
        // disk before a projection reads it.
        std::ofstream(root / id, std::ios::binary) << core::compactJson(record);
        return id;
    };
    const std::string purchase = operation('a', "purchase", 800'000);
    const std::string cost = operation('b', "cost", 30'000);
    // Set before both projections, so that the vehicle file is the only difference between them.
    draft["has_stock"] = true;

    EtaxLedgerProjection missing(Ledger(root), 2026, draft);
    missing.load();
    EXPECT_EQ(missing.unbookedVehicleOperations(), (std::unordered_set<std::string>{purchase, cost}));
    // A line left out and a line holding 0 both pass, since either means nothing was booked.
    EXPECT_EQ(missing.summary().value(DeclarationLine::purchases).value_or(0), 0);
    EXPECT_EQ(missing.summary().value(DeclarationLine::closingInventory).value_or(0), 0);
    ASSERT_TRUE(missing.input());
    EXPECT_EQ(core::intAt(missing.input()->at("business"), "purchases"), 0);
    EXPECT_FALSE(missing.accountingReady());
    const ReviewReasons reasons = reviewReasons(missing, true);
    // Guards the two indexes used next. The vehicle operations must take the first two places, but
    // a set compares them because their order between themselves does not matter.
    ASSERT_GE(reasons.size(), 2u);
    EXPECT_EQ((std::set<std::pair<std::string, EntryGap>>{reasons[0], reasons[1]}),
              (std::set<std::pair<std::string, EntryGap>>{{purchase, EntryGap::generic}, {cost, EntryGap::generic}}));
    EXPECT_TRUE(std::any_of(missing.issues().begin(), missing.issues().end(),
                            [](const std::string& issue) { return issue.find("veículo") != std::string::npos; }));

    Vehicle civic;
    civic.id = vehicleId;
    civic.name = "Civic";
    // The file name must equal the vehicleId stored in both operations, as that is what links them
    // to the car.
    std::ofstream(root / vehicleId, std::ios::binary) << core::compactJson(civic.toJson());
    EtaxLedgerProjection present(Ledger(root), 2026, draft);
    present.load();
    EXPECT_TRUE(present.unbookedVehicleOperations().empty());
    // Purchase and cost add up: 800,000 + 30,000 = 830,000. No sale of the car is recorded, so the
    // same sum also stands as closing stock.
    EXPECT_EQ(present.summary().value(DeclarationLine::purchases), 830'000);
    EXPECT_EQ(present.summary().value(DeclarationLine::closingInventory), 830'000);
    EXPECT_EQ(core::intAt(present.input()->at("business"), "purchases"), 830'000);
    // Only the purchase is checked here; reasons about other entries may remain.
    for (const auto& [id, gap] : reviewReasons(present)) EXPECT_NE(id, purchase);
}

} // namespace
} // namespace app
