#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/entry.h"
#include "app/store/ledger.h"
#include "app/store/record_set.h"
#include "app/store/vehicles.h"

namespace app {

// The vehicle book's operations on the store. Single records are written in
// the folder's exclusive section; operations over several records build the
// whole new record set and commit it with restoreRecords against the set they
// started from, so that all of it is written or none. Refusals are
// Refusal exceptions with translated messages.
class VehicleLedger {
public:
    explicit VehicleLedger(Ledger& ledger) : ledger_(ledger) {}

    // The live vehicles in listing order; one unreadable record fails all.
    std::vector<Vehicle> readVehicles() const;
    // Answers the record written, as written.
    RecordSet saveVehicle(const Vehicle& vehicle) const;
    // Answers the record written, as written (none for a vehicle already gone).
    RecordSet deleteVehicle(const std::string& vehicleId) const;

    static std::string newVehicleId();
    // One fixed id per vehicle for its purchase and for its sale or disposal
    // (reused after a deletion); a fresh id for any other operation.
    static std::string vehicleOperationId(const std::string& vehicleId, std::string_view code);

    // New operations (ids from vehicleOperationId), the down payment paid now
    // per entry id, and vehicle records written in the same commit. Answers
    // every record the commit wrote, as written.
    RecordSet saveVehicleOperations(const std::vector<Entry>& operations,
                               const std::map<std::string, std::int64_t>& deposits,
                               const std::vector<Vehicle>& vehicles) const;
    // Deletes an operation, with the other side of its trade-in. Answers
    // every record the commit wrote, as written (none for an operation
    // already gone).
    RecordSet deleteVehicleOperation(const std::string& entryId) const;

    // Deletes any entry of the books; one of a vehicle goes through
    // deleteVehicleOperation.
    void deleteEntry(const std::string& entryId) const;

private:
    Ledger& ledger_;
};

// The id of the down-payment movement of an entry.
std::string depositMovementId(const std::string& entryId);

} // namespace app
