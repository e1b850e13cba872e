#pragma once

// A dealer's books made through the program's own store and vehicle
// operations, and the figures every place that shows or files them reads:
// the statement grid, the Prepare screen with its worksheet and mirrors, the
// declaration's review, its engine input, the evaluated return and its paper.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_profile_input.h"
#include "app/reports/fiscal_view.h"
#include "app/reports/preparation_inputs.h"
#include "app/reports/preparation_rules.h"
#include "app/reports/vehicle_stock.h"
#include "app/reports/statement_grid.h"
#include "app/reports/tax_worksheet.h"
#include "app/reports/white_tax_mirror.h"
#include "app/store/business.h"
#include "app/store/finance.h"
#include "app/vehicles/vehicle_account.h"
#include "app/vehicles/vehicle_lifecycle.h"
#include "app/vehicles/vehicle_book_fixture.h"
#include "core/json.h"

namespace dealer_test {

using namespace vehicle_test;
using app::DeclarationLine;
using core::Json;
using L = DeclarationLine;

enum class Regime { white, blue10, blue65 };

// The balance sheet of a blue return with one: the accounts of both sides
// and the capital; the closing side closes with the year's result.
struct Balance {
    Json opening;
    Json closing;
};

// The folders' books are built by functions handed the fixture, so its
// operations are public.
class DealerBook : public VehicleBook {
public:
    DealerBook() { ledger.saveBusiness(app::Business{"Auto Yamamoto", std::nullopt, app::Usage::commercial}); }

    app::VehicleLifecycle life{ledger};
    int made_ = 0;

    // A vehicle record of its own id.
    app::Vehicle newVehicle(app::VehiclePurpose purpose, const std::string& name) {
        app::Vehicle car = vehicleOf('0', purpose, name);
        const char* digits = "0123456789abcdef";
        ++made_;
        car.id = "veiculo-" + std::string(30, '0') + digits[made_ / 16 % 16] + digits[made_ % 16] + ".json";
        return car;
    }

    app::Vehicle stockCar(const std::string& name) {
        app::Vehicle car = newVehicle(app::VehiclePurpose::resale, name);
        save(car);
        return car;
    }
    app::Vehicle openingCar(const std::string& name, std::int64_t basis, int firstYear) {
        app::Vehicle car = newVehicle(app::VehiclePurpose::resale, name);
        life.saveOpeningVehicle(car, basis, firstYear);
        return storedVehicle(car.id);
    }
    app::Vehicle privateCar(const std::string& name) {
        app::Vehicle car = newVehicle(app::VehiclePurpose::personal, name);
        save(car);
        return car;
    }

