#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/store/entry.h"
#include "app/store/ledger.h"
#include "app/store/record_folder.h"
#include "app/store/vehicles.h"
#include "app/vehicles/vehicle_ledger.h"
#include "core/civil_time.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/json.h"

namespace vehicle_test {

// A civil date from its numbers.
inline core::CivilDate civil(int y, unsigned m, unsigned d) {
    return core::CivilDate{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

namespace fs = std::filesystem;

inline std::string hex(char digit) { return std::string(32, digit); }
inline std::string vehicleName(char digit) { return "veiculo-" + hex(digit) + ".json"; }

inline app::Vehicle vehicleOf(char digit, app::VehiclePurpose purpose, std::string name = "Prius 2019") {
    app::Vehicle vehicle;
    vehicle.id = vehicleName(digit);
    vehicle.name = std::move(name);
    vehicle.purpose = purpose;
    return vehicle;
}

inline core::DateTime at(int year, int month, int day, int hour = 10) {
    return core::DateTime::local(year, month, day, hour);
}

// An operation as the forms make it, with the account key and flags its
// code calls for.
inline app::Entry operationOf(const app::Vehicle& vehicle, const std::string& code, std::int64_t amount,
                              core::DateTime date, bool stockCost = false) {
    app::Entry entry;
    entry.id = app::VehicleLedger::vehicleOperationId(vehicle.id, code);
    entry.description = code + " • " + vehicle.name;
    entry.amount = amount;
    entry.date = date;
    entry.usage = app::Usage::commercial;
    entry.vehicleId = vehicle.id;
    entry.vehicleKind = code;
    entry.isIncome = code == "sale" || code == "service" || code == "disposal";
    entry.vehicleStockCost = code == "purchase" || stockCost;
    entry.category = entry.isIncome ? "売上（収入）金額" : (entry.vehicleStockCost ? "仕入金額" : "修繕費");
    entry.activityId = code == "purchase" ? "vehicle-purchase" : code == "sale" ? "vehicle-sale" : "vehicle-service";
    return entry;
}

// The texts of a refusal in Portuguese and in Japanese.
struct Pair {
    std::string portuguese;
    std::string japanese;
};

template <class Action>
std::string messageOf(Action&& action) {
    try {
        action();
    } catch (const app::Refusal& e) {
        return e.what();
    }
    return "(accepted)";
}

// A fresh data folder with the vehicle book over it.
class VehicleBook : public ::testing::Test {
protected:
    VehicleBook() : root_(fs::temp_directory_path() / ("vehicle-test-" + core::newRandomId())) {
        app::AppLanguage::select("pt");
    }
    ~VehicleBook() override {
        app::AppLanguage::select("pt");
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path root_;
    app::Ledger ledger{root_};
    app::VehicleLedger book{ledger};

    void save(const app::Vehicle& vehicle) { book.saveVehicle(vehicle); }
    void record(const std::vector<app::Entry>& operations, const std::map<std::string, std::int64_t>& deposits = {},
                const std::vector<app::Vehicle>& vehicles = {}) {
        book.saveVehicleOperations(operations, deposits, vehicles);
    }
    core::Json stored(const std::string& name) const { return app::RecordFolder::readRecord(ledger.file(name)); }
    bool exists(const std::string& name) const { return fs::exists(ledger.file(name)); }
    app::Vehicle storedVehicle(const std::string& id) const { return app::Vehicle::fromJson(stored(id)); }
    std::vector<app::Entry> entries() const { return ledger.readEntries(); }
    app::RecordSet records() { return ledger.backupRecords(); }

    // The refusal in both languages; the data is left as it was.
    template <class Action>
    Pair refusalPair(Action&& action) {
        const app::RecordSet before = records();
        Pair pair{messageOf(action), ""};
        app::AppLanguage::select("ja");
        pair.japanese = messageOf(action);
        app::AppLanguage::select("pt");
        EXPECT_EQ(app::Ledger::recordsFingerprint(records()), app::Ledger::recordsFingerprint(before))
            << "a refusal left the data changed";
        return pair;
    }
};

} // namespace vehicle_test
