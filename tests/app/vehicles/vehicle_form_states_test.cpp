#include <functional>

#include "app/store/vehicle_cost_kinds.h"
#include "app/vehicles/vehicle_account.h"
#include "app/vehicles/vehicle_form_state.h"
#include "app/vehicles/vehicle_operation_state.h"
#include "vehicle_book_fixture.h"

namespace {

using namespace vehicle_test;
using app::Entry;
using app::Vehicle;
using app::VehicleFormShown;
using app::VehicleFormState;
using app::VehicleOperationState;
using app::VehicleOperationTyped;
using app::VehiclePurchaseTyped;
using app::VehiclePurpose;

bool sameShown(const VehicleFormShown& a, const VehicleFormShown& b) {
    return a.purposeEditable == b.purposeEditable && a.opening == b.opening && a.openingFields == b.openingFields &&
           a.business == b.business && a.purchase == b.purchase && a.credit == b.credit;
}

TEST(VehicleFormStateShown, TheFormShowsWhatItsChoicesCallFor) {
    const Vehicle stored = vehicleOf('a', VehiclePurpose::resale);
    struct Case {
        const char* name;
        bool fresh;
        VehiclePurpose purpose;
        bool opening;
        bool credit;
        VehicleFormShown shown;
    };
    const std::vector<Case> cases = {
        {"a stored vehicle: its record alone", false, VehiclePurpose::resale, false, true, {}},
        {"new for resale, bought now", true, VehiclePurpose::resale, false, false,
         {.purposeEditable = true, .opening = true, .purchase = true}},
        {"new for resale, on credit", true, VehiclePurpose::resale, false, true,
         {.purposeEditable = true, .opening = true, .purchase = true, .credit = true}},
        {"new for resale, already in stock", true, VehiclePurpose::resale, true, true,
         {.purposeEditable = true, .opening = true, .openingFields = true}},
        {"new for business use", true, VehiclePurpose::business, false, true, {.purposeEditable = true, .business = true}},
        {"new personal", true, VehiclePurpose::personal, true, true, {.purposeEditable = true}},
    };
    for (const Case& c : cases) {
        const VehicleFormState state(c.fresh ? std::nullopt : std::optional<Vehicle>(stored));
        EXPECT_TRUE(sameShown(state.shown(c.purpose, c.opening, c.credit), c.shown)) << c.name;
        EXPECT_EQ(state.throughAssetEditor(c.purpose), c.fresh && c.purpose == VehiclePurpose::business) << c.name;
    }
}

class VehicleFormStateTest : public VehicleBook {};

TEST_F(VehicleFormStateTest, ANewVehicleIsStoredWithItsPurchaseOrItsOpeningStockAndAStoredOneAlone) {
    VehicleFormState fresh(std::nullopt);
    EXPECT_EQ(fresh.record().condition, app::VehicleCondition::preparing);
    Vehicle bought = fresh.record();
    bought.name = "Corolla";
    bought.purpose = VehiclePurpose::resale;
    fresh.purchaseDate() = at(2026, 4, 10);
    fresh.firstDue() = at(2026, 5, 10);
    const VehiclePurchaseTyped onCredit{.price = 900'000, .seller = "Loja Azul", .credit = true, .parts = 3};
    ASSERT_TRUE(fresh.save(bought, false, 0, 0, onCredit)(ledger));
    ASSERT_EQ(entries().size(), 1u);
    const Entry purchase = entries().front();
    EXPECT_EQ(purchase.description, "Compra • Corolla");
    EXPECT_EQ(purchase.amount, 900'000);
    EXPECT_EQ(purchase.contact, "Loja Azul");
    EXPECT_FALSE(purchase.cashMovement);
    EXPECT_EQ(purchase.dueDates.size(), 3u);
    EXPECT_EQ(app::VehicleAccount(storedVehicle(bought.id), entries()).purchase(), 900'000);

    VehicleFormState opening(std::nullopt);
    Vehicle held = opening.record();
    held.name = "Fit";
    held.purpose = VehiclePurpose::resale;
    opening.save(held, true, 400'000, 2026, {})(ledger);
    for (const Entry& entry : entries()) {
        EXPECT_FALSE(entry.vehicleId == held.id && entry.vehicleKind == "purchase") << "opening stock adds no purchase";
    }
    EXPECT_EQ(storedVehicle(held.id).name, "Fit");

    // A stored vehicle is saved alone, whatever the purchase fields hold.
    Vehicle renamed = storedVehicle(bought.id);
    renamed.name = "Corolla Touring";
    const std::size_t before = entries().size();
    const VehicleFormState editing(renamed);
    editing.save(renamed, false, 0, 0, {.price = 0})(ledger);
    EXPECT_EQ(storedVehicle(bought.id).name, "Corolla Touring");
    EXPECT_EQ(entries().size(), before);
}

TEST_F(VehicleFormStateTest, APurchaseThatDoesNotFitIsRefusedAndNothingIsStored) {
    struct Case {
        const char* name;
        VehiclePurchaseTyped typed;
        core::DateTime firstDue;
    };
    const core::DateTime bought = at(2026, 4, 10);
    const std::vector<Case> cases = {
        {"no price", {.price = 0}, bought},
        {"more parts than yen", {.price = 2, .credit = true, .parts = 3}, bought},
        {"over 120 parts", {.price = 900'000, .credit = true, .parts = 121}, bought},
        {"no parts", {.price = 900'000, .credit = true, .parts = 0}, bought},
        {"a deposit over the price", {.price = 900'000, .credit = true, .parts = 1, .deposit = 900'001}, bought},
        {"the first due day before the purchase", {.price = 900'000, .credit = true, .parts = 2}, at(2026, 4, 9)},
    };
    for (const Case& c : cases) {
        VehicleFormState state(std::nullopt);
        Vehicle vehicle = state.record();
        vehicle.name = "Corolla";
        state.purchaseDate() = bought;
        state.firstDue() = c.firstDue;
        const Pair refusal = refusalPair([&] { state.save(vehicle, false, 0, 0, c.typed)(ledger); });
        EXPECT_EQ(refusal.portuguese, "Confira o preço e as parcelas.") << c.name;
        EXPECT_EQ(refusal.japanese, "価格と支払回数を確認してください。") << c.name;
    }
}

class VehicleOperationStateTest : public VehicleBook {
protected:
    Vehicle car = vehicleOf('a', VehiclePurpose::resale);
    VehicleOperationStateTest() {
        save(car);
        record({operationOf(car, "purchase", 1'000'000, at(2026, 3, 1))});
    }
    VehicleOperationState stateOf(const std::string& kind) {
        VehicleOperationState state(car, kind, entries());
        state.date() = at(2026, 6, 1);
        state.firstDue() = at(2026, 7, 1);
        return state;
    }
};

TEST_F(VehicleOperationStateTest, ASaleWithATradeInStoresTheVehicleTakenAndMovesOnlyTheDifference) {
    const VehicleOperationState sale = stateOf("sale");
    const VehicleOperationTyped typed{.description = "Venda", .contact = "Sr. Sato", .amount = 1'500'000, .trading = true,
                                      .tradeName = "Fit 2015", .tradeChassis = "GE6-1", .tradeValue = 600'000};
    const app::VehicleOperationSave stored = sale.save(typed);
    ASSERT_EQ(stored.operations.size(), 2u);
    ASSERT_EQ(stored.vehicles.size(), 1u);
    const Entry& sold = stored.operations[0];
    const Entry& taken = stored.operations[1];
    EXPECT_TRUE(sold.isIncome);
    EXPECT_EQ(sold.description, "Venda • Prius 2019");
    EXPECT_EQ(sold.amount, 1'500'000);
    EXPECT_EQ(sold.accountAmount, 900'000);
    EXPECT_EQ(taken.description, "Compra em troca • Fit 2015");
    EXPECT_EQ(taken.amount, 600'000);
    EXPECT_EQ(taken.accountAmount, 0);
    EXPECT_EQ(taken.contact, "Sr. Sato");
    ASSERT_TRUE(sold.tradeGroup.has_value());
    EXPECT_EQ(sold.tradeGroup, taken.tradeGroup);
    EXPECT_EQ(stored.vehicles[0].name, "Fit 2015");
    EXPECT_EQ(stored.vehicles[0].notes, "Prius 2019 • ");
    EXPECT_EQ(taken.vehicleId, stored.vehicles[0].id);

    sale.storeCall(typed)(ledger);
    EXPECT_EQ(book.readVehicles().size(), 2u);
    EXPECT_EQ(app::VehicleAccount(car, entries()).sales().size(), 1u);
}

TEST_F(VehicleOperationStateTest, AnOperationThatDoesNotFitIsRefusedAndNothingIsStored) {
    struct Case {
        const char* name;
        const char* kind;
        VehicleOperationTyped typed;
        bool accepted;
        core::DateTime firstDue = at(2026, 7, 1);
    };
    const std::vector<Case> cases = {
        {"a cost of nothing", "cost", {.description = "Peças", .amount = 0}, false},
        {"a disposal with nothing received", "disposal", {.description = "Baixa", .amount = 0}, true},
        {"a trade-in worth more than the sale", "sale",
         {.description = "Venda", .amount = 500'000, .trading = true, .tradeName = "Fit", .tradeValue = 500'001}, false},
        {"a trade-in worth nothing", "sale",
         {.description = "Venda", .amount = 500'000, .trading = true, .tradeName = "Fit", .tradeValue = 0}, false},
        {"a deposit over what is left after the trade-in", "sale",
         {.description = "Venda", .amount = 500'000, .trading = true, .tradeName = "Fit", .tradeValue = 400'000,
          .credit = true, .deposit = 100'001, .parts = 1},
         false},
        {"no instalments on credit", "service", {.description = "Serviço", .amount = 9'000, .credit = true, .parts = 0}, false},
        {"more instalments than yen", "service", {.description = "Serviço", .amount = 3, .credit = true, .parts = 4}, false},
        {"the first due day before the operation", "service",
         {.description = "Serviço", .amount = 9'000, .credit = true, .parts = 3}, false, at(2026, 5, 31)},
        {"instalments that fit", "service", {.description = "Serviço", .amount = 9'000, .credit = true, .parts = 3}, true},
    };
    for (const Case& c : cases) {
        VehicleOperationState state = stateOf(c.kind);
        state.firstDue() = c.firstDue;
        if (c.accepted) {
            EXPECT_NO_THROW(state.save(c.typed)) << c.name;
            continue;
        }
        const Pair refusal = refusalPair([&] { state.storeCall(c.typed)(ledger); });
        EXPECT_EQ(refusal.portuguese, "Confira valor, troca, entrada e vencimentos.") << c.name;
        EXPECT_EQ(refusal.japanese, "金額・下取り・頭金・支払期日を確認してください。") << c.name;
    }
}

TEST_F(VehicleOperationStateTest, ACostKindGivesItsCategoryAndGoesToTheStockOnlyOfAnUnsoldResaleVehicle) {
    VehicleOperationState cost = stateOf("cost");
    EXPECT_TRUE(cost.stockCostByDefault());
    EXPECT_EQ(cost.chooseCostKind("repair"), std::optional<bool>(true));
    EXPECT_EQ(cost.expenseCategory(), "修繕費");
    EXPECT_EQ(cost.chooseCostKind("insurance"), std::optional<bool>(false));
    EXPECT_EQ(cost.expenseCategory(), "損害保険料");
    EXPECT_EQ(cost.chooseCostKind("no such kind"), std::nullopt);
    EXPECT_EQ(cost.costKind(), "insurance") << "an unknown kind changes nothing";

    const Entry expense = cost.save({.description = "Seguro", .amount = 30'000}).operations.front();
    EXPECT_EQ(expense.category, "損害保険料");
    EXPECT_FALSE(expense.vehicleStockCost);
    EXPECT_FALSE(expense.activityId.has_value() && *expense.activityId == "vehicle-stock-cost");
    const Entry stocked = cost.save({.description = "Peças", .amount = 30'000, .stockCost = true}).operations.front();
    EXPECT_EQ(stocked.category, "仕入金額");
    EXPECT_TRUE(stocked.vehicleStockCost);
    EXPECT_EQ(stocked.activityId, "vehicle-stock-cost");

    record({operationOf(car, "sale", 1'200'000, at(2026, 5, 1))});
    VehicleOperationState afterSale = stateOf("cost");
    EXPECT_TRUE(afterSale.stockCostOffered());
    EXPECT_FALSE(afterSale.stockCostByDefault());
    EXPECT_EQ(afterSale.chooseCostKind("repair"), std::optional<bool>(false));

    const VehicleOperationState business(vehicleOf('b', VehiclePurpose::business), "cost", {});
    EXPECT_FALSE(business.stockCostOffered());
}

TEST_F(VehicleOperationStateTest, TheDescriptionLeavesRoomForTheVehiclesName) {
    EXPECT_EQ(stateOf("cost").descriptionRoom(), 120);
    EXPECT_EQ(VehicleOperationState(vehicleOf('c', VehiclePurpose::resale, std::string(120, 'x')), "sale", {}).descriptionRoom(),
              160 - 123);
    EXPECT_EQ(stateOf("sale").initialDescription(), "Venda");
    app::AppLanguage::select("ja");
    EXPECT_EQ(stateOf("purchase").initialDescription(), "仕入");
}

} // namespace