    void buy(const app::Vehicle& car, std::int64_t price, core::DateTime date, bool onCredit = false) {
        app::Entry entry = operationOf(car, "purchase", price, date);
        if (onCredit) credit(entry);
        record({entry});
    }
    // A cost of one kind of the vehicle cost table, capitalised or not.
    void cost(const app::Vehicle& car, const std::string& account, std::int64_t amount, core::DateTime date,
              bool capitalised) {
        app::Entry entry = operationOf(car, "cost", amount, date, capitalised);
        entry.category = capitalised ? "仕入金額" : account;
        entry.activityId = capitalised ? std::optional<std::string>("vehicle-stock-cost") : std::nullopt;
        record({entry});
    }
    void sell(const app::Vehicle& car, std::int64_t price, core::DateTime date, bool onCredit = false) {
        app::Entry entry = operationOf(car, "sale", price, date);
        if (onCredit) credit(entry);
        record({entry});
    }
    void service(const app::Vehicle& car, std::int64_t amount, core::DateTime date) {
        app::Entry entry = operationOf(car, "service", amount, date);
        record({entry});
    }
    void dispose(const app::Vehicle& car, std::int64_t received, core::DateTime date) {
        record({operationOf(car, "disposal", received, date)});
    }
    // A sale that takes another car in exchange, valued `tradeIn`.
    void sellWithTradeIn(const app::Vehicle& car, std::int64_t price, const app::Vehicle& taken, std::int64_t tradeIn,
                         core::DateTime date) {
        app::Entry sale = operationOf(car, "sale", price, date);
        sale.accountAmount = price - tradeIn;
        sale.contact = "田中商事";
        app::Entry purchase = operationOf(taken, "purchase", tradeIn, date);
        purchase.accountAmount = 0;
        purchase.contact = "田中商事";
        const std::string group = core::wifiFingerprint("trade:" + sale.id).substr(0, 32);
        sale.tradeGroup = group;
        purchase.tradeGroup = group;
        record({sale, purchase}, {}, {taken});
    }
    // The stock car becomes a fixed asset of the business at its stock value.
    app::FixedAsset toOwnAssets(const app::Vehicle& car, core::CivilDate useDate) {
        const std::int64_t value =
            app::vehicleInventory(entries(), core::DateTime::local(int(useDate.year()), unsigned(useDate.month()),
                                                                   unsigned(useDate.day()), 23));
        app::FixedAsset asset;
        asset.id = app::Ledger::newAssetId();
        asset.name = car.name;
        asset.kind = "car";
        asset.cost = value;
        asset.purchaseDate = useDate;
        asset.useDate = useDate;
        asset.life = 6;
        asset.confirmed = true;
        life.saveVehicleAsset(storedVehicle(car.id), asset, false);
        return asset;
    }
    void toOwnUse(const app::Vehicle& car, std::int64_t value, core::DateTime date) {
        life.changeVehiclePurpose(storedVehicle(car.id), app::VehiclePurpose::personal, date, value, "");
    }
    void intoStock(const app::Vehicle& car, std::int64_t basis, core::DateTime date) {
        life.changeVehiclePurpose(storedVehicle(car.id), app::VehiclePurpose::resale, date, basis, "");
    }
    // An ordinary commercial expense of the books.
    void expense(const std::string& account, std::int64_t amount, core::DateTime date,
                 std::optional<std::int64_t> businessPercent = std::nullopt) {
        app::Entry entry;
        entry.businessPercent = businessPercent;
        entry.description = account;
        entry.amount = amount;
        entry.date = date;
        entry.usage = app::Usage::commercial;
        entry.isIncome = false;
        entry.category = account;
        ledger.addEntry(entry);
    }

    // A settlement of an entry on terms through the business's bank account,
    // in a later year.
    void settle(const std::string& entryId, std::int64_t amount, bool isIncome, core::DateTime date) {
        if (!bankId_) {
            app::MoneyAccount bank;
            bank.id = app::Ledger::newFinanceId("conta");
            bank.name = "Banco";
            bank.openingDate = at(2025, 1, 1);
            ledger.saveAccount(bank);
            bankId_ = bank.id;
        }
        app::MoneyMovement movement;
        movement.id = app::Ledger::newFinanceId("movimento");
        movement.accountId = *bankId_;
        movement.entryId = entryId;
        movement.amount = amount;
        movement.date = date;
        movement.isIncome = isIncome;
        // The store takes no movement dated after today; one of the next year
        // reaches these books as a record written on then, as sync brings it.
        Json record = movement.toJson();
        record["wifiRevision"] = 1;
        std::ofstream(root_ / movement.id, std::ios::binary) << core::compactJson(record);
        const auto read = ledger.readFinance().movements();
        ASSERT_TRUE(std::any_of(read.begin(), read.end(), [&](const app::MoneyMovement& m) { return m.id == movement.id; }))
            << "the settlement is read with the books";
    }
    std::optional<std::string> bankId_;

    // A flat let beside the dealing: the year's rent, a repair of it and the
    // flat, 22 years straight line. The ids a rental section names.
    struct LetFlat {
        std::string repairId;
        std::string flatId;
    };
    LetFlat letFlat(std::int64_t rentAmount, core::DateTime rentDate, std::int64_t repairAmount,
                    core::DateTime repairDate, std::int64_t flatCost, core::CivilDate bought) {
        app::Entry rent;
        rent.description = "Aluguel do apartamento";
        rent.amount = rentAmount;
        rent.date = rentDate;
        rent.usage = app::Usage::commercial;
        rent.isIncome = true;
        rent.category = "賃貸料";
        ledger.addEntry(rent);
        app::Entry repair;
        repair.description = "Reparo do apartamento";
        repair.amount = repairAmount;
        repair.date = repairDate;
        repair.usage = app::Usage::commercial;
        repair.category = "修繕費";
        const std::string repairId = ledger.addEntry(repair).id;
        app::FixedAsset flat;
        flat.id = app::Ledger::newAssetId();
        flat.name = "Apartamento";
        flat.kind = "building";
        flat.cost = flatCost;
        flat.purchaseDate = bought;
        flat.useDate = flat.purchaseDate;
        flat.life = 22;
        flat.rental = true;
        flat.confirmed = true;
        ledger.saveAsset(flat);
        return {repairId, flat.id};
    }

