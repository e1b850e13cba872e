// The vehicle book's stock as the tax statements see it, from a real data
// folder: the vehicle operations through the store, the statements through
// the asset report's fiscal entries.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/assets/asset_report.h"
#include "app/reports/blue_tax_mirror.h"
#include "app/reports/statement_grid.h"
#include "app/reports/tax_worksheet.h"
#include "app/reports/white_tax_mirror.h"
#include "app/vehicles/vehicle_account.h"
#include "app/vehicles/vehicle_lifecycle.h"
#include "app/vehicles/vehicle_book_fixture.h"

namespace {

using namespace vehicle_test;
using app::DeclarationLine;
using app::DeclarationSummary;
using app::VehiclePurpose;
using L = DeclarationLine;

// Joins the fixture's vehicle book to the fiscal entries that the statements are built from. The
// base is constructed before life, so ledger is there when the member initialiser takes it.
class VehicleStockStatementTest : public VehicleBook {
protected:
    app::VehicleLifecycle life{ledger};

    // Reads the assets and the entries afresh on each call, so call it after the operations under
    // test: a vector taken earlier would miss a later stock-out.
    std::vector<app::Entry> fiscal() {
        return app::AssetInventoryReport(ledger.readAssets(), false, {}, 2026).fiscalEntries(entries());
    }
};

TEST_F(VehicleStockStatementTest, ACarMovedFromStockToBusinessUseLeavesStockAndPurchases) {
    // Two stock cars; the first one becomes a fixed asset of the business.
    const app::Vehicle moved = vehicleOf('a', VehiclePurpose::resale, "Prius");
    const app::Vehicle kept = vehicleOf('b', VehiclePurpose::resale, "Fit");
    save(moved);
    save(kept);
    // The two purchases come to 1,250,000. Moving the first car takes out its full cost of
    // 1,100,000, which leaves 150,000 both in stock and in purchases.
    record({operationOf(moved, "purchase", 1'100'000, at(2026, 3, 1))});
    record({operationOf(kept, "purchase", 150'000, at(2026, 3, 2))});
    app::FixedAsset asset;
    asset.id = app::Ledger::newAssetId();
    asset.name = moved.name;
    asset.kind = "car";
    asset.cost = 1'100'000;
    asset.purchaseDate = core::CivilDate{std::chrono::year{2026}, std::chrono::month{6}, std::chrono::day{10}};
    asset.useDate = asset.purchaseDate;
    asset.life = 6;
    life.saveVehicleAsset(storedVehicle(moved.id), asset, false);
    // The balance is taken late on the last day of the year, after both purchases and the move in
    // June.
    const core::DateTime yearEnd = core::DateTime::local(2026, 12, 31, 23);
    ASSERT_EQ(app::vehicleInventory(entries(), yearEnd), 150'000) << "the vehicle book's own stock";

    const DeclarationSummary summary(fiscal(), 2026, {});
    EXPECT_EQ(summary.value(L::closingInventory), 150'000);
    EXPECT_EQ(summary.value(L::purchases), 150'000) << "the stock-out takes the moved car out of purchases";

    // The grid, the worksheet and both mirrors read the same lines.
    const auto grid = app::statementGrid(summary);
    const auto cell = std::find_if(grid.begin(), grid.end(), [](const app::GridCell& c) {
        return c.kind == app::GridCell::Kind::amount && c.line == L::closingInventory;
    });
    ASSERT_NE(cell, grid.end());
    EXPECT_EQ(cell->value, 150'000);
    const auto rows = app::worksheetRows(summary, app::TaxRegime::white, {}, nullptr);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const app::WorksheetRow& row) {
        // The label is searched for inside the row's text, because a row can put a circled number
        // before it and a translation after it.
        return row.first.find(app::lineLabel(L::closingInventory)) != std::string::npos && row.second == 150'000;
    }));
    const app::WhiteTaxMirror white(summary, 2026);
    EXPECT_EQ(white.value(L::closingInventory), 150'000);
    EXPECT_EQ(white.value(L::purchases), 150'000);
    const app::BlueTaxMirror blue({}, {}, "", {}, fiscal(), 2026);
    EXPECT_EQ(blue.base().value(L::closingInventory), 150'000);
    EXPECT_EQ(blue.base().value(L::purchases), 150'000);
    // Through a view of the books, as the Prepare screen builds it.
    const app::EntryList books(entries());
    // Same assets and same year as the mirror above, but the entries arrive as a shared view
    // instead of a vector. The list it looks at is declared first and so outlives the mirror.
    const app::BlueTaxMirror overView(
        {}, {}, "", {},
        std::make_shared<const app::BlueMirrorEntries>(
            app::AssetInventoryReport(ledger.readAssets(), false, {}, 2026).fiscalView(app::EntryView::whole(books)),
            2026));
    EXPECT_EQ(overView.base().value(L::closingInventory), 150'000);
    EXPECT_EQ(overView.base().value(L::purchases), 150'000);
    // The two ways of building the mirror must also agree on the form's own closing stock input,
    // not just on the declaration lines.
    EXPECT_EQ(overView.inputs().at("asset.inventory.closing"), blue.inputs().at("asset.inventory.closing"));
}

TEST_F(VehicleStockStatementTest, OpeningStockReachesTheStatements) {
    const app::Vehicle car = vehicleOf('c', VehiclePurpose::resale, "Corolla");
    // The car is not sold, so its 800,000 both opens and closes the year. Purchases stay at 0,
    // because stock carried in is not bought in 2026; counting it there as well would enter the
    // same cost twice.
    life.saveOpeningVehicle(car, 800'000, 2026);
    const DeclarationSummary summary(fiscal(), 2026, {});
    EXPECT_EQ(summary.value(L::openingInventory), 800'000);
    EXPECT_EQ(summary.value(L::closingInventory), 800'000);
    EXPECT_EQ(summary.value(L::purchases), 0);
}

} // namespace
