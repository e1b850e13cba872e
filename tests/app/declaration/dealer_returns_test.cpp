// Small dealer books worked out by hand, made through the store and the
// vehicle operations, whose evaluated returns and paper must give the
// hand-computed figures; the review and the statement grid agree on them.
//
// The tax of each: the business income less the basic deduction of 1,040,000
// (income up to 4,890,000), cut down to a multiple of 1,000; income tax 5 %
// of it up to 1,950,000; reconstruction surtax 2.1 % of the income tax, the
// fraction of a yen dropped; payable their sum cut down to a multiple of 100.

#include <functional>

#include "dealer_books_fixture.h"

namespace dealer_test {
namespace {

struct Folder {
    const char* name;
    Regime regime;
    std::function<std::optional<Balance>(DealerBook&)> build;
    // The statement: ① sales, ② own use, ⑤ opening stock, ⑥ purchases,
    // ⑧ closing stock, ⑬ depreciation, ⑱ expenses, ⑲ before the deduction;
    // then the business income and the tax payable of the return.
    std::int64_t sales, ownUse, opening, purchases, closing, depreciation, expenses, before, income, payable;
};

// The books of each folder; the figures are derived beside each one.
const std::vector<Folder>& folders() {
    static const std::vector<Folder> all{
        // Books begun on 1 January 2026 with a Corolla in stock at 800,000 (no
        // purchase, no payment), sold in March for 1,300,000. A Fit bought for
        // 1,500,000, parts of 100,000 capitalised, documents of 20,000 as 雑費,
        // sold for 2,600,000; services of 250,000; telephone 60,000.
        // ① 1,300,000 + 2,600,000 + 250,000 = 4,150,000; ⑤ 800,000;
        // ⑥ 1,500,000 + 100,000 = 1,600,000; ⑦ 2,400,000; ⑧ 0; ⑨ 2,400,000;
        // ⑩ 1,750,000; ⑱ 20,000 + 60,000 = 80,000; ⑲ 1,670,000.
        // Taxable 630,000; tax 31,500; surtax 661; 32,161; payable 32,100.
        {"white_opening_car_sold", Regime::white,
         [](DealerBook& b) -> std::optional<Balance> {
             const app::Vehicle corolla = b.openingCar("Corolla", 800'000, 2026);
             b.sell(corolla, 1'300'000, at(2026, 3, 10));
             const app::Vehicle fit = b.stockCar("Fit");
             b.buy(fit, 1'500'000, at(2026, 4, 1));
             b.cost(fit, "仕入金額", 100'000, at(2026, 4, 5), true);
             b.cost(fit, "雑費", 20'000, at(2026, 4, 6), false);
             b.sell(fit, 2'600'000, at(2026, 6, 1));
             b.service(fit, 250'000, at(2026, 6, 20));
             b.expense("通信費", 60'000, at(2026, 7, 1));
             return std::nullopt;
         },
         4'150'000, 0, 800'000, 1'600'000, 0, 0, 80'000, 1'670'000, 1'670'000, 32'100},
        // A Demio bought for 400,000 and scrapped in May for nothing received;
        // a Vitz bought for 900,000 still in stock, its insurance of 50,000 a
        // period cost; a Civic bought for 1,000,000 sold for 3,000,000.
        // ① 3,000,000; ⑤ 0; ⑥ 2,300,000; ⑧ 900,000 (the Demio left stock);
        // ⑨ 1,400,000; ⑩ 1,600,000; ⑱ 50,000; ⑲ 1,550,000.
        // Taxable 510,000; tax 25,500; surtax 535; 26,035; payable 26,000.
        {"white_scrap_for_nothing", Regime::white,
         [](DealerBook& b) -> std::optional<Balance> {
             const app::Vehicle demio = b.stockCar("Demio");
             b.buy(demio, 400'000, at(2026, 2, 1));
             b.dispose(demio, 0, at(2026, 5, 20));
             const app::Vehicle vitz = b.stockCar("Vitz");
             b.buy(vitz, 900'000, at(2026, 3, 1));
             b.cost(vitz, "損害保険料", 50'000, at(2026, 3, 2), false);
             const app::Vehicle civic = b.stockCar("Civic");
             b.buy(civic, 1'000'000, at(2026, 3, 5));
             b.sell(civic, 3'000'000, at(2026, 7, 1));
             return std::nullopt;
         },
         3'000'000, 0, 0, 2'300'000, 900'000, 0, 50'000, 1'550'000, 1'550'000, 26'000},
        // A Hiace bought for 1,200,000 and moved to the business's own assets
        // on 1 April at that stock value (a van of 6 years, straight line 0.167,
        // 9 months: 1,200,000 × 0.167 × 9 / 12 = 150,300); a March sold for
        // 1,000,000 after a purchase of 700,000; services of 1,800,000.
        // ① 2,800,000; ⑥ 1,200,000 + 700,000 − 1,200,000 = 700,000; ⑧ 0;
        // ⑩ 2,100,000; ⑬ 150,300; ⑲ 1,949,700.
        // Taxable 909,000; tax 45,450; surtax 954; 46,404; payable 46,400.
        {"white_bought_car_to_own_assets", Regime::white,
         [](DealerBook& b) -> std::optional<Balance> {
             const app::Vehicle hiace = b.stockCar("Hiace");
             b.buy(hiace, 1'200'000, at(2026, 2, 10));
             b.toOwnAssets(hiace, civil(2026, 4, 1));
             const app::Vehicle march = b.stockCar("March");
             b.buy(march, 700'000, at(2026, 3, 1));
             b.sell(march, 1'000'000, at(2026, 5, 1));
             b.service(march, 1'800'000, at(2026, 5, 2));
             return std::nullopt;
         },
         2'800'000, 0, 0, 700'000, 0, 150'300, 150'300, 1'949'700, 1'949'700, 46'400},
        // Books begun in 2025 with a Caravan in stock at 1,000,000, moved to the
        // business's own assets on 10 January 2026 (12 months: 1,000,000 ×
        // 0.167 = 167,000). A Note bought for 300,000 sold for 800,000; goods
        // of 100,000 bought half for the business (50,000 counts); services
        // 2,000,000; telephone 100,000. The purchases of the year are smaller
        // than the van's value: ⑥ 300,000 + 50,000 − 1,000,000 = −650,000, the
        // reduction the statement shows (January's −1,000,000 among the
        // months). ① 2,800,000; ⑤ 1,000,000; ⑦ 350,000; ⑧ 0; ⑨ 350,000;
        // ⑩ 2,450,000; ⑱ 267,000; ⑲ 2,183,000; blue deduction 100,000:
        // income 2,083,000.
        // Taxable 1,043,000; tax 52,150; surtax 1,095; 53,245; payable 53,200.
        {"blue_earlier_stock_to_own_assets", Regime::blue10,
         [](DealerBook& b) -> std::optional<Balance> {
             const app::Vehicle caravan = b.openingCar("Caravan", 1'000'000, 2025);
             b.toOwnAssets(caravan, civil(2026, 1, 10));
             const app::Vehicle note = b.stockCar("Note");
             b.buy(note, 300'000, at(2026, 4, 1));
             b.sell(note, 800'000, at(2026, 6, 1));
             b.service(note, 2'000'000, at(2026, 6, 2));
             b.expense("通信費", 100'000, at(2026, 6, 3));
             b.expense("仕入金額", 100'000, at(2026, 6, 4), 50);
             return std::nullopt;
         },
         2'800'000, 0, 1'000'000, -650'000, 0, 167'000, 267'000, 2'183'000, 2'083'000, 53'200},
        // Books begun in 2025 with a Skyline in stock at 800,000, sold in
        // February for 1,200,000; a Cube bought for 600,000 with a repair of
        // 50,000 capitalised, in stock at year end (650,000); a Golf bought for
        // 1,000,000 sold for 1,700,000; services 1,500,000; telephone 200,000.
        // ① 4,400,000; ⑤ 800,000; ⑥ 1,650,000; ⑦ 2,450,000; ⑧ 650,000;
        // ⑨ 1,800,000; ⑩ 2,600,000; ⑱ 200,000; ⑲ 2,400,000;
        // blue deduction 650,000: income 1,750,000.
        // Taxable 710,000; tax 35,500; surtax 745; 36,245; payable 36,200.
        // Balance sheet, all in cash: opening cash 1,000,000 + stock 800,000 =
        // capital 1,800,000; closing cash 1,000,000 + 4,400,000 − 1,650,000 −
        // 200,000 = 3,550,000, stock 650,000: 4,200,000 = capital 1,800,000 +
        // result 2,400,000.
        {"blue_balance_sheet_opening_car_sold", Regime::blue65,
         [](DealerBook& b) -> std::optional<Balance> {
             const app::Vehicle skyline = b.openingCar("Skyline", 800'000, 2025);
             b.sell(skyline, 1'200'000, at(2026, 2, 15));
             const app::Vehicle cube = b.stockCar("Cube");
             b.buy(cube, 600'000, at(2026, 5, 1));
             b.cost(cube, "修繕費", 50'000, at(2026, 5, 3), true);
             const app::Vehicle golf = b.stockCar("Golf");
             b.buy(golf, 1'000'000, at(2026, 6, 1));
             b.sell(golf, 1'700'000, at(2026, 8, 1));
             b.service(golf, 1'500'000, at(2026, 8, 2));
             b.expense("通信費", 200'000, at(2026, 8, 3));
             return Balance{{{"assets", {{"cash", 1'000'000}, {"inventory", 800'000}}},
                             {"liabilities", {{"accounts_payable", 0}}},
                             {"capital", 1'800'000}},
                            {{"assets", {{"cash", 3'550'000}, {"inventory", 650'000}}},
                             {"liabilities", {{"accounts_payable", 0}}},
                             {"capital", 1'800'000}}};
         },
         4'400'000, 0, 800'000, 1'650'000, 650'000, 0, 200'000, 2'400'000, 1'750'000, 36'200},
        // A Mira bought for 500,000 taken for private use at 450,000 (own
        // consumption); the owner's Tanto put into stock at 300,000 and sold
        // for 700,000; an Odyssey bought for 1,000,000 sold for 1,500,000 of
        // which a Wagon R taken in exchange at 400,000 (still in stock);
        // services 1,000,000.
        // ① 700,000 + 1,500,000 + 1,000,000 = 3,200,000; ② 450,000;
        // ⑥ 500,000 + 300,000 + 1,000,000 + 400,000 = 2,200,000; ⑧ 400,000;
        // ⑨ 1,800,000; ④ 3,650,000; ⑩ 1,850,000; ⑲ 1,850,000.
        // Taxable 810,000; tax 40,500; surtax 850; 41,350; payable 41,300.
        {"white_own_use_return_and_trade_in", Regime::white,
         [](DealerBook& b) -> std::optional<Balance> {
             const app::Vehicle mira = b.stockCar("Mira");
             b.buy(mira, 500'000, at(2026, 1, 10));
             b.toOwnUse(mira, 450'000, at(2026, 3, 1));
             const app::Vehicle tanto = b.privateCar("Tanto");
             b.intoStock(tanto, 300'000, at(2026, 4, 1));
             b.sell(tanto, 700'000, at(2026, 5, 1));
             const app::Vehicle odyssey = b.stockCar("Odyssey");
             b.buy(odyssey, 1'000'000, at(2026, 2, 1));
             const app::Vehicle wagon = b.newVehicle(app::VehiclePurpose::resale, "Wagon R");
             b.sellWithTradeIn(odyssey, 1'500'000, wagon, 400'000, at(2026, 6, 1));
             b.service(odyssey, 1'000'000, at(2026, 6, 2));
             return std::nullopt;
         },
         3'200'000, 450'000, 0, 2'200'000, 400'000, 0, 0, 1'850'000, 1'850'000, 41'300},
    };
    return all;
}

class HandComputedDealer : public DealerBook, public ::testing::WithParamInterface<Folder> {};

TEST_P(HandComputedDealer, ReturnAndPaperCarryTheHandComputedFigures) {
    const Folder& folder = GetParam();
    const std::optional<Balance> balance = folder.build(*this);
    const app::EtaxLedgerProjection projection = projected(folder.regime, balance);

    // The engine input.
    ASSERT_TRUE(projection.input());
    const Json& business = (*projection.input())["business"];
    EXPECT_EQ(business["sales"], folder.sales);
    EXPECT_EQ(business["household_consumption"], folder.ownUse);
    EXPECT_EQ(business["opening_inventory"], folder.opening);
    EXPECT_EQ(business["purchases"], folder.purchases);
    EXPECT_EQ(business["closing_inventory"], folder.closing);
    EXPECT_EQ(business["depreciation"], folder.depreciation);

    // The evaluated return.
    ASSERT_TRUE(projection.result());
    const Json& result = *projection.result();
    EXPECT_EQ(Json(projection.issues()), Json::array());
    EXPECT_EQ(jsonYen(result, "/tax/values/business_income"), folder.income) << result["issues"];
    EXPECT_EQ(jsonYen(result, "/tax/values/payable"), folder.payable);
    if (folder.regime != Regime::white) {
        EXPECT_EQ(jsonYen(result, "/tax/values/aoiro_business_before_deduction"), folder.before);
    }

    // The paper: the statement's stock and purchase tags carry the same.
    ASSERT_TRUE(result.contains("paper_document")) << result["issues"];
    const std::string& paper = result["paper_document"].get_ref<const std::string&>();
    const auto text = [](std::int64_t yen) { return std::optional<std::string>(std::to_string(yen)); };
    if (folder.regime == Regime::white) {
        EXPECT_EQ(tagText(paper, "AIG00080"), text(folder.opening));
        EXPECT_EQ(tagText(paper, "AIG00090"), text(folder.purchases));
        EXPECT_EQ(tagText(paper, "AIG00110"), text(folder.closing));
        EXPECT_EQ(tagText(paper, "AIG00120"), text(folder.opening + folder.purchases - folder.closing));
    } else {
        EXPECT_EQ(tagText(paper, "AMF00120"), text(folder.opening));
        EXPECT_EQ(tagText(paper, "AMF00130"), text(folder.purchases));
        EXPECT_EQ(tagText(paper, "AMF00150"), text(folder.closing));
        EXPECT_EQ(tagText(paper, "AMF00160"), text(folder.opening + folder.purchases - folder.closing));
        EXPECT_EQ(tagText(paper, "AMF00990"), text(folder.purchases)) << "the months' purchases total";
    }

    // The review and the statement grid read the same lines.
    const auto view = app::FiscalView::ofBooks(ledger.readAssets(), commercial(), app::VehicleLedger(ledger).readVehicles(), 2026, false);
    app::ManualValues manual;
    if (view->assetReport().complete()) manual[L::depreciation] = view->assetReport().depreciation();
    const app::DeclarationSummary grid(view->statement(), manual);
    for (L line : {L::sales, L::openingInventory, L::purchases, L::purchaseSubtotal, L::closingInventory,
                   L::costOfSales, L::beforeDeduction})
        EXPECT_EQ(projection.summary().value(line), grid.value(line)) << app::lineInfo(line).name;
    EXPECT_EQ(grid.value(L::beforeDeduction), folder.before);
    EXPECT_EQ(grid.value(L::expenseTotal), folder.expenses);
}

INSTANTIATE_TEST_SUITE_P(Folders, HandComputedDealer, ::testing::ValuesIn(folders()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dealer_test
