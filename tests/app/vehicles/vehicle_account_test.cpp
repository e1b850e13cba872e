#include "app/store/vehicle_cost_kinds.h"
#include "app/vehicles/vehicle_account.h"
#include "vehicle_book_fixture.h"

namespace {

using namespace vehicle_test;
using app::Entry;
using app::VehicleAccount;
using app::vehicleInventory;
using app::VehiclePurpose;

Entry marker(const app::Vehicle& vehicle, const std::string& code, std::int64_t amount, core::DateTime date,
             std::optional<std::int64_t> basis = std::nullopt) {
    Entry entry = operationOf(vehicle, code, amount, date);
    entry.id = "lancamento-" + core::newRandomId() + ".json";
    entry.vehicleStockCost = false;
    entry.isIncome = code == "stock-out-personal";
    entry.vehicleBasis = basis;
    return entry;
}

const app::Vehicle car = vehicleOf('a', VehiclePurpose::resale);

TEST(VehicleAccountTest, BoughtCostedAndSold) {
    const std::vector<Entry> entries = {
        operationOf(car, "sale", 1'200'000, at(2026, 5, 1)),
        operationOf(car, "purchase", 1'000'000, at(2026, 3, 1)),
        operationOf(car, "cost", 50'000, at(2026, 3, 5), true),
        operationOf(car, "cost", 20'000, at(2026, 3, 6)),
        operationOf(vehicleOf('b', VehiclePurpose::resale), "purchase", 7, at(2026, 3, 1)),
    };
    const VehicleAccount account(car, entries);
    EXPECT_EQ(account.entries().size(), 4u);
    EXPECT_EQ(account.entries().front().vehicleKind, "purchase");
    EXPECT_EQ(account.purchase(), 1'000'000);
    EXPECT_EQ(account.costs(), 70'000);
    EXPECT_EQ(account.revenue(), 1'200'000);
    EXPECT_EQ(account.margin(), 130'000);
    EXPECT_EQ(account.sales().size(), 1u);
    EXPECT_EQ(vehicleInventory(entries, at(2026, 4, 30)), 1'050'007);
    EXPECT_EQ(vehicleInventory(entries, at(2026, 5, 1)), 7);
}

TEST(VehicleAccountTest, StockValueAtAnInstant) {
    const core::DateTime day = at(2026, 6, 1);
    struct Case {
        const char* label;
        std::vector<Entry> entries;
        core::DateTime instant;
        std::int64_t value;
    };
    const std::vector<Case> cases = {
        {"a capitalised cost of the sale's instant counts before the sale",
         {operationOf(car, "sale", 9, day), operationOf(car, "cost", 5, day, true), operationOf(car, "purchase", 100, day)},
         day, 0},
        {"bought and sold the same day", {operationOf(car, "purchase", 100, day), operationOf(car, "sale", 150, day)},
         day.addMicroseconds(1), 0},
        {"an opening sets the value", {marker(car, "stock-initial", 0, day, 800'000)}, day, 800'000},
        {"before the opening", {marker(car, "stock-initial", 0, day, 800'000)}, day.addMicroseconds(-1), 0},
        {"a return sets the value",
         {operationOf(car, "purchase", 100, at(2026, 1, 1)), marker(car, "stock-out-personal", 90, at(2026, 2, 1)),
          marker(car, "stock-return", 300'000, day, 300'000)},
         day, 300'000},
        {"a move to business ends it",
         {operationOf(car, "purchase", 1'050'000, at(2026, 1, 1)), marker(car, "stock-out-business", -1'050'000, day)},
         day, 0},
        {"income and period costs change nothing",
         {operationOf(car, "purchase", 100, at(2026, 1, 1)), operationOf(car, "cost", 5, day),
          operationOf(car, "service", 40, day)},
         day, 100},
        {"no entries", {}, day, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(vehicleInventory(c.entries, c.instant), c.value);
    }
}

TEST(VehicleAccountTest, AReturnStartsANewAccount) {
    const std::vector<Entry> entries = {
        operationOf(car, "purchase", 100'000, at(2026, 1, 1)),
        operationOf(car, "cost", 9'000, at(2026, 1, 2)),
        marker(car, "stock-out-personal", 80'000, at(2026, 2, 1)),
        marker(car, "stock-return", 200'000, at(2026, 3, 1), 200'000),
        marker(car, "stock-out-personal", 150'000, at(2026, 4, 1)),
        marker(car, "stock-return", 300'000, at(2026, 5, 1), 300'000),
        operationOf(car, "cost", 1'000, at(2026, 5, 2)),
    };
    const VehicleAccount account(car, entries);
    EXPECT_EQ(account.purchase(), 300'000);
    EXPECT_EQ(account.costs(), 1'000);
    EXPECT_EQ(account.revenue(), 0) << "a private withdrawal is income, never revenue";
    EXPECT_EQ(account.purchases().size(), 3u);

    const VehicleAccount opened(car, {marker(car, "stock-initial", 0, at(2026, 1, 1), 800'000),
                                      marker(car, "stock-out-business", -800'000, at(2026, 2, 1))});
    EXPECT_EQ(opened.purchase(), 800'000);
    EXPECT_EQ(opened.costs(), 0);
    EXPECT_EQ(opened.revenue(), 0);
}

TEST(VehicleCostKindsTest, TableRowsAndLabels) {
    const auto& kinds = app::vehicleCostKinds();
    ASSERT_EQ(kinds.size(), 14u);
    EXPECT_EQ(kinds.front().id, "parts");
    EXPECT_EQ(kinds.back().id, "other");
    const app::VehicleCostKind* delivery = app::findVehicleCostKind("delivery");
    ASSERT_NE(delivery, nullptr);
    EXPECT_EQ(delivery->account, "荷造運賃");
    EXPECT_TRUE(delivery->stockCost);
    EXPECT_FALSE(app::findVehicleCostKind("insurance")->stockCost);
    EXPECT_EQ(app::findVehicleCostKind("nothing"), nullptr);
    EXPECT_EQ(delivery->label(), "配送・運賃 · Entrega / frete");
    app::AppLanguage::select("ja");
    EXPECT_EQ(delivery->label(), "配送・運賃");
    app::AppLanguage::select("pt");
}

} // namespace

namespace {

TEST(VehicleAccountTest, StockMovementsOfAYear) {
    // Held at the start: a car of the opening (800,000) and one bought in
    // December (300,000, sold in January). In the year: a car bought for
    // 500,000 with 40,000 capitalised, scrapped for nothing; the opening car
    // moved to own assets; a private car entered at 200,000 and taken back
    // for private use; one bought for 250,000 still held at the end.
    const app::Vehicle opening = vehicleOf('1', VehiclePurpose::resale);
    const app::Vehicle december = vehicleOf('2', VehiclePurpose::resale);
    const app::Vehicle scrapped = vehicleOf('3', VehiclePurpose::resale);
    const app::Vehicle returned = vehicleOf('4', VehiclePurpose::resale);
    const app::Vehicle held = vehicleOf('5', VehiclePurpose::resale);
    const std::vector<Entry> entries = {
        marker(opening, "stock-initial", 0, at(2025, 1, 1), 800'000),
        operationOf(december, "purchase", 300'000, at(2025, 12, 10)),
        operationOf(december, "sale", 450'000, at(2026, 1, 15)),
        operationOf(scrapped, "purchase", 500'000, at(2026, 2, 1)),
        operationOf(scrapped, "cost", 40'000, at(2026, 2, 2), true),
        operationOf(scrapped, "disposal", 0, at(2026, 3, 1)),
        marker(opening, "stock-out-business", -800'000, at(2026, 4, 1)),
        marker(returned, "stock-return", 200'000, at(2026, 5, 1), 200'000),
        marker(returned, "stock-out-personal", 180'000, at(2026, 6, 1)),
        operationOf(held, "purchase", 250'000, at(2026, 7, 1)),
        operationOf(held, "purchase", 1, at(2027, 1, 5)),
    };
    const auto moved = app::vehicleStockMovements(entries, core::DateTime::local(2026, 1, 1).addMicroseconds(-1),
                                                  core::DateTime::local(2027, 1, 1).addMicroseconds(-1));
    app::VehicleStockMovements expected;
    expected.opening = 1'100'000;
    expected.bought = 500'000 + 40'000 + 250'000;
    expected.entered = 200'000;
    expected.sold = 300'000 + 540'000;
    expected.toAssets = 800'000;
    expected.toOwnUse = 200'000;
    expected.closing = 250'000;
    EXPECT_EQ(moved, expected);
}

} // namespace