    static void credit(app::Entry& entry) {
        entry.cashMovement = false;
        entry.dueDates = {core::DateTime::local(2027, 1, 31)};
    }

    // The declaration draft of a complete return for the regime.
    static Json draftFor(Regime regime, const std::optional<Balance>& balance = std::nullopt) {
        const app::FiscalAnswers answers{
            {"name", "山本 太郎"}, {"address", "愛知県名古屋市中区栄1-1-1"}, {"name_kana", "ヤマモト タロウ"},
            {"birth", "1980-05-05"}, {"occupation", "自動車販売"}, {"postal_code", "460-0008"},
            {"business_address", "愛知県名古屋市中区栄1-1-1"}, {"jan1_address", "愛知県名古屋市中区栄1-1-1"},
            {"filing_date", "2027-02-16"}, {"tel1", "052"}, {"tel2", "123"}, {"tel3", "4567"},
            {"office_name", "名古屋中"}, {"office_code", "04101"}, {"opening_inventory", "0"},
            {"closing_inventory", "0"}, {"household_consumption", "0"}, {"prepayments", "0"}, {"bad_debts", "0"},
            {"activity_from", "2026-01-01"}, {"activity_to", "2026-12-31"}};
        Json input = app::newFiscalInput(answers, "Auto Yamamoto", true);
        if (regime != Regime::white) {
            Json aoiro = {{"business_activity", true},
                          {"rental_business_scale", false},
                          {"deduction", regime == Regime::blue10 ? 100000 : 650000},
                          {"approval_confirmed", true},
                          {"provision", {{"mode", "none"}, {"prior_reversal", 0}}},
                          {"workers", Json::array()}};
            if (regime == Regime::blue65) {
                aoiro["double_entry"] = true;
                aoiro["on_time"] = true;
                aoiro["balance_attached"] = true;
                aoiro["electronic_route"] = "etax";
                aoiro["electronic_requirement_confirmed"] = true;
            }
            if (balance) {
                aoiro["balance_reviewed"] = true;
                aoiro["balance"] = {{"opening", balance->opening}, {"closing", balance->closing}};
            }
            input.merge_patch({{"extra", {{"extensions2026", {{"aoiro", aoiro}}}}}});
        }
        return {{"scope_confirmed", true}, {"has_stock", true}, {"input", input}};
    }

    app::EtaxLedgerProjection projected(Regime regime, const std::optional<Balance>& balance = std::nullopt) {
        app::EtaxLedgerProjection projection(app::Ledger(root_), 2026, draftFor(regime, balance), false);
        projection.load();
        return projection;
    }

    app::EntryList commercial() const {
        std::vector<app::Entry> books = entries();
        std::erase_if(books, [](const app::Entry& e) { return e.usage != app::Usage::commercial; });
        return app::EntryList(std::move(books));
    }
};

// The text of the first element of that code in an XML document; none when
// it is not there.
inline std::optional<std::string> tagText(const std::string& xml, const std::string& code) {
    const std::string open = "<" + code + ">";
    const auto at = xml.find(open);
    if (at == std::string::npos) return std::nullopt;
    const auto from = at + open.size();
    return xml.substr(from, xml.find('<', from) - from);
}

inline std::optional<std::int64_t> jsonYen(const Json& map, const std::string& pointer) {
    const Json::json_pointer at(pointer);
    if (!map.contains(at) || !map.at(at).is_number_integer()) return std::nullopt;
    return map.at(at).get<std::int64_t>();
}

} // namespace dealer_test
